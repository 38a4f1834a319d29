// The lenient readers, login names and the device view, without a cloud.
#include "manager/logic/hub/login_names.h"
#include "manager/logic/devices/device_view.h"
#include "platform/cloud_defaults.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using manager::DeviceView;
using manager::Presence;
using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

// Reads the literal as UTF-8 so the Arabic inputs below arrive as typed.
QString S(const char* s) { return QString::fromUtf8(s); }

TEST(MgrValues, LoginNamesBecomeOwnerAddresses) {
    // Built from platform::builtInMailDomain() at run time, so the expected addresses follow that
    // function.
    const QString owners = S("@owners.") + platform::builtInMailDomain();
    struct Case {
        const char* typed;
        QString email;
    } cases[] = {
        {"  Ah.Med_Shop-1  ", S("ah.med_shop-1") + owners},
        {"ah med", S("ahmed") + owners},            // a blank inside is dropped
        {"أحمد", owners},                          // an all-Arabic name leaves no local part
        {"  Owner@Shop.Test ", S("owner@shop.test")},  // an address is only trimmed and lowered
        {"   ", QString()},
    };
    // In the first case the outer blanks are trimmed and the letters lowered, while dot,
    // underscore and hyphen are kept.
    for (const Case& c : cases) EXPECT_EQ(manager::loginEmail(S(c.typed)), c.email) << c.typed;
    // displayLogin strips the owners suffix to show the bare name; an address in another domain is
    // shown whole.
    EXPECT_EQ(manager::displayLogin(S("ahmed") + owners), S("ahmed"));
    EXPECT_EQ(manager::displayLogin(S("owner@shop.test")), S("owner@shop.test"));
}

TEST(MgrValues, LenientReaders) {
    struct Case {
        Value v;
        qint64 asInt;
        QString asStr;
    } cases[] = {
        {Value("7"), 7, S("7")},
        {Value(7.9), 7, S("7.9")},
        {Value(-7.9), -7, S("-7.9")},
        {Value("7.5"), 0, S("7.5")},
        {Value(true), 0, S("true")},
        {Value(), 0, QString()},
        {Value(12.0), 12, S("12")},
        {Value(1e30), std::numeric_limits<qint64>::max(), S("1e+30")},
        {Value(-1e30), std::numeric_limits<qint64>::min(), S("-1e+30")},
    };
    // 7.9 and -7.9 drop their fraction toward zero. The text "7.5" is no whole number, so asInt
    // gives 0. ±1e30 clamp to the qint64 limits instead of overflowing.
    for (const Case& c : cases) {
        EXPECT_EQ(manager::asInt(c.v), c.asInt) << c.v.toString().toStdString();
        EXPECT_EQ(manager::asStr(c.v), c.asStr) << c.v.toString().toStdString();
    }
    // A list read as a map gives an empty map, not a failure.
    EXPECT_TRUE(manager::asMap(Value(ValueList{Value(1)})).isEmpty());
    EXPECT_EQ(manager::asMap(Value(ValueMap{{S("a"), Value(1)}})).value(u"a"), Value(1));
}

TEST(MgrValues, PresenceByAge) {
    // The age is now minus "t": under 240000 is online, under 900000 idle, and from there offline.
    // A future stamp counts as online, and a zero or missing one as never. "off" set true
    // overrides even a fresh stamp.
    const qint64 now = 10'000'000;
    struct Case {
        ValueMap live;
        Presence presence;
    } cases[] = {
        {{{S("t"), Value(now - 239999)}}, Presence::online},
        {{{S("t"), Value(now - 240000)}}, Presence::idle},
        {{{S("t"), Value(now - 899999)}}, Presence::idle},
        {{{S("t"), Value(now - 900000)}}, Presence::offline},
        {{{S("t"), Value(now + 60000)}}, Presence::online},  // a heartbeat from the future
        {{{S("t"), Value(0)}}, Presence::never},
        {{}, Presence::never},
        {{{S("t"), Value(now)}, {S("off"), Value(true)}}, Presence::offline},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceView(S("D1"), {}, c.live).presence(now), c.presence) << mireld::Value(c.live).toString().toStdString();
}

TEST(MgrValues, DeviceViewFallbacksAndToday) {
    // With no configured name the view falls back to the live "n", and with neither to its id.
    DeviceView bare(S("DABCDEFGHJ"), {}, {{S("n"), Value("Till 2")}});
    EXPECT_EQ(bare.name(), S("Till 2"));
    EXPECT_FALSE(bare.branch().isEmpty());
    EXPECT_EQ(DeviceView(S("DABCDEFGHJ"), {}, {}).name(), S("DABCDEFGHJ"));

    DeviceView d(S("D1"), {{S("name"), Value("Front")}, {S("branch"), Value("Giza")}},
                 {{S("td"), Value(ValueMap{{S("d"), Value("2026-12-14")}, {S("net"), Value(5000)}})}});
    EXPECT_EQ(d.name(), S("Front"));
    EXPECT_EQ(d.branch(), S("Giza"));
    // todayAs returns the summary only when its "d" equals the day asked for, and a zero one
    // otherwise.
    EXPECT_EQ(d.todayAs(S("2026-12-14")).net, 5000);
    EXPECT_EQ(d.todayAs(S("2026-12-15")).net, 0);  // yesterday's summary counts nothing
}

}  // namespace
