/*
 * Checks the sales chart's data helpers and its widget. fillDays and fillHours pad a series of
 * labelled amounts into a continuous run, hourLabel and dayLabel format axis labels in the current
 * app language, and _niceTop and chartModel derive the axis top, peak, label step and value labels
 * from the amounts. SalesChart is then checked for its header texts, bar hit-testing in both
 * directions, hover, and its layouts for no point, one point and many days, each test with reduced
 * motion on.
 */
#include "../ui_fixture.h"
#include "ui_kit/logo.h"
#include "ui_kit/sales_chart.h"

#include <QLabel>

namespace {

using ui::ChartPoint;

// Keeps the pairs in the order given, unsorted and with repeats, so tests can hand fillDays the
// raw shapes it must sort and merge.
QList<ChartPoint> chartDays(std::initializer_list<std::pair<const char*, qint64>> list) {
    QList<ChartPoint> out;
    for (const auto& [key, amount] : list) out.append({QString::fromLatin1(key), amount});
    return out;
}

class SalesChartTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Set after the base setup so any chart built in a test is drawn at once; the grown()
        // check of 1.0 depends on it.
        ui::setReducedMotion(true);
    }
    void TearDown() override {
        ui::setReducedMotion(false);
        UiTest::TearDown();
    }
};

TEST_F(SalesChartTest, FillDays) {
    // Two days two apart: seven days ending on the last, gaps at 0.
    const QList<ChartPoint> filled = ui::fillDays(chartDays({{"2024-03-03", 500}, {"2024-03-01", 100}}));
    // Two days, 03-01 and 03-03, are padded back to seven ending on the last, so the list starts
    // 02-26 (2024 has a 29 February), 03-01 lands at index 4 and the missing 03-02 at index 5 with
    // 0.
    ASSERT_EQ(filled.size(), 7);
    EXPECT_EQ(filled.first(), (ChartPoint{"2024-02-26", 0}));
    EXPECT_EQ(filled[4], (ChartPoint{"2024-03-01", 100}));
    EXPECT_EQ(filled[5], (ChartPoint{"2024-03-02", 0}));
    EXPECT_EQ(filled.last(), (ChartPoint{"2024-03-03", 500}));
    // Across Cairo's spring change (24 April 2026 has no midnight) every day comes once.
    const QList<ChartPoint> spring = ui::fillDays(chartDays({{"2026-04-20", 1}, {"2026-04-28", 2}}));
    // 20 to 28 April inclusive is nine days; the loop requires each label to be the day after the
    // one before, so none is dropped or doubled.
    ASSERT_EQ(spring.size(), 9);
    for (int i = 0; i < spring.size(); ++i)
        EXPECT_EQ(spring[i].label, QDate(2026, 4, 20).addDays(i).toString("yyyy-MM-dd"));
    // 93 days or more: sorted, not filled.
    const QList<ChartPoint> wide = ui::fillDays(chartDays({{"2024-04-03", 2}, {"2024-01-01", 1}}));
    // 01-01 to 04-03 is 93 days apart, so the points only come back sorted; ending at 04-02, 92
    // days apart, still fills, giving 93 points.
    EXPECT_EQ(wide, chartDays({{"2024-01-01", 1}, {"2024-04-03", 2}}));
    EXPECT_EQ(ui::fillDays(chartDays({{"2024-01-01", 1}, {"2024-04-02", 2}})).size(), 93);
    // A key that is not a day leaves the series as it is, sorted; a later duplicate wins.
    EXPECT_EQ(ui::fillDays(chartDays({{"2024-03", 2}, {"2024-02", 1}})), chartDays({{"2024-02", 1}, {"2024-03", 2}}));
    EXPECT_EQ(ui::fillDays(chartDays({{"2024-03-03", 1}, {"2024-03-03", 9}})).last().amount, 9);
    EXPECT_TRUE(ui::fillDays({}).isEmpty());
}

TEST_F(SalesChartTest, FillHoursAndLabels) {
    struct Case {
        QMap<int, qint64> hours;
        int lo, hi;
    };
    // Expected first and last hour: a lone 10 becomes 6 to 13, eight hours; near midnight the
    // window stays inside 0 to 23, giving 0 to 7 and 16 to 23; a span already wider, 10 to 20, is
    // kept.
    const Case cases[] = {
        {{{10, 5}}, 6, 13}, {{{0, 1}, {2, 1}}, 0, 7}, {{{23, 1}}, 16, 23}, {{{10, 1}, {20, 1}}, 10, 20}};
    for (const Case& c : cases) {
        const QList<ChartPoint> out = ui::fillHours(c.hours);
        ASSERT_EQ(out.size(), c.hi - c.lo + 1) << c.lo;
        EXPECT_EQ(out.first().label, ui::hourLabel(c.lo));
        EXPECT_EQ(out.last().label, ui::hourLabel(c.hi));
    }
    EXPECT_TRUE(ui::fillHours({}).isEmpty());
    // A lone hour 10 gives 6 to 13, so index 4 is hour 10 with its 700, labelled in the language
    // in force before the switch below.
    EXPECT_EQ(ui::fillHours({{10, 700}})[4], (ChartPoint{"10 ص", 700}));
    i18n::setAppLang("en");
    EXPECT_EQ(ui::hourLabel(0), "12 AM");
    EXPECT_EQ(ui::hourLabel(11), "11 AM");
    EXPECT_EQ(ui::hourLabel(12), "12 PM");
    EXPECT_EQ(ui::hourLabel(23), "11 PM");
    EXPECT_EQ(ui::dayLabel("2024-03-05", false), "5 March");
    i18n::setAppLang("ar");
    // Month names follow the language of the moment.
    EXPECT_EQ(ui::dayLabel("2024-03-05", false), "5 مارس");
    // The short form is day/month without leading zeros; a key that is not a real yyyy-MM-dd date
    // comes back unchanged.
    EXPECT_EQ(ui::dayLabel("2024-03-05", true), "5/3");
    EXPECT_EQ(ui::dayLabel("2024-13-05", true), "2024-13-05");
    EXPECT_EQ(ui::dayLabel("2024-03-00", true), "2024-03-00");
    EXPECT_EQ(ui::dayLabel("2024-03", true), "2024-03");
    EXPECT_EQ(ui::dayLabel("today", true), "today");
}

TEST_F(SalesChartTest, NiceTop) {
    // The cases fit rounding a maximum up to 1, 2, 2.5 or 5 times a power of ten: 21000 gives
    // 25000, 10001 gives 20000, 50 and 10000 are kept; 0 and negatives give 100.
    const std::pair<qint64, qint64> cases[] = {{0, 100},         {-500, 100},      {99, 100},       {730000, 1000000},
                                               {18000, 20000},   {21000, 25000},   {10000, 10000},  {10001, 20000},
                                               {45000, 50000},   {50, 50},        {150, 200}};
    for (const auto& [max, top] : cases) EXPECT_EQ(ui::SalesChart::_niceTop(max), top) << max;
}

TEST_F(SalesChartTest, Layout) {
    struct Case {
        const char* name;
        QList<qint64> amounts;
        qint64 total, top;
        int peak, step;
        bool values;
    };
    QList<qint64> many;
    // One spike of 90000 at index 7 among 1000s: total 114000, the top rounds 90000 up to 100000,
    // the peak is index 7.
    for (int i = 0; i < 25; ++i) many.append(i == 7 ? 90000 : 1000);
    // Here the peak stays -1 unless two amounts are non-zero and the largest is above zero, and
    // ties peak at the first; the label step is 1 up to eleven points, 2 at thirteen, 3 at 25;
    // value labels show for two or three points, not eleven or more.
    const Case cases[] = {
        {"all zero", {0, 0, 0}, 0, 100, -1, 1, true},
        {"one non-zero", {0, 5000}, 5000, 5000, -1, 1, true},
        {"two non-zero", {3000, 5000}, 8000, 5000, 1, 1, true},
        {"25 points", many, 24 * 1000 + 90000, 100000, 7, 3, false},
        {"a negative one", {-2000, 5000}, 3000, 5000, 1, 1, true},
        {"all negative", {-2000, -500}, -2500, 100, -1, 1, true},
        {"eleven", QList<qint64>(11, 100), 1100, 100, 0, 1, false},
        {"thirteen", QList<qint64>(13, 100), 1300, 100, 0, 2, false},
    };
    for (const Case& c : cases) {
        QList<ChartPoint> points;
        for (qint64 a : c.amounts) points.append({QString::number(points.size()), a});
        const ui::ChartModel m = ui::chartModel(points);
        EXPECT_EQ(m.total, c.total) << c.name;
        EXPECT_EQ(m.top, c.top) << c.name;
        EXPECT_EQ(m.peak, c.peak) << c.name;
        EXPECT_EQ(m.labelStep, c.step) << c.name;
        EXPECT_EQ(m.valueLabels, c.values) << c.name;
    }
}

TEST_F(SalesChartTest, HeaderAndHoverMirrorInRtl) {
    // Amounts are in hundredths: the total 6000 shows as 60.00, and the peak is b, shown as 30.
    ui::SalesChart chart(chartDays({{"a", 1000}, {"b", 3000}, {"c", 0}, {"d", 2000}}), 200);
    chart.resize(444, 260);
    chart.show();
    QApplication::processEvents();
    auto* peak = chart.findChild<QLabel*>("chartPeak");
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->text(), "الأعلى: b — 30 ج");
    EXPECT_EQ(chart.findChild<QLabel*>("chartTotal")->text(), "60.00 ج");
    QWidget* plot = chart.plot();
    ASSERT_TRUE(plot);
    // Four slots of 100 px after the 44 px axis; in Arabic the first bar is at the right.
    const int w = plot->width();
    // Of 444 px the axis takes 44, leaving four 100 px slots; in right-to-left the axis sits at
    // the right, so slot 0 spans w-144 to w-44 and holds w-94, and w-394 falls in slot 3.
    ASSERT_EQ(w, 444);
    EXPECT_EQ(chart.barAt(QPointF(w - 44 - 50, 100)), 0);
    EXPECT_EQ(chart.barAt(QPointF(w - 44 - 350, 100)), 3);
    EXPECT_EQ(chart.barAt(QPointF(w - 20, 100)), std::nullopt);  // the axis
    // From the axis first: the test library sends no move to where its pointer already is,
    // as it is when this test runs a second time in one process.
    QTest::mouseMove(plot, QPoint(w - 20, 100));
    QTest::mouseMove(plot, QPoint(w - 44 - 150, 100));
    EXPECT_EQ(chart.hover(), 1);
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(w - 44 - 150, 100));
    EXPECT_EQ(chart.hover(), std::nullopt);
    plot->setLayoutDirection(Qt::LeftToRight);
    // In left-to-right the axis moves left and the slots start at x 44, so 94 is slot 0 and 394
    // slot 3.
    EXPECT_EQ(chart.barAt(QPointF(44 + 50, 100)), 0);
    EXPECT_EQ(chart.barAt(QPointF(44 + 350, 100)), 3);
    EXPECT_EQ(chart.grown(), 1.0);  // reduced motion: drawn at once
}

TEST_F(SalesChartTest, FewPoints) {
    ui::SalesChart none({}, 230);
    // With no point only an empty-state label is built and plot() is null; with one point its
    // amount shows alone, 12345 hundredths as 123.45.
    EXPECT_TRUE(none.findChild<QLabel*>("chartEmpty"));
    EXPECT_FALSE(none.plot());
    ui::SalesChart one({{"10 ص", 12345}}, 230);
    ASSERT_TRUE(one.findChild<QLabel*>("chartSingleAmount"));
    EXPECT_EQ(one.findChild<QLabel*>("chartSingleAmount")->text(), "123.45 ج");
    // Nine days or more are labelled short.
    ui::SalesChart* many = ui::SalesChart::days(chartDays({{"2024-03-01", 1}, {"2024-03-09", 2}}));
    EXPECT_EQ(many->points().first().label, "1/3");
    delete many;
    ui::SalesChart* week = ui::SalesChart::days(chartDays({{"2024-03-01", 1}, {"2024-03-03", 2}}));
    EXPECT_EQ(week->points().first().label, "26 فبراير");
    EXPECT_EQ(week->plotHeight(), 230);
    delete week;
}

}  // namespace
