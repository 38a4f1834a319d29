// The view kit drawn offscreen and probed by pixel: the hour bars' heights and colours, the
// dot, the health chip's ellipsis and share, the day chart and the drawn icons.
#include "manager/views/kit/icons.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/sales_chart.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace mgrkit {
namespace {

// This file has its own S, since it does not use the hub fixture.
QString S(const char* s) { return QString::fromUtf8(s); }

// The widget is shown and events are processed so layout and painting happen before the grab.
// ARGB32 gives every pixelColor read the same format.
QImage grab(QWidget& w) {
    w.show();
    QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Compares each channel within the tolerance (24 by default) and ignores alpha.
bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kTeal(0x0F, 0x76, 0x6E), kAmber(0xF5, 0x9E, 0x0B);

// The bars are drawn for hours 0-5 at 23 o'clock, so none of them is amber.
constexpr int kLate = 23;

class MgrKit : public ::testing::Test {
  protected:
    // Widget tests stop here unless a QApplication already exists.
    void SetUp() override { ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr); }
};

// Only hours 0 and 5 have sales, 50000 and 200000, so hours 1 to 4 are filled in and there are 6
// bars. Bar 0 gets 50000/200000 = 0.25 of 110, which is 27.5. Empty hours get 0.02 of 110, which
// is 2.2. Only the best bar is solid teal, and the others are teal at alpha 0.55.
TEST_F(MgrKit, HourBarsFillTheHoursBetweenAndDrawEachBarByItsShare) {
    const int a = 0;
    QWidget page;
    page.setLayoutDirection(Qt::LeftToRight);
    auto* bars = new manager::views::HourBars({{a, 50000}, {a + 5, 200000}}, kLate, &page);
    bars->setGeometry(0, 0, 360, manager::views::HourBars::kRowHeight + 18);
    // Skips the growing animation so the heights are already final when read.
    bars->finishGrowing();
    ASSERT_EQ(bars->bars().size(), 6);
    struct Case {
        int index;
        double height;
        QColor colour;
    };
    QColor faded = kTeal;
    faded.setAlphaF(0.55f);
    const QList<Case> cases{{0, 110 * 0.25, faded}, {1, 110 * 0.02, faded}, {4, 110 * 0.02, faded}, {5, 110.0, kTeal}};
    const QImage image = grab(page);
    // 360 px split into six 60 px slots. Bar 5's foot is at x = 60 × 5 + 30 = 330.
    const double slot = 360 / 6.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto& bar = bars->bars()[c.index];
        EXPECT_EQ(bar.hour, a + c.index);
        EXPECT_NEAR(bar.height, c.height, 0.01);
        EXPECT_EQ(bar.color.rgba(), c.colour.rgba());
        // Probed just above the base line, in the middle of its slot.
        const QPoint foot(int(slot * c.index + slot / 2), manager::views::HourBars::kRowHeight - 1);
        EXPECT_EQ(bars->barAt(foot), c.index);
        if (c.index == 5) {
            EXPECT_TRUE(near(image.pixelColor(foot), kTeal)) << image.pixelColor(foot).name().toStdString();
        }
        // Above a bar's top there is no bar colour.
        const QPoint above(foot.x(), int(manager::views::HourBars::kRowHeight - c.height - 4));
        if (above.y() > 0) {
            EXPECT_FALSE(near(image.pixelColor(above), kTeal, 8));
        }
    }
    // The faded bars are lighter than the full one.
    const QColor full = image.pixelColor(int(slot * 5.5), manager::views::HourBars::kRowHeight - 2);
    const QColor part = image.pixelColor(int(slot * 0.5), manager::views::HourBars::kRowHeight - 2);
    EXPECT_GT(part.lightness(), full.lightness());
}

// Hour 14 has the best sales and is also the current hour, and the current hour still wins the
// amber colour.
TEST_F(MgrKit, TheCurrentHourIsAmberEvenWhenItIsTheBest) {
    const int now = 14;
    QWidget page;
    auto* bars = new manager::views::HourBars({{now, 90000}, {now - 1, 10000}}, now, &page);
    bars->setGeometry(0, 0, 200, manager::views::HourBars::kRowHeight + 18);
    bars->finishGrowing();
    const QImage image = grab(page);
    int amber = -1;
    for (int i = 0; i < bars->bars().size(); ++i)
        if (bars->bars()[i].hour == now) amber = i;
    ASSERT_GE(amber, 0);
    EXPECT_EQ(bars->bars()[amber].color, kAmber);
    // Finds the first column that barAt assigns to the amber bar and samples 4 px further right,
    // away from the anti-aliased edge. Reaching the end of the loop without a match is a failure.
    for (int x = 0; x < 200; ++x) {
        if (bars->barAt(QPoint(x, manager::views::HourBars::kRowHeight - 2)) == amber) {
            EXPECT_TRUE(near(image.pixelColor(x + 4, manager::views::HourBars::kRowHeight - 2), kAmber));
            return;
        }
    }
    ADD_FAILURE() << "no pixel of the current hour's bar";
}

// With no sales there are no bars, the height is 120, and every point maps to -1.
TEST_F(MgrKit, HourBarsWithoutSalesSaySo) {
    manager::views::HourBars bars({}, 9);
    EXPECT_TRUE(bars.bars().isEmpty());
    EXPECT_EQ(bars.height(), 120);
    EXPECT_EQ(bars.barAt(QPoint(10, 10)), -1);
}

TEST_F(MgrKit, NewFiguresMoveTheBarsInPlaceWithoutGrowingAgain) {
    manager::views::HourBars bars({{9, 1000}, {10, 4000}}, 10);
    bars.setLayoutDirection(Qt::LeftToRight);
    bars.resize(210, manager::views::HourBars::kRowHeight + 18);
    bars.finishGrowing();
    // The new maximum is 8000, so hour 9 reaches the full kMaxBar. Hour 11 becomes the current
    // hour and is amber.
    bars.setHours({{9, 8000}, {10, 4000}, {11, 2000}}, 11);
    ASSERT_EQ(bars.bars().size(), 3);
    EXPECT_NEAR(bars.bars()[0].height, manager::views::HourBars::kMaxBar, 0.01);
    EXPECT_EQ(bars.bars()[2].color, kAmber);
    // Already at full height: the bar's top is drawn at once.
    const QImage image = grab(bars);
    // At 210 px there are three 70 px slots, so x = 35 is the middle of hour 9's slot, probed 8 px
    // below its top.
    EXPECT_TRUE(near(image.pixelColor(35, manager::views::HourBars::kRowHeight - manager::views::HourBars::kMaxBar + 8), kTeal));
    // Emptying the figures brings the height back to 120.
    bars.setHours({}, 11);
    EXPECT_TRUE(bars.bars().isEmpty());
    EXPECT_EQ(bars.height(), 120);
}

TEST_F(MgrKit, APullDownFromTheTopRefreshesOnce) {
    struct Case {
        const char* what;
        int scrolled;  // px the view is scrolled down before the drag
        int pull;      // px the finger moves down
        int refreshes;
    };
    // The threshold is inclusive: exactly kPullDistance refreshes and one pixel less does not. An
    // upward drag does nothing, and so does a drag that starts with the view scrolled 50 px down.
    const QList<Case> cases{{"from the top, far enough", 0, manager::views::PullToRefresh::kPullDistance + 20, 1},
                            {"exactly the distance", 0, manager::views::PullToRefresh::kPullDistance, 1},
                            {"too short", 0, manager::views::PullToRefresh::kPullDistance - 1, 0},
                            {"upwards", 0, -100, 0},
                            {"not at the top", 50, manager::views::PullToRefresh::kPullDistance + 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QScrollArea area;
        auto* tall = new QWidget();
        tall->setFixedSize(200, 1000);
        area.setWidget(tall);
        area.resize(220, 300);
        area.show();
        int refreshes = 0;
        // Parented to the area, so it is destroyed with the area at the end of each iteration.
        new manager::views::PullToRefresh(&area, [&] { ++refreshes; });
        area.verticalScrollBar()->setValue(c.scrolled);
        QWidget* viewport = area.viewport();
        const QPoint start(100, 120);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // A move halfway along, between the press and the release.
        QTest::mouseMove(viewport, start + QPoint(0, c.pull / 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, c.pull));
        EXPECT_EQ(refreshes, c.refreshes);
    }
}

// A radius of 10 gives a 20 × 20 widget. The centre (10, 10) is teal, and the corner point (1, 1)
// lies about 12.7 px from the centre, outside the circle.
TEST_F(MgrKit, ADotIsASolidCircleInASquareOfTwiceItsSize) {
    QWidget page;
    auto* dot = new manager::views::Dot(kTeal, false, 10, &page);
    dot->move(0, 0);
    EXPECT_EQ(dot->size(), QSize(20, 20));
    EXPECT_FALSE(dot->pulsing());
    const QImage image = grab(page);
    EXPECT_TRUE(near(image.pixelColor(10, 10), kTeal));
    EXPECT_FALSE(near(image.pixelColor(1, 1), kTeal, 8));  // outside the circle: no halo
    dot->setPulse(true);
    EXPECT_TRUE(dot->pulsing());
    dot->setPulse(false);
    EXPECT_FALSE(dot->pulsing());
}

// The three chips share the 360 px row within 2 px of one another. The long value is cut to one
// line ending in an ellipsis, U+2026.
TEST_F(MgrKit, HealthChipsShareTheRowAndCutALongValue) {
    QWidget row;
    row.setLayoutDirection(Qt::LeftToRight);
    auto* h = new QHBoxLayout(&row);
    const QString longValue = S("قيمة طويلة جداً مش هتكفي في الشريحة الصغيرة دي أبداً");
    QList<manager::views::HealthChip*> chips{new manager::views::HealthChip(S("signal"), S("السيرفر"), S("أونلاين"), kTeal, true, &row),
                                      new manager::views::HealthChip(S("bolt"), S("السرعة"), longValue, kAmber, false, &row),
                                      new manager::views::HealthChip(S("till"), S("الأجهزة"), S("3"), kTeal, false, &row)};
    for (auto* c : chips) h->addWidget(c);
    row.resize(360, 120);
    grab(row);
    EXPECT_LE(std::abs(chips[0]->width() - chips[1]->width()), 2);
    EXPECT_LE(std::abs(chips[1]->width() - chips[2]->width()), 2);
    auto* value = chips[1]->findChild<QLabel*>(S("healthValue"));
    EXPECT_TRUE(value->text().endsWith(QChar(0x2026))) << value->text().toStdString();
    EXPECT_FALSE(value->text().contains(u'\n'));
    EXPECT_EQ(chips[0]->findChild<QLabel*>(S("healthValue"))->text(), S("أونلاين"));
    EXPECT_TRUE(chips[0]->findChild<manager::views::Dot*>(S("healthDot"))->pulsing());
    EXPECT_FALSE(chips[2]->findChild<manager::views::Dot*>(S("healthDot"))->pulsing());

    // A new value is set in place, in its colour.
    chips[2]->setValue(S("1 من 3"), kAmber, true);
    EXPECT_EQ(chips[2]->findChild<QLabel*>(S("healthValue"))->text(), S("1 من 3"));
    EXPECT_EQ(chips[2]->findChild<manager::views::Dot*>(S("healthDot"))->color(), kAmber);
    EXPECT_TRUE(chips[2]->findChild<manager::views::Dot*>(S("healthDot"))->pulsing());
}

TEST_F(MgrKit, DayBarsIsTheDayChartWithTheMissingDaysFilled) {
    // March 2 and 3 are missing between the two days and are filled in, giving at least 4 points.
    // The amounts still total 7000, and the latest day, with 5000, comes last.
    manager::views::DayBars days({{S("2026-03-04"), 5000}, {S("2026-03-01"), 2000}});
    ASSERT_NE(days.chart(), nullptr);
    EXPECT_EQ(days.chart()->plotHeight(), 210);
    const QList<ui::ChartPoint> points = days.chart()->points();
    ASSERT_GE(points.size(), 4);
    qint64 total = 0;
    for (const auto& p : points) total += p.amount;
    EXPECT_EQ(total, 7000);
    EXPECT_EQ(points.last().amount, 5000);
}

TEST_F(MgrKit, EveryIconTheFaceUsesIsDrawnInItsColour) {
    const QStringList icons{S("🏠"), S("🛒"), S("📦"), S("☰"), S("🖥"), S("🏪"), S("🧾"), S("📈"), S("💵"), S("👥"),
                            S("🧮"), S("⏰"), S("🔔"), S("🔕"), S("🔑"), S("⎋"), S("📶"), S("🔗"), S("⚡"), S("👁"),
                            S("✎"), S("⚙"), S("✉️"), S("🔐"), S("💰"), S("✖"), S("info"), S("check"), S("hourglass")};
    // Each glyph must name a drawing, and that drawing at 48 × 48 must have more than 20 opaque
    // pixels close to amber.
    for (const QString& icon : icons) {
        SCOPED_TRACE(icon.toStdString());
        ASSERT_FALSE(manager::views::iconName(icon).isEmpty());
        const QImage image = manager::views::mgrIcon(icon, kAmber, 24).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 200 && near(image.pixelColor(x, y), kAmber, 4)) ++inked;
        EXPECT_GT(inked, 20);
    }
    // A text that names no drawing is shown as it is.
    EXPECT_TRUE(manager::views::iconName(S("x-unknown")).isEmpty());
    // An unknown text is shown as it is. The label is made without a parent, so the test deletes
    // it itself.
    QLabel* plain = manager::views::iconLabel(S("؟"), kAmber, 20, nullptr);
    EXPECT_EQ(plain->text(), S("؟"));
    delete plain;
}

}  // namespace
}  // namespace mgrkit
