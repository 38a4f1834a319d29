#pragma once
// The tabs of the settings screen, in their order: a title and the builder of the tab's page.
#include <QList>
#include <QString>

class QWidget;

namespace ui {

struct ShopContext;

// Builds a tab's page, a child of parent, over the shop's services.
using SettingsTabBuilder = QWidget* (*)(ShopContext& shop, QWidget* parent);

struct SettingsTab {
    QString title;               // the Arabic source text, translated when shown
    SettingsTabBuilder build;    // null: the tab says it is not in this build
};

const QList<SettingsTab>& settingsTabs();

// The tab indexes that controls of other tabs switch to.
inline constexpr int kReceiptDesignTab = 1;
inline constexpr int kPrintingTab = 3;

}  // namespace ui
