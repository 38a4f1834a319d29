#pragma once
// The operating system's printing, behind one small interface: the installed printers, a job of
// rendered pages or of a ready PDF sent to a named printer, the system print dialog, saving a
// PDF where the user chooses, raw bytes for printer commands (the cash drawer pulse) and the
// inventory of installed printers that printer detection classifies.
//
// Linux prints through CUPS (posix/printing_cups.cpp), Windows through its spooler and Qt's
// printer (win/printing_win.cpp); tests install a FakePrinting (printing_fake.h) that scripts
// printers, refusals and failures. Printing::instance() is the process-wide one. A job that
// the system refuses answers false; only a failure to reach the printing system at all (no
// scheduler, a broken connection) throws PrintingError. Every call to a print server is bounded
// by callTimeout(): a server that does not answer in time throws PrintingError whose noAnswer()
// is true, so a stuck queue never holds the counter.
#include "platform/swappable.h"

#include <chrono>
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace platform {

// The size of a printed page in millimetres. Pages always have zero margins.
struct PageFormat {
    double widthMm = 0;
    double heightMm = 0;

    static PageFormat a4() { return {210.0, 297.0}; }
    static PageFormat mm(double width, double height) { return {width, height}; }
    // One millimetre is 72 / 25.4 points.
    double widthPt() const { return widthMm * 72.0 / 25.4; }
    double heightPt() const { return heightMm * 72.0 / 25.4; }
    bool isValid() const { return widthMm > 0 && heightMm > 0; }
    // "Custom.80x100mm", the size names a print server takes for any page (up to two decimals).
    QString customSizeName() const;

    bool operator==(const PageFormat&) const = default;
};

// One page of a document made of rendered images: the image is drawn into imageRectMm (page
// coordinates from the top left corner, in millimetres), or stretched over the whole page
// when that is empty.
struct RasterPage {
    QImage image;
    PageFormat format;
    QRectF imageRectMm;

    QRectF placement() const {
        return imageRectMm.isEmpty() ? QRectF(0, 0, format.widthMm, format.heightMm) : imageRectMm;
    }
};

// A job of rendered pages. The job's page format is that of its first page.
struct RasterDocument {
    QString jobName;
    QList<RasterPage> pages;

    PageFormat format() const { return pages.isEmpty() ? PageFormat{} : pages.first().format; }
};

// An installed printer as the print list shows it.
struct PrinterInfo {
    QString name;   // the name jobs are sent to
    QString url;    // where the printer is reached (device address), may be empty
    QString model;  // make and model text of its driver
    bool isDefault = false;

    bool operator==(const PrinterInfo&) const = default;
};

// An installed printer as printer detection reads it. Each field holds what the system gave
// (empty or zero when it gave nothing); papers are the driver's paper names, with their size
// in millimetres where the name alone does not say it ("iso_a4_210x297mm" reads
// "a4 210 x 297 mm").
struct PrinterInventoryRow {
    QString name;
    QString driver;
    QString port;
    bool isDefault = false;
    bool offline = false;
    int status = 0;
    QStringList papers;

    bool operator==(const PrinterInventoryRow&) const = default;
};

// The printing system could not be reached, broke down during a call or did not answer in time.
class PrintingError : public std::runtime_error {
  public:
    explicit PrintingError(const QString& message, bool noAnswer = false);
    QString message() const { return QString::fromUtf8(what()); }
    // The server was reached, or being reached, but did not answer within callTimeout().
    bool noAnswer() const { return _noAnswer; }

  private:
    bool _noAnswer = false;
};

// How a raw job ended. Each refusal is told apart so the caller can name it.
enum class RawStatus {
    Sent,              // the whole data was accepted and the job ended well
    NoDefaultPrinter,  // no printer named and the system has no default printer
    NoAnswer,          // the print server did not answer within callTimeout()
    OpenFailed,        // the printer cannot be opened (unknown name, no access)
    StartFailed,       // the printer refused to start the job (paused, not accepting)
    WriteFailed,       // the data was not written whole, or the job failed to end
};

struct RawSendResult {
    RawStatus status = RawStatus::Sent;
    QString printer;  // the printer used (the default printer's name when none was given)
    QString detail;   // the system's own words for a failure, for the console

    bool ok() const { return status == RawStatus::Sent; }
};

// The PDF bytes of a job for the page format the printing system asks for.
using PdfSource = std::function<QByteArray(const PageFormat&)>;

// The asynchronous calls take their arguments by value: a coroutine outlives the caller's
// temporaries.
class Printing : public Swappable<Printing> {
  public:
    virtual ~Printing() = default;

    // The installed printers with the default flag of the user's (else the system's) default
    // printer. Throws PrintingError when the printing system cannot be asked.
    virtual QCoro::Task<QList<PrinterInfo>> printers() = 0;

    // Sends a PDF to the named printer on pages of the given format. True when the printer's
    // queue accepted the whole job; false when it refused it (unknown printer, not accepting,
    // the document rejected). Throws PrintingError when the printing system cannot be reached,
    // does not take PDF files (Windows: use printPages, which every system implements) or pdf
    // throws.
    virtual QCoro::Task<bool> printPdf(QString printer, PageFormat format, QString jobName,
                                       PdfSource pdf) = 0;

    // Prints rendered pages to the named printer: true when the job was accepted, as printPdf.
    virtual QCoro::Task<bool> printPages(QString printer, RasterDocument document) = 0;

    // Opens the system print dialog for the document: the name of the printer the user chose
    // when it printed (empty when the dialog printed to a file), none when the user cancelled.
    // Throws PrintingError when printing failed after the user chose.
    virtual QCoro::Task<std::optional<QString>> printWithDialog(RasterDocument document) = 0;

    // Lets the user keep a PDF: asks where, offering fileName, and writes it there. False
    // when the user cancelled; throws PrintingError when the file could not be written.
    virtual QCoro::Task<bool> savePdf(QByteArray pdf, QString fileName) = 0;

    // Sends bytes unchanged to a printer as one raw job named jobName; an empty printer name
    // means the default printer. Synchronous: a raw job is a few bytes to a local spooler.
    // Throws PrintingError only when the printing system itself is missing.
    virtual RawSendResult sendRaw(const QString& printer, QByteArrayView bytes, const QString& jobName) = 0;

    // Every installed printer with its driver, port, state and paper names. Throws
    // PrintingError when the printing system cannot be asked.
    virtual QCoro::Task<QList<PrinterInventoryRow>> inventory() = 0;

    // How long one call may wait for the print server before it counts as not answering
    // (10 s unless set). Tests shorten it; the setting is process-wide.
    static std::chrono::milliseconds callTimeout();
    static void setCallTimeout(std::chrono::milliseconds timeout);

    // This machine's printing (CUPS or the Windows spooler); lives as long as the process.
    // instance() answers it unless a test or tool installed another.
    static Printing& system();
};

// Installs a printing for the life of a scope.
using ScopedPrinting = Printing::Scoped;

// name made fit to suggest as a file's name on every system: each character a folder or file
// name cannot hold (/ \ : * ? " < > | and control characters) becomes "-", leading and
// trailing spaces and dots go, and nothing left gives "document".
QString safeFileName(const QString& name);

// A paper name of a print server ("iso_a4_210x297mm", "na_letter_8.5x11in",
// "custom_80x297mm_80x297mm") in the words printer detection reads: its name and its size in
// millimetres ("a4 210 x 297 mm", "letter 215.9 x 279.4 mm", "80 x 297 mm"). A name that is
// not in that form comes back unchanged.
QString describeMediaName(const QString& media);

// The inventory rows in the compact JSON of the Windows printer query: an array of objects,
// or one object, with the keys n, d, p, def, off, st, pp. Elements that are not objects are
// skipped; a missing text is empty and any other value gives its text form; offline is the
// work-offline flag or status 7. Throws PrintingError when the text is not JSON; an empty
// text gives no rows.
QList<PrinterInventoryRow> parsePrinterInventoryJson(const QByteArray& json);

}  // namespace platform
