// Pairing with the owner's phone, the end of a link, the connection test and the manager
// phones, against the loopback cloud and its rules. The "phone" is a cloud client signed in as
// the owner (uid S) that confirms offers the way the manager face does: member record, device
// record, then the confirmation on the offer; a second account plays the stranger who read
// the code off the screen.
#include "../sync_fixture.h"

#include "core/i18n.h"
#include "data/app_user.h"
#include "services/errors/error_words.h"
#include "services/sync/stream/tree_mirror.h"
#include "services/sync/vocabulary/cloud_codes.h"

#include <QMutex>

#include <cerrno>
#include <functional>
#include <vector>

namespace synctest {
namespace {

using cloudtest::wait;

class PairingTest : public SyncTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        openShop();
        _settings->setMany(ValueMap{{"fbApiKey", server->apiKey()},
                                    {"fbDbUrl", server->dbUrl()},
                                    {"deviceName", "كاشير ١"},
                                    {"storeName", "سوبر ماركت النيل"}});
    }

    QString begin() {
        const services::LinkResult outcome = wait(_sync->beginPairing(kOwner));
        EXPECT_TRUE(outcome.done()) << outcome.message.toStdString();
        return _sync->pairing() ? _sync->pairing()->code : QString();
    }

    // The phone's three writes, in its order, from the account given (the owner's by default);
    // the confirmation carries the account's shop and e-mail, as the rules ask.
    void confirm(const QString& code, ValueMap confirmation, const QString& email = QStringLiteral("owner@shop.test")) {
        auto phone = client(email, server->passwordOf(email));
        wait(phone->signIn());
        const ValueMap offer = cloud(QStringLiteral("pair/") + code).asMap();
        const QString shop = server->uidOf(email);
        confirmation.insert(QStringLiteral("shop"), shop);
        confirmation.insert(QStringLiteral("owner"), email);
        wait(phone->put(QStringLiteral("members/%1/%2").arg(shop, offer.value(u"uid").asText()),
                        Value(ValueMap{{"role", "device"}, {"dev", offer.value(u"dev")}})));
        wait(phone->put(QStringLiteral("shops/%1/devices/%2").arg(shop, offer.value(u"dev").asText()),
                        Value(ValueMap{{"name", "x"}, {"uid", offer.value(u"uid")}})));
        wait(phone->patch(QStringLiteral("pair/") + code, confirmation));
    }

    bool confirmShown() {
        return waitUntil([&] { return _sync->pairing() && _sync->pairing()->state == "confirm"; });
    }

    const data::AppUser& _owner = kOwner;

    int pairReads(const QString& code) const { return server->count(QStringLiteral("GET"), "/pair/" + code); }
};

TEST_F(PairingTest, BeginPublishesTheOfferAndASecondBeginWithdrawsTheFirst) {
    const QString first = begin();
    ASSERT_EQ(first.size(), 10);
    const QString dev = _settings->cloudDev();
    EXPECT_TRUE(dev.startsWith(u'D'));
    EXPECT_EQ(_settings->cloudEmail(), cloud::deviceEmail(dev));
    EXPECT_FALSE(_settings->cloudPass().isEmpty());
    const Value offer = cloud(QStringLiteral("pair/") + first);
    ASSERT_TRUE(offer.isMap());
    EXPECT_EQ(offer.asMap().keys(), (QStringList{"uid", "dev", "name", "store", "v", "ts", "mgr"}));
    EXPECT_EQ(offer["uid"].asText(), server->uidOf(cloud::deviceEmail(dev)));
    EXPECT_EQ(offer["name"].asText(), "كاشير ١");
    EXPECT_EQ(offer["store"].asText(), "سوبر ماركت النيل");
    EXPECT_EQ(_sync->pairing()->state, "waiting");
    EXPECT_EQ(_sync->pairing()->payload, cloud::pairQrPayload(first, cloud::FbConfig(server->apiKey(), server->dbUrl()).dbHost()));

    const QString second = begin();
    EXPECT_NE(second, first);
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("pair/") + first).isNull(); }));
    EXPECT_TRUE(cloud(QStringLiteral("pair/") + second).isMap());
    // The same account signs in again; one poll runs, on the second offer only.
    EXPECT_EQ(_settings->cloudDev(), dev);
    // While the second offer is read again and again, the first is read no more (a read already
    // sent when it was withdrawn is over by the second's second read).
    ASSERT_TRUE(waitUntil([&] { return pairReads(second) >= 2; }));
    const int firstReads = pairReads(first);
    const int secondReads = pairReads(second);
    ASSERT_TRUE(waitUntil([&] { return pairReads(second) >= secondReads + 3; }));
    EXPECT_EQ(pairReads(first), firstReads);
}

TEST_F(PairingTest, IncompleteCloudSettingsWriteNothing) {
    _settings->setMany(ValueMap{{"fbDbUrl", "not a url"}});
    const services::LinkResult failure = wait(_sync->beginPairing(kOwner));
    EXPECT_EQ(failure.kind, services::LinkResult::Kind::Failed);
    EXPECT_EQ(failure.message, i18n::tr(QStringLiteral("إعدادات Firebase ناقصة")));
    EXPECT_FALSE(_sync->pairing().has_value());
    EXPECT_TRUE(_settings->cloudEmail().isEmpty());
}

struct ConfirmCase {
    const char* name;
    ValueMap confirmation;
    const char* deviceName;
    const char* branch;
    const char* shopName;
};

TEST_F(PairingTest, AConfirmationLinksTheComputerAndStartsItsSync) {
    const ConfirmCase cases[] = {
        {"named", ValueMap{{"branch", "وسط البلد"}, {"name", "كاشير ٢"}, {"shopName", "النيل"}},
         "كاشير ٢", "وسط البلد", "النيل"},
        {"empty name, no branch", ValueMap{{"name", ""}}, "كاشير ١", "", ""},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        _settings->setMany(ValueMap{{"deviceName", "كاشير ١"}, {"cloudBackfilled", true}});
        const QString code = begin();
        confirm(code, c.confirmation);
        ASSERT_TRUE(confirmShown());
        EXPECT_EQ(_sync->pairing()->owner, "owner@shop.test");
        EXPECT_EQ(_sync->pairing()->shopName, QString::fromUtf8(c.shopName));
        EXPECT_FALSE(_settings->cloudLinked());
        EXPECT_FALSE(_sync->acceptPairing(_owner).has_value());
        EXPECT_EQ(_sync->pairing()->state, "done");
        EXPECT_TRUE(_settings->cloudLinked());
        EXPECT_EQ(_settings->cloudShop(), "S");
        EXPECT_EQ(_settings->deviceName(), QString::fromUtf8(c.deviceName));
        EXPECT_EQ(_settings->str(u"cloudBranch"), QString::fromUtf8(c.branch));
        EXPECT_EQ(_settings->str(u"cloudShopName"), QString::fromUtf8(c.shopName));
        EXPECT_FALSE(_settings->flag(u"cloudBackfilled"));
        EXPECT_TRUE(_sync->running());
        EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("pair/") + code).isNull(); }));
        // The link starts once (a busy machine may take a while) and later ticks do not start it again.
        const auto ctlReads = [&] { return server->count(QStringLiteral("GET"), "/shops/S/ctl/" + _settings->cloudDev()); };
        EXPECT_TRUE(waitUntil([&] { return ctlReads() >= 1; }));
        QTest::qWait(150);  // a few ticks in which a second start would read again
        EXPECT_EQ(ctlReads(), 1);
        wait(_sync->unlink(kOwner));
        server->clearLog();
    }
}

// Linking signs this computer in once: the offer's sign-in (or its new account) also serves the
// withdrawal of the offer and the sync the link starts.
TEST_F(PairingTest, ALinkSignsInOnce) {
    _settings->set("cloudBackfilled", true);
    const auto identity = [this](const char* op) {
        return server->count(QStringLiteral("POST"),
                             QStringLiteral("/v1/accounts:") + QString::fromLatin1(op));
    };
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "the account of an earlier link" : "a new account");
        server->clearLog();
        const QString code = begin();
        const int offerSignIns = identity("signInWithPassword");
        EXPECT_EQ(identity("signUp"), earlier ? 0 : 1);
        confirm(code, ValueMap{{"name", ""}});  // the phone's own sign-in is not counted
        ASSERT_TRUE(confirmShown());
        server->clearLog();
        ASSERT_FALSE(_sync->acceptPairing(_owner).has_value());
        ASSERT_TRUE(
            waitUntil([&] { return cloud(QStringLiteral("pair/") + code).isNull() && _sync->connected(); }));
        push(true);
        EXPECT_EQ(offerSignIns, 1);
        EXPECT_EQ(identity("signInWithPassword"), 0);
        EXPECT_EQ(identity("signUp"), 0);
        EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/token")), 0);
        EXPECT_FALSE(cloud("shops/S/live/" + _settings->cloudDev()).isNull());
        wait(_sync->unlink(kOwner));
    }
}

// A build that names no cloud service says so, and where to read how to name one, instead of
// "no internet"; nothing is sent and no account is made.
TEST_F(PairingTest, ABuildWithoutTheCloudServicesHostsSaysSo) {
    const cloud::FbTransport full = server->transport(quietTimings());
    const struct {
        QString identity, token;
    } cases[] = {{{}, {}}, {{}, full.tokenHost}, {full.identityHost, {}}};
    for (const auto& c : cases) {
        cloud::FbTransport transport = full;
        transport.identityHost = c.identity;
        transport.tokenHost = c.token;
        services::CloudSyncService sync(*_db, *_settings, *_engine, *_catalog, *_reports, *_auth, transport);
        const services::LinkResult failure = wait(sync.beginPairing(kOwner));
        EXPECT_EQ(failure.kind, services::LinkResult::Kind::Failed);
        EXPECT_EQ(failure.message,
                  i18n::tr(QStringLiteral("النسخة دي من البرنامج مفيهاش خدمة سحابة — بتتحدد وقت البناء بـ "
                                          "TOVRA_FB_IDENTITY_HOST و TOVRA_FB_TOKEN_HOST (شوف README.md)")));
        EXPECT_FALSE(sync.pairing().has_value());
    }
    EXPECT_TRUE(_settings->cloudEmail().isEmpty());
    EXPECT_TRUE(server->log().isEmpty());
}

TEST_F(PairingTest, AnOfferExpiresOnTheFirstTickAfterTenMinutes) {
    const QString code = begin();
    _clock.advance(600000);
    const int reads = pairReads(code);
    EXPECT_TRUE(waitUntil([&] { return pairReads(code) > reads; }));
    EXPECT_EQ(_sync->pairing()->state, "waiting");
    _clock.advance(1);
    EXPECT_TRUE(waitUntil([&] { return _sync->pairing()->state == "expired"; }));
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("pair/") + code).isNull(); }));
    EXPECT_FALSE(_settings->cloudLinked());
}

TEST_F(PairingTest, AShopIdThatCannotBeOneIsNeverStored) {
    const QString code = begin();
    server->addAccount(QStringLiteral("odd@else.test"), QStringLiteral("odd-pass"), QStringLiteral("../../shops/S"));
    auto phone = client(QStringLiteral("odd@else.test"), QStringLiteral("odd-pass"));
    wait(phone->signIn());
    wait(phone->patch(QStringLiteral("pair/") + code, ValueMap{{"shop", "../../shops/S"}, {"owner", "odd@else.test"}}));
    const int reads = pairReads(code);
    EXPECT_TRUE(waitUntil([&] { return pairReads(code) > reads + 2; }));
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_TRUE(_settings->cloudShop().isEmpty());
    EXPECT_EQ(_sync->pairing()->state, "waiting");
}

TEST_F(PairingTest, AStoredEmailWithoutItsPasswordGetsANewDeviceKeyAndAccount) {
    server->addAccount(QStringLiteral("dold@devices.test"), QStringLiteral("lost"), QStringLiteral("OLD"));
    _settings->setMany(ValueMap{{"cloudDev", "DOLDOLDOLD"}, {"cloudEmail", "dold@devices.test"}, {"cloudPass", ""}});
    const QString code = begin();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_NE(_settings->cloudDev(), "DOLDOLDOLD");
    EXPECT_EQ(_settings->cloudEmail(), cloud::deviceEmail(_settings->cloudDev()));
    EXPECT_FALSE(_sync->pairing()->note.isEmpty());
    EXPECT_EQ(cloud(QStringLiteral("pair/") + code)["uid"].asText(), server->uidOf(_settings->cloudEmail()));
}

// Whoever reads the code off the screen has an account of his own: he can neither rewrite the
// offer so the owner's phone makes him a member, nor take the till without the owner here.
TEST_F(PairingTest, AStrangerWhoReadTheCodeTakesNeitherTheOfferNorTheTill) {
    server->addAccount(QStringLiteral("stranger@else.test"), QStringLiteral("stranger-pass"), QStringLiteral("X"));
    const QString code = begin();
    const Value offer = cloud(QStringLiteral("pair/") + code);
    auto stranger = client(QStringLiteral("stranger@else.test"), QStringLiteral("stranger-pass"));
    wait(stranger->signIn());
    const QString path = QStringLiteral("pair/") + code;
    const std::string denied = "FbException 401: Permission denied";
    EXPECT_EQ(cloudtest::failureOf([&] { return stranger->patch(path, ValueMap{{"uid", "X"}, {"dev", "DXXXXXXXXX"}}); }), denied);
    EXPECT_EQ(cloudtest::failureOf([&] { return stranger->put(path, Value(ValueMap{{"uid", "X"}, {"dev", "DXXXXXXXXX"}})); }), denied);
    EXPECT_EQ(cloudtest::failureOf([&] { return stranger->remove(path); }), denied);
    // Claiming the owner's shop or e-mail is refused too.
    EXPECT_EQ(cloudtest::failureOf([&] { return stranger->patch(path, ValueMap{{"shop", "S"}, {"owner", "owner@shop.test"}}); }), denied);
    EXPECT_EQ(cloudtest::failureOf([&] { return stranger->patch(path, ValueMap{{"shop", "X"}, {"owner", "owner@shop.test"}}); }), denied);
    EXPECT_EQ(cloud(path), offer);

    // He confirms from his own shop with the owner's shop name copied: the computer shows his
    // account and links nothing without an owner's approval here.
    confirm(code, ValueMap{{"shopName", "سوبر ماركت النيل"}}, QStringLiteral("stranger@else.test"));
    ASSERT_TRUE(confirmShown());
    EXPECT_EQ(_sync->pairing()->owner, "stranger@else.test");
    EXPECT_EQ(_sync->pairing()->shop, "X");
    EXPECT_FALSE(_settings->cloudLinked());
    const data::AppUser cashier{.id = "u-cashier", .name = "منى", .role = "cashier"};
    EXPECT_EQ(_sync->acceptPairing(cashier), i18n::tr(QStringLiteral("دي لمدير النظام (المالك) بس")));
    const data::AppUser inactiveOwner{.id = "u-old", .name = "قديم", .role = "owner", .active = false};
    EXPECT_TRUE(_sync->acceptPairing(inactiveOwner).has_value());
    EXPECT_FALSE(_settings->cloudLinked());
    // The owner refuses: the offer goes.
    _sync->cancelPairing();
    EXPECT_TRUE(waitUntil([&] { return cloud(path).isNull(); }));
    EXPECT_FALSE(_settings->cloudLinked());
}

// A link write that fails says so, and the approval can be given again once the disk allows.
TEST_F(PairingTest, ALinkThatCannotBeStoredIsSaidAndCanBeTakenAgain) {
    const QString code = begin();
    confirm(code, ValueMap{{"shopName", "النيل"}});
    ASSERT_TRUE(confirmShown());
    platform::Fault full;
    full.op = platform::FileOp::Append;
    full.pathEndsWith = QStringLiteral("main.db");
    full.nth = 1;
    _fs.add(full);
    const std::optional<QString> failure = _sync->acceptPairing(_owner);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, i18n::tr(QStringLiteral("الربط ماتسجلش على الجهاز ده (مشكلة في الحفظ) — جرّب تاني")));
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_EQ(_sync->pairing()->state, "confirm");
    EXPECT_FALSE(_sync->acceptPairing(_owner).has_value());
    EXPECT_TRUE(_settings->cloudLinked());
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("pair/") + code).isNull(); }));
}

// A device account the service locked after failed attempts is said as such: no sign-up is
// tried, so the owner is not told the e-mail is taken.
TEST_F(PairingTest, ALockedDeviceAccountIsSaidAndNotMadeAgain) {
    ASSERT_FALSE(begin().isEmpty());
    _sync->cancelPairing();
    server->lockOut(_settings->cloudEmail());
    server->clearLog();
    const services::LinkResult failure = wait(_sync->beginPairing(kOwner));
    EXPECT_EQ(failure.kind, services::LinkResult::Kind::Failed);
    EXPECT_EQ(failure.message, i18n::tr(QStringLiteral("محاولات كتير — جرّب بعد شوية")));
    EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/accounts:signUp")), 0);
}

QMutex gLogLock;
QStringList gLogged;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    const QMutexLocker lock(&gLogLock);
    gLogged.append(message);
}

// A sign-in answered with 200 by something other than the identity service (a portal's page, a
// proxy's text, JSON that is not a sign-in) is the cloud not answering, as its other failures
// are; what came is in the log for whoever looks into it, without anything the request carried.
TEST_F(PairingTest, ASignInAnsweredByAPageIsTheCloudNotAnswering) {
    ASSERT_FALSE(begin().isEmpty());
    _sync->cancelPairing();
    const QString email = _settings->cloudEmail();
    const QString password = _settings->cloudPass();
    const struct {
        const char* name;
        QByteArray page;
        QString logged;
    } cases[] = {
        {"a portal's page",
         "<html><head><title>Cafe Wi-Fi</title></head><body><p>Accept the terms to go on</p></body></html>",
         "Cafe Wi-Fi Accept the terms to go on"},
        {"a page that shows the request back",
         "<html><body>You sent " + email.toUtf8() + " / " + password.toUtf8() + "</body></html>", "You sent"},
        {"JSON that is not a sign-in", R"({"status":"ok"})", R"({"status":"ok"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->addFault({"POST", "v1/accounts:signInWithPassword", cloudtest::FaultKind::Answer, 200, c.page, 1});
        gLogged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const services::LinkResult failure = wait(_sync->beginPairing(kOwner));
        qInstallMessageHandler(previous);
        EXPECT_EQ(failure.kind, services::LinkResult::Kind::Failed);
        EXPECT_EQ(failure.message, i18n::tr(QStringLiteral("السحابة مش بترد دلوقتي — جرّب تاني بعد شوية")));
        EXPECT_FALSE(_sync->pairing().has_value());
        const QMutexLocker lock(&gLogLock);
        const QString log = gLogged.join(u'\n');
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        EXPECT_FALSE(log.contains(password)) << log.toStdString();
        EXPECT_FALSE(log.contains(email)) << log.toStdString();
    }
    EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/accounts:signUp")), 1);  // the first begin's
    EXPECT_EQ(_settings->cloudPass(), password);
}

// The device's password is stored before its account is made: a settings write that fails
// makes no account, says why, and the next try links as usual.
TEST_F(PairingTest, ADeviceAccountThatCannotBeStoredIsNeverMade) {
    platform::Fault full;
    full.op = platform::FileOp::Append;
    full.pathEndsWith = QStringLiteral("main.db");
    _fs.add(full);
    const services::LinkResult failure = wait(_sync->beginPairing(kOwner));
    EXPECT_EQ(failure.kind, services::LinkResult::Kind::Failed);
    EXPECT_EQ(failure.message, i18n::tr(QStringLiteral("بيانات حساب الجهاز ماتحفظتش على الجهاز ده (مشكلة في الحفظ أو فولدر المفاتيح) — جرّب تاني")));
    EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/accounts:signUp")), 0);
    EXPECT_FALSE(begin().isEmpty());
    EXPECT_EQ(server->passwordOf(_settings->cloudEmail()), _settings->cloudPass());
}

// An account of this device's e-mail whose password is not here (made by an older version
// that could not keep it): a new device key and account, not "the e-mail is taken" for ever.
TEST_F(PairingTest, ADeviceAccountWithoutAKnownPasswordGivesWayToANewOne) {
    _settings->setMany(ValueMap{{"cloudDev", "DAAAAAAAAA"}, {"cloudEmail", ""}, {"cloudPass", ""}});
    server->addAccount(cloud::deviceEmail(QStringLiteral("DAAAAAAAAA")), QStringLiteral("lost-one"), QStringLiteral("LOST"));
    const QString code = begin();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_NE(_settings->cloudDev(), "DAAAAAAAAA");
    EXPECT_EQ(cloud(QStringLiteral("pair/") + code)["uid"].asText(), server->uidOf(_settings->cloudEmail()));
    EXPECT_EQ(server->passwordOf(_settings->cloudEmail()), _settings->cloudPass());
}

TEST_F(PairingTest, CancelWithdrawsTheWaitingOffer) {
    const QString code = begin();
    _sync->cancelPairing();
    EXPECT_FALSE(_sync->pairing().has_value());
    EXPECT_TRUE(waitUntil([&] { return cloud(QStringLiteral("pair/") + code).isNull(); }));
}

// A linked computer: the SyncTest fixture's account U1 with its member record in shop S.
class LinkedPairingTest : public SyncTest {};

TEST_F(LinkedPairingTest, AnOfferWhileLinkedNamesTheShopAndItsConfirmationChangesNothing) {
    _sync->start();
    ASSERT_TRUE(wait(_sync->beginPairing(kOwner)).done());
    const QString code = _sync->pairing()->code;
    EXPECT_EQ(cloud(QStringLiteral("pair/") + code)["forShop"].asText(), "S");
    auto phone = client(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"));
    wait(phone->signIn());
    wait(phone->patch(QStringLiteral("pair/") + code, ValueMap{{"shop", "S"}, {"owner", "owner@shop.test"}, {"name", "other"}}));
    ASSERT_TRUE(waitUntil([&] { return _sync->pairing()->state == "confirm"; }));
    EXPECT_FALSE(_sync->acceptPairing(data::AppUser{.id = "u-owner", .name = "صاحب المحل", .role = "owner"}).has_value());
    EXPECT_EQ(_sync->pairing()->state, "done");
    EXPECT_EQ(_settings->cloudShop(), "S");
    EXPECT_EQ(_settings->deviceName(), "كاشير ١");
}

// Whoever holds the link reads the shop: only an active owner's approval hands it on or ends
// it, whatever the screen asking. A refusal says why and changes nothing; the owner's approval
// does the action (the unlink last, the project after it so that no sync starts on it).
TEST_F(LinkedPairingTest, OnlyAnOwnersApprovalHandsTheLinkOnOrEndsIt) {
    using Kind = services::LinkResult::Kind;
    const QString ownerOnly = i18n::tr(QStringLiteral("دي لمدير النظام (المالك) بس"));
    struct Action {
        const char* name;
        std::function<services::LinkResult(const data::AppUser&)> run;
        std::function<bool()> done;
    };
    const std::vector<Action> actions{
        {"a pairing code", [&](const data::AppUser& by) { return wait(_sync->beginPairing(by)); },
         [&] { return _sync->pairing().has_value(); }},
        {"a phone's revocation", [&](const data::AppUser& by) { return wait(_sync->revokePhone("P1", by)); },
         [&] { return _settings->str(u"mgrRevoked") == "P1"; }},
        {"the unlink", [&](const data::AppUser& by) { return wait(_sync->unlink(by)); },
         [&] { return !_settings->cloudLinked(); }},
        {"another cloud project",
         [&](const data::AppUser& by) { return _sync->saveCloudProject(QStringLiteral(" key-2 "), server->dbUrl(), by); },
         [&] { return _settings->fbApiKey() == "key-2"; }},
    };
    const data::AppUser manager{.id = "u-mgr", .name = "المدير", .role = "manager"};
    const data::AppUser formerOwner{.id = "u-old", .name = "قديم", .role = "owner", .active = false};
    const std::vector<std::pair<const char*, data::AppUser>> refused{
        {"another user", manager}, {"an owner no longer active", formerOwner}, {"nobody", data::AppUser{}}};
    for (const Action& action : actions) {
        const bool linked = _settings->cloudLinked();
        for (const auto& [who, approver] : refused) {
            SCOPED_TRACE(std::string(action.name) + " approved by " + who);
            const services::LinkResult outcome = action.run(approver);
            EXPECT_EQ(outcome.kind, Kind::Refused);
            EXPECT_EQ(outcome.message, ownerOnly);
            EXPECT_FALSE(action.done());
        }
        EXPECT_EQ(_settings->cloudLinked(), linked);
        SCOPED_TRACE(std::string(action.name) + " approved by the owner");
        const services::LinkResult outcome = action.run(kOwner);
        EXPECT_TRUE(outcome.done()) << outcome.message.toStdString();
        EXPECT_TRUE(action.done());
    }
}

// Another project's database is reached over https only, whoever approves: the computer's
// token and sales travel to it.
TEST_F(LinkedPairingTest, AProjectNotReachedOverHttpsIsNeverStored) {
    const QString https = i18n::tr(QStringLiteral("رابط قاعدة البيانات لازم يبدأ بـ https://"));
    const QString url = _settings->fbDbUrl();
    EXPECT_EQ(services::CloudSyncService::cloudProjectProblem(QStringLiteral(" http://x.test ")), https);
    EXPECT_FALSE(services::CloudSyncService::cloudProjectProblem(QStringLiteral(" https://x.test ")).has_value());
    EXPECT_FALSE(services::CloudSyncService::cloudProjectProblem(QString()).has_value());
    const services::LinkResult outcome = _sync->saveCloudProject(QStringLiteral("k"), QStringLiteral("http://x.test"), kOwner);
    EXPECT_EQ(outcome.kind, services::LinkResult::Kind::Refused);
    EXPECT_EQ(outcome.message, https);
    EXPECT_EQ(_settings->fbDbUrl(), url);
}

// A revocation the disk refuses is not a revocation: said with the disk's trouble, nothing sent.
TEST_F(LinkedPairingTest, ARevocationThatCannotBeStoredIsSaidWithItsCause) {
    platform::Fault full;
    full.always = true;
    full.pathEndsWith = QStringLiteral("/main.db");
    full.osError = ENOSPC;
    _fs.add(full);
    const services::LinkResult outcome = wait(_sync->revokePhone("P1", kOwner));
    _fs.clear();
    EXPECT_EQ(outcome.kind, services::LinkResult::Kind::NotStored);
    EXPECT_EQ(outcome.storage, platform::IoErrorKind::DiskFull);
    EXPECT_EQ(outcome.message, services::storageProblem(platform::IoErrorKind::DiskFull));
    EXPECT_TRUE(_settings->str(u"mgrRevoked").isEmpty());
    EXPECT_TRUE(cloud("shops/S/live/D1/rv").isNull());
}

TEST_F(LinkedPairingTest, UnlinkMarksTheLiveDocumentAndDeletesTheMemberRecord) {
    _sync->start();
    ASSERT_TRUE(streamConnected());
    wait(_sync->unlink(kOwner));
    EXPECT_TRUE(cloud("members/S/U1").isNull());
    EXPECT_TRUE(cloud("shops/S/live/D1/off").asBool());
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_FALSE(_sync->running());
    EXPECT_EQ(_sync->status(), i18n::tr(QStringLiteral("مش مربوط بموبايل المدير")));
    // Kept for the next pairing.
    EXPECT_EQ(_settings->cloudDev(), "D1");
    EXPECT_EQ(_settings->cloudEmail(), QString::fromLatin1(kEmail));
}

TEST_F(LinkedPairingTest, UnlinkOfflineSaysTheCloudStillHoldsTheComputer) {
    _sync->start();
    ASSERT_TRUE(streamConnected());
    server->addFault({QStringLiteral("PATCH"), QStringLiteral("shops/S/live/D1"), cloudtest::FaultKind::ResetBeforeHead,
                      0, {}, -1});
    wait(_sync->unlink(kOwner));
    EXPECT_FALSE(cloud("members/S/U1").isNull());
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_NE(_sync->status(), i18n::tr(QStringLiteral("مش مربوط بموبايل المدير")));
    EXPECT_TRUE(_sync->status().startsWith(i18n::tr(QStringLiteral("مش مربوط بموبايل المدير"))));
}

TEST_F(LinkedPairingTest, ALostMemberRecordEndsTheLinkTheOfferAndTheLock) {
    _settings->setMany(ValueMap{{"remoteLocked", true}, {"remoteLockMsg", "مقفول"}});
    makeSync(quietTimings());
    ASSERT_TRUE(_sync->locked());
    _sync->start();
    ASSERT_TRUE(wait(_sync->beginPairing(kOwner)).done());
    server->setTree(cloud::applyPut(server->tree(), "members/S/U1", Value()));
    // On a slow machine a push can meet the start's own first upload: it then only asks for a
    // rerun and returns at once, or finds that upload's client closed. Push again until one
    // upload has made the check.
    for (int i = 0; i < 50 && _settings->cloudLinked(); ++i) {
        push(true);
        waitUntil([&] { return !_settings->cloudLinked(); }, 100);
    }
    EXPECT_FALSE(_settings->cloudLinked());
    EXPECT_FALSE(_sync->pairing().has_value());
    EXPECT_FALSE(_sync->locked());
    EXPECT_FALSE(_settings->flag(u"remoteLocked"));
}

TEST_F(LinkedPairingTest, TestAnswersForTheLinkAsItStands) {
    EXPECT_TRUE(wait(_sync->test()).startsWith(i18n::tr(QStringLiteral("تمام"))));
    server->setTree(cloud::applyPut(server->tree(), "members/S/U1/branch", Value("وسط")));
    EXPECT_TRUE(wait(_sync->test()).contains(QStringLiteral("وسط")));
    server->setTree(cloud::applyPut(server->tree(), "members/S/U1", Value()));
    EXPECT_EQ(wait(_sync->test()), i18n::tr(QStringLiteral("الجهاز مش مسجّل عند المدير — اربطه تاني")));
    EXPECT_TRUE(_settings->cloudLinked());
    server->addFault({{}, QStringLiteral("v1/accounts:signInWithPassword"), cloudtest::FaultKind::ResetBeforeHead, 0,
                      {}, -1});
    EXPECT_EQ(wait(_sync->test()), i18n::tr(QStringLiteral("مفيش اتصال بالإنترنت")));
    _settings->setMany(ValueMap{{"cloudShop", ""}});
    EXPECT_EQ(wait(_sync->test()), i18n::tr(QStringLiteral("الجهاز مش مربوط")));
}

TEST_F(LinkedPairingTest, PhonesLeaveOutTheRevokedAndForgetRevocationsWhosePhoneIsGone) {
    server->setTree(cloud::applyPut(server->tree(), "shops/S/devices/D1/phones",
                                    Value(ValueMap{{"B", ValueMap{{"name", "Samsung"}}},
                                                   {"C", ValueMap{{"name", "iPhone"}}},
                                                   {"E", 5}})));
    _settings->setMany(ValueMap{{"mgrRevoked", ",A,,B,"}});
    EXPECT_TRUE(wait(_sync->managerPhones()).isEmpty());  // no client yet
    _sync->start();
    const auto phones = wait(_sync->managerPhones());
    ASSERT_EQ(phones.size(), 2);
    EXPECT_EQ(phones[0], (QPair<QString, QString>{"C", "iPhone"}));
    EXPECT_EQ(phones[1], (QPair<QString, QString>{"E", i18n::tr(QStringLiteral("موبايل"))}));
    EXPECT_EQ(_settings->str(u"mgrRevoked"), "B");

    wait(_sync->revokePhone("C", kOwner));
    wait(_sync->revokePhone("C", kOwner));
    EXPECT_EQ(_settings->str(u"mgrRevoked"), "B,C");
    EXPECT_EQ(json(cloud("shops/S/live/D1/rv")), R"({"0":"B","1":"C"})");  // the cloud keeps a list as a map
    EXPECT_EQ(wait(_sync->managerPhones()).size(), 1);
}

}  // namespace
}  // namespace synctest
