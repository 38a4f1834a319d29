// The sale notifications end to end: the switch, the background task, the watcher's own
// sign-in and stream, a real shop computer's uploads, and the desktop notification service.
#include "manager/logic/notify/sale_notifications.h"
#include "../../../services/sync/sync_fixture.h"
#include "manager/logic/hub/hub.h"
#include "manager/logic/notify/sales_watcher.h"
#include "platform/background_task_host.h"
#include "platform/credential_store.h"
#include "platform/notifier.h"
#include "platform/posix/freedesktop_notifier.h"
#include "services/sync/stream/fb_stream.h"

#include <QFileInfo>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

namespace {

using mireld::Value;
using mireld::ValueMap;

// Records instead of displaying. show keeps each notification and reports success, and setOngoing
// keeps the latest ongoing text. available returns present, which a test clears to act as a phone
// without a notification service.
class RecordingNotifier final : public platform::Notifier {
  public:
    bool show(const platform::Notification& n) override {
        shown.append(n);
        return true;
    }
    void setOngoing(const QString& text) override { ongoing = text; }
    bool available() const override { return present; }

    QList<platform::Notification> shown;
    QString ongoing;
    bool present = true;
};

class MgrNotifyShop : public synctest::SyncTest {
  protected:
    // Builds a shop computer with two products, whose device D1 belongs to member U1, then starts
    // its sync and waits for its stream. It then installs the notification switch and a hub that
    // share one credential store.
    void SetUp() override {
        SyncTest::SetUp();
        addProducts(2);
        // The tree gives the shop S, and the title check below reads D1's name and branch from
        // here.
        server->setTree(mireld::JsonReader().read(QByteArray(
            R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}},"shops":{"S":{"devices":{"D1":{"name":"Till","branch":"Downtown","uid":"U1"}}}}})")));
        _sync->start();
        ASSERT_TRUE(streamConnected());
        // The task's start data goes under the temp folder, and notices go to the recording
        // notifier.
        manager::MgrNotify::install(
            manager::NotifyEnv{server->transport(cloudtest::testTimings()), &_store, _tmp.path() + "/task", &_notifier});
        manager::MgrEnv env;
        env.transport = server->transport(cloudtest::testTimings());
        env.folder = _tmp.path() + QStringLiteral("/phone");
        env.credentials = &_store;
        _mgr = std::make_unique<manager::MgrData>(std::move(env));
        // The hub points at the test server before any test signs in.
        cloudtest::wait(_mgr->setFirebase(server->apiKey(), server->dbUrl()));
    }
    void TearDown() override {
        // The switch is uninstalled first, ending its task and watcher, and only then is the hub
        // freed.
        manager::MgrNotify::uninstall();
        _mgr.reset();
    }
    // Null when no host is installed, or when the host's task is not a SalesWatcher.
    manager::SalesWatcher* watcher() {
        auto* host = manager::MgrNotify::host();
        return host ? qobject_cast<manager::SalesWatcher*>(host->task()) : nullptr;
    }
    // True once the watcher's core has taken its first look at the shop. Tests sell only after
    // this, and the first test shows that nothing was posted for the shop as it stood.
    bool primed() {
        return waitUntil([this] { return watcher() && watcher()->core() && watcher()->core()->primed(); });
    }

    platform::MemoryCredentialStore _store;
    RecordingNotifier _notifier;
    std::unique_ptr<manager::MgrData> _mgr;
};

TEST_F(MgrNotifyShop, ASaleOnTheShopGivesOneNoticeAndOffStopsThem) {
    const data::Shift shift = openShift();
    push(true);
    ASSERT_FALSE(cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"))));
    // The sign-in applied the default mode: the task runs with its start data, password left out.
    auto* host = manager::MgrNotify::host();
    ASSERT_TRUE(host->running());
    // Instant mode repeats every 60000. The saved start data carries mode and email but an empty
    // password, and the file on disk does not contain the password either.
    EXPECT_EQ(host->periodMs(), 60'000);
    const std::optional<QJsonObject> cfg = host->savedCfg();
    ASSERT_TRUE(cfg.has_value());
    EXPECT_EQ(cfg->value("mode").toString(), QStringLiteral("instant"));
    EXPECT_EQ(cfg->value("password").toString(), QString());
    EXPECT_EQ(cfg->value("email").toString(), QStringLiteral("owner@shop.test"));
    QFile file(host->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("owner-pass"));

    ASSERT_TRUE(primed());
    EXPECT_TRUE(_notifier.shown.isEmpty());
    // A sale of two items must give one notice; processEvents lets any second one arrive before
    // the count is checked.
    sell(shift, {QStringLiteral("p1"), QStringLiteral("p2")});
    push(true);
    ASSERT_TRUE(waitUntil([this] { return !_notifier.shown.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(_notifier.shown.size(), 1);
    EXPECT_EQ(_notifier.shown[0].kind, QStringLiteral("sale"));
    // The title carries the device's name and branch from the tree.
    EXPECT_TRUE(_notifier.shown[0].title.contains(QStringLiteral("Till · Downtown"))) << _notifier.shown[0].title.toStdString();
    EXPECT_FALSE(_notifier.ongoing.isEmpty());

    // Off stops the task and deletes its start data. waitUntil with a false predicate simply waits
    // 300, giving a stray notice time to come.
    EXPECT_EQ(cloudtest::wait(_mgr->setNotifyMode(QStringLiteral("off"))), std::nullopt);
    EXPECT_FALSE(host->running());
    EXPECT_FALSE(host->savedCfg().has_value());
    sell(shift, {QStringLiteral("p1")});
    push(true);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(_notifier.shown.size(), 1);
}

// A phone that signed out, or that the shop revoked, hears of no further sale: the task stops
// and its start data is gone, while the chosen mode waits for the next sign-in.
TEST_F(MgrNotifyShop, SignOutAndRevocationStopTheNoticesAndForgetTheStartData) {
    const data::Shift shift = openShift();
    push(true);
    // The two cases end the session differently: the hub's own logout, or the shop computer
    // revoking this phone's id through its sync.
    const struct {
        const char* what;
        std::function<void()> end;
    } cases[] = {
        {"sign-out", [this] { cloudtest::wait(_mgr->logout()); }},
        {"revocation",
         [this] {
             ASSERT_FALSE(_mgr->phoneId().isEmpty());
             ASSERT_TRUE(cloudtest::wait(_sync->revokePhone(_mgr->phoneId(), kOwner)).done());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case signs in again, so the task restarts with the mode kept from before.
        ASSERT_FALSE(
            cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"))));
        auto* host = manager::MgrNotify::host();
        ASSERT_TRUE(host->running());
        ASSERT_TRUE(primed());
        const qsizetype before = _notifier.shown.size();

        c.end();
        ASSERT_TRUE(waitUntil([this] { return !_mgr->loggedIn(); }));
        EXPECT_FALSE(host->running());
        EXPECT_FALSE(host->savedCfg().has_value());
        // Both cases stop the task, drop the saved start data and remove its file, while
        // notifyMode still reads instant.
        EXPECT_FALSE(QFile::exists(host->filePath()));
        EXPECT_EQ(_mgr->notifyMode(), QStringLiteral("instant"));

        sell(shift, {QStringLiteral("p1")});
        push(true);
        waitUntil([] { return false; }, 300);  // a moment in which a notice would have come
        EXPECT_EQ(_notifier.shown.size(), before);
    }
}

TEST_F(MgrNotifyShop, GroupedModeRepeatsEveryQuarterHourAndPostsTheSummary) {
    const data::Shift shift = openShift();
    push(true);
    ASSERT_FALSE(cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"))));
    // Batch mode repeats every 15 × 60000, and repeat() runs one round at once instead of waiting
    // for the period.
    EXPECT_EQ(cloudtest::wait(_mgr->setNotifyMode(QStringLiteral("batch"))), std::nullopt);
    auto* host = manager::MgrNotify::host();
    EXPECT_EQ(host->periodMs(), 15 * 60'000);
    ASSERT_TRUE(primed());
    sell(shift, {QStringLiteral("p1")});
    sell(shift, {QStringLiteral("p2")});
    push(true);
    host->repeat();
    ASSERT_TRUE(waitUntil([this] { return !_notifier.shown.isEmpty(); }));
    ASSERT_EQ(_notifier.shown.size(), 1);
    // Two sales give a single summary whose title starts with the count 2.
    EXPECT_TRUE(_notifier.shown[0].title.startsWith(QStringLiteral("📊 2 "))) << _notifier.shown[0].title.toStdString();
}

TEST_F(MgrNotifyShop, WithoutANotificationServiceOrASignInTheSwitchSaysSo) {
    _notifier.present = false;
    // apply returns a text when it cannot start: first for no notification service, then, once the
    // service is back, for no sign-in in the hub's credentials.
    const auto none = manager::MgrNotify::apply(QStringLiteral("instant"), _mgr->creds());
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(manager::MgrNotify::host()->running());
    _notifier.present = true;
    EXPECT_TRUE(manager::MgrNotify::apply(QStringLiteral("instant"), _mgr->creds()).has_value());  // not signed in
    // Off succeeds even without a sign-in, while with the switch uninstalled even batch returns a
    // text.
    EXPECT_EQ(manager::MgrNotify::apply(QStringLiteral("off"), _mgr->creds()), std::nullopt);
    manager::MgrNotify::uninstall();
    EXPECT_TRUE(manager::MgrNotify::apply(QStringLiteral("batch"), _mgr->creds()).has_value());
}

TEST_F(MgrNotifyShop, AFailedFirstSignInOpensNothingAndTheRepeatSignsInAgain) {
    // These credentials carry a wrong password, yet apply still returns no text: the refusal comes
    // later, from the task's own sign-in.
    ValueMap creds{{"apiKey", server->apiKey()},
                   {"dbUrl", server->dbUrl()},
                   {"email", "owner@shop.test"},
                   {"password", "wrong-pass"}};
    const int before = server->openStreams();
    ASSERT_EQ(manager::MgrNotify::apply(QStringLiteral("instant"), creds), std::nullopt);
    auto* host = manager::MgrNotify::host();
    // The refused sign-in has ended (a repeat meanwhile would find the watcher busy).
    ASSERT_TRUE(waitUntil([] { return manager::SalesWatcher::callsInFlight() == 0; }, 20000));
    // The refused watcher exists but holds no shop and no stream. It opened no stream on the
    // server and never read a shop path with an empty shop id.
    ASSERT_NE(watcher(), nullptr);
    EXPECT_TRUE(watcher()->shop().isEmpty());
    EXPECT_EQ(watcher()->stream(), nullptr);
    EXPECT_EQ(server->openStreams(), before);
    EXPECT_EQ(server->count(QStringLiteral("GET"), QStringLiteral("/shops//")), 0);

    // The repeat succeeds only after the store holds the right password, so the task's sign-in
    // reads its password from the store rather than from the credentials passed to apply.
    _store.write(QString::fromLatin1(manager::MgrData::kPasswordKey), QStringLiteral("owner-pass"));
    host->repeat();
    ASSERT_TRUE(waitUntil([this] { return watcher()->stream() != nullptr; }, 20000));
    EXPECT_EQ(watcher()->shop(), QStringLiteral("S"));
    // The watcher streams the shop's live branch.
    EXPECT_EQ(watcher()->stream()->path(), QStringLiteral("shops/S/live"));
}

// A watcher stopped while its sign-in or a grouped poll waits on the cloud ends that call: none is
// left waiting for ever, and nothing is posted afterwards.
TEST_F(MgrNotifyShop, StoppingTheWatcherMidCallEndsEveryCall) {
    const ValueMap creds{{"apiKey", server->apiKey()},
                         {"dbUrl", server->dbUrl()},
                         {"email", "owner@shop.test"},
                         {"password", "owner-pass"}};
    // callsInFlight counts the watchers' pending cloud calls; it must start at zero so that each
    // later count belongs to this test.
    ASSERT_EQ(manager::SalesWatcher::callsInFlight(), 0);
    for (const char* mode : {"instant", "batch"}) {
        SCOPED_TRACE(mode);
        // The sign-in on its way.
        server->setDelayMs(400);
        // With each reply delayed 400, the sign-in is still pending when off is applied 50 later.
        // Turning off must end that call within ten seconds.
        ASSERT_EQ(manager::MgrNotify::apply(QString::fromLatin1(mode), creds), std::nullopt);
        EXPECT_EQ(manager::SalesWatcher::callsInFlight(), 1);
        waitUntil([] { return false; }, 50);
        ASSERT_EQ(manager::MgrNotify::apply(QStringLiteral("off"), creds), std::nullopt);
        EXPECT_TRUE(waitUntil([] { return manager::SalesWatcher::callsInFlight() == 0; }, 10000));
        server->setDelayMs(0);
    }

    // A grouped poll on its way, then the whole switch uninstalled.
    const data::Shift shift = openShift();
    push(true);
    // For the poll case the watcher is first primed and idle; then a sale is pushed, and repeat()
    // starts a delayed poll.
    ASSERT_EQ(manager::MgrNotify::apply(QStringLiteral("batch"), creds), std::nullopt);
    ASSERT_TRUE(primed());
    ASSERT_TRUE(waitUntil([] { return manager::SalesWatcher::callsInFlight() == 0; }));
    sell(shift, {QStringLiteral("p1")});
    push(true);
    server->setDelayMs(400);
    manager::MgrNotify::host()->repeat();
    EXPECT_EQ(manager::SalesWatcher::callsInFlight(), 1);
    waitUntil([] { return false; }, 50);
    // Uninstalling mid-poll must also end the call. The wait of 600 that follows, longer than the
    // delay, shows no notice is posted when the reply would have arrived.
    manager::MgrNotify::uninstall();
    EXPECT_TRUE(waitUntil([] { return manager::SalesWatcher::callsInFlight() == 0; }, 10000));
    waitUntil([] { return false; }, 600);
    EXPECT_TRUE(_notifier.shown.isEmpty());
}

// The desktop service: a fake one on a private session bus, in a child of this test run.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    QList<QVariantList> calls;

  public slots:
    // Answers the freedesktop Notify method with the same argument order, records each call's
    // arguments in that order, and returns the replaces id as the notification id.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return replaces;
    }
};

TEST(DesktopNotifier, TheFreedesktopServiceGetsSummaryBodyUrgencyAndSound) {
    // The parent reruns this test in a child under dbus-run-session, so the service name is
    // registered on a private session bus and not on the desktop's. The environment variable marks
    // the child.
    if (qEnvironmentVariableIsEmpty("TOVRA_DBUS_CHILD")) {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (runner.isEmpty()) GTEST_SKIP() << "dbus-run-session is not installed";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOVRA_DBUS_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(runner, {QStringLiteral("--"), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                             QStringLiteral("--gtest_filter=DesktopNotifier.*"),
                             // Once: the bus keeps the service's name for the child's whole life,
                             // and this parent's own repeats already run it again.
                             QStringLiteral("--gtest_repeat=1")});
        // The parent waits up to 60000 for the child and passes only if it exits normally with
        // code 0.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        return;
    }
    QTemporaryDir sounds;
    // Before the fake service exists, the notifier finds no service and show fails.
    platform::FreedesktopNotifier before(sounds.path());
    EXPECT_FALSE(before.serviceAnswers());
    EXPECT_FALSE(before.show(platform::Notification{1, "sale", "t", "b"}));  // no service and no tray

    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeNotifications fake;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_TRUE(platform::FreedesktopNotifier::serviceAnswers());

    platform::FreedesktopNotifier notifier(sounds.path());
    EXPECT_TRUE(notifier.show(platform::Notification{1001, "alert", QStringLiteral("⚠️ قرّب يخلص: شاي"), "body"}));
    EXPECT_TRUE(notifier.show(platform::Notification{1002, "info", "shift", "opened"}));
    ASSERT_EQ(fake.calls.size(), 2);
    // The arguments are positional as in Notify: 1 is replaces, 3 the summary, 4 the body and 6
    // the hints.
    const QVariantList& alert = fake.calls[0];
    EXPECT_EQ(alert[1].toUInt(), 1001u);
    EXPECT_EQ(alert[3].toString(), QStringLiteral("⚠️ قرّب يخلص: شاي"));
    EXPECT_EQ(alert[4].toString(), QStringLiteral("body"));
    const QVariantMap hints = alert[6].toMap();
    // The alert kind gets urgency 2, critical in the freedesktop specification, and a sound file
    // that exists and begins with the RIFF header.
    EXPECT_EQ(hints.value("urgency").toInt(), 2);
    const QString sound = hints.value("sound-file").toString();
    ASSERT_TRUE(QFile::exists(sound)) << sound.toStdString();
    QFile wav(sound);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    EXPECT_TRUE(wav.read(4) == "RIFF");
    EXPECT_FALSE(fake.calls[1][6].toMap().contains("sound-file"));  // shifts: the desktop's own sound
    // The info kind gets urgency 1, normal.
    EXPECT_EQ(fake.calls[1][6].toMap().value("urgency").toInt(), 1);
}

}  // namespace

#include "sale_notifications_test.moc"
