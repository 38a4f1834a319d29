#pragma once
// The one door through which the system prints. A caller hands over a document kind and its
// blocks; the service finds the kind's route in the settings, renders the blocks for the
// route's paper, makes a PDF of the pages and sends it to the route's printer, to the system's
// default printer or, when there is none, as the owner answered once for every kind: through the
// system print dialog, or not at all. Every attempt
// answers a PrintResult whose message a screen shows as it is; nothing here throws to a
// caller that prints. It also prints sale receipts and opens the cash drawer after a cash
// sale, previews documents, shares a receipt as a PDF, and keeps a log of the last 60 attempts
// in memory (logChanged() after each new entry).
//
// The service reads the settings at every call and caches nothing. Rendering is plain work on
// the UI thread; listing printers, printing and the dialogs are coroutines on the event loop
// through platform::Printing::instance(), so two prints may interleave and log in the order
// they finish. The drawer kick is synchronous: a few raw bytes to the local spooler. The
// coroutines take their arguments by value and must finish before the service is destroyed.
#include "data/product.h"
#include "data/sale.h"
#include "platform/printing.h"
#include "services/print/blocks.h"
#include "services/print/doc_builder.h"
#include "services/print/label_fitting.h"
#include "services/print/paper_geometry.h"
#include "services/print/print_log.h"
#include "services/settings/print_route.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace services {
class AppSettings;
}

namespace print {

enum class PrintOutcome {
    printed,
    skipped,  // nothing printed and no error: the route is off, or the user cancelled
    failed,
    noAnswer,  // the print server did not answer in time; the job may or may not print later
};

struct PrintResult {
    PrintOutcome outcome = PrintOutcome::printed;
    QString message;  // translated; empty when printed

    bool ok() const { return outcome == PrintOutcome::printed; }
    // A failure a screen shows as an error: refused, broken or not answered.
    bool isError() const { return outcome == PrintOutcome::failed || outcome == PrintOutcome::noAnswer; }
    bool operator==(const PrintResult&) const = default;
};

// A printed sale receipt: the print's answer, and why the drawer did not open after it (none
// when it opened or was not to open).
struct ReceiptPrint {
    PrintResult result;
    std::optional<QString> drawerFailure;
};

// What the owner answers at the first print that has no printer to go to (no printer named and
// no default printer): open the printing settings instead (no answer yet), print every kind
// through the system dialog, the same keeping the printer chosen there for this kind, or print
// nothing without a printer. A user who may not change the settings is not asked: the page goes
// through the dialog this once and nothing is kept.
enum class NoPrinterChoice {
    openSettings,
    printWithDialog,
    printAndRemember,
    dontPrint,
    printWithDialogOnce
};

// Asks the owner about a kind's first print without a printer; kind is the document kind.
using NoPrinterQuestion = std::function<QCoro::Task<NoPrinterChoice>(QString kind)>;

// A printed weighing label: the print's answer, and what became of the label's scale barcode so
// the screen can warn when the label went out without one.
struct WeighLabelPrint {
    PrintResult result;
    WeighLabel::Barcode barcode = WeighLabel::Barcode::off;
};

class PrintService : public QObject {
    Q_OBJECT

  public:
    // The most copies one request prints: a mistyped route must not empty the paper roll.
    static constexpr qint64 kMaxCopies = 99;

    // Contacts no printer; the log starts empty. settings must outlive the service; the service
    // writes to it only what the owner answered without a printer, and a printer the owner asked
    // it to keep for a kind.
    explicit PrintService(services::AppSettings& settings, QObject* parent = nullptr);

    // The question asked at the first print of any kind that has no printer to go to, until the
    // owner answers it for every kind (setting withoutPrinter); empty: nothing is asked and the
    // dialog opens. The screen that shows it installs it and clears it before it goes.
    void setNoPrinterQuestion(NoPrinterQuestion question) { _noPrinterQuestion = std::move(question); }

    // A document builder over the same settings.
    DocBuilder docs() const { return DocBuilder(_settings); }

    // Prints a document of the kind. The route is via when given, else the kind's route from
    // the settings. A switched-off route answers skipped unless force; otherwise the answer is
    // printed, skipped (the dialog was cancelled) or failed with the reason (the named printer
    // is missing, the printer refused the job, or any error on the way), and the attempt is
    // logged. A print server that does not answer within the printing's call time-out answers
    // noAnswer ("the printer did not answer"). copies replaces the route's copies; below 1
    // prints one, above 99 prints 99. Pages go to a named or default printer through
    // printPages, the call every system implements. With no printer to go to, the owner's kept
    // answer decides: the system dialog, or nothing printed (skipped); unanswered, the
    // NoPrinterQuestion is asked: opening the settings answers skipped and keeps nothing; a
    // printer chosen in the dialog and asked to be kept becomes the kind's route printer. Never
    // throws. The job is named title, or the kind's title when it is empty: a document printed
    // under another's kind (a month's report under the day report's route) keeps its own name,
    // the name a PDF printer gives its file.
    QCoro::Task<PrintResult> printDoc(QString kind, Blocks blocks,
                                      std::optional<qint64> copies = std::nullopt, bool force = false,
                                      std::optional<services::PrintRoute> via = std::nullopt,
                                      QString title = {});

    // PNG bytes of the document as it would print on the paper of the kind's route (the route's
    // switch, printer and copies play no part): the label image, the first A4 page, or one long
    // roll image. Throws RenderError.
    QCoro::Task<QByteArray> preview(QString kind, Blocks blocks);

    // Prints the sale's receipt ("returnReceipt" for a return) with the customer's balance and
    // the reprint mark, then, unless it is a reprint or a return, opens the drawer after a cash
    // sale whatever the print's outcome (see drawerAfterSale). Answers the print's result; throws
    // only what building the receipt throws, before anything is printed.
    QCoro::Task<PrintResult> printReceipt(data::Sale sale,
                                          std::optional<qint64> customerBalance = std::nullopt,
                                          bool force = false, bool reprint = false);

    // printReceipt, answering also why the drawer did not open after the sale.
    QCoro::Task<ReceiptPrint> printSaleReceipt(data::Sale sale, std::optional<qint64> customerBalance,
                                               bool force, bool reprint);

    // PNG bytes of the sale's receipt on its route's paper, never marked as a reprint. Throws
    // RenderError.
    QCoro::Task<QByteArray> receiptPreview(data::Sale sale,
                                           std::optional<qint64> customerBalance = std::nullopt);

    // Prints a weighed product's label (weight in thousandths of its unit) as kind "label" with
    // force and the copies given; byPrice as DocBuilder::weighLabel takes it. Never throws.
    QCoro::Task<WeighLabelPrint> printWeighLabel(data::Product product, qint64 weight,
                                                 std::optional<bool> byPrice = std::nullopt,
                                                 qint64 copies = 1);

    // Offers the sale's receipt on 80 mm paper as a one-page PDF named "tovra-<no>.pdf" (the
    // number kept to letters, digits, '.', '_' and '-'). printed when it was handed over,
    // skipped when the user cancelled, failed with the reason for the caller to show. Never
    // throws; nothing is logged.
    QCoro::Task<PrintResult> shareReceipt(data::Sale sale);

    // Sends the drawer pulse to the printer the kind's route names, whatever the route's switch,
    // and logs it as "openDrawer". The drawer hangs on a receipt printer: a route that names no
    // printer, or prints on A4 or labels, gets no pulse (a page printer would print it as a blank
    // sheet) and answers so. Nothing when sent, else the translated reason. Synchronous; never
    // throws.
    std::optional<QString> kickDrawer(const QString& kind = QStringLiteral("receipt"));

    // Opens the drawer after a sale when openDrawerOnSale is on (default), the sale is not a
    // return and some payment is in cash. Why the pulse failed, none when it was sent or not
    // wanted; with no receipt printer chosen nothing is sent, and that is said only the first
    // time in a run, with the way to choose one or turn the drawer off. Synchronous; never throws.
    std::optional<QString> drawerAfterSale(const data::Sale& sale);

    // The installed printers; the empty list when they cannot be listed. Never throws.
    QCoro::Task<QList<platform::PrinterInfo>> listPrinters();

    // Newest first, at most PrintLog::kCapacity entries.
    const QList<PrintLogEntry>& log() const { return _printLog.entries(); }

    // The file name a shared receipt is offered under.
    static QString shareFileName(const QString& saleNo);

    // The geometry of a paper under the current settings.
    PaperGeometry _geometry(const QString& paper) const;
    // The label's height in dots under the current settings.
    int _labelHeightPx() const;
    // The document fitted on a label of the current height.
    LabelImage _renderLabel(const Blocks& blocks, int widthPx) const;
    // Adds a log entry stamped by the process clock and announces it.
    void _log(const QString& kind, const QString& printer, bool ok, const QString& message);

  signals:
    void logChanged();

  private:
    // printDoc past the route's switch, unguarded: throws whatever rendering or printing throws.
    QCoro::Task<PrintResult> deliver(QString kind, Blocks blocks, services::PrintRoute route, qint64 copies,
                                     QString jobName);
    // The installed printers; the empty list when they cannot be listed, except that a server
    // that did not answer rethrows when rethrowNoAnswer.
    QCoro::Task<QList<platform::PrinterInfo>> listPrinters(bool rethrowNoAnswer);
    // shareReceipt, unguarded.
    QCoro::Task<PrintResult> share(data::Sale sale);
    bool opensDrawerAfter(const data::Sale& sale) const;
    // Whether the route prints on a roll to a printer it names: the one a drawer can hang on.
    static bool onReceiptPrinter(const services::PrintRoute& route);
    static QString noReceiptPrinter();
    // With no printer to go to: the kept answer; none kept, the owner's answer to the question
    // (kept unless it opened the settings); no question installed, printWithDialog.
    QCoro::Task<NoPrinterChoice> askNoPrinter(QString kind);
    // Keeps the owner's answer in the settings; a failed write keeps it for this run.
    void keepAnswer(NoPrinterChoice choice);
    // Keeps printer as the kind's route printer; a failed write is logged, the print stands.
    void rememberPrinter(const QString& kind, const QString& printer);

    services::AppSettings& _settings;
    PrintLog _printLog;
    NoPrinterQuestion _noPrinterQuestion;
    bool _asking = false;                    // the question is open
    std::optional<NoPrinterChoice> _answer;  // an answer the settings refused to keep
    bool _drawerFailureTold = false;         // a cash sale without a receipt printer was told once
};

}  // namespace print
