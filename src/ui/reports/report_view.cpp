/*
 * Builds the period report view from one PeriodReport: a grid of figure tiles, a sales chart by
 * day or by hour, and cards of label/value rows. The cards cover payment methods, cashiers,
 * categories, best sellers, profit, expenses and losses. Tiles and cards that show profit are
 * added only when viewCost is set. The anonymous helpers turn maps and product stats into rows,
 * format money and draw symbol icons for figures without a shared icon. Everything is laid out
 * once in the constructor and nothing is updated afterwards.
 */
#include "ui/reports/report_view.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/text_table.h"
#include "data/pay.h"
#include "ui/reports/tile_grid.h"
#include "ui_kit/theme.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/sales_chart.h"
#include "ui/widgets/views.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {


namespace {

const QColor kNetSalesTeal{0x0F, 0x76, 0x6E};
const QColor kReturnsAmber{0xD9, 0x77, 0x06};
const QColor kSurplusBlue{0x25, 0x63, 0xEB};

// A symbol drawn as an icon, for the figures the shared icons do not cover.
QIcon reportSymbolIcon(const QString& symbol, const QColor& color, int size = 22) {
    // The pixmap has twice the pixels at device pixel ratio 2, so drawing uses logical
    // coordinates: size 22 makes a 44×44 pixmap of 22×22 logical units with an 18-pixel bold font.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f;
    f.setPixelSize(size - 4);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, symbol);
    return QIcon(pm);
}

QString reportMoney(qint64 amount) {
    return core::fmtMoney(amount);
}

// A section title and a card of label/value rows.
struct ReportRow {
    QString label, value;
    QColor color{};
};

void addCard(QVBoxLayout* column, QWidget* parent, const QString& objectName, const QString& title,
             const QList<ReportRow>& rows) {
    column->addWidget(new SectionTitle(title, parent));
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    for (const ReportRow& r : rows) v->addWidget(new KV(r.label, r.value, false, r.color));
    // An empty list gets this notice instead of rows; the expense and loss cards are added only
    // when they have rows, so they never show it.
    if (rows.isEmpty()) {
        // A period without sales says so, rather than leaving an empty box under the title.
        auto* none = new QLabel(i18n::tr(QStringLiteral("مفيش مبيعات في الفترة دي")), list);
        none->setObjectName(QStringLiteral("cardEmpty"));
        setTone(none, QStringLiteral("muted"));
        v->addWidget(none);
    }
    auto* card = new TovraCard(list, 14, {}, parent);
    card->setObjectName(objectName);
    column->addWidget(card);
}

template <typename Map>
QList<ReportRow> rowsOf(const Map& map, QString (*name)(const QString&) = nullptr) {
    QList<ReportRow> out;
    // Rows keep the map's iteration order; name, when given, turns each key into its display text,
    // otherwise the key is shown as is.
    for (const auto& [key, amount] : map) out.append({name ? name(key) : key, reportMoney(amount)});
    return out;
}

// The products without a category, named in the language of the moment whichever language the
// report was made in.
QString uncategorisedName(const QString& category) {
    const QString source = QStringLiteral("بدون تصنيف");
    const QString* english = i18n::TextTable::instance().english(source);
    // A category matches either the source text or its English entry in the text table, and either
    // way it is shown in the current language, e.g. a report made in English still shows the
    // uncategorised row translated now.
    return category == source || (english && category == *english) ? i18n::tr(source) : category;
}

QList<ReportRow> profitRows(const QList<services::ProductStat>& stats, bool redWhenNegative) {
    QList<ReportRow> out;
    for (const services::ProductStat& s : stats) {
        // Profit is revenue minus cost; e.g. 1,000 revenue and 1,200 cost give -200.
        const qint64 profit = s.revenue - s.cost;
        QColor color;
        // Without redWhenNegative every row is green; with it only a negative profit is red and
        // the rest keep a default QColor.
        if (!redWhenNegative) color = colors::kGreen;
        else if (profit < 0) color = colors::kRed;
        out.append({s.name, reportMoney(profit), color});
    }
    return out;
}

}  // namespace

VarianceText drawerVariance(qint64 variance) {
    // Zero or a surplus is blue and a shortage red: -50 is red, while 0 and 30 are blue.
    return {core::fmtMoney(variance, true), variance < 0 ? colors::kRed : kSurplusBlue};
}

ReportView::ReportView(const services::PeriodReport& r, bool viewCost, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _tiles = new TileGrid(this);
    auto tile = [this](const QString& name, const QString& label, const QString& value, const QIcon& icon,
                       const QColor& color, const QString& sub = {}) {
        auto* t = new KpiTile(label, value, icon, color, sub);
        t->setObjectName(name);
        _tiles->addTile(t);
    };
    // Net sales subtract returns from sales: 10,000 in sales and 600 returned show 9,400.
    tile(QStringLiteral("tileNetSales"), QStringLiteral("صافي المبيعات"), reportMoney(r.salesTotal - r.returnsTotal),
         salesIcon(kNetSalesTeal, 22), kNetSalesTeal,
         i18n::trf(QStringLiteral("{0} فاتورة · متوسط {1}"), {r.salesCount, reportMoney(r.avgTicket())}));
    tile(QStringLiteral("tileReturns"), QStringLiteral("المرتجعات"), reportMoney(r.returnsTotal),
         returnIcon(kReturnsAmber, 22), kReturnsAmber, i18n::trf(QStringLiteral("{0} مرتجع"), {r.returnsCount}));
    if (viewCost) {
        // Gross profit subtracts returns, tax and cost from sales: 10,000 − 600 − 400 − 6,000
        // gives 3,000.
        tile(QStringLiteral("tileGross"), QStringLiteral("مجمل الربح"),
             reportMoney(r.salesTotal - r.returnsTotal - r.tax - r.cost), reportSymbolIcon(QStringLiteral("◎"), colors::kGreen),
             colors::kGreen);
        const qint64 net = r.netProfit();
        // Net profit comes from the report's own netProfit and turns red below zero.
        const QColor netColor = net < 0 ? colors::kRed : colors::kGreen;
        tile(QStringLiteral("tileNetProfit"), QStringLiteral("صافي الربح"), reportMoney(net),
             reportSymbolIcon(QStringLiteral("⌂"), netColor), netColor, i18n::tr(QStringLiteral("بعد المصروفات والخسائر")));
    }
    tile(QStringLiteral("tileExpenses"), QStringLiteral("المصروفات"), reportMoney(r.expenses),
         reportSymbolIcon(QStringLiteral("¤"), colors::kRed), colors::kRed);
    tile(QStringLiteral("tileLosses"), QStringLiteral("خسائر المخزون"), reportMoney(r.losses),
         reportSymbolIcon(QStringLiteral("♻"), colors::kRed), colors::kRed, i18n::tr(QStringLiteral("تالف / منتهي / عجز")));
    // The voids tile shows the count as its value and the voided total as its sub line.
    tile(QStringLiteral("tileVoids"), QStringLiteral("فواتير ملغية"), QString::number(r.voidsCount),
         reportSymbolIcon(QStringLiteral("⊘"), colors::kGrey), colors::kGrey, reportMoney(r.voidsTotal));
    const VarianceText variance = drawerVariance(r.shiftVariance);
    tile(QStringLiteral("tileVariance"), QStringLiteral("فروق الدرج"), variance.text,
         reportSymbolIcon(QStringLiteral("⚖"), variance.color), variance.color);
    column->addWidget(_tiles);

    column->addWidget(new SectionTitle(i18n::tr(QStringLiteral("المبيعات")), this));
    // By the days that had sales or returns, not by the period chosen: a week with one
    // selling day shows that day's hours.
    if (r.byDay.size() > 1) {
        QList<ChartPoint> days;
        for (const auto& [day, amount] : r.byDay) days.append({day, amount});
        // Days are ordered by comparing their labels as strings.
        std::sort(days.begin(), days.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.label < b.label; });
        _chart = SalesChart::days(days);
    } else if (!r.byHour.isEmpty()) {
        QMap<int, qint64> hours;
        for (const auto& [hour, amount] : r.byHour) hours.insert(hour, amount);
        _chart = new SalesChart(fillHours(hours), 230);
    }
    if (_chart) {
        auto* card = new TovraCard(_chart, 14, {}, this);
        card->setObjectName(QStringLiteral("chartCard"));
        column->addWidget(card);
    }

    const core::LabelMap labels = data::Pay::labels();
    QList<ReportRow> methods;
    // A method without a label is shown by its own key.
    for (const auto& [method, amount] : r.byMethod) methods.append({labels.value(method, method), reportMoney(amount)});
    addCard(column, this, QStringLiteral("cardMethods"), i18n::tr(QStringLiteral("طرق الدفع")), methods);
    addCard(column, this, QStringLiteral("cardCashiers"), i18n::tr(QStringLiteral("حسب الكاشير")), rowsOf(r.byCashier));
    // The report was made in the language of its time; the words of the system's own are named
    // in today's (a category named by the owner stays as it is).
    QList<std::pair<QString, qint64>> categories;
    for (const auto& [category, amount] : r.byCategory)
        categories.append({uncategorisedName(category), amount});
    // stable_sort puts larger amounts first and leaves equal amounts in the order they were read.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    addCard(column, this, QStringLiteral("cardCategories"), i18n::tr(QStringLiteral("حسب التصنيف")), rowsOf(categories));
    QList<ReportRow> best;
    // Each best seller shows its quantity, formatted by whether it is weighed, then its revenue.
    for (const services::ProductStat& s : r.topByQty(15))
        best.append({s.name, core::fmtQty(s.qty, s.weighted) + QStringLiteral(" · ") + reportMoney(s.revenue)});
    addCard(column, this, QStringLiteral("cardBest"), i18n::tr(QStringLiteral("الأكثر مبيعاً (بالكمية)")), best);
    if (viewCost) {
        addCard(column, this, QStringLiteral("cardTopProfit"), i18n::tr(QStringLiteral("الأعلى ربحاً")),
                profitRows(r.topByProfit(), false));
        addCard(column, this, QStringLiteral("cardWorstProfit"), i18n::tr(QStringLiteral("الأقل ربحاً / خسارة")),
                profitRows(r.worstByProfit(), true));
    }
    if (!r.expensesByCategory.isEmpty())
        addCard(column, this, QStringLiteral("cardExpenses"), i18n::tr(QStringLiteral("المصروفات حسب البند")),
                rowsOf(r.expensesByCategory, core::expenseCategoryName));
    if (!r.lossesByReason.isEmpty()) {
        QList<ReportRow> losses = rowsOf(r.lossesByReason, core::adjustReasonName);
        for (ReportRow& row : losses) row.color = colors::kRed;
        addCard(column, this, QStringLiteral("cardLosses"), i18n::tr(QStringLiteral("خسائر المخزون")), losses);
    }
}

}  // namespace ui
