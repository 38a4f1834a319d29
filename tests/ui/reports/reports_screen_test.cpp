#include "ui/reports/reports_screen.h"
#include "reports_fixture.h"
#include "services/settings/app_settings.h"
#include "ui/reports/period_bounds.h"
#include "ui/reports/range_picker.h"
#include "ui/reports/report_view.h"
#include "ui/reports/tile_grid.h"
#include "ui/widgets/views.h"
#include "ui_kit/sales_chart.h"

#include <QCalendarWidget>
#include <QProgressBar>
#include <QPushButton>

namespace reportstest {
namespace {

using uitest::cairo;

QDateTime cairoLocal(const char* iso) {
    return QDateTime::fromMSecsSinceEpoch(cairo(iso));
}

TEST(PeriodBounds, EachPeriodOnTheCalendar) {
    i18n::setAppLang("ar");
    struct Case {
        const char* key;
        const char* now;
        const char* from;
        const char* to;  // null: now
    };
    const Case cases[] = {
        {"today", "2026-03-05T10:00:00", "2026-03-05T00:00:00", nullptr},
        {"unknown", "2026-03-05T10:00:00", "2026-03-05T00:00:00", nullptr},
        {"yesterday", "2026-03-05T10:00:00", "2026-03-04T00:00:00", "2026-03-04T23:59:59.999"},
        {"week", "2026-03-05T10:00:00", "2026-02-27T00:00:00", nullptr},
        {"month", "2026-03-05T10:00:00", "2026-03-01T00:00:00", nullptr},
        {"year", "2026-03-05T10:00:00", "2026-01-01T00:00:00", nullptr},
        // Cairo's clocks go forward at midnight starting 24 April 2026 (no 00:00 that day) and back
        // at midnight ending 29 October 2026 (23:00 to 24:00 twice): days are counted on the
        // calendar, not in 24-hour steps.
        {"yesterday", "2026-04-25T10:00:00", "2026-04-24T01:00:00", "2026-04-24T23:59:59.999"},
        {"week", "2026-04-28T10:00:00", "2026-04-22T00:00:00", nullptr},
    };
    for (const Case& c : cases) {
        const ui::PeriodBounds b = ui::periodBounds(c.key, std::nullopt, cairoLocal(c.now));
        EXPECT_EQ(b.from, cairo(c.from)) << c.key << " " << c.now;
        EXPECT_EQ(b.to, cairo(c.to ? c.to : c.now)) << c.key << " " << c.now;
    }
    // The day after the autumn change: yesterday ends 1 ms before today's own midnight, 25 hours
    // after it began.
    const ui::PeriodBounds autumn = ui::periodBounds("yesterday", std::nullopt, cairoLocal("2026-10-30T12:00:00"));
    EXPECT_EQ(autumn.to - autumn.from + 1, 25LL * 3600 * 1000);
    // A custom range takes in the whole last second of its last day.
    const ui::PeriodBounds custom =
        ui::periodBounds("custom", ui::DayRange{QDate(2026, 3, 1), QDate(2026, 3, 4)}, cairoLocal("2026-03-05T10:00:00"));
    EXPECT_EQ(custom.from, cairo("2026-03-01T00:00:00"));
    EXPECT_EQ(custom.to, cairo("2026-03-05T00:00:00") - 1);
    EXPECT_EQ(custom.title, "تقرير فترة");
    const ui::PeriodBounds none = ui::periodBounds("custom", std::nullopt, cairoLocal("2026-03-05T10:00:00"));
    EXPECT_EQ(none.from, cairo("2026-03-05T00:00:00"));
    EXPECT_EQ(none.to, cairo("2026-03-06T00:00:00") - 1);
}

class ReportsScreenTest : public ReportsShopTest {
  protected:
    ui::ReportsScreen* open(int width = 1100) {
        _screen.reset(new ui::ReportsScreen(*_shop));
        _screen->resize(width, 900);
        _screen->show();
        settle();
        return _screen.get();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    ui::KpiTile* tile(const QString& name) { return _screen->findChild<ui::KpiTile*>(name); }
    QString tileValue(const QString& name) { return tile(name) ? tile(name)->valueLabel()->text() : QString("-"); }
    QString toastText(bool* error = nullptr) {
        auto* t = _screen->window()->findChild<QLabel*>("toast");
        if (error) *error = t && t->property("error").toBool();
        return t ? t->text() : QString();
    }
    std::unique_ptr<ui::ReportsScreen> _screen;
};

TEST_F(ReportsScreenTest, AnEmptyPeriodShowsZerosAndNoChart) {
    open();
    ASSERT_FALSE(_screen->loading());
    ASSERT_TRUE(_screen->view());
    EXPECT_EQ(_screen->view()->tiles()->tiles().size(), 8);
    for (const char* name : {"tileNetSales", "tileReturns", "tileGross", "tileNetProfit", "tileExpenses", "tileLosses",
                             "tileVariance"})
        EXPECT_EQ(tileValue(name), "0.00") << name;
    EXPECT_EQ(tileValue("tileVoids"), "0");
    EXPECT_FALSE(_screen->view()->chart());
    EXPECT_TRUE(_screen->findChild<ui::SectionTitle*>());
    for (const char* card : {"cardMethods", "cardCashiers", "cardCategories", "cardBest"}) {
        auto* c = _screen->findChild<QWidget*>(card);
        ASSERT_TRUE(c) << card;
        EXPECT_TRUE(c->findChildren<ui::KV*>().isEmpty()) << card;
        // Not a blank box: the card says there was nothing.
        auto* none = c->findChild<QLabel*>("cardEmpty");
        ASSERT_TRUE(none) << card;
        EXPECT_EQ(none->text(), "مفيش مبيعات في الفترة دي") << card;
    }
    EXPECT_FALSE(_screen->findChild<QWidget*>("cardExpenses"));
    EXPECT_FALSE(_screen->findChild<QWidget*>("cardLosses"));
}

TEST_F(ReportsScreenTest, PeriodsChooseTheirReportAndChart) {
    seedMonth();
    open();
    // Today: one selling day, so the hours; the return is netted, the void counted apart.
    EXPECT_EQ(_screen->report()->salesCount, 2);
    EXPECT_EQ(tileValue("tileNetSales"), "95.00");
    EXPECT_EQ(tileValue("tileVoids"), "1");
    ASSERT_TRUE(_screen->view()->chart());
    EXPECT_EQ(_screen->view()->chart()->points().first().label, "5 ص");
    EXPECT_EQ(_screen->view()->chart()->points().size(), 8);

    // Yesterday ends 1 ms before midnight: the sale in its last second is in it.
    _screen->findChild<QPushButton*>("period_yesterday")->click();
    EXPECT_TRUE(_screen->loading());
    EXPECT_TRUE(_screen->findChild<QProgressBar*>("reportsLoading"));
    settle();
    EXPECT_EQ(_screen->periodKey(), "yesterday");
    EXPECT_EQ(_screen->report()->salesTotal, 5000);
    EXPECT_EQ(tileValue("tileVariance"), "-2.50");

    // The month has several selling days: the day chart, from the 1st to today.
    _screen->choose("month");
    settle();
    ASSERT_TRUE(_screen->view()->chart());
    EXPECT_EQ(_screen->view()->chart()->points().size(), 7);  // at least seven days shown
    EXPECT_EQ(_screen->view()->chart()->points().last().label, "5 مارس");
    auto* expenses = _screen->findChild<QWidget*>("cardExpenses");
    ASSERT_TRUE(expenses);
    EXPECT_EQ(expenses->findChildren<ui::KV*>().size(), 1);
    ASSERT_TRUE(_screen->findChild<QWidget*>("cardLosses"));
    EXPECT_EQ(tileValue("tileLosses"), "42.00");
    EXPECT_EQ(tileValue("tileExpenses"), "150.00");
    // Categories largest first; the card payment under its label.
    const QList<QLabel*> categories = _screen->findChild<QWidget*>("cardCategories")->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* l : categories) texts.append(l->text());
    EXPECT_LT(texts.indexOf("ألبان"), texts.indexOf("بقالة"));

    // The year takes in February too.
    _screen->choose("year");
    settle();
    EXPECT_EQ(_screen->report()->salesCount, 12 + 4);
    EXPECT_GT(_screen->view()->chart()->points().size(), 8);
    EXPECT_EQ(_screen->view()->chart()->points().first().label, ui::dayLabel("2026-02-06", true));
}

TEST_F(ReportsScreenTest, WithoutCostSixTilesAndNoProfitLists) {
    seedMonth();
    signIn({"viewReports"});
    open();
    EXPECT_EQ(_screen->view()->tiles()->tiles().size(), 6);
    EXPECT_FALSE(tile("tileGross"));
    EXPECT_FALSE(tile("tileNetProfit"));
    EXPECT_FALSE(_screen->findChild<QWidget*>("cardTopProfit"));
    EXPECT_FALSE(_screen->findChild<QWidget*>("cardWorstProfit"));
    EXPECT_TRUE(_screen->findChild<QWidget*>("cardBest"));
    // Rights are asked at every build: given back, the next load shows them.
    signIn({"viewReports", "viewCost"});
    _screen->choose("today");
    settle();
    EXPECT_EQ(_screen->view()->tiles()->tiles().size(), 8);
    EXPECT_TRUE(_screen->findChild<QWidget*>("cardWorstProfit"));
}

TEST_F(ReportsScreenTest, TileColumnsFollowTheWidth) {
    const std::pair<int, int> cases[] = {{901, 4}, {900, 2}, {561, 2}, {560, 1}, {400, 1}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(ui::TileGrid::columnsFor(width), columns) << width;
    }
    EXPECT_EQ(ui::TileGrid::tileWidth(901), (901 - 30) / 4);
    EXPECT_EQ(ui::TileGrid::tileWidth(561), (561 - 10) / 2);
    EXPECT_EQ(ui::TileGrid::tileWidth(400), 400);
    // Laid out: the tile row's width decides.
    open(901 + 28 + 30);
    ui::TileGrid* grid = _screen->view()->tiles();
    settle();
    const int w = grid->width();
    const int columns = ui::TileGrid::columnsFor(w);
    int firstRow = 0;
    for (QWidget* t : grid->tiles())
        if (t->y() == 0) ++firstRow;
    EXPECT_EQ(firstRow, columns);
    EXPECT_EQ(grid->tiles().first()->width(), ui::TileGrid::tileWidth(w));
}

TEST_F(ReportsScreenTest, DrawerVarianceColours) {
    struct Case {
        qint64 variance;
        const char* text;
        QColor color;
    };
    const Case cases[] = {{250, "+2.50", QColor("#2563EB")}, {-250, "-2.50", QColor("#DC2626")}, {0, "0.00", QColor("#2563EB")}};
    for (const Case& c : cases) {
        const ui::VarianceText v = ui::drawerVariance(c.variance);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.color, c.color) << c.variance;
    }
}

TEST_F(ReportsScreenTest, PrintingIsForcedAndToasted) {
    seedMonth();
    S().settings->setRoute("dayReport", services::PrintRoute(false, "A4", 1, "a4"));
    _printing.printerList = {platform::PrinterInfo{.name = "A4", .url = {}, .model = {}, .isDefault = true}};
    open();
    auto* print = _screen->findChild<QPushButton*>("reportPrint");
    ASSERT_TRUE(print && print->isEnabled());
    auto task = _screen->print();
    uitest::answer(task);
    ASSERT_EQ(_printing.jobs.size(), 1);
    EXPECT_EQ(_printing.jobs[0].printer, "A4");
    bool error = true;
    EXPECT_EQ(toastText(&error), "اتطبع التقرير");
    EXPECT_FALSE(error);
    // A refused job is an error toast with the print service's words.
    _printing.refusing.insert("A4");
    auto again = _screen->print();
    uitest::answer(again);
    EXPECT_EQ(toastText(&error), "الطابعة رفضت المهمة");
    EXPECT_TRUE(error);
    // While another period loads the report held stays printable.
    _screen->choose("month");
    EXPECT_TRUE(_screen->loading());
    EXPECT_TRUE(_screen->findChild<QPushButton*>("reportPrint")->isEnabled());
}

// Every period prints under the day report's route as a job of its own name (the name a PDF
// printer gives its file), in the interface's language; the report itself keeps the receipt's.
TEST_F(ReportsScreenTest, EachPeriodPrintsAsAJobOfItsOwnName) {
    seedMonth();
    S().settings->setRoute("dayReport", services::PrintRoute(true, "A4", 1, "a4"));
    _printing.printerList = {platform::PrinterInfo{.name = "A4", .url = {}, .model = {}, .isDefault = true}};
    open();
    struct Case {
        const char* key;
        const char* lang;
        const char* job;
    };
    const Case cases[] = {
        {"today", "ar", "تقرير اليوم"},   {"yesterday", "ar", "تقرير أمس"},
        {"week", "ar", "تقرير آخر 7 أيام"}, {"month", "ar", "تقرير الشهر"},
        {"year", "ar", "تقرير السنة"},     {"custom", "ar", "تقرير فترة"},
        {"month", "en", "Monthly report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        i18n::setAppLang(QString::fromLatin1(c.lang));
        if (QString::fromLatin1(c.key) == u"custom")
            _screen->chooseRange({QDate(2025, 12, 1), QDate(2025, 12, 5)});
        else
            _screen->choose(QString::fromLatin1(c.key));
        settle();
        ASSERT_FALSE(_screen->loading());
        _printing.jobs.clear();
        auto task = _screen->print();
        uitest::answer(task);
        ASSERT_EQ(_printing.jobs.size(), 1);
        EXPECT_EQ(_printing.jobs[0].jobName, QString::fromUtf8(c.job));
    }
    i18n::setAppLang(QStringLiteral("ar"));
}

TEST_F(ReportsScreenTest, AFailingReportEndsTheLoadingWithAToast) {
    seedMonth();
    // A ledger of last June that is not open (four newer months keep theirs): reading it fails.
    sale(cairo("2025-06-10T12:00:00"), 4000);
    sale(cairo("2025-11-10T12:00:00"), 100);
    sale(cairo("2025-12-10T12:00:00"), 100);
    S().db->releaseLedger("2025-06");
    open();
    const auto held = _screen->report();
    const QString heldKey = _screen->periodKey();
    ASSERT_TRUE(held);
    platform::Fault f;
    f.op = platform::FileOp::Read;
    f.always = true;
    f.pathContains = "2025-06";
    _fs.add(f);
    platform::Fault o = f;
    o.op = platform::FileOp::Open;
    _fs.add(o);
    _screen->chooseRange({QDate(2025, 6, 1), QDate(2025, 6, 30)});
    settle();
    EXPECT_FALSE(_screen->loading());
    bool error = false;
    EXPECT_EQ(toastText(&error), QStringLiteral("الديسك رجّع خطأ"));
    EXPECT_TRUE(error);
    // The report held before comes back and stays printable, and the chips go back to its
    // period: no figure stands under a period that was not loaded.
    ASSERT_TRUE(_screen->report());
    EXPECT_EQ(_screen->report()->from, held->from);
    EXPECT_TRUE(_screen->view());
    EXPECT_EQ(_screen->periodKey(), heldKey);
    EXPECT_EQ(_screen->bounds().from, held->from);
    EXPECT_FALSE(_screen->findChild<QPushButton*>("period_custom")->isChecked());
    EXPECT_NE(_screen->findChild<QPushButton*>("period_custom")->text(), "01/06/2025 → 30/06/2025");
    // Cleared, the range loads.
    _fs.clear();
    _screen->chooseRange({QDate(2025, 6, 1), QDate(2025, 6, 30)});
    settle();
    EXPECT_EQ(_screen->report()->salesTotal, 4000);
}

TEST_F(ReportsScreenTest, ANewerChoiceDropsTheOlderLoad) {
    seedMonth();
    open();
    _screen->choose("year");
    _screen->choose("yesterday");
    settle();
    EXPECT_EQ(_screen->periodKey(), "yesterday");
    EXPECT_EQ(_screen->report()->salesTotal, 5000);
}

TEST_F(ReportsScreenTest, TheRangePickerKeepsTheEndAfterTheStart) {
    ui::RangePicker picker(QDate(2020, 1, 1), QDate(2026, 3, 6), ui::DayRange{QDate(2026, 3, 6), QDate(2026, 3, 6)},
                           nullptr);
    EXPECT_EQ(picker.startCalendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker.endCalendar()->maximumDate(), QDate(2026, 3, 6));
    picker.startCalendar()->setSelectedDate(QDate(2026, 1, 1));
    picker.endCalendar()->setSelectedDate(QDate(2026, 2, 1));
    // A start moved past the end takes the end with it.
    picker.startCalendar()->setSelectedDate(QDate(2026, 2, 10));
    EXPECT_EQ(picker.range(), ui::DayRange(QDate(2026, 2, 10), QDate(2026, 2, 10)));
    picker.endCalendar()->setSelectedDate(QDate(2026, 2, 1));  // before the start: refused
    EXPECT_EQ(picker.range().second, QDate(2026, 2, 10));
    picker.endCalendar()->setSelectedDate(QDate(2026, 3, 1));
    EXPECT_EQ(picker.range(), ui::DayRange(QDate(2026, 2, 10), QDate(2026, 3, 1)));
}

}  // namespace
}  // namespace reportstest
