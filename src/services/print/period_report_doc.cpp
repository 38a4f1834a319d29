// The period report printed from the reports screen, on the roll or on A4: the money of the
// range, its profit down to the drawer's difference, its payments by method and its
// best-selling products. Every row prints,
// zero or not, so two reports lay out alike and compare line by line.
#include "core/i18n.h"
#include "core/money.h"
#include "data/pay.h"
#include "services/history/period_report.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"

namespace print {

using namespace docs;
using i18n::tr;
using i18n::trf;

namespace {

const QList<double> kTopWeights = {5.0, 1.6, 2.0};
const QList<TextAlign> kTopAligns = {TextAlign::start, TextAlign::center, TextAlign::end};
constexpr qsizetype kTopProducts = 10;

// An amount taken away; nothing taken away prints as a plain zero, never "-0.00".
QString minus(qint64 amount) {
    return core::fmtMoney(-amount);
}

}  // namespace

Blocks DocBuilder::dayReport(const services::PeriodReport& r, const QString& title) const {
    return i18n::inReceiptLang([&] {
        const QString range = core::fmtDate(core::localDateTime(r.from)) + QStringLiteral(" → ") +
                              core::fmtDate(core::localDateTime(r.to));
        Blocks doc = _head(title, range);
        const qint64 net = r.salesTotal - r.returnsTotal;
        addRow(doc, tr(QStringLiteral("عدد الفواتير")), QString::number(r.salesCount), 22);
        addRow(doc, tr(QStringLiteral("المبيعات")), core::fmtMoney(r.salesTotal), 22);
        addRow(doc, tr(QStringLiteral("المرتجعات")), minus(r.returnsTotal), 22);
        addRow(doc, tr(QStringLiteral("الصافي")), core::fmtMoney(net), 24, true);
        addRow(doc, tr(QStringLiteral("الضريبة")), core::fmtMoney(r.tax), 19);
        addRow(doc, tr(QStringLiteral("الخصومات")), core::fmtMoney(r.discount), 19);
        addDivider(doc, true);
        addRow(doc, tr(QStringLiteral("تكلفة البضاعة")), core::fmtMoney(r.cost), 22);
        addRow(doc, tr(QStringLiteral("مجمل الربح")), core::fmtMoney(net - r.tax - r.cost), 22, true);
        addRow(doc, tr(QStringLiteral("المصروفات")), minus(r.expenses), 22);
        addRow(doc, tr(QStringLiteral("خسائر مخزون")), minus(r.losses), 22);
        // Signed as the reports screen shows it: a shortage is what the net profit below takes
        // off besides the rows above; a surplus shows with its "+" and is no profit.
        addRow(doc, tr(QStringLiteral("فروق الدرج")), core::fmtMoney(r.shiftVariance, true), 22);
        addText(doc, trf(QStringLiteral("صافي الربح  {0}"), {core::fmtMoney(r.netProfit())}), 28, true, true);
        addDivider(doc, true);
        const core::LabelMap labels = data::Pay::labels();
        for (const auto& [method, amount] : r.byMethod) {
            addRow(doc, labels.value(method, method), core::fmtMoney(amount), 22);
        }
        addDivider(doc, true);
        addHeading(doc, tr(QStringLiteral("الأكثر مبيعاً")));
        for (const services::ProductStat& p : r.topByQty(kTopProducts)) {
            add<ColsBlock>(doc, QStringList{p.name, core::fmtQty(p.qty, p.weighted), core::fmtMoney(p.revenue)},
                           kTopWeights, kTopAligns, 19.0);
        }
        append(doc, _footer());
        return doc;
    });
}

}  // namespace print
