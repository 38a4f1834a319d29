// The shift report: the running X report of an open shift and the Z report
// printed when a shift is closed (and again on request). What the shift sold,
// how it was paid, and what the drawer should hold; the Z report adds the
// count, the variance and two signature lines.
#include "core/i18n.h"
#include "core/money.h"
#include "data/pay.h"
#include "platform/clock.h"
#include "services/history/shift_summary.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"
#include "services/settings/app_settings.h"

namespace print {

using namespace docs;
using i18n::tr;
using i18n::trf;

namespace {

QString varianceLine(qint64 variance) {
    if (variance == 0) return tr(QStringLiteral("الدرج مضبوط ✓"));
    if (variance < 0) return trf(QStringLiteral("عجز {0}"), {core::fmtMoney(-variance)});
    return trf(QStringLiteral("زيادة {0}"), {core::fmtMoney(variance)});
}

}  // namespace

Blocks DocBuilder::shiftReport(const services::ShiftSummary& summary, bool close) const {
    return i18n::inReceiptLang([&] {
        const data::Shift& shift = summary.shift;
        Blocks doc =
            _head(close ? tr(QStringLiteral("تقفيل وردية (Z)")) : tr(QStringLiteral("تقرير وردية جاري (X)")));
        // A shift that was never stamped closed reports up to now, as an open one
        // does.
        const qint64 end =
            close && shift.closedAt >= 1 ? shift.closedAt : platform::Clock::instance().nowMs();
        addRow(doc, tr(QStringLiteral("الجهاز")), _settings.deviceName(), 22);
        addRow(doc, tr(QStringLiteral("الكاشير")), shift.cashierName, 22);
        addRow(doc, tr(QStringLiteral("فتح")), core::fmtDateTimeMs(shift.openedAt), 22);
        addRow(doc, close ? tr(QStringLiteral("قفل")) : tr(QStringLiteral("الآن")), core::fmtDateTimeMs(end),
               22);
        addDivider(doc, true);

        addHeading(doc, tr(QStringLiteral("المبيعات")));
        addRow(doc, tr(QStringLiteral("عدد الفواتير")), QString::number(summary.salesCount), 22);
        addRow(doc, tr(QStringLiteral("إجمالي المبيعات")), core::fmtMoney(summary.salesTotal), 22);
        addRow(doc, trf(QStringLiteral("المرتجعات ({0})"), {summary.returnsCount}),
               core::fmtMoney(-summary.returnsTotal), 22);
        addRow(doc, tr(QStringLiteral("الصافي")), core::fmtMoney(summary.salesTotal - summary.returnsTotal),
               24, true);
        if (summary.discount > 0)
            addRow(doc, tr(QStringLiteral("خصومات")), core::fmtMoney(summary.discount), 19);
        if (summary.tax > 0) addRow(doc, tr(QStringLiteral("ضريبة")), core::fmtMoney(summary.tax), 19);
        if (summary.voidsCount > 0) {
            addRow(doc, trf(QStringLiteral("فواتير ملغية ({0})"), {summary.voidsCount}),
                   core::fmtMoney(summary.voidsTotal), 19);
        }
        addDivider(doc, true);

        addHeading(doc, tr(QStringLiteral("حسب طريقة الدفع")));
        const core::LabelMap labels = data::Pay::labels();
        for (const auto& [method, amount] : summary.byMethod) {
            addRow(doc, labels.value(method, method), core::fmtMoney(amount), 22);
        }
        addDivider(doc, true);

        addHeading(doc, tr(QStringLiteral("حركة الدرج النقدي")));
        // The opening and the cash sales always; any other kind when the shift had some.
        for (const services::DrawerLine& line : summary.drawerLines())
            if (line.always || line.amount != 0) addRow(doc, line.label, core::fmtMoney(line.amount), 22);
        addDivider(doc, false);
        addRow(doc, tr(QStringLiteral("المتوقع في الدرج")), core::fmtMoney(summary.expectedCash), 24, true);
        if (close) {
            addRow(doc, tr(QStringLiteral("المعدود فعلياً")), core::fmtMoney(shift.countedCash), 24, true);
            addText(doc, varianceLine(shift.variance), 26, true, true);
            if (!shift.closeNote.isEmpty()) {
                addText(doc, trf(QStringLiteral("ملاحظة: {0}"), {shift.closeNote}), 18);
            }
            addSpace(doc, 26);
            addRow(doc, tr(QStringLiteral("توقيع الكاشير")), signatureLine(), 22);
            addSpace(doc, 14);
            addRow(doc, tr(QStringLiteral("توقيع المدير")), signatureLine(), 22);
        }
        append(doc, _footer());
        return doc;
    });
}

}  // namespace print
