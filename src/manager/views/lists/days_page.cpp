/*
 * Gathers per-day figures from each chosen shop computer, starting at the date firstOfThirtyDays
 * gives for today, and folds them into one DaySums through addDays. From that map it lays out a
 * chart, four stat tiles, an optional best-day card and one row per day. load is a coroutine that
 * marks the page busy and redraws, awaits each computer's read in turn, then stores the sums,
 * clears busy and redraws again. _rebuild always throws away the whole content widget and builds a
 * new one from _days. A QPointer is checked after every await, because the page may be destroyed
 * while a read is pending.
 */
#include "manager/views/lists/days_page.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/sales_chart.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace manager::views {

DaysReportPage::DaysReportPage(MgrData& mgr, QWidget* parent)
    : PickedDevicePage(mgr, i18n::tr("آخر 30 يوم"), QStringLiteral("daysPage"), 10, parent) {
    // Building once here gives the page its cards before any read has returned.
    _rebuild();
    // The zero-delay timer starts the coroutine from the event loop after the constructor has
    // returned, not inside it.
    QTimer::singleShot(0, this, [this] { load(); });
}

QCoro::Task<> DaysReportPage::load() {
    QPointer<DaysReportPage> self(this);
    setBusy(true);
    // _days is not cleared yet, so this redraw keeps the previous figures on screen while the
    // reads run.
    _rebuild();
    const QDate today = _mgr.localNow().date();
    const QString first = firstOfThirtyDays(today);
    const QStringList devs = chosen();
    // Sums collect locally and replace _days only after every computer has answered or failed, so
    // a half-summed month is never drawn.
    DaySums sums;
    for (const QString& dev : devs) {
        try {
            const mireld::ValueMap days = co_await _mgr.reads().days(dev, first);
            // After an await the page may be gone; touching any member then would use a destroyed
            // object.
            if (!self) co_return;
            addDays(sums, days);
        } catch (const std::exception&) {
            if (!self) co_return;  // a computer that cannot be read adds nothing
        }
    }
    // With no chosen computers, or every read failing, _days becomes empty and the chart gets no
    // points.
    _days = sums;
    setBusy(false);
    _rebuild();
}

void DaysReportPage::_rebuild() {
    // removeWidget detaches the old content first so the column holds no pointer to it;
    // deleteLater defers its destruction to the event loop.
    if (_content) {
        _col->removeWidget(_content);
        _content->deleteLater();
    }
    _content = new QWidget();
    auto* col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    QList<ui::ChartPoint> points;
    // Points follow the map's key order, one per day, plotted at that day's net.
    for (auto it = _days.cbegin(); it != _days.cend(); ++it) points.append(ui::ChartPoint{it.key(), it->net});
    ui::SalesChart* chart = ui::SalesChart::days(points, 210);
    // Pinning the minimum to the chart's own hint stops the column from squashing it below the
    // height it asks for.
    chart->setMinimumHeight(chart->sizeHint().height());
    col->addWidget(new MCard(chart, _content, 12));
    const DayTotals all = totalOf(_days);
    // Both tiles get stretch 1, so each pair splits the row width evenly.
    auto pair = [col](StatTile* a, StatTile* b) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        col->addLayout(row);
    };
    pair(new StatTile(i18n::tr("صافي المبيعات"), core::fmtMoneyShort(all.net), QStringLiteral("ج"), QColor(0x0F, 0x76, 0x6E),
                      std::nullopt, _content),
         new StatTile(i18n::tr("مجمل الربح"), core::fmtMoneyShort(all.gp), QStringLiteral("↗"), QColor(0x16, 0xA3, 0x4A),
                      std::nullopt, _content));
    pair(new StatTile(i18n::tr("الفواتير"), QString::number(all.count), QStringLiteral("#"), QColor(0x25, 0x63, 0xEB),
                      std::nullopt, _content),
         new StatTile(i18n::tr("المصروفات"), core::fmtMoneyShort(all.x), QStringLiteral("−"), QColor(0xDC, 0x26, 0x26),
                      std::nullopt, _content));
    // The card appears only when bestDay gives a day; its net is read back from the same _days
    // entry.
    if (const std::optional<QString> best = bestDay(_days)) {
        auto* text = plainLabel(i18n::trf(QStringLiteral("أحسن يوم: {0} بـ {1} ج · متوسط اليوم {2} ج"),
                                          {*best, core::fmtMoneyShort(_days.value(*best).net),
                                           core::fmtMoneyShort(dailyAverage(_days))}),
                                _content, 0, true);
        text->setObjectName(QStringLiteral("daysBest"));
        text->setWordWrap(true);
        col->addWidget(new MCard(text, _content, 14));
    }
    auto* rows = new QWidget();
    auto* rcol = new QVBoxLayout(rows);
    rcol->setContentsMargins(0, 0, 0, 0);
    // Iterating from cend and decrementing before use lists the last key first: keys a, b, c
    // become rows c, b, a.
    for (auto it = _days.cend(); it != _days.cbegin();) {
        --it;
        auto* r = new QWidget(rows);
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 4, 0, 4);
        auto* v = new QVBoxLayout();
        v->addWidget(plainLabel(it.key(), r, 0, true));
        auto* sub = plainLabel(i18n::trf(QStringLiteral("{0} فاتورة · ربح {1}"), {it->count, core::fmtMoneyShort(it->gp)}), r, 9);
        ui::setTone(sub, QStringLiteral("muted"));
        v->addWidget(sub);
        h->addLayout(v, 1);
        h->addWidget(plainLabel(i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(it->net)}), r, 0, true));
        rcol->addWidget(r);
    }
    col->addWidget(new MCard(rows, _content, 12));
    // The stretch keeps the cards packed at the top when they are shorter than the page.
    col->addStretch();
    _col->addWidget(_content);
}

}  // namespace manager::views
