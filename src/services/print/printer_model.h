#pragma once
// The table of known printer models that printer detection matches installed printers
// against: receipt, label, office and virtual printers, each with the paper it takes and
// whether it cuts and drives a cash drawer.
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace print {

// One row of the model table.
struct PrinterModel {
    QString vendor;
    QString model;               // shown to the user
    QRegularExpression pattern;  // case-insensitive, searched in "name | driver"
    QString kind;                // "receipt", "label", "office" or "virtual"
    QString paper;               // "t58", "t80", "label" or "a4"
    bool cutter = false;
    bool drawer = false;
};

// The 34 rows in match order: the first row whose pattern is found wins, so the rows that
// catch any thermal receipt or label printer come after every named model. Built on first
// use; the model texts that are translated take the interface language of that moment.
const QList<PrinterModel>& kPrinterLibrary();

}  // namespace print
