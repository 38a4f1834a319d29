#pragma once
// The printing tab: the printers found on this computer, each told apart (kind, paper, model,
// connection, advice) with a test page and a role menu; the automatic set-up of the printers
// and document routes in one step; and below them the manual choice, the routes and the latest
// print results (printer_routes.h).
//
// The tab rebuilds its content from its state and the settings whenever either changes: at
// most once per turn of the event loop, since one action may write several settings. A load,
// a test print or a set-up that ends after the tab was closed shows nothing; writes already
// started still complete.
#include "platform/printing.h"
#include "services/print/printer_detector.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QScrollArea;

namespace ui {

struct ShopContext;

QWidget* printingTab(ShopContext& shop, QWidget* parent);

class PrintingTab final : public QWidget {
    Q_OBJECT

  public:
    // Starts the first load at once.
    PrintingTab(ShopContext& shop, QWidget* parent = nullptr);

    // Lists the printers and scans them together, then shows both; when the scan found nothing,
    // the listed printers are classified from their name and driver alone.
    QCoro::Task<> load();
    // Gives the printer the role "receipt", "label" or anything else (A4).
    QCoro::Task<> use(print::DetectedPrinter printer, QString role);
    // Prints the test page on this printer on its own paper, past the stored routes.
    QCoro::Task<> test(print::DetectedPrinter printer);
    // Sets the best printer of each kind, then clears route printers the scan did not find
    // and fits roll routes to the receipt printer's paper, after the user confirmed.
    QCoro::Task<> autoSetup();

    bool busy() const { return _busy; }
    const QList<print::DetectedPrinter>& detected() const { return _detected; }

  private:
    void scheduleRebuild();
    void rebuild();
    QWidget* detectedCard(const print::DetectedPrinter& printer);

    ShopContext& _shop;
    QScrollArea* _scroll;
    QList<platform::PrinterInfo> _printers;
    QList<print::DetectedPrinter> _detected;
    bool _busy = true;
    bool _rebuildQueued = false;
};

}  // namespace ui
