#pragma once
// Finds the shop's printers and tells what each is: a receipt, label, office or virtual
// printer, on which paper, with advice for the user; and picks the best printer of each kind
// for setting the print routes up. The installed printers come from the platform's printer
// inventory (CUPS on Linux, the Windows printer query there).
#include "services/print/printer_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace print {

// One installed printer as classified.
struct DetectedPrinter {
    QString name;
    QString driver;
    QString port;  // empty when the source gives none
    bool isDefault = false;
    bool offline = false;
    std::optional<PrinterModel> model;
    QString kind;                  // "receipt", "label", "office", "virtual" or "unknown"
    QString paper;                 // "t58", "t80", "label" or "a4"
    std::optional<double> labelW;  // millimetres
    std::optional<double> labelH;
    QStringList notes;  // translated advice

    // How the printer is reached: USB, Bluetooth, serial, LPT, network, a file, or the port
    // name itself; "—" without one.
    QString connection() const;
    // The paper as the user reads it: a roll's width, the label size, or "A4".
    QString paperLabel() const;
};

// The best printer of each kind, or none.
struct BestPrinters {
    std::optional<DetectedPrinter> receipt;
    std::optional<DetectedPrinter> label;
    std::optional<DetectedPrinter> office;
};

class PrinterDetector {
  public:
    // Every installed printer, classified and sorted by kind (receipt, label, office,
    // unknown, virtual), the default printer first within a kind. Never fails: anything that
    // goes wrong gives the empty list (and a line on the console).
    static QCoro::Task<QList<DetectedPrinter>> scan();

    // Classifies one printer from its name, driver and the driver's paper names.
    static DetectedPrinter analyze(const QString& name, const QString& driver, bool isDefault,
                                   const QString& port = QString(), bool offline = false,
                                   const QStringList& papers = {});

    // For each of receipt, label and office: the printer of that kind with the highest score
    // (online 4, default 2, a named maker's model 1), the earlier one on a tie.
    static BestPrinters pickBest(const QList<DetectedPrinter>& printers);
};

class PKind {
  public:
    // Each printer kind with its translated title, in the order receipt, label, office,
    // virtual, unknown.
    static QList<std::pair<QString, QString>> labels();
};

}  // namespace print
