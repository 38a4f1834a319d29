/*
 * Builds the printed shift papers: the shift report as a list of print blocks, and the cash-move
 * voucher, which is handed on to print::DocBuilder. shiftReport serves both the running X report
 * and the closing Z report, chosen by its flag. In order it lays down the heading, the cashier and
 * device line, the times, net sales and returns, one row for each cash-move type, and the expected
 * cash. The Z report then adds the counted cash, the variance line and the close note. Its whole
 * body runs through i18n::inReceiptLang, which returns the blocks it builds.
 */
#include "ui/shift_docs.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "services/print/doc_builder.h"

#include <QDateTime>
#include <memory>

namespace ui {
namespace {

using print::Blocks;

void text(Blocks& doc, const QString& t, double size, bool bold = false) {
    doc.push_back(std::make_shared<print::TextBlock>(t, size, bold));
}

void row(Blocks& doc, const QString& label, qint64 amount, bool bold = false) {
    // Every money row is formatted by core::fmtMoney at the same 9.5 size and differs only in
    // weight.
    doc.push_back(std::make_shared<print::RowBlock>(label, core::fmtMoney(amount), 9.5, bold));
}

void divider(Blocks& doc) {
    doc.push_back(std::make_shared<print::DividerBlock>(true));
}

QString when(qint64 ms) {
    return core::fmtDateTime(QDateTime::fromMSecsSinceEpoch(ms));
}

Blocks shiftReport(const services::ShiftSummary& s, bool close) {
    return i18n::inReceiptLang([&] {
        using i18n::tr;
        Blocks doc;
        text(doc,
             tr(close ? QStringLiteral("تقفيل الوردية (Z)") : QStringLiteral("تقرير الوردية الجاري (X)")), 12,
             true);
        text(doc, s.shift.cashierName + QStringLiteral(" · ") + s.shift.deviceId, 9.5);
        // A closedAt of 0 means the shift is still open, so an X report shows only the opening
        // time, while a closed shift shows "opened ← closed".
        text(doc,
             when(s.shift.openedAt) +
                 (s.shift.closedAt ? QStringLiteral(" ← ") + when(s.shift.closedAt) : QString()),
             9);
        divider(doc);
        // Net sales subtract returns, for example sales 50000 and returns 5000 print 45000.
        // Returns then get a row of their own below it.
        row(doc, tr(QStringLiteral("صافي المبيعات")), s.salesTotal - s.returnsTotal);
        row(doc, tr(QStringLiteral("مرتجعات")), s.returnsTotal);
        divider(doc);
        // Each entry pairs the key passed to cashOf with its label. The rows print in this order,
        // and a move type missing here gets no row, while expectedCash is printed as the summary
        // gives it.
        const struct {
            const char* type;
            const char16_t* label;
        } moves[] = {{"opening", u"رصيد افتتاحي"},   {"sale", u"مبيعات نقدية (صافي)"},
                     {"refund", u"مرتجع نقدي"},      {"cust_payment", u"تحصيل من عملاء"},
                     {"deposit", u"إيداع"},          {"withdraw", u"سحب"},
                     {"drop", u"توريد للخزنة"},      {"expense", u"مصروفات"},
                     {"sup_payment", u"دفع لموردين"}};
        for (const auto& m : moves)
            row(doc, tr(QString::fromUtf16(m.label)), s.cashOf(QString::fromLatin1(m.type)));
        divider(doc);
        row(doc, tr(QStringLiteral("المتوقع")), s.expectedCash, true);
        if (close) {
            row(doc, tr(QStringLiteral("المعدود فعلياً")), s.shift.countedCash, true);
            const qint64 v = s.shift.variance;
            // The variance line drops the sign: -250 prints 250 in the shortfall wording, 250 in
            // the excess wording, and 0 prints the balanced line.
            text(doc,
                 v == 0  ? tr(QStringLiteral("الدرج مضبوط ✓"))
                 : v < 0 ? i18n::trf(QStringLiteral("عجز {0}"), {core::fmtMoney(-v)})
                         : i18n::trf(QStringLiteral("زيادة {0}"), {core::fmtMoney(v)}),
                 10.5, true);
            // The note line is printed only when a note was written at close.
            if (!s.shift.closeNote.isEmpty())
                text(doc, i18n::trf(QStringLiteral("ملاحظة: {0}"), {s.shift.closeNote}), 9);
        }
        return doc;
    });
}

}  // namespace

ShiftDocs shiftDocs(const services::AppSettings& settings) {
    // The voucher builder keeps a reference to settings, so settings must outlive the returned
    // ShiftDocs.
    return {&shiftReport, [&settings](const data::CashMove& move) {
                return print::DocBuilder(settings).cashMoveVoucher(move);
            }};
}

}  // namespace ui
