// The cached readers and the owner's edits of the cloud tree.
#include "../../hub_fixture.h"
#include "core/i18n.h"

namespace mgrtest {
namespace {

class MgrEdits : public MgrTest {
  protected:
    void SetUp() override {
        registerDevices({{S("D1"), S("u1")}, {S("D2"), QString()}, {S("D3"), S("u3")}});
        setAt(S("members/S/u1"), Value(ValueMap{{S("role"), Value("device")}, {S("dev"), Value("D1")}}));
        setAt(S("shops/S/stock/D1/p1/q"), Value(5));
        setAt(S("shops/S/sales/D1/s1/ts"), Value(1));
        signIn();
    }
    int gets(const char* prefix) const { return server->count(S("GET"), S(prefix)); }
};

// The time to live is 300,000 ms: after 299,000 ms the entry still answers without a GET, and one
// more second brings it to 300,000 ms, so the next read loads again and the count goes to 2.
TEST_F(MgrEdits, TheCacheLivesItsTimeToLive) {
    auto first = wait(mgr->reads().stock(S("D1")));
    EXPECT_EQ(json(first[u"p1"]), "{\"q\":5}");
    EXPECT_EQ(gets("/shops/S/stock/D1"), 1);

    clock.advance(299'000);
    wait(mgr->reads().stock(S("D1")));
    EXPECT_EQ(gets("/shops/S/stock/D1"), 1);
    clock.advance(1'000);
    wait(mgr->reads().stock(S("D1")));
    EXPECT_EQ(gets("/shops/S/stock/D1"), 2);

    // A forced read always loads and starts the time again.
    clock.advance(10'000);
    // A forced read at 310,000 ms loads even though nothing expired, and the 299,000 ms wait after
    // it still reads from the cache, which shows the timer restarted at the forced load.
    wait(mgr->reads().stock(S("D1"), true));
    EXPECT_EQ(gets("/shops/S/stock/D1"), 3);
    clock.advance(299'000);
    wait(mgr->reads().stock(S("D1")));
    EXPECT_EQ(gets("/shops/S/stock/D1"), 3);
}

// Cache keys read as the kind, a colon and the computer id, so invalidating "stock:" drops both
// stock entries and leaves "sales:D1".
TEST_F(MgrEdits, InvalidateByPrefixAndFailedLoads) {
    wait(mgr->reads().stock(S("D1")));
    wait(mgr->reads().stock(S("D2")));
    wait(mgr->reads().sales(S("D1")));
    mgr->reads().invalidate(S("stock:"));
    EXPECT_FALSE(mgr->reads().cached(S("stock:D1")));
    EXPECT_FALSE(mgr->reads().cached(S("stock:D2")));
    EXPECT_TRUE(mgr->reads().cached(S("sales:D1")));

    // A failed load stores nothing and keeps the entry it would have replaced.
    server->addFault({S("GET"), S("shops/S/sales/D1"), cloudtest::FaultKind::Answer, 500, "{\"error\":\"boom\"}"});
    // The forced sales read must end in some failure. The check after it shows the cached entry
    // from the earlier successful read was not dropped.
    EXPECT_NE(failureOf([&] { return mgr->reads().sales(S("D1"), true); }), "none");
    EXPECT_TRUE(mgr->reads().cached(S("sales:D1")));
    // An empty prefix matches every key and clears the whole cache.
    mgr->reads().invalidate(QString());
    EXPECT_FALSE(mgr->reads().cached(S("sales:D1")));
}

// Locking writes a lock under ctl for each of the three registered computers in a single PATCH.
// Unlocking removes the ctl node entirely rather than leaving empty locks.
TEST_F(MgrEdits, LockAllSendsOnePatchOrNothing) {
    const int before = server->count(S("PATCH"), S("/shops/S"));
    EXPECT_FALSE(wait(mgr->edits().lockAll(true, S("closed for lunch"))).has_value());
    EXPECT_EQ(server->count(S("PATCH"), S("/shops/S")), before + 1);
    for (const char* dev : {"D1", "D2", "D3"}) {
        Value lock = server->valueAt(S("shops/S/ctl/") + S(dev) + S("/lock"));
        EXPECT_EQ(json(lock[u"msg"]), "\"closed for lunch\"") << dev;
        // The lock's "by" is the signed-in owner's address, and "ts" is stamped as an integer.
        EXPECT_EQ(json(lock[u"by"]), "\"owner@shop.test\"");
        EXPECT_TRUE(lock[u"ts"].isInt());
    }
    EXPECT_FALSE(wait(mgr->edits().lockAll(false, QString())).has_value());
    EXPECT_TRUE(server->valueAt(S("shops/S/ctl")).isNull());

    // With no registered computer nothing is sent.
    for (const char* dev : {"D1", "D2", "D3"}) ASSERT_FALSE(wait(mgr->edits().unlink(S(dev))).has_value());
    // Every computer has been unlinked, so lockAll has nothing to write: it reports success
    // without sending any request.
    const int requestsBefore = requests();
    EXPECT_FALSE(wait(mgr->edits().lockAll(true, S("x"))).has_value());
    EXPECT_EQ(requests(), requestsBefore);
}

// Seeds days and live data for D1 and caches its stock first, so the test can see which nodes
// unlink removes and that the cached stock entry is invalidated.
TEST_F(MgrEdits, UnlinkRemovesTheComputersNodes) {
    setAt(S("shops/S/days/D1/2026-12-14/net"), Value(1));
    setAt(S("shops/S/live/D1/t"), Value(1));
    wait(mgr->reads().stock(S("D1")));
    EXPECT_FALSE(wait(mgr->edits().unlink(S("D1"))).has_value());
    EXPECT_TRUE(server->valueAt(S("members/S/u1")).isNull());
    EXPECT_TRUE(server->valueAt(S("shops/S/devices/D1")).isNull());
    EXPECT_TRUE(server->valueAt(S("shops/S/stock/D1")).isNull());
    EXPECT_FALSE(server->valueAt(S("shops/S/sales/D1")).isNull());  // sales and days stay
    EXPECT_FALSE(server->valueAt(S("shops/S/days/D1")).isNull());
    // The computer also leaves the phone's mirror of devices.
    EXPECT_FALSE(mgr->mirror().device(S("D1")).has_value());
    EXPECT_FALSE(mgr->reads().cached(S("stock:D1")));

    // Without uid there is no member to delete.
    const int deletes = server->count(S("DELETE"), S("/members"));
    // D2 was registered without a uid in SetUp, so unlinking it sends no member DELETE but still
    // removes its device node.
    EXPECT_FALSE(wait(mgr->edits().unlink(S("D2"))).has_value());
    EXPECT_EQ(server->count(S("DELETE"), S("/members")), deletes);
    EXPECT_TRUE(server->valueAt(S("shops/S/devices/D2")).isNull());

    // A failed member deletion stops before the computer's nodes go.
    server->addFault({S("DELETE"), S("members/S/u3"), cloudtest::FaultKind::Answer, 500, "{\"error\":\"boom\"}"});
    // The fault makes the member deletion of u3 answer 500. The device node still being there
    // afterwards shows the member is deleted before the computer's own nodes.
    auto failed = wait(mgr->edits().unlink(S("D3")));
    ASSERT_TRUE(failed.has_value());
    // A server failure reads as one sentence of the program's; its words go to the log.
    EXPECT_EQ(*failed, i18n::tr(S("السحابة مش بترد دلوقتي — جرّب تاني بعد شوية")));
    EXPECT_FALSE(server->valueAt(S("shops/S/devices/D3")).isNull());

    // An id the shop does not know returns the not-found sentence.
    EXPECT_EQ(wait(mgr->edits().unlink(S("D9"))), S("الجهاز مش موجود"));
}

// Each refusal here is decided on the phone: the old password is compared with the stored one, the
// new one is held to six characters, and a reset address that is not an email or is blank returns
// the "username" code. The request count must not move.
TEST_F(MgrEdits, ChecksThatNeedNoRequest) {
    const int before = requests();
    EXPECT_EQ(wait(mgr->changePassword(S("wrong"), S("long-enough"))), S("الباسورد القديم مش مظبوط"));
    EXPECT_EQ(wait(mgr->changePassword(S(kPass), S("12345"))), S("الباسورد الجديد لازم 6 حروف/أرقام على الأقل"));
    EXPECT_EQ(wait(mgr->sendReset(S("ahmed"))), S("username"));
    EXPECT_EQ(wait(mgr->sendReset(S("  "))), S("username"));
    EXPECT_EQ(requests(), before);

    // The padded, mixed-case address is sent to the server as kOwner.
    EXPECT_FALSE(wait(mgr->sendReset(S(" Owner@Shop.test"))).has_value());
    EXPECT_EQ(server->resetMails(), QStringList{S(kOwner)});
}

TEST_F(MgrEdits, RenameEditAndPasswordChange) {
    EXPECT_FALSE(wait(mgr->renameShop(S("New name"))).has_value());
    EXPECT_EQ(json(server->valueAt(S("shops/S/meta/name"))), "\"New name\"");
    EXPECT_EQ(mgr->shopName(), S("New name"));

    // Renaming a computer writes the member's name, and the mirror takes the new branch.
    EXPECT_FALSE(wait(mgr->edits().rename(S("D1"), S("Front"), S("Giza"))).has_value());
    EXPECT_EQ(json(server->valueAt(S("members/S/u1/name"))), "\"Front\"");
    EXPECT_EQ(mgr->mirror().device(S("D1"))->branch(), S("Giza"));

    EXPECT_FALSE(wait(mgr->changePassword(S(kPass), S("brand-new-1"))).has_value());
    EXPECT_EQ(server->passwordOf(S(kOwner)), S("brand-new-1"));
    // The new password is also kept in the credential store under kPasswordKey, for the next
    // sign-in.
    EXPECT_EQ(store.read(S(manager::MgrData::kPasswordKey)), S("brand-new-1"));

    EXPECT_EQ(wait(mgr->setNotifyMode(S("off"))), std::nullopt);
    EXPECT_TRUE(wait(mgr->setNotifyMode(S("instant"))).has_value());  // not in this build
}

TEST_F(MgrEdits, NoPermissionAndLatency) {
    // A 401 carrying the server's text returns the permission sentence with that text in
    // guillemets, unlike the 500 in the unlink test, whose words go only to the log.
    server->addFault({S("PATCH"), S("shops/S/meta"), cloudtest::FaultKind::Answer, 401, "{\"error\":\"Permission denied\"}"});
    EXPECT_EQ(wait(mgr->renameShop(S("x"))), S("مفيش صلاحية («Permission denied»)"));
    // Measuring latency still succeeds and leaves the hub online after that refused rename.
    auto ms = wait(mgr->measureLatency());
    EXPECT_TRUE(ms.has_value());
    EXPECT_TRUE(mgr->online());
}

}  // namespace
}  // namespace mgrtest
