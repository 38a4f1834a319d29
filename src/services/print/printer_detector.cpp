/*
 * Classifies the installed printers. scan awaits the platform's printer inventory, runs analyze on
 * each row and sorts the result by kind. analyze works in three steps: it looks up "name | driver"
 * in the model table, lets the driver's paper names correct the kind and paper, and then adds
 * translated advice. pickBest takes such a list and picks one printer each for receipt, label and
 * office. connection and paperLabel turn a classified printer's port and paper into text for the
 * user, and PKind::labels pairs each kind id with its title.
 */
#include "services/print/printer_detector.h"

#include "core/i18n.h"
#include "platform/printing.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <exception>

namespace print {

namespace {

// Patterns are built from UTF-8 source so that literals such as "×" keep their meaning, and they
// always match case-insensitively.
QRegularExpression re(const char* pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
}

// Sort rank of a kind. A kind missing from the list ranks after all listed kinds: "foo" gives 5,
// one past "virtual" at 4.
int kindOrder(const QString& kind) {
    static const QStringList order = {"receipt", "label", "office", "unknown", "virtual"};
    const qsizetype at = order.indexOf(kind);
    return at < 0 ? int(order.size()) : int(at);
}

}  // namespace

DetectedPrinter PrinterDetector::analyze(const QString& name, const QString& driver, bool isDefault,
                                         const QString& port, bool offline, const QStringList& papers) {
    DetectedPrinter p;
    p.name = name;
    p.driver = driver;
    p.port = port;
    p.isDefault = isDefault;
    p.offline = offline;

    // Table patterns search anywhere in this key, so a model can be recognised from either the
    // printer's name or its driver.
    const QString key = name + QStringLiteral(" | ") + driver;
    // The first matching row wins, so the table's order decides between a named model and a
    // catch-all row.
    for (const PrinterModel& row : kPrinterLibrary()) {
        if (row.pattern.match(key).hasMatch()) {
            p.model = row;
            break;
        }
    }
    // With no row matched, the printer starts as "unknown" on "a4", and only its paper names can
    // change that below.
    p.kind = p.model ? p.model->kind : QStringLiteral("unknown");
    p.paper = p.model ? p.model->paper : QStringLiteral("a4");

    // The driver's paper names refine the guess.
    static const QRegularExpression k58 = re(R"(\b(58|57|48)(\.\d)?\s*(\(|mm|x|×))");
    // Besides a width followed by "(", "mm", "x" or "×", this also accepts "roll paper 80" and
    // "80x…". For example, a paper name "80(72.1) x 3276 mm" is found through "80(".
    static const QRegularExpression k80 = re(R"(\b(80|79|72)(\.\d)?\s*(\(|mm|x|×)|roll paper 80|80 ?x ?\d)");
    // Finds the first width × height pair that ends in mm. "40 x 30 mm" captures 40 and 30, and
    // "50mm x 25mm" captures 50 and 25.
    static const QRegularExpression kLabelSize =
        re(R"((\d{2,3})(?:\.\d+)?\s*(?:mm)?\s*[x×]\s*(\d{2,3})(?:\.\d+)?\s*mm)");
    // Lowercased because the "a4"/"letter" checks below use plain contains, which is
    // case-sensitive.
    const QString paperText = papers.join(QStringLiteral(" | ")).toLower();
    const bool has58 = k58.match(paperText).hasMatch();
    const bool has80 = k80.match(paperText).hasMatch();
    const bool hasA4 = paperText.contains(u"a4") || paperText.contains(u"letter");
    const QRegularExpressionMatch size = kLabelSize.match(paperText);

    // A roll width only reclassifies a printer when no A4 or Letter size is listed. The 80 mm
    // check comes first, so a driver listing both widths becomes t80.
    if (p.kind == u"receipt" || p.kind == u"unknown") {
        if (has80 && !hasA4) {
            p.paper = QStringLiteral("t80");
            p.kind = QStringLiteral("receipt");
        } else if (has58 && !hasA4) {
            p.paper = QStringLiteral("t58");
            p.kind = QStringLiteral("receipt");
        }
    }
    // For any receipt printer, whether it came from the table or from the step above, the papers
    // override the table's width even when A4 is listed. For example, a row that says t80 with
    // papers listing only "58mm x 297mm" ends as t58.
    if (p.kind == u"receipt") {
        if (has58 && !has80) p.paper = QStringLiteral("t58");
        if (has80) p.paper = QStringLiteral("t80");
    }
    // An unmatched printer with no roll widths but A4 or Letter paper counts as office.
    if (p.kind == u"unknown" && hasA4) {
        p.paper = QStringLiteral("a4");
        p.kind = QStringLiteral("office");
    }
    // The label size is taken from the first size found in the paper names. Without one, labelW
    // and labelH stay empty and paperLabel shows just "label".
    if (p.kind == u"label") {
        p.paper = QStringLiteral("label");
        if (size.hasMatch()) {
            p.labelW = size.captured(1).toDouble();
            p.labelH = size.captured(2).toDouble();
        }
    }

    const QString drv = driver.toLower();
    if (drv.contains(u"generic / text only") || drv.contains(u"generic text")) {
        p.notes << i18n::tr(
            QStringLiteral("متركّبة بتعريف «Generic / Text Only» — الطباعة هتطلع ضعيفة ومن غير لوجو أو عربي. "
                           "نزّل تعريف الطابعة "
                           "الأصلي (غالباً POS-80 أو POS-58)."));
    }
    // The generic Windows class-driver advice is given only to printers classified as receipt.
    if (drv.contains(u"microsoft") && drv.contains(u"class") && p.kind == u"receipt") {
        p.notes << i18n::tr(
            QStringLiteral("ويندوز ركّب لها تعريف عام — لو الطباعة صغيرة أو مقطوعة، نزّل تعريف الشركة."));
    }
    if (offline) p.notes << i18n::tr(QStringLiteral("الطابعة أوفلاين أو مفصولة — اتأكد من الكابل والكهربا."));
    // The drawer note needs a table row with drawer set. A printer that became receipt only
    // through its papers has no model, so it never gets this note.
    if (p.kind == u"receipt" && p.model && p.model->drawer) {
        p.notes << i18n::tr(QStringLiteral("بتدعم فتح درج الكاشير من منفذ RJ11."));
    }
    // Still unknown here means that no row matched and the papers showed neither roll widths nor
    // A4/Letter.
    if (p.kind == u"unknown") {
        p.notes << i18n::tr(
            QStringLiteral("مش موجودة في المكتبة — اختار نوعها ومقاسها بإيدك لو التخمين مش مظبوط."));
    }
    return p;
}

QCoro::Task<QList<DetectedPrinter>> PrinterDetector::scan() {
    QList<platform::PrinterInventoryRow> rows;
    // A std::exception thrown by the inventory query is logged, and the scan then ends with an
    // empty list.
    try {
        rows = co_await platform::Printing::instance().inventory();
    } catch (const std::exception& e) {
        qWarning().noquote() << "printer scan failed:" << e.what();
        co_return QList<DetectedPrinter>{};
    }
    QList<DetectedPrinter> printers;
    printers.reserve(rows.size());
    for (const platform::PrinterInventoryRow& row : rows) {
        printers.append(analyze(row.name, row.driver, row.isDefault, row.port, row.offline, row.papers));
    }
    // stable_sort keeps the inventory's order among printers of the same kind and default status.
    // Within a kind, the comparator moves the default printer ahead.
    std::stable_sort(printers.begin(), printers.end(),
                     [](const DetectedPrinter& a, const DetectedPrinter& b) {
                         const int ka = kindOrder(a.kind), kb = kindOrder(b.kind);
                         if (ka != kb) return ka < kb;
                         return a.isDefault && !b.isDefault;
                     });
    co_return printers;
}

BestPrinters PrinterDetector::pickBest(const QList<DetectedPrinter>& printers) {
    auto best = [&](const QString& kind) -> std::optional<DetectedPrinter> {
        std::optional<DetectedPrinter> chosen;
        // Starting at -1 lets a printer scoring 0 still be chosen. A kind with no printers stays
        // nullopt.
        int chosenScore = -1;
        for (const DetectedPrinter& p : printers) {
            if (p.kind != kind) continue;
            // Weights: being online (4) outweighs default plus named maker (2 + 1 = 3), so any
            // online printer beats every offline one. An online default printer with a named model
            // scores 7, and an offline generic non-default one scores 0.
            const int score = (p.offline ? 0 : 4) + (p.isDefault ? 2 : 0) +
                              (p.model && p.model->vendor != u"Generic" ? 1 : 0);
            if (score > chosenScore) {  // a later printer must score higher to win
                chosen = p;
                chosenScore = score;
            }
        }
        return chosen;
    };
    return {best(QStringLiteral("receipt")), best(QStringLiteral("label")), best(QStringLiteral("office"))};
}

QString DetectedPrinter::connection() const {
    // The checks run in order on the uppercased port, so the first prefix that matches decides.
    // For example, "USB001" gives USB and "NUL:" gives file.
    const QString up = port.toUpper();
    if (up.startsWith(u"USB")) return QStringLiteral("USB");
    if (up.startsWith(u"BTH") || up.contains(u"BLUETOOTH")) return i18n::tr(QStringLiteral("بلوتوث"));
    // CUPS names the port by its device address: serial:, parallel:, socket://, ipp:// ...
    if (up.startsWith(u"COM") || up.startsWith(u"SERIAL:")) return i18n::tr(QStringLiteral("سيريال (COM)"));
    if (up.startsWith(u"LPT") || up.startsWith(u"PARALLEL:")) return QStringLiteral("LPT");
    // Matches a dotted IPv4 address at the start or a network port/URI prefix. It is checked
    // before the file rule, so a network port whose name contains "PDF" still reads as network.
    static const QRegularExpression network(
        QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+|^IP_|^WSD|^TCP|^HTTP|^SOCKET:|^IPPS?:|^LPD:|^DNSSD:)"));
    if (network.match(up).hasMatch()) return i18n::tr(QStringLiteral("شبكة"));
    if (up.startsWith(u"PORTPROMPT") || up.startsWith(u"FILE") || up.startsWith(u"NUL") ||
        up.contains(u"PDF") || up.contains(u"XPS")) {
        return i18n::tr(QStringLiteral("ملف"));
    }
    // An unrecognised port is returned as given, in its original case.
    return port.isEmpty() ? QStringLiteral("—") : port;
}

// Any paper other than t58, t80 or label, including "a4", is shown as A4.
QString DetectedPrinter::paperLabel() const {
    if (paper == u"t58") return i18n::tr(QStringLiteral("رول 58 مم"));
    if (paper == u"t80") return i18n::tr(QStringLiteral("رول 80 مم"));
    if (paper == u"label") {
        // Sizes are rounded to whole millimetres: 57.5 × 40.2 shows as 58 × 40. A width without a
        // height shows the height as 0.
        if (labelW) {
            return i18n::trf(QStringLiteral("ليبل {0}×{1} مم"),
                             {qint64(std::llround(*labelW)), qint64(std::llround(labelH.value_or(0)))});
        }
        return i18n::tr(QStringLiteral("ليبل"));
    }
    return QStringLiteral("A4");
}

// The first element is the untranslated id that the kind field holds. This order places virtual
// before unknown, unlike the sort rank in scan.
QList<std::pair<QString, QString>> PKind::labels() {
    return {
        {QStringLiteral("receipt"), i18n::tr(QStringLiteral("فواتير حرارية"))},
        {QStringLiteral("label"), i18n::tr(QStringLiteral("ليبل وباركود"))},
        {QStringLiteral("office"), i18n::tr(QStringLiteral("ورق A4"))},
        {QStringLiteral("virtual"), i18n::tr(QStringLiteral("طابعة وهمية (ملف)"))},
        {QStringLiteral("unknown"), i18n::tr(QStringLiteral("مش معروفة"))},
    };
}

}  // namespace print
