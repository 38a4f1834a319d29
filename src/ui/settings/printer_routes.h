#pragma once
// The lower half of the printing tab: the three printers chosen by hand, the receipt paper,
// the printing switches, one route per document kind, a test page through the receipt route,
// the drawer note and the latest print results.
//
// Everything here is built from the settings as they stand and stores each change at once; the
// printing tab rebuilds the whole half after every settings change, so no control keeps a
// value of its own. A stored printer that the system no longer lists is shown as the default
// but kept: the shop may plug it back in.
#include "platform/printing.h"

#include <QComboBox>
#include <QList>
#include <QStringList>
#include <functional>

class QVBoxLayout;

namespace services {
class AppSettings;
class PrintRoute;
}  // namespace services

namespace ui {

struct ShopContext;

// The distinct printer names of the list, in list order (a name's first occurrence).
QStringList printerNames(const QList<platform::PrinterInfo>& printers);

// The value a printer choice shows for a stored name: the name when it is empty or listed,
// else the empty value (the system default).
QString shownPrinter(const QString& stored, const QStringList& names);

// Stores the kind's route whole; a write the disk refuses says why in an error toast over
// context and answers false.
bool storeRoute(QWidget* context, services::AppSettings& settings, const QString& kind,
                const services::PrintRoute& route);

// Adds the lower half to column. printers: the printing service's list; busy: a load is
// running (the empty-list notice waits for its end). refresh runs after a route write the disk
// refused, so the row shows the stored route again.
void addPrinterRoutes(QVBoxLayout* column, ShopContext& shop, const QList<platform::PrinterInfo>& printers,
                      bool busy, const std::function<void()>& refresh);

}  // namespace ui
