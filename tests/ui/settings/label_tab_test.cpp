// The scale label tab's test label: which product it prints, for 350 g, and what it says.
#include "settings_fixture.h"

#include "ui/settings/label_tab.h"

namespace settingstest {
namespace {

TEST_F(SettingsTest, TestLabelTakesTheFirstActiveWeighedProductElseTheSampleCheese) {
    product("p-off", "جبنة قديمة", true, false);  // weighed but stopped: never chosen
    product("p-piece", "رز", false, true);
    data::Product sample = ui::testLabelProduct(_services->catalog.get());
    EXPECT_EQ(sample.id, QStringLiteral("test"));
    EXPECT_EQ(sample.name, QStringLiteral("جبنة رومي (تجربة)"));
    EXPECT_TRUE(sample.weighted);
    EXPECT_EQ(sample.unit, QStringLiteral("kg"));
    EXPECT_EQ(sample.price, 24000);
    EXPECT_EQ(sample.plu, QStringLiteral("00123"));
    EXPECT_EQ(sample.shelfLifeDays, 30);

    open(4);
    auto* button = find<QPushButton>(QStringLiteral("testLabel"));
    ASSERT_TRUE(button);
    button->click();
    QTRY_VERIFY(!toastText().isEmpty());
    EXPECT_EQ(toastText(), QStringLiteral("اتطبع ليبل تجربة (350 جم)"));
    EXPECT_FALSE(toastIsError());
    ASSERT_EQ(_printing.jobs.size(), 1);
    EXPECT_EQ(_printing.jobs[0].printer, QStringLiteral("Label"));
    // The picture printed is the sample's label for 350 g, not for any other weight.
    const auto labelFor = [this](const data::Product& p, qint64 grams) {
        auto task = _services->print->printWeighLabel(p, grams);
        uitest::answer(task);
        return _printing.jobs.takeLast().pages.value(0).image;
    };
    ASSERT_FALSE(_printing.jobs[0].pages.isEmpty());
    const QImage printed = _printing.jobs[0].pages[0].image;
    EXPECT_EQ(printed, labelFor(sample, 350));
    EXPECT_NE(printed, labelFor(sample, 351));
    // The label is forced: it prints with the label route switched off.
    settings().setRoute(QStringLiteral("label"), services::PrintRoute{false, QStringLiteral("Label"), 1, QStringLiteral("label")});
    product("p-cheese", "جبنة رومي", true, true);
    EXPECT_EQ(ui::testLabelProduct(_services->catalog.get()).id, QStringLiteral("p-cheese"));
    clearToasts();
    button->click();
    QTRY_VERIFY(!toastText().isEmpty());
    EXPECT_EQ(_printing.jobs.size(), 2);  // printed although the route is switched off
}

TEST_F(SettingsTest, ARefusingLabelPrinterShowsItsMessageInRed) {
    _printing.refusing.insert(QStringLiteral("Label"));
    open(4);
    find<QPushButton>(QStringLiteral("testLabel"))->click();
    QTRY_VERIFY(!toastText().isEmpty());
    EXPECT_TRUE(toastIsError());
    EXPECT_EQ(toastText(), QStringLiteral("الطابعة رفضت المهمة"));
}

}  // namespace
}  // namespace settingstest
