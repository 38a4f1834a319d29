#pragma once
// Receipt designs in one step: five named sets of the receipt's size and section settings,
// from the full classic receipt to the one that saves the most paper and ink.
//
// A preset touches only its fifteen keys; the shop's details, its logo and the sale title stay
// as they are. Applying writes them all at once, so the preview and the printed receipt never
// see half a design.
#include "mireld/value.h"

#include <QList>
#include <QString>

namespace services {
class AppSettings;
}

namespace print {

struct ReceiptPreset {
    // In the source language: translated where shown (i18n::tr), so they follow the UI language.
    QString name;
    QString description;
    // The fifteen keys in the base design's order, each a whole number or a flag.
    mireld::ValueMap settings;
};

// The base design: every section on, at the classic sizes. Keys that a setting leaves unset
// are read with these values.
const mireld::ValueMap& receiptPresetBase();

// The five presets: classic, large, elegant, compact, economical.
const QList<ReceiptPreset>& kReceiptPresets();

// Writes the preset's whole map in one settings write (one notification). A failed write
// reaches the caller as AppSettings::setMany reports it.
void applyReceiptPreset(services::AppSettings& settings, const ReceiptPreset& preset);

// Every key of the preset reads back as the preset's value (an unset key as the base value).
bool isCurrentReceiptPreset(const services::AppSettings& settings, const ReceiptPreset& preset);

}  // namespace print
