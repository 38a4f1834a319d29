#pragma once
// Printing for tests: a scripted list of printers, printers that refuse jobs, a dialog that
// prints or is cancelled, and calls that fail on demand. Every job is recorded with its
// printer, page format, name and bytes, so a test sees exactly what would have printed.
#include "platform/printing.h"

#include <QHash>
#include <QTimer>
#include <QSet>
#include <memory>
#include <vector>

namespace platform {

class FakePrinting final : public Printing {
  public:
    struct Job {
        QString printer;  // the printer named; empty for the dialog
        PageFormat format;
        QString jobName;
        QByteArray pdf;           // what printPdf received, or the pages written as PDF
        QList<RasterPage> pages;  // printPages and the dialog only
        bool viaDialog = false;
    };
    struct RawJob {
        QString printer;  // the printer used (the default printer when none was named)
        QByteArray bytes;
        QString jobName;
    };
    struct SavedPdf {
        QByteArray pdf;
        QString fileName;
    };

    // The printers listed; the default printer is the one flagged isDefault.
    QList<PrinterInfo> printerList;
    // The inventory rows; when empty, rows made from printerList.
    QList<PrinterInventoryRow> inventoryRows;
    // Printers whose jobs are refused (printPdf, printPages answer false).
    QSet<QString> refusing;
    // What the dialog does: print (true) or be cancelled (false).
    bool dialogPrints = true;
    // The printer the dialog answers as the one the user chose.
    QString dialogPrinter = QStringLiteral("Chosen in the dialog");
    // What saving does: save (true) or be cancelled (false).
    bool saveAccepted = true;
    // A raw send to a printer listed here ends with the status (printer name -> status).
    QHash<QString, RawStatus> rawStatus;

    // Whether printPdf takes the job. Like the system it stands for: Windows refuses PDF jobs
    // (only printPages works there), so code that prints through printPdf fails its tests here too.
#ifdef _WIN32
    bool acceptsPdf = false;
#else
    bool acceptsPdf = true;
#endif
    // A print server that does not answer: every call but the dialogs throws a PrintingError
    // whose noAnswer() is true, and raw sends end with RawStatus::NoAnswer.
    bool stalled = false;

    // Calls that throw PrintingError with this text when set.
    QString listError;   // printers(), inventory()
    QString printError;  // printPdf(), printPages(), printWithDialog()
    QString saveError;   // savePdf()
    QString rawError;    // sendRaw()

    // A print still going: after hold(), printPages and printWithDialog wait until release()
    // before they do anything, so a test can act while a print is awaited.
    void hold();
    void release();

    QList<Job> jobs;
    QList<RawJob> rawJobs;
    QList<SavedPdf> saved;
    int listCalls = 0;

    QCoro::Task<QList<PrinterInfo>> printers() override;
    QCoro::Task<bool> printPdf(QString printer, PageFormat format, QString jobName, PdfSource pdf) override;
    QCoro::Task<bool> printPages(QString printer, RasterDocument document) override;
    QCoro::Task<std::optional<QString>> printWithDialog(RasterDocument document) override;
    QCoro::Task<bool> savePdf(QByteArray pdf, QString fileName) override;
    RawSendResult sendRaw(const QString& printer, QByteArrayView bytes, const QString& jobName) override;
    QCoro::Task<QList<PrinterInventoryRow>> inventory() override;

  private:
    bool knows(const QString& printer) const;
    // Waits while a hold is on.
    QCoro::Task<> waitWhileHeld();

    // Exists while a hold is on; its timeout wakes the waiting prints.
    std::unique_ptr<QTimer> _hold;
    std::vector<std::unique_ptr<QTimer>> _released;
};

}  // namespace platform
