// The remote command exchange against a scripted shop computer: the fixed clock moves by each
// wait, and the script answers (or not) when the clock reaches its time.
#include "../../hub_fixture.h"

#include "core/bidi_text.h"
#include "core/i18n.h"

namespace mgrtest {
namespace {

class MgrCommand : public MgrTest {
  protected:
    void SetUp() override {
        registerDevices({{S("D1"), S("u1")}});
        signIn();
        start = clock.nowMs();
    }
    // The id of the one command waiting for D1, empty when none.
    QString pendingId() const {
        Value cmds = server->valueAt(S("shops/S/ctl/D1/cmds"));
        return cmds.isMap() && !cmds.asMap().isEmpty() ? cmds.asMap().keys().first() : QString();
    }
    // From atMs on, the computer answers the waiting command with answer.
    void answerAt(qint64 atMs, const Value& answer) {
        onSleep = [this, atMs, answer] {
            QString id = pendingId();
            if (!id.isEmpty() && clock.nowMs() - start >= atMs && server->valueAt(S("shops/S/out/") + id).isNull()) {
                setAt(S("shops/S/out/") + id, answerOf(S("D1"), id, answer.asMap()));
                setAt(S("shops/S/ctl/D1/cmds/") + id, Value());  // carried out: the computer deletes it
                lastId = id;
            }
        };
    }
    qint64 start = 0;
    QString lastId;
};

TEST_F(MgrCommand, AQuickAnswerIsSeenAtTheFirstPoll) {
    answerAt(0, Value(ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("pong")}, {S("data"), Value(ValueMap{{S("v"), Value(3)}})}}));
    auto r = wait(mgr->commands().send(S("D1"), S("ping"), ValueMap{{S("type"), Value("not this")}, {S("x"), Value(1)}}));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.msg, S("pong"));
    EXPECT_EQ(r.ms, 700);
    EXPECT_EQ(json(Value(r.data)), "{\"v\":3}");
    EXPECT_TRUE(waitUntil([&] { return server->valueAt(S("shops/S/out/") + lastId).isNull(); }));
    // The record as written: the arguments, then the kind, the sender and the server's time.
    EXPECT_EQ(server->count(S("PUT"), S("/shops/S/ctl/D1/cmds/")), 1);
}

TEST_F(MgrCommand, AnswersAreReadLeniently) {
    struct Case {
        Value answer;
        bool ok;
        const char* msg;
    } cases[] = {
        {Value(ValueMap{{S("ok"), Value("true")}, {S("msg"), Value("done")}}), false, "done"},
        {Value(ValueMap{{S("ok"), Value(true)}}), true, ""},
        {Value(ValueMap{{S("ok"), Value(false)}, {S("msg"), Value("too old")}}), false, "too old"},
    };
    for (const Case& c : cases) {
        start = clock.nowMs();
        answerAt(2000, c.answer);
        auto r = wait(mgr->commands().send(S("D1"), S("ping")));
        EXPECT_EQ(r.ok, c.ok) << json(c.answer);
        EXPECT_EQ(r.msg, S(c.msg));
        EXPECT_TRUE(r.data.isEmpty());
        EXPECT_EQ(r.ms, 2100);  // polls at 0.7, 1.4, 2.1 s
        EXPECT_FALSE(r.mayRun);
    }
}

TEST_F(MgrCommand, SilenceIsWithdrawnAtTheTimeOutExceptForAMessage) {
    for (const char* kind : {"ping", "message"}) {
        server->setTree({});
        registerDevices({{S("D1"), S("u1")}});
        auto r = wait(mgr->commands().send(S("D1"), S(kind)));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.msg.contains(u"25")) << r.msg.toStdString();
        // Silence is not proof that the order did not run: its answer may have been lost.
        EXPECT_EQ(
            r.msg,
            i18n::trf("الجهاز مارَدّش خلال {0} ثانية — الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني",
                      {25}))
            << kind;
        EXPECT_GE(r.ms, 25000);
        // Withdrawn or not, an order written and not refused is said to be maybe carried out.
        EXPECT_TRUE(r.mayRun);
        EXPECT_EQ(pendingId().isEmpty(), QString::fromUtf8(kind) != S("message")) << kind;
    }
}

TEST_F(MgrCommand, AnAnswerThatArrivesAsTheOrderIsWithdrawnCounts) {
    // Every poll finds nothing until the time-out; the answer is there when the phone
    // withdraws the order, and the last look reads it.
    onSleep = [this] {
        QString id = pendingId();
        if (id.isEmpty()) return;
        const QString out = S("shops/S/out/") + id;
        if (server->valueAt(out).isNull())
            setAt(out, answerOf(S("D1"), id, ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("closed")}}));
        server->clearFaults();
        server->addFault({S("GET"), out, cloudtest::FaultKind::Answer, 200, "null", 1});
    };
    auto r = wait(mgr->commands().send(S("D1"), S("close_shift")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.msg, S("closed"));
    EXPECT_GE(r.ms, 25000);
}

TEST_F(MgrCommand, AFailedWithdrawalSaysTheOrderMayStillRun) {
    onSleep = [this] {
        QString id = pendingId();
        if (!id.isEmpty() && server->count(S("DELETE"), S("/shops/S/ctl")) == 0 && server->log().size() < 100000) {
            server->clearFaults();
            server->addFault({S("DELETE"), S("shops/S/ctl/D1/cmds/") + id, cloudtest::FaultKind::Answer, 500,
                              "{\"error\":\"boom\"}", -1});
        }
    };
    auto r = wait(mgr->commands().send(S("D1"), S("quit")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.mayRun);
    EXPECT_FALSE(pendingId().isEmpty());
}

// Looks that fail to the end of the wait: the owner hears that the phone is offline and that the
// order may still run; it stays in the cloud for the computer.
TEST_F(MgrCommand, ANetworkLossWhilePollingIsWaitedOutAndKeepsTheOrder) {
    onSleep = [this] {
        if (clock.nowMs() - start >= 2000) server->pauseListening();
    };
    auto r = wait(mgr->commands().send(S("D1"), S("sync")));
    server->resumeListening();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.msg.startsWith(S("الموبايل مش متصل بالإنترنت")));
    EXPECT_TRUE(r.msg.endsWith(i18n::tr("الأمر ممكن لسه يتنفذ لما الجهاز يوصله")));
    EXPECT_TRUE(r.mayRun);
    EXPECT_GE(r.ms, 25000);
    EXPECT_FALSE(pendingId().isEmpty());
    EXPECT_FALSE(mgr->online());
}

// One look for the answer that fails (a gateway's 503 page, a dropped line) is no answer: the wait
// goes on, and the computer's answer a moment later is read.
TEST_F(MgrCommand, AFailedLookIsTriedAgainWithinTheWait) {
    const struct {
        const char* what;
        cloudtest::FaultKind kind;
        int status;
        QByteArray body;
    } cases[] = {
        {"a 503 page", cloudtest::FaultKind::Answer, 503, "<html><body>Service Unavailable</body></html>"},
        {"a dropped line", cloudtest::FaultKind::ResetBeforeHead, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearFaults();
        start = clock.nowMs();
        answerAt(1400, Value(ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("synced")}}));
        const auto answer = onSleep;
        bool faulted = false;
        onSleep = [&, answer] {
            const QString id = pendingId();
            if (!faulted && !id.isEmpty()) {
                faulted = true;
                server->addFault({S("GET"), S("shops/S/out/") + id, c.kind, c.status, c.body, 1});
            }
            answer();
        };
        auto r = wait(mgr->commands().send(S("D1"), S("sync")));
        onSleep = {};
        EXPECT_TRUE(r.ok) << r.msg.toStdString();
        EXPECT_EQ(r.msg, S("synced"));
        EXPECT_EQ(r.ms, 1400);
    }
}

// A write answered by a gateway's failure (a 5xx, a page in front of the service) may have
// reached the service: the order may have run, and is never said to be refused. The service's
// own refusal is one.
TEST_F(MgrCommand, AWriteFailedByAGatewayMayHaveRun) {
    const struct {
        const char* what;
        int status;
        QByteArray body;
        bool mayRun;
    } cases[] = {
        {"a 504 page", 504, "<html><body><h1>504 Gateway Time-out</h1></body></html>", true},
        {"a 502 without words", 502, "", true},
        {"the service's own 500", 500, "{\"error\":\"Internal error\"}", true},
        {"a 200 page in front", 200, "<html><body>Please sign in to the network</body></html>", true},
        {"the service's refusal", 400, "{\"error\":\"Invalid data; couldn't parse JSON object\"}", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearFaults();
        const QString id = S("1765000000000GW") + QString::number(n++);
        server->addFault({S("PUT"), S("shops/S/ctl/D1/cmds/") + id, cloudtest::FaultKind::Answer, c.status, c.body, -1});
        auto r = wait(mgr->commands().send(S("D1"), S("close_shift"), {}, 25, id));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.answered);
        EXPECT_EQ(r.mayRun, c.mayRun) << r.msg.toStdString();
        EXPECT_EQ(r.msg.endsWith(i18n::tr("الأمر ممكن لسه يتنفذ لما الجهاز يوصله")), c.mayRun) << r.msg.toStdString();
    }
}

// A write the server took and did not answer in time is the server's time-out, not the phone
// off the internet: the phone stays online, and the owner is told the server did not answer and
// that the order may still run.
TEST_F(MgrCommand, AWriteTheServerDidNotAnswerInTimeIsNotThePhoneOffline) {
    server->addFault({S("PUT"), S("shops/S/ctl/D1/cmds/1765000000000SLOW"), cloudtest::FaultKind::Stall, 0, {}, 1});
    auto r = wait(mgr->commands().send(S("D1"), S("close_shift"), {}, 25, S("1765000000000SLOW")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.mayRun);
    EXPECT_EQ(r.msg, i18n::tr("السيرفر ماردّش في الوقت") + u'\n' + i18n::tr("الأمر ممكن لسه يتنفذ لما الجهاز يوصله"));
    // Said so, the phone stays online; a connection refused is the phone offline.
    mgr->setOnline(true);
    EXPECT_EQ(mgr->failureText(std::make_exception_ptr(cloud::FbNetworkError(cloud::FbNetworkError::Kind::Timeout))),
              i18n::tr("السيرفر ماردّش في الوقت"));
    EXPECT_TRUE(mgr->online());
    EXPECT_EQ(mgr->failureText(std::make_exception_ptr(cloud::FbNetworkError(cloud::FbNetworkError::Kind::Refused))),
              i18n::tr("الموبايل مش متصل بالإنترنت"));
    EXPECT_FALSE(mgr->online());
}

// A till on a build from before the send marks answers without one: the phone takes no such
// answer for this send's, and at the end of its wait names the till as needing an update; the
// order may have run.
TEST_F(MgrCommand, ATillWhoseAnswerCarriesNoMarkIsNamedAsNeedingAnUpdate) {
    onSleep = [this] {
        const QString id = pendingId();
        if (id.isEmpty() || !server->valueAt(S("shops/S/out/") + id).isNull()) return;
        setAt(S("shops/S/out/") + id,
              Value(ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("closed")}, {S("dev"), Value("D1")}}));
        setAt(S("shops/S/ctl/D1/cmds/") + id, Value());
    };
    auto r = wait(mgr->commands().send(S("D1"), S("close_shift"), {}));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.mayRun);
    const std::optional<manager::DeviceView> till = mgr->mirror().device(S("D1"));
    EXPECT_EQ(r.msg, i18n::trf("«{0}» عليه نسخة قديمة من البرنامج ورده مايتعرفش بيه أنهي بعتة — حدّث البرنامج عليه. "
                               "الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني",
                               {core::isolated(till ? till->name() : S("D1"))}));
}

// The same id may reach another computer (an order sent again elsewhere): only the answer of
// the computer the order went to is taken, and another's is left where it is.
TEST_F(MgrCommand, OnlyTheAnswerOfTheComputerAskedIsRead) {
    registerDevices({{S("D2"), S("u2")}});
    const QString id = S("1765000000000ABCD");
    const QString out = S("shops/S/out/") + id;
    onSleep = [&] {
        // D2's answer carries this send's mark too: only the till asked counts.
        if (server->valueAt(out).isNull()) {
            ValueMap d2 = answerOf(S("D1"), id, ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("sold on D2")}}).asMap();
            d2.insert(S("dev"), Value("D2"));
            setAt(out, Value(d2));
        }
        if (clock.nowMs() - start >= 2000 && server->valueAt(out + S("/dev")) == Value("D2"))
            setAt(out, answerOf(S("D1"), id, ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("sold on D1")}}));
    };
    auto r = wait(mgr->commands().send(S("D1"), S("mobile_sale"), {}, 25, id));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.msg, S("sold on D1"));
    EXPECT_EQ(r.ms, 2100);
}

// An answer lying under the id from before this send (an earlier send's refusal the phone never
// read, or one without a mark), or one that names no till, is not this send's: the phone waits
// for the till's answer to the send it made.
TEST_F(MgrCommand, OnlyTheTillsAnswerToThisSendIsTaken) {
    enum class Left { EarlierSend, NoMark, NoTill };
    const struct {
        const char* what;
        Left left;
    } cases[] = {
        {"an earlier send's refusal", Left::EarlierSend},
        {"a refusal without a send's mark", Left::NoMark},
        {"this send's answer naming no till", Left::NoTill},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = S("1765000000000OLD") + QString::number(n++);
        const QString out = S("shops/S/out/") + id;
        const ValueMap refusal{{S("ok"), Value(false)}, {S("msg"), Value("no open shift")}};
        ValueMap left = refusal;
        if (c.left != Left::NoTill) left.insert(S("dev"), Value("D1"));
        if (c.left == Left::EarlierSend) left.insert(S("send"), Value("EARLIERSEND"));
        setAt(out, Value(left));
        start = clock.nowMs();
        onSleep = [&] {
            if (pendingId().isEmpty()) return;
            if (c.left == Left::NoTill && server->valueAt(out + S("/send")).isNull()) {
                ValueMap noTill = answerOf(S("D1"), id, refusal).asMap();
                noTill.remove(S("dev"));
                setAt(out, Value(noTill));
            }
            if (clock.nowMs() - start >= 2000) {
                setAt(out, answerOf(S("D1"), id, ValueMap{{S("ok"), Value(true)}, {S("msg"), Value("sold")}}));
                setAt(S("shops/S/ctl/D1/cmds/") + id, Value());
            }
        };
        auto r = wait(mgr->commands().send(S("D1"), S("mobile_sale"), {}, 25, id));
        onSleep = {};
        EXPECT_TRUE(r.ok) << r.msg.toStdString();
        EXPECT_EQ(r.msg, S("sold"));
        EXPECT_EQ(r.ms, 2100);
        EXPECT_TRUE(r.definite());
    }
}

// The phone's clock set back or forward while it waits neither stretches the wait nor cuts it
// short: 25 s of looks, then the order is withdrawn.
TEST_F(MgrCommand, TheWaitIsTheSameWhateverIsDoneToThePhonesClock) {
    const qint64 minute = 60'000;
    const struct {
        const char* what;
        qint64 jumpMs;
    } cases[] = {
        {"set back 5 minutes", -5 * minute},  {"set back 30 minutes", -30 * minute},
        {"set back 3 hours", -180 * minute},  {"set forward 30 minutes", 30 * minute},
        {"set forward 3 hours", 180 * minute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearLog();
        bool jumped = false;
        onSleep = [&] {
            if (jumped || pendingId().isEmpty()) return;
            jumped = true;
            clock.set(clock.nowMs() + c.jumpMs);
        };
        auto r = wait(mgr->commands().send(S("D1"), S("mobile_sale")));
        onSleep = {};
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.mayRun);
        EXPECT_EQ(r.ms, 25200);  // six looks 0.7 s apart, then fourteen 1.5 s apart
        EXPECT_EQ(server->count(S("GET"), S("/shops/S/out/")), 6 + 14 + 1);  // and one after the withdrawal
        EXPECT_TRUE(pendingId().isEmpty());
    }
}

// An order the phone stops waiting for because the owner signed out, or the phone was revoked,
// is withdrawn with the session that wrote it, and said to have maybe run (the computer may
// have carried it out just before); when the withdrawal fails it is said to be still able to
// run. Never "not signed in" or "offline" for an order that may be carried out. A write still
// on the line at the sign-out is let through first: a withdrawal sent at once could reach the
// cloud before it and leave the order there to run.
TEST_F(MgrCommand, AnOrderLeftAtASignOutIsWithdrawnOrSaidToStillRun) {
    const QString signedOut = i18n::tr(
        "اتعمل خروج من الحساب قبل ما الجهاز يرد — الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني");
    const QString mayStillRun = i18n::tr("الأمر ممكن لسه يتنفذ لما الجهاز يوصله");
    enum class Cut { BetweenLooks, Revoked, DuringTheWrite };
    const struct {
        const char* what;
        Cut cut;
        bool withdrawalRefused;
    } cases[] = {
        {"signed out between two looks", Cut::BetweenLooks, false},
        {"revoked between two looks", Cut::Revoked, false},
        {"signed out while the order's write is on the line", Cut::DuringTheWrite, false},
        {"signed out, the withdrawal refused", Cut::BetweenLooks, true},
    };
    const QString id = S("1765000000000WXYZ");
    const QString cmd = S("shops/S/ctl/D1/cmds/") + id;
    const auto logged = [&](const char* method) {
        for (qsizetype i = 0; i < server->log().size(); ++i) {
            const cloudtest::LogEntry& e = server->log()[i];
            if (e.method == S(method) && e.path == S("/") + cmd + S(".json") && e.status != 0) return i;
        }
        return qsizetype(-1);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearFaults();
        server->clearLog();
        signInAsPhoneOfD1();
        ASSERT_FALSE(HasFatalFailure());
        if (c.withdrawalRefused)
            server->addFault(
                {S("DELETE"), cmd, cloudtest::FaultKind::Answer, 500, "{\"error\":\"boom\"}", -1});
        start = clock.nowMs();
        bool cut = false;
        onSleep = [&] {
            if (cut || clock.nowMs() - start < 1400 || c.cut == Cut::DuringTheWrite) return;
            cut = true;
            if (c.cut == Cut::BetweenLooks) {
                wait(mgr->logout());
                return;
            }
            const Value rv(mireld::ValueList{Value("P7")});
            wait(mgr->client()->put(S("shops/S/live/D1/rv"), rv));
            ASSERT_TRUE(waitUntil([&] { return !mgr->loggedIn(); }));
        };
        // The cloud takes the write at once and carries it out a moment later.
        if (c.cut == Cut::DuringTheWrite)
            server->addFault({S("PUT"), cmd, cloudtest::FaultKind::Late, 0, {}, 1, 300});
        auto pending = mgr->commands().send(S("D1"), S("close_shift"), {}, 25, id);
        if (c.cut == Cut::DuringTheWrite) {
            ASSERT_TRUE(waitUntil([&] { return server->count(S("PUT"), S("/") + cmd) == 1; }));
            wait(mgr->logout());
        }
        const manager::CmdResult r = wait(std::move(pending));
        onSleep = {};
        EXPECT_FALSE(mgr->loggedIn());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.answered);
        EXPECT_TRUE(r.mayRun);
        EXPECT_EQ(r.msg, c.withdrawalRefused ? signedOut + u'\n' + mayStillRun : signedOut);
        if (c.cut == Cut::DuringTheWrite) {
            // The withdrawal follows the write it withdraws.
            ASSERT_TRUE(waitUntil([&] { return logged("PUT") >= 0; }));
            EXPECT_GT(logged("DELETE"), logged("PUT"));
        }
        EXPECT_EQ(server->valueAt(cmd).isNull(), !c.withdrawalRefused);
        EXPECT_TRUE(mgr->online());
    }
}

TEST_F(MgrCommand, NotSignedInSendsNothing) {
    wait(mgr->logout());
    const int before = requests();
    auto r = wait(mgr->commands().send(S("D1"), S("ping")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, S("مش مسجّل دخول"));
    EXPECT_EQ(r.ms, 0);
    EXPECT_EQ(requests(), before);
}

}  // namespace
}  // namespace mgrtest
