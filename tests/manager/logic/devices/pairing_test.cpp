// Pairing from the phone against a real shop computer: its sync service over a temporary data
// folder publishes the offer, the phone's hub (and its pair screen) looks it up and confirms
// it, and the computer links itself at its next poll. Also the phone's registration under the
// computer, and its revocation from the computer's link panel.
#include "../../../services/sync/sync_fixture.h"
#include "data/app_user.h"
#include "manager/logic/hub/hub.h"
#include "manager/views/devices/pair_screen.h"
#include "platform/credential_store.h"
#include "services/sync/stream/tree_mirror.h"
#include "services/sync/vocabulary/cloud_codes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mgrpairing {
namespace pairing_test {

using mireld::Value;
using mireld::ValueMap;
using cloudtest::wait;

// Every literal in these tests goes through UTF-8, since most of them are Arabic.
QString S(const char* s) { return QString::fromUtf8(s); }

// The computer's owner who approves the link on it.
const data::AppUser kShopOwner{.id = "u-owner", .name = "صاحب المحل", .role = "owner"};

// A real shop computer runs through SyncTest, with its settings pointed at the loopback server. A
// separate phone hub is signed in against the same server, so each test drives both ends of a
// pairing.
class MgrPairing : public synctest::SyncTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        openShop();
        // The cloud settings and names are written before the hub is made. The device and store
        // names are what a lookup later reports from the offer.
        _settings->setMany(ValueMap{{"fbApiKey", server->apiKey()},
                                    {"fbDbUrl", server->dbUrl()},
                                    {"deviceName", S("كاشير ١")},
                                    {"storeName", S("سوبر ماركت النيل")}});
        _mgr = makeHub();
        signIn(*_mgr);
    }
    // The hub is destroyed first. Posting the deferred deletes then destroys objects it scheduled
    // with deleteLater before the fixture's own teardown runs.
    void TearDown() override {
        _mgr.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each call makes an independent phone with its own folder under the temporary directory,
    // sharing one in-memory credential store. setFirebase is awaited so the hub is configured
    // before sign-in.
    std::unique_ptr<manager::MgrData> makeHub() {
        manager::MgrEnv env;
        env.transport = server->transport(cloudtest::testTimings());
        env.folder = _tmp.path() + S("/phone");
        env.credentials = &_store;
        auto hub = std::make_unique<manager::MgrData>(std::move(env));
        wait(hub->setFirebase(server->apiKey(), server->dbUrl()));
        return hub;
    }
    // login returns an error message when it fails, so an empty optional means signed in.
    static void signIn(manager::MgrData& hub) {
        auto answer = wait(hub.login(S("owner@shop.test"), S("owner-pass")));
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
    }

    // Starts an offer on the computer as its owner and returns the offer's code, or an empty
    // string if no pairing is held afterwards.
    QString begin() {
        const services::LinkResult outcome = wait(_sync->beginPairing(kShopOwner));
        EXPECT_TRUE(outcome.done()) << outcome.message.toStdString();
        return _sync->pairing() ? _sync->pairing()->code : QString();
    }
    // Counts PUT, PATCH and DELETE on every path. The refusal tests use it to prove that nothing
    // was written.
    int writes() const {
        return server->count(S("PUT"), S("/")) + server->count(S("PATCH"), S("/")) + server->count(S("DELETE"), S("/"));
    }

    platform::MemoryCredentialStore _store;
    std::unique_ptr<manager::MgrData> _mgr;
};

TEST_F(MgrPairing, TheComputerLinksAtItsNextPollAndShowsOnline) {
    const QString code = begin();
    ASSERT_EQ(code.size(), 10);
    // Typed in lower case with a dash between the groups.
    const manager::PairLookup found = wait(_mgr->pairing().lookup(code.left(5).toLower() + S("-") + code.mid(5).toLower()));
    ASSERT_TRUE(found.info.has_value()) << found.error.value_or(QString()).toStdString();
    EXPECT_FALSE(found.error.has_value());
    const QString dev = _settings->cloudDev();
    EXPECT_EQ(found.info->dev, dev);
    EXPECT_EQ(found.info->name, S("كاشير ١"));
    EXPECT_EQ(found.info->store, S("سوبر ماركت النيل"));

    // Confirming supplies the computer's new name and branch, and an empty result means the writes
    // succeeded.
    EXPECT_FALSE(wait(_mgr->pairing().confirm(*found.info, S("الكاشير الكبير"), S("المعادي"))).has_value());
    // The computer's member record, its registration and the confirmation, in that order.
    const Value member = cloud(S("members/S/") + found.info->uid);
    EXPECT_EQ(member.asMap().keys(), (QStringList{"role", "dev", "branch", "name", "since"}));
    EXPECT_EQ(member["role"].asText(), S("device"));
    EXPECT_TRUE(member["since"].isNumber());
    const Value device = cloud(S("shops/S/devices/") + dev);
    EXPECT_EQ(device["uid"].asText(), found.info->uid);
    EXPECT_TRUE(device["linkedAt"].isNumber());

    // The computer shows who confirmed, and links once its owner approves.
    ASSERT_TRUE(waitUntil([&] { return _sync->pairing() && _sync->pairing()->state == S("confirm"); }));
    EXPECT_EQ(_sync->pairing()->owner, S("owner@shop.test"));
    // The computer is not linked until its own owner accepts. After accepting, it takes the shop
    // id and the name and branch chosen on the phone.
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_FALSE(_sync->acceptPairing(kShopOwner).has_value());
    ASSERT_EQ(_sync->pairing()->state, S("done"));
    EXPECT_EQ(_settings->cloudShop(), S("S"));
    EXPECT_EQ(_settings->deviceName(), S("الكاشير الكبير"));
    EXPECT_EQ(_settings->str(u"cloudBranch"), S("المعادي"));
    // Once its sync has pushed its live document, the phone lists it online.
    push(true);
    // The device appears in the phone's mirror only after its live document is pushed, so the test
    // waits for a nonzero lastSeen.
    ASSERT_TRUE(waitUntil([&] { return _mgr->mirror().device(dev) && _mgr->mirror().device(dev)->lastSeen() > 0; }));
    EXPECT_EQ(_mgr->mirror().device(dev)->presence(_mgr->serverNow()), manager::Presence::online);
    EXPECT_EQ(_mgr->mirror().branches(), QStringList{S("المعادي")});

    // The phone registered itself under the computer, which lists it on its link panel.
    EXPECT_TRUE(_mgr->unlocked());
    ASSERT_FALSE(_mgr->phoneId().isEmpty());
    // The computer's list holds id pairs. Its one entry must be the id the phone registered.
    const auto phones = wait(_sync->managerPhones());
    ASSERT_EQ(phones.size(), 1);
    EXPECT_EQ(phones[0].first, _mgr->phoneId());

    // One offer links one computer.
    const manager::PairLookup again = wait(_mgr->pairing().lookup(code));
    EXPECT_FALSE(again.info.has_value());
    EXPECT_TRUE(again.error.has_value());
}

// Each case corrupts one field of a real offer. Both lookup and a direct confirm must refuse it,
// with no write and the tree unchanged.
TEST_F(MgrPairing, BadOffersAreRefusedAndWriteNothing) {
    const QString code = begin();
    ASSERT_EQ(code.size(), 10);
    const ValueMap offer = cloud(S("pair/") + code).asMap();
    // Another account's computer already registered under the key the offer names.
    server->setTree(cloud::applyPut(server->tree(), S("shops/S/devices/DAAAAAAAAA"), Value(ValueMap{{"uid", "someone-else"}})));
    struct Case {
        const char* what;
        const char* field;
        Value value;
    };
    const QList<Case> cases{
        {"an empty dev", "dev", Value(S(""))},
        {"a dev that is a path", "dev", Value(S("D1/../../x"))},
        {"a dev of nine characters", "dev", Value(S("DABCDEFGH"))},
        {"a dev with a look-alike letter", "dev", Value(S("DABCDEFGHI"))},
        {"a missing uid", "uid", Value()},
        {"an empty uid", "uid", Value(S(""))},
        {"a uid with a slash", "uid", Value(S("a/b"))},
        {"a dev held by another account", "dev", Value(S("DAAAAAAAAA"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueMap bad = offer;
        // A null value in a case means the field is removed from the offer rather than set.
        if (c.value.isNull()) bad.remove(QString::fromLatin1(c.field));
        else bad.insert(QString::fromLatin1(c.field), c.value);
        server->setTree(cloud::applyPut(server->tree(), S("pair/") + code, Value(bad)));
        // The tree is snapshotted and the log cleared after the bad offer is planted, so only the
        // lookup and confirm are measured.
        const Value before = server->tree();
        server->clearLog();
        const manager::PairLookup found = wait(_mgr->pairing().lookup(code));
        EXPECT_FALSE(found.info.has_value());
        EXPECT_TRUE(found.error.has_value());
        // Handed straight to the confirmation, it is refused there too.
        const manager::PairInfo info{code, bad.value(u"uid").isNull() ? QString() : bad.value(u"uid").asText(),
                                     bad.value(u"dev").asText(), S("n"), S("s")};
        EXPECT_TRUE(wait(_mgr->pairing().confirm(info, S("x"), S("y"))).has_value());
        EXPECT_EQ(writes(), 0) << server->logLines().join(u'\n').toStdString();
        EXPECT_EQ(server->tree(), before);
    }
}

TEST_F(MgrPairing, CodesThatCannotBeLinkedSayWhy) {
    // One seeded offer already carries "shop", so it reads as used. The other carries "forShop",
    // so it reads as an offer to open the manager on a new phone.
    server->setTree(cloud::applyPut(server->tree(), S("pair/ABCDEFGHJK"),
                                    Value(ValueMap{{"uid", "U9"}, {"dev", "DABCDEFGHJ"}, {"shop", "S"}})));
    server->setTree(cloud::applyPut(server->tree(), S("pair/BBBBBBBBBB"),
                                    Value(ValueMap{{"uid", "U9"}, {"dev", "DABCDEFGHJ"}, {"forShop", "S"}})));
    // The QR of the used code names this project's database host, so its refusal comes from the
    // read, not from a project mismatch.
    const QString ownHost = cloud::FbConfig(server->apiKey(), server->dbUrl()).dbHost();
    struct Case {
        const char* what;
        QString text;
        QString error;
        int reads;
    };
    // The reads column counts GETs under /pair/. A code of the wrong length, or a QR of another
    // project, is refused before any read, while the others are read once.
    const QList<Case> cases{
        {"nine characters", S("ABCDE-FGHJ"), S("الكود مش صحيح — لازم 10 حروف"), 0},
        {"another project's QR", cloud::pairQrPayload(S("ABCDEFGHJK"), S("other.example")),
         S("الكاشير ده مربوط بمشروع Firebase تاني (other.example)"), 0},
        {"no such offer", S("CCCCCCCCCC"), S("الكود ده مش موجود أو انتهى — اعمل كود جديد من الكاشير"), 1},
        {"this project's QR of a used code", cloud::pairQrPayload(S("ABCDEFGHJK"), ownHost), S("الكود ده اتستخدم قبل كده"), 1},
        {"an offer for a new phone", S("bbbbbbbbbb"), S("الجهاز ده مربوط أصلاً — الكود ده لفتح المدير على موبايل جديد"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearLog();
        const manager::PairLookup found = wait(_mgr->pairing().lookup(c.text));
        EXPECT_FALSE(found.info.has_value());
        EXPECT_EQ(found.error, c.error);
        EXPECT_EQ(server->count(S("GET"), S("/pair/")), c.reads);
    }
}

TEST_F(MgrPairing, TwoPressesStartOneLookupAndTheScreenProposesNameAndBranch) {
    // The pair screen is a widget, so the test needs a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "needs widgets";
    // An offer without a name (no computer polls it here, so every read of it is the screen's);
    // the shop has one computer, in branch "B".
    const QString code = S("ABCDEFGHJK");
    server->setTree(cloud::applyPut(server->tree(), S("pair/") + code,
                                    Value(ValueMap{{"uid", "U5"}, {"dev", "DABCDEFGHJ"}, {"store", S("المتجر")}})));
    server->setTree(cloud::applyPut(server->tree(), S("shops/S/devices/D1"), Value(ValueMap{{"name", "x"}, {"branch", "B"}})));
    // The mirror is reloaded so the screen knows the shop's single computer and its branch.
    wait(_mgr->mirror().reload());
    server->clearLog();
    // A 100 ms delay keeps the first lookup pending while both clicks and the direct lookup call
    // arrive. The single GET shows they share one lookup.
    server->setDelayMs(100);

    manager::views::PairScreen screen(*_mgr);
    screen.findChild<QLineEdit*>(S("pairCode"))->setText(code);
    auto* link = screen.findChild<QPushButton*>(S("pairLink"));
    link->click();
    link->click();
    screen.lookup(code);
    ASSERT_TRUE(waitUntil([&] { return screen.info().has_value(); }));
    EXPECT_EQ(server->count(S("GET"), S("/pair/")), 1);
    // The offer has no name, and the shop already has one computer, so the screen proposes the
    // next number. Its only branch, B, is proposed too.
    EXPECT_EQ(screen.findChild<QLineEdit*>(S("pairName"))->text(), S("كاشير 2"));
    EXPECT_EQ(screen.findChild<QLineEdit*>(S("pairBranch"))->text(), S("B"));
    // The found line's tick is drawn, not a glyph of the Arabic face.
    auto* tick = screen.findChild<QLabel*>(S("pairFoundTick"));
    ASSERT_NE(tick, nullptr);
    EXPECT_FALSE(tick->pixmap().isNull());
    // No label may carry the check-mark character as text.
    for (QLabel* l : screen.findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains(QChar(0x2713))) << l->text().toStdString();

    // A blank name writes nothing.
    server->setDelayMs(0);
    // A name of only spaces counts as blank, and confirm refuses it before sending anything.
    screen.findChild<QLineEdit*>(S("pairName"))->setText(S("   "));
    wait(screen.confirm());
    EXPECT_EQ(screen.error(), S("اكتب اسم الجهاز والفرع"));
    EXPECT_EQ(writes(), 0);
}

TEST_F(MgrPairing, ASignInRegistersThePhoneUnderEveryComputerInOnePatch) {
    server->setTree(cloud::applyPut(server->tree(), S("shops/S/devices"),
                                    Value(ValueMap{{"D1", Value(ValueMap{{"name", "a"}})}, {"D2", Value(ValueMap{{"name", "b"}})}})));
    auto phone = makeHub();
    server->clearLog();
    signIn(*phone);
    // Registration under both computers goes in a single PATCH, and every computer gets a phones
    // entry with a text name under the phone's id.
    EXPECT_EQ(server->count(S("PATCH"), S("/shops/S/devices")), 1);
    const QString id = phone->phoneId();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(phone->unlocked());
    for (const char* dev : {"D1", "D2"})
        EXPECT_TRUE(cloud(S("shops/S/devices/") + S(dev) + S("/phones/") + id)["name"].isText()) << dev;
    // The id is made once: a second sign-in keeps it.
    signIn(*phone);
    EXPECT_EQ(phone->phoneId(), id);
}

TEST_F(MgrPairing, RevokedFromTheLinkPanelThePhoneSignsOutAndForgetsItsRegistration) {
    const QString code = begin();
    const manager::PairLookup found = wait(_mgr->pairing().lookup(code));
    ASSERT_TRUE(found.info.has_value());
    ASSERT_FALSE(wait(_mgr->pairing().confirm(*found.info, S("a"), S("b"))).has_value());
    ASSERT_TRUE(waitUntil([&] { return _sync->pairing() && _sync->pairing()->state == S("confirm"); }));
    ASSERT_FALSE(_sync->acceptPairing(kShopOwner).has_value());
    const QString id = _mgr->phoneId();
    const QString dev = _settings->cloudDev();
    ASSERT_FALSE(id.isEmpty());
    // Revoking from the computer's panel removes the phone's entry. The phone notices on its own,
    // so the test waits for it to sign out, then checks that it locked and cleared its id.
    ASSERT_TRUE(wait(_sync->revokePhone(id, kShopOwner)).done());
    ASSERT_TRUE(waitUntil([&] { return !_mgr->loggedIn(); }));
    EXPECT_FALSE(_mgr->unlocked());
    EXPECT_TRUE(_mgr->phoneId().isEmpty());
    EXPECT_TRUE(cloud(S("shops/S/devices/") + dev + S("/phones/") + id).isNull());
}

}  // namespace
}  // namespace mgrpairing
