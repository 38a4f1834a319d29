// The device picker's chips and the payment method names.
#include "manager/views/kit/device_picker.h"
#include "../../hub_fixture.h"
#include "manager/logic/reports/pay_name.h"

#include <QPushButton>

namespace mgrtest {
namespace {

// The branch key is inserted only for a non-empty branch, so "" means the device has no branch
// field at all.
manager::DeviceView pickerDevice(const char* id, const char* name, const char* branch) {
    ValueMap reg{{S("name"), Value(S(name))}};
    if (*branch) reg.insert(S("branch"), Value(S(branch)));
    return manager::DeviceView(S(id), reg, {});
}

// The "all" chip has no id and comes first only when allowAll is set. A " · branch" suffix is
// added only when the devices span two distinct branches. A missing branch counts as the main
// branch, so it matches a device named into the main branch.
TEST(DevicePickerChips, BranchNamedOnlyWhenDevicesSpanTwoBranches) {
    using manager::views::PickerChip;
    const QString all = S("كل الأجهزة");
    struct Case {
        const char* what;
        QList<manager::DeviceView> devices;
        bool allowAll;
        QList<PickerChip> chips;
    };
    const QList<Case> cases{
        {"no device, all offered", {}, true, {{std::nullopt, all}}},
        {"no device, no all", {}, false, {}},
        {"one branch", {pickerDevice("a", "Till 1", "North"), pickerDevice("b", "Till 2", "North")}, true,
         {{std::nullopt, all}, {S("a"), S("Till 1")}, {S("b"), S("Till 2")}}},
        {"empty branch is the main branch, so still one",
         {pickerDevice("a", "Till 1", ""), pickerDevice("b", "Till 2", "الفرع الرئيسي")}, false,
         {{S("a"), S("Till 1")}, {S("b"), S("Till 2")}}},
        {"two branches",
         {pickerDevice("a", "Till 1", ""), pickerDevice("b", "Till 2", "North")}, false,
         {{S("a"), S("Till 1 · الفرع الرئيسي")}, {S("b"), S("Till 2 · North")}}},
    };
    for (const Case& c : cases) {
        // Chips are computed by the static function from the device list alone, with no widget
        // involved.
        const QList<PickerChip> got = manager::views::DevicePicker::chips(c.devices, c.allowAll);
        ASSERT_EQ(got.size(), c.chips.size()) << c.what;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, c.chips[i].id) << c.what;
            EXPECT_EQ(got[i].label.toStdString(), c.chips[i].label.toStdString()) << c.what;
        }
    }
}

// A known key maps to its label. An unknown key comes back unchanged, and a null string stays
// null.
TEST(PayName, KnownKeyHasItsLabelAndAnUnknownOneStaysItself) {
    EXPECT_EQ(manager::payName(S("cash")), S("نقدي"));
    EXPECT_EQ(manager::payName(S("bitcoin")), S("bitcoin"));
    EXPECT_EQ(manager::payName(QString()), QString());
}

class DevicePickerUi : public MgrTest {};

TEST_F(DevicePickerUi, AChipHandsItsIdToTheHolderWhoPassesTheChoiceBack) {
    registerDevices({{S("D1"), QString()}, {S("D2"), QString()}});
    signIn();
    ASSERT_TRUE(waitUntil([&] { return mgr->mirror().devices().size() == 2; }));
    QList<std::optional<QString>> chosen;
    // The picker starts with no selection and offers "all". The callback only records each chosen
    // id.
    manager::views::DevicePicker picker(*mgr, std::nullopt, true, [&](std::optional<QString> id) { chosen.append(id); });
    // Deferred deletions are flushed before each lookup so a chip replaced by a rebuild is never
    // returned. Chips are named pickerChip<i>, with index 0 being "all".
    auto chip = [&](int i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return picker.findChild<QPushButton*>(S("pickerChip%1").arg(i));
    };
    ASSERT_NE(chip(2), nullptr);
    EXPECT_TRUE(chip(0)->isChecked());
    // A click only reports the id. The checked chip moves only when the holder calls setSelected.
    chip(2)->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0], S("D2"));
    EXPECT_TRUE(chip(0)->isChecked());  // until the holder passes the choice back
    EXPECT_FALSE(chip(2)->isChecked());
    picker.setSelected(S("D2"));
    EXPECT_TRUE(chip(2)->isChecked());
    chip(0)->click();
    EXPECT_EQ(chosen.last(), std::nullopt);

    // A change of the hub that leaves the computers as they are keeps the same chips; a new
    // computer adds its chip.
    QPushButton* kept = chip(1);
    emit mgr->changed();
    QTest::qWait(10);  // a moment in which a rebuild would have replaced the chips
    EXPECT_EQ(chip(1), kept);
    // Adding D3 does rebuild the chips, and D2's selection survives the rebuild.
    registerDevices({{S("D3"), QString()}});
    wait(mgr->mirror().reload());
    ASSERT_TRUE(waitUntil([&] { return chip(3) != nullptr; }));
    EXPECT_TRUE(chip(2)->isChecked());
}

}  // namespace
}  // namespace mgrtest
