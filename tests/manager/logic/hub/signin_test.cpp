// Sign-in, sign-out, the saved sign-in file and the revocation of this phone.
#include "../../hub_fixture.h"
#include "core/i18n.h"
#include "mireld/json_reader.h"

#include <QFile>

namespace mgrtest {
namespace {

// Returns a null Value when the file cannot be opened, so a missing file shows as failed
// comparisons below. Otherwise it parses the whole file as JSON.
Value readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    mireld::JsonReader reader;
    return reader.read(f.readAll());
}

// mgr, server, store, dir and the helpers used below come from MgrTest.
class MgrSignIn : public MgrTest {};

TEST_F(MgrSignIn, FirstSignInWritesTheOwnerRecordOnce) {
    signIn();
    EXPECT_TRUE(mgr->loggedIn());
    EXPECT_EQ(mgr->shop(), S("S"));
    EXPECT_EQ(mgr->shopName(), QString());  // the shop has no meta yet
    EXPECT_EQ(json(server->valueAt(S("members/S/S/role"))), "\"owner\"");
    EXPECT_EQ(server->count(S("PUT"), S("/members/S/S")), 1);

    // Setting the name between the two sign-ins shows that the second one reloads the shop's meta.
    setAt(S("shops/S/meta/name"), Value("Corner shop"));
    signIn();
    EXPECT_EQ(server->count(S("PUT"), S("/members/S/S")), 1);  // found, not written again
    EXPECT_EQ(mgr->shopName(), S("Corner shop"));
}

TEST_F(MgrSignIn, FailuresKeepTheEarlierState) {
    signIn();
    cloud::FirebaseRest* before = mgr->client();

    // A wrong password returns a text and stores it as error(), but keeps the earlier session: the
    // same client, the same saved password, and busy cleared.
    auto wrong = wait(mgr->login(S(kOwner), S("nope-nope")));
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(mgr->error(), wrong);
    EXPECT_TRUE(mgr->loggedIn());
    EXPECT_EQ(mgr->client(), before);
    EXPECT_EQ(mgr->password(), S(kPass));
    EXPECT_FALSE(mgr->busy());

    server->pauseListening();
    // With the server not listening the request cannot connect, so the hub marks itself offline
    // and keeps its old client.
    auto offline = wait(mgr->login(S(kOwner), S(kPass)));
    // Checked before the server listens again: the live stream then reconnects and is online.
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(*offline, S("الموبايل مش متصل بالإنترنت"));
    EXPECT_FALSE(mgr->online());
    EXPECT_EQ(mgr->client(), before);
    server->resumeListening();

    // A sign-in the server took and did not answer in time is the server's time-out, not the
    // phone off the internet.
    server->addFault({S("POST"), S("v1/accounts:signInWithPassword"), FaultKind::Stall, 0, {}, 1});
    // The Stall fault holds the sign-in request unanswered. This login therefore ends on its
    // time-out and yields a different text from the offline one.
    auto slow = wait(mgr->login(S(kOwner), S(kPass)));
    ASSERT_TRUE(slow.has_value());
    EXPECT_EQ(*slow, S("السيرفر ماردّش في الوقت"));
    EXPECT_EQ(mgr->client(), before);
}

TEST_F(MgrSignIn, AnEmptyUserGetsTheServicesText) {
    // A user of only blanks is refused with a non-empty text and no sign-in.
    auto answer = wait(mgr->login(S("   "), S(kPass)));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->isEmpty());
    EXPECT_FALSE(mgr->loggedIn());
}

TEST_F(MgrSignIn, AnInsecureDatabaseIsRefusedWithoutARequest) {
    // Pointing the database at plain http makes login refuse it; the unchanged requests() count
    // proves no request left.
    wait(mgr->setFirebase(server->apiKey(), S("http://") + server->host()));
    const int before = requests();
    auto answer = wait(mgr->login(S(kOwner), S(kPass)));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(mgr->loggedIn());
    EXPECT_EQ(requests(), before);
}

// A phone built without the hosts of the cloud's sign-in services says so in the till's words,
// and is not shown offline: nothing was tried on the network.
TEST_F(MgrSignIn, ABuildWithoutTheCloudsHostsSaysSoAndStaysOnline) {
    // Each case must return exactly this text, for login and for sendReset alike.
    const QString noService = i18n::tr(
        "النسخة دي من البرنامج مفيهاش خدمة سحابة — بتتحدد وقت البناء بـ "
        "TOVRA_FB_IDENTITY_HOST و TOVRA_FB_TOKEN_HOST (شوف README.md)");
    const struct {
        const char* missing;
        // drop removes one host from the transport handed to makeHub, so each case builds a fresh
        // hub lacking that host.
        void (*drop)(cloud::FbTransport&);
    } cases[] = {
        {"identity host", [](cloud::FbTransport& t) { t.identityHost.clear(); }},
        {"token host", [](cloud::FbTransport& t) { t.tokenHost.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        std::unique_ptr<manager::MgrData> hub = makeHub(true, c.drop);
        const int before = requests();
        const manager::MaybeText answer = wait(hub->login(S(kOwner), S(kPass)));
        EXPECT_EQ(answer, manager::MaybeText(noService));
        EXPECT_EQ(hub->error(), answer);
        EXPECT_FALSE(hub->loggedIn());
        EXPECT_TRUE(hub->online());
        EXPECT_EQ(wait(hub->sendReset(S("owner@mail.test"))), manager::MaybeText(noService));
        EXPECT_TRUE(hub->online());
        // requests() is unchanged across login and sendReset, so neither reached the network.
        EXPECT_EQ(requests(), before);
    }
}

TEST_F(MgrSignIn, TheFileHoldsNoPasswordAndSignOutEmptiesTheStore) {
    signIn();
    // After sign-in the file holds the email with an empty password, and the password sits in the
    // credential store under kPasswordKey.
    const QString file = dir.filePath(S(manager::MgrData::kFileName));
    Value saved = readFile(file);
    EXPECT_EQ(json(saved[u"password"]), "\"\"");
    EXPECT_EQ(json(saved[u"email"]), "\"owner@shop.test\"");
    EXPECT_EQ(store.read(S(manager::MgrData::kPasswordKey)), S(kPass));

    // A new start reads the sign-in back and offers it.
    auto again = makeHub(false);
    // The second hub's loadLocal finds the saved sign-in, and its email, from the file.
    again->loadLocal();
    EXPECT_TRUE(again->hasSavedLogin());
    EXPECT_EQ(again->email(), S(kOwner));

    // logout removes the password from the store and drops the client, but keeps the email.
    wait(mgr->logout());
    EXPECT_FALSE(mgr->loggedIn());
    EXPECT_FALSE(mgr->hasSavedLogin());
    EXPECT_EQ(mgr->email(), S(kOwner));  // the sign-in screen shows the same user
    EXPECT_FALSE(store.read(S(manager::MgrData::kPasswordKey)).has_value());
    EXPECT_EQ(mgr->client(), nullptr);
}

TEST_F(MgrSignIn, AClearPasswordInAnOldFileMovesIntoTheStore) {
    const QString file = dir.filePath(S(manager::MgrData::kFileName));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file in the older layout, with the password in clear.
    f.write(R"({"apiKey":"k","dbUrl":"https://x.test","email":"a@b.c","password":"old-secret","shopName":"","notify":"off","unlocked":true,"phoneId":"P1"})");
    f.close();
    // loadLocal moves the password into the store and rewrites the file with the password blanked,
    // keeping the other fields such as unlocked.
    mgr->loadLocal();
    EXPECT_EQ(mgr->password(), S("old-secret"));
    EXPECT_TRUE(mgr->unlocked());
    EXPECT_EQ(store.read(S(manager::MgrData::kPasswordKey)), S("old-secret"));
    EXPECT_EQ(json(readFile(file)[u"password"]), "\"\"");
}

TEST_F(MgrSignIn, ASignInOvertakenBySignOutChangesNothing) {
    bool done = false;
    // run starts login without being awaited, so the login is still in flight when logout runs;
    // done marks its end.
    auto run = [&]() -> QCoro::Task<> {
        co_await mgr->login(S(kOwner), S(kPass));
        done = true;
    };
    run();
    wait(mgr->logout());
    // Checking only after the overtaken login has finished shows that it left no client, stream or
    // busy flag behind.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(mgr->loggedIn());
    EXPECT_EQ(mgr->client(), nullptr);
    EXPECT_EQ(mgr->mirror().stream(), nullptr);
    EXPECT_FALSE(mgr->busy());
}

TEST_F(MgrSignIn, ASecondSignInWinsOverTheFirst) {
    // The second account belongs to shop S2, so shop() tells which sign-in won.
    server->addAccount(S("second@shop.test"), S("secret-2"), S("S2"));
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await mgr->login(S(kOwner), S(kPass));
        done = true;
    };
    run();
    // This login is awaited while the first is still pending; the first then ends without
    // overriding it.
    wait(mgr->login(S("second@shop.test"), S("secret-2")));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(mgr->shop(), S("S2"));
    EXPECT_EQ(mgr->email(), S("second@shop.test"));
}

TEST_F(MgrSignIn, ARevokedPhoneSignsOutWhateverFormItsListTakes) {
    // rv lists revoked phone ids, and the hub must act on it whether it arrives as a list or as a
    // map keyed by index.
    for (bool asMap : {false, true}) {
        SCOPED_TRACE(asMap ? "index-keyed map" : "list");
        signInAsPhoneOfD1();
        ASSERT_FALSE(HasFatalFailure());

        Value rv = asMap ? Value(ValueMap{{S("0"), Value("P1")}, {S("1"), Value("P7")}})
                         : Value(mireld::ValueList{Value("P1"), Value("P7")});
        setAt(S("shops/S/live/D1/rv"), rv);
        // The tree was set behind the stream's back: a write through the client publishes it.
        wait(mgr->client()->put(S("shops/S/live/D1/rv"), rv));
        // Each form signs the phone out, locks it and clears its phone id; afterwards the device
        // record has no P7 phone.
        ASSERT_TRUE(waitUntil([&] { return !mgr->loggedIn(); }));
        EXPECT_FALSE(mgr->unlocked());
        EXPECT_EQ(mgr->phoneId(), QString());
        EXPECT_TRUE(server->valueAt(S("shops/S/devices/D1/phones/P7")).isNull());
    }
}

}  // namespace
}  // namespace mgrtest
