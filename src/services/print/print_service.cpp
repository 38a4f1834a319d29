#include "services/print/print_service.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "platform/pdf_writer.h"
#include "services/errors/error_words.h"
#include "services/print/block_renderer.h"
#include "services/print/doc_labels.h"
#include "services/print/raw_printer.h"
#include "services/settings/app_settings.h"

#include <QDebug>
#include <algorithm>
#include <exception>

namespace print {

namespace {

const QString kOpenDrawer = QStringLiteral("openDrawer");
// The kept answers of the question without a printer (setting withoutPrinter).
const QString kNoPrinterDialog = QStringLiteral("dialog");
const QString kNoPrinterNone = QStringLiteral("none");

QString receiptKind(const data::Sale& sale) {
    return sale.kind == u"return" ? QStringLiteral("returnReceipt") : QStringLiteral("receipt");
}

bool paidInCash(const data::Sale& sale) {
    for (const data::Payment& p : sale.payments) {
        if (p.method == u"cash") return true;
    }
    return false;
}

// Whether the failure is a print server that did not answer in time.
bool noAnswer(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::PrintingError& e) {
        return e.noAnswer();
    } catch (...) {
        return false;
    }
}

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::PrintingError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return services::errorWords(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The rendered images of a document and the page each becomes.
struct Rendered {
    QList<QImage> images;
    platform::PageFormat format;
};

// The pages of `copies` collated copies (1, 2, 1, 2): each copy shows the very same images, so
// the PDF keeps one image object per distinct page however many copies there are.
QList<platform::RasterPage> pagesOf(const Rendered& doc, const QString& paper, qint64 copies) {
    QList<platform::RasterPage> pages;
    pages.reserve(doc.images.size() * copies);
    for (qint64 copy = 0; copy < copies; ++copy) {
        for (const QImage& image : doc.images) {
            pages.append(
                {image, doc.format, imagePlacement(paper, doc.format, image.width(), image.height())});
        }
    }
    return pages;
}

// The printer a route names: the last listed printer whose name, else whose address, is the
// route's text; with no text the last default printer. None when nothing matches.
std::optional<platform::PrinterInfo> targetPrinter(const QList<platform::PrinterInfo>& printers,
                                                   const QString& routePrinter) {
    std::optional<platform::PrinterInfo> target;
    for (const platform::PrinterInfo& p : printers) {
        if (routePrinter.isEmpty() ? p.isDefault : (p.name == routePrinter || p.url == routePrinter))
            target = p;
    }
    return target;
}

}  // namespace

PrintService::PrintService(services::AppSettings& settings, QObject* parent)
    : QObject(parent), _settings(settings) {}

PaperGeometry PrintService::_geometry(const QString& paper) const {
    return paperGeometry(paper, _settings);
}

int PrintService::_labelHeightPx() const {
    return int(_settings.labelHeightMm() * kDotsPerMm);
}

LabelImage PrintService::_renderLabel(const Blocks& blocks, int widthPx) const {
    return renderLabel(blocks, widthPx, _labelHeightPx());
}

void PrintService::_log(const QString& kind, const QString& printer, bool ok, const QString& message) {
    _printLog.add({platform::Clock::instance().nowMs(), kind, printer, ok, message});
    emit logChanged();
}

QCoro::Task<PrintResult> PrintService::printDoc(QString kind, Blocks blocks, std::optional<qint64> copies,
                                                bool force, std::optional<services::PrintRoute> via,
                                                QString title) {
    const services::PrintRoute route = via ? *via : _settings.route(kind);
    if (!route.enabled && !force)
        co_return PrintResult{PrintOutcome::skipped, i18n::tr(QStringLiteral("الطباعة متوقفة لهذا النوع"))};
    const qint64 count = std::clamp<qint64>(copies.value_or(route.copies), 1, kMaxCopies);

    // The guard: whatever fails on the way becomes a failed result. Every co_return stays out of
    // the try block: GCC 12 destroys a coroutine's locals twice when one returns from inside it.
    std::optional<PrintResult> result;
    std::exception_ptr error;
    try {
        const QString jobName = title.isEmpty() ? Doc::title(kind) : title;
        result = co_await deliver(kind, std::move(blocks), route, count, jobName);
    } catch (...) {
        error = std::current_exception();
    }
    if (result) co_return *result;
    const QString reason = errorText(error);
    qWarning().noquote() << "printing" << kind << "failed:" << reason;
    if (noAnswer(error)) {
        const QString message = i18n::tr(QStringLiteral("الطابعة مردتش"));
        _log(kind, route.printer, false, message);
        co_return PrintResult{PrintOutcome::noAnswer, message};
    }
    _log(kind, route.printer, false, reason);
    co_return PrintResult{PrintOutcome::failed, i18n::trf(QStringLiteral("فشلت الطباعة: {0}"), {reason})};
}

QCoro::Task<PrintResult> PrintService::deliver(QString kind, Blocks blocks, services::PrintRoute route,
                                               qint64 copies, QString jobName) {
    const PaperGeometry geometry = _geometry(route.paper);
    // The one-bit drawings go straight into the PDF, as they are printed.
    Rendered doc;
    if (route.paper == u"a4") {
        doc.images = BlockRenderer::renderPageBits(blocks, geometry.widthPx, geometry.scale);
        doc.format = pageFormat(route.paper, geometry, 0, _settings);
    } else {
        const QImage image = route.paper == u"label"
                                 ? renderLabelBits(blocks, geometry.widthPx, _labelHeightPx())
                                 : BlockRenderer::renderBits(blocks, geometry.widthPx, geometry.scale);
        doc.images.append(image);
        doc.format = pageFormat(route.paper, geometry, image.height(), _settings);
    }
    const QList<platform::RasterPage> pages = pagesOf(doc, route.paper, copies);
    // A named document: GCC 12 destroys a braced temporary inside a co_await twice.
    const platform::RasterDocument document{jobName, pages};

    // A server that does not answer is told as such, not as a missing printer.
    const QList<platform::PrinterInfo> printers = co_await listPrinters(true);
    const std::optional<platform::PrinterInfo> target = targetPrinter(printers, route.printer);
    if (!route.printer.isEmpty() && !target) {
        _log(kind, route.printer, false, i18n::tr(QStringLiteral("الطابعة غير موجودة")));
        co_return PrintResult{
            PrintOutcome::failed,
            i18n::trf(QStringLiteral("الطابعة \"{0}\" مش موجودة — راجع الإعدادات"), {route.printer})};
    }
    if (!target) {
        const NoPrinterChoice choice = co_await askNoPrinter(kind);
        if (choice == NoPrinterChoice::openSettings)
            co_return PrintResult{PrintOutcome::skipped, i18n::tr(QStringLiteral("اختار الطابعة من إعدادات الطباعة"))};
        if (choice == NoPrinterChoice::dontPrint)
            co_return PrintResult{
                PrintOutcome::skipped,
                i18n::tr(QStringLiteral("مفيش طابعة، فماتطبعش حاجة — غيّر ده من إعدادات الطباعة"))};
        const std::optional<QString> chosen = co_await platform::Printing::instance().printWithDialog(document);
        _log(kind, i18n::tr(QStringLiteral("نافذة النظام")), chosen.has_value(), QString());
        if (!chosen) co_return PrintResult{PrintOutcome::skipped, i18n::tr(QStringLiteral("اتلغت الطباعة"))};
        // A file has no printer to keep.
        if (choice == NoPrinterChoice::printAndRemember && !chosen->isEmpty()) rememberPrinter(kind, *chosen);
        co_return PrintResult{};
    }
    const bool accepted = co_await platform::Printing::instance().printPages(target->name, document);
    if (accepted) {
        _log(kind, target->name, true, QString());
        co_return PrintResult{};
    }
    _log(kind, target->name, false, i18n::tr(QStringLiteral("رفضت الطابعة المهمة")));
    co_return PrintResult{PrintOutcome::failed, i18n::tr(QStringLiteral("الطابعة رفضت المهمة"))};
}

QCoro::Task<NoPrinterChoice> PrintService::askNoPrinter(QString kind) {
    const QString kept = _settings.get(services::setting::kWithoutPrinter);
    if (kept == kNoPrinterNone) co_return NoPrinterChoice::dontPrint;
    if (kept == kNoPrinterDialog) co_return NoPrinterChoice::printWithDialog;
    if (_answer) co_return *_answer;
    // One question at a time, for every kind: a print that comes while it is open prints
    // nothing rather than open the system dialog over it.
    if (_asking) co_return NoPrinterChoice::openSettings;
    if (!_noPrinterQuestion) co_return NoPrinterChoice::printWithDialog;
    _asking = true;
    // A copy: the question may be replaced or cleared while the owner reads it.
    const NoPrinterQuestion ask = _noPrinterQuestion;
    const NoPrinterChoice choice = co_await ask(kind);
    _asking = false;
    if (choice != NoPrinterChoice::openSettings && choice != NoPrinterChoice::printWithDialogOnce)
        keepAnswer(choice);
    co_return choice;
}

void PrintService::keepAnswer(NoPrinterChoice choice) {
    const QString answer = choice == NoPrinterChoice::dontPrint ? kNoPrinterNone : kNoPrinterDialog;
    try {
        _settings.set(services::setting::kWithoutPrinter, answer);
    } catch (const std::exception& e) {
        // Kept for this run at least: the owner is not asked again before the next start.
        qWarning().noquote() << "the answer without a printer was not kept:" << e.what();
        _answer = choice == NoPrinterChoice::dontPrint ? choice : NoPrinterChoice::printWithDialog;
    }
}

void PrintService::rememberPrinter(const QString& kind, const QString& printer) {
    services::PrintRoute route = _settings.route(kind);
    route.printer = printer;
    try {
        _settings.setRoute(kind, route);
    } catch (const std::exception& e) {
        // The page is printed; only the next print of the kind opens the dialog again.
        qWarning().noquote() << "the printer" << printer << "was not kept for" << kind << ":" << e.what();
    }
}

QCoro::Task<QByteArray> PrintService::preview(QString kind, Blocks blocks) {
    const services::PrintRoute route = _settings.route(kind);
    const PaperGeometry geometry = _geometry(route.paper);
    if (route.paper == u"label") co_return _renderLabel(blocks, geometry.widthPx).png;
    if (route.paper == u"a4")
        co_return BlockRenderer::renderPages(blocks, geometry.widthPx, geometry.scale).first();
    co_return BlockRenderer::renderOne(blocks, geometry.widthPx, geometry.scale);
}

QCoro::Task<PrintResult> PrintService::printReceipt(data::Sale sale, std::optional<qint64> customerBalance,
                                                    bool force, bool reprint) {
    const ReceiptPrint printed = co_await printSaleReceipt(std::move(sale), customerBalance, force, reprint);
    co_return printed.result;
}

QCoro::Task<ReceiptPrint> PrintService::printSaleReceipt(data::Sale sale, std::optional<qint64> customerBalance,
                                                         bool force, bool reprint) {
    // Named arguments, no temporaries in the awaited call: GCC 12 can destroy those twice.
    const QString kind = receiptKind(sale);
    Blocks blocks = docs().receipt(sale, customerBalance, reprint);
    ReceiptPrint printed;
    printed.result = co_await printDoc(kind, std::move(blocks), std::nullopt, force);
    if (!reprint) printed.drawerFailure = drawerAfterSale(sale);
    co_return printed;
}

QCoro::Task<QByteArray> PrintService::receiptPreview(data::Sale sale, std::optional<qint64> customerBalance) {
    const QString kind = receiptKind(sale);
    Blocks blocks = docs().receipt(sale, customerBalance);
    const QByteArray png = co_await preview(kind, std::move(blocks));
    co_return png;
}

QString PrintService::shareFileName(const QString& saleNo) {
    // The number comes from free-text settings (branch, device); nothing of it may name a
    // folder or another file.
    QString safe;
    for (const QChar c : saleNo) {
        if (c.isLetter() || c.isDigit() || c == u'.' || c == u'_' || c == u'-') safe.append(c);
    }
    return QStringLiteral("tovra-") + safe + QStringLiteral(".pdf");
}

QCoro::Task<PrintResult> PrintService::shareReceipt(data::Sale sale) {
    std::optional<PrintResult> result;
    std::exception_ptr error;
    try {
        result = co_await share(sale);
    } catch (...) {
        error = std::current_exception();
    }
    if (result) co_return *result;
    const QString reason = errorText(error);
    qWarning().noquote() << "sharing receipt" << sale.no << "failed:" << reason;
    co_return PrintResult{PrintOutcome::failed,
                          i18n::trf(QStringLiteral("تعذرت مشاركة الفاتورة: {0}"), {reason})};
}

QCoro::Task<PrintResult> PrintService::share(data::Sale sale) {
    // The 80 mm roll whatever the receipt route's paper: a shared receipt looks the same on
    // every phone.
    const QString paper = QStringLiteral("t80");
    const PaperGeometry geometry = paperGeometry(paper, _settings);
    const QImage image = BlockRenderer::renderBits(docs().receipt(sale), geometry.widthPx, geometry.scale);
    const platform::PageFormat format = pageFormat(paper, geometry, image.height(), _settings);
    const QByteArray pdf = platform::PdfWriter::write(
        {{image, format, imagePlacement(paper, format, image.width(), image.height())}});
    const bool shared = co_await platform::Printing::instance().savePdf(pdf, shareFileName(sale.no));
    if (shared) co_return PrintResult{};
    co_return PrintResult{PrintOutcome::skipped, i18n::tr(QStringLiteral("اتلغت المشاركة"))};
}

std::optional<QString> PrintService::kickDrawer(const QString& kind) {
    const services::PrintRoute route = _settings.route(kind);
    const std::optional<QString> reason =
        onReceiptPrinter(route) ? RawPrinter::openDrawer(route.printer) : noReceiptPrinter();
    _log(kOpenDrawer, route.printer, !reason, reason.value_or(QString()));
    return reason;
}

bool PrintService::onReceiptPrinter(const services::PrintRoute& route) {
    return !route.printer.isEmpty() && route.paper != u"a4" && route.paper != u"label";
}

QString PrintService::noReceiptPrinter() {
    return i18n::tr(QStringLiteral("مفيش طابعة فواتير متختارة للدرج"));
}

bool PrintService::opensDrawerAfter(const data::Sale& sale) const {
    return sale.kind != u"return" && _settings.openDrawerOnSale() && paidInCash(sale);
}

std::optional<QString> PrintService::drawerAfterSale(const data::Sale& sale) {
    if (!opensDrawerAfter(sale)) return std::nullopt;
    const QString kind = QStringLiteral("receipt");
    if (onReceiptPrinter(_settings.route(kind))) return kickDrawer(kind);
    // The drawer hangs on the receipt printer: a pulse sent anywhere else (the default printer,
    // a page printer) comes out as a blank sheet. Without one chosen, most likely there is no
    // drawer either: said once a run, with the way to stop asking, and no pulse is sent.
    if (_drawerFailureTold) return std::nullopt;
    _drawerFailureTold = true;
    return i18n::trf(QStringLiteral("{0} — اختارها من إعدادات الطباعة، أو لو مفيش درج اقفل «فتح درج الكاشير مع "
                                    "البيع النقدي»"),
                     {noReceiptPrinter()});
}

QCoro::Task<QList<platform::PrinterInfo>> PrintService::listPrinters() {
    QList<platform::PrinterInfo> printers = co_await listPrinters(false);
    co_return printers;
}

QCoro::Task<QList<platform::PrinterInfo>> PrintService::listPrinters(bool rethrowNoAnswer) {
    QList<platform::PrinterInfo> printers;
    std::exception_ptr stalled;
    try {
        printers = co_await platform::Printing::instance().printers();
    } catch (const platform::PrintingError& e) {
        qWarning().noquote() << "printers cannot be listed:" << e.message();
        if (e.noAnswer() && rethrowNoAnswer) stalled = std::current_exception();
        printers.clear();
    } catch (const std::exception& e) {
        qWarning().noquote() << "printers cannot be listed:" << e.what();
        printers.clear();
    } catch (...) {
        qWarning().noquote() << "printers cannot be listed";
        printers.clear();
    }
    if (stalled) std::rethrow_exception(stalled);
    co_return printers;
}

}  // namespace print
