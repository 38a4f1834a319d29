#pragma once
// A real shop computer and the owner's phone on one loopback cloud: the shop's services and sync
// service over a temporary data folder (synctest::SyncTest) with its registration as "Till", and
// the phone's hub signed in as the owner.
#include "../services/sync/sync_fixture.h"
#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/hub.h"
#include "platform/credential_store.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <functional>

namespace mgrtest {

class ShopPhoneTest : public synctest::SyncTest {
  protected:
    // The shop starts with products p1..p<products>.
    explicit ShopPhoneTest(int products = 1) : _products(products) {}

    void SetUp() override {
        SyncTest::SetUp();
        addProducts(_products);
        server->setTree(mireld::JsonReader().read(QByteArray(
            R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}},"shops":{"S":{"devices":{"D1":{"name":"Till","uid":"U1"}}}}})")));
        startPhone();
        if (HasFatalFailure()) return;
        _sync->start();
        ASSERT_TRUE(streamConnected());
    }
    void TearDown() override { _mgr.reset(); }

    // The phone face started (again) over its folder: its saved state read, signed in as the owner.
    void startPhone() {
        _mgr.reset();
        _mgr = newPhone();
        ASSERT_TRUE(_mgr->loggedIn());
    }
    // A phone face over the same folder, signed in as the owner; files: the file layer it goes
    // through (none: this machine's).
    std::unique_ptr<manager::MgrData> newPhone(platform::FileSystem* files = nullptr) {
        manager::MgrEnv env;
        env.transport = server->transport(cloudtest::testTimings());
        env.folder = _tmp.path() + QStringLiteral("/phone");
        env.credentials = &_store;
        env.files = files;
        // Each wait for an answer moves the shared fixed clock and, while the phone's waits hold
        // out for the shop, lets the computer work until it has answered every order it has, each
        // send by its own mark (an answer left from an earlier send of the id is none): the test
        // clock moves on the events awaited, however busy the machine is. A missed answer is
        // taken away before the phone reads it, as if the line had dropped just then.
        env.sleep = [this](int ms) -> QCoro::Task<> {
            _clock.advance(ms);
            if (_onSleep) _onSleep();
            if (_waitForAnswers) {
                QElapsedTimer stuck;
                stuck.start();
                while (_waitForAnswers && !tillAnsweredAll()) {
                    // Only a till that will never answer gets here: a test that means it says so
                    // (_waitForAnswers), so this is a fault of the test, not a race.
                    if (stuck.elapsed() > kStuckMs) {
                        ADD_FAILURE() << "the till did not answer an order the test waits for";
                        _waitForAnswers = false;
                        break;
                    }
                    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                }
            }
            if (_missAnswers > 0 && answerToLose()) {
                dropAnswers();
                --_missAnswers;
                _waitForAnswers = false;
            }
        };
        auto phone = std::make_unique<manager::MgrData>(std::move(env));
        phone->loadLocal();
        cloudtest::wait(phone->setFirebase(server->apiKey(), server->dbUrl()));
        auto answer = cloudtest::wait(phone->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
        EXPECT_FALSE(answer.has_value()) << answer->toStdString();
        return phone;
    }

    // The till's sales of these two days, and its latest by number.
    QList<data::Sale> tillSales() {
        const qint64 now = _clock.nowMs();
        return _engine->salesBetween(now - 86'400'000, now + 86'400'000);
    }
    data::Sale newestSale() {
        const QList<data::Sale> sales = tillSales();
        return *std::max_element(sales.begin(), sales.end(),
                                 [](const data::Sale& a, const data::Sale& b) { return a.no < b.no; });
    }
    // The server's time at which the till carried out the order that made sale, as it kept it.
    qint64 doneAtOf(const data::Sale& sale) {
        for (const mireld::ValueMap& r : data::dbAll(_db->main(), data::st("remote_cmds")))
            if (r.value(u"ans")["data"]["no"].asText() == sale.no) return r.value(u"doneAt").asInt();
        return 0;
    }
    // The orders written for dev.
    int ordersFor(const char* dev) const {
        return server->count(QStringLiteral("PUT"), QStringLiteral("/shops/S/ctl/%1/cmds").arg(QLatin1String(dev)));
    }
    // The id of the last order written for the till (its write answered or not).
    QString lastOrderId() const {
        const QString under = QStringLiteral("/shops/S/ctl/D1/cmds/");
        const QList<cloudtest::LogEntry>& log = server->log();
        for (auto e = log.crbegin(); e != log.crend(); ++e)
            if (e->method == u"PUT" && e->path.startsWith(under)) return e->path.mid(under.size()).chopped(5);
        return {};
    }
    // Time passes: the server's clock and the phone's (which the till shares) move on together.
    void later(qint64 ms) {
        _clock.advance(ms);
        _serverAhead += ms;
        server->setClockSkewMs(_serverAhead);
        server->setStampMs(cloudtest::CloudServer::nowMs() + _serverAhead);
    }

    // What the phone says of a sale made now on till; of one the till answered from its record,
    // with the time it made it on the phone's clock; of a cart whose earlier send to till has no
    // answer yet.
    static QString soldNow(const char* till, const data::Sale& sale) {
        return i18n::trf("اتباعت على «{0}» — فاتورة {1} بـ {2} ج",
                         {core::isolated(QString::fromUtf8(till)), core::isolated(sale.no), core::fmtMoneyShort(sale.total)});
    }
    QString soldBefore(const char* till, const data::Sale& sale) {
        return i18n::trf("العربة دي اتباعت قبل كده على «{0}» في {3} — فاتورة {1} بـ {2} ج",
                         {core::isolated(QString::fromUtf8(till)), core::isolated(sale.no),
                          core::fmtMoneyShort(sale.total),
                          core::isolated(core::fmtDateTimeMs(doneAtOf(sale) - (_mgr->serverNow() - _mgr->nowMs())))});
    }
    static QString noAnswerYet(const char* till) {
        return i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده ولسه مالهاش رد — ممكن تكون اتباعت هناك. "
                         "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                         {core::isolated(QString::fromUtf8(till))});
    }

    platform::MemoryCredentialStore _store;
    std::unique_ptr<manager::MgrData> _mgr;
    // Whether the phone's waits hold out for the shop's answer, and how many answers are lost:
    // of any kind of order, or only of _missKind's when it is set.
    bool _waitForAnswers = true;
    int _missAnswers = 0;
    qint64 _serverAhead = 0;  // how far later() moved the server's clock
    // Runs at each of the phone's waits, before anything else (a sign-out between two looks).
    std::function<void()> _onSleep;
    QString _missKind;

  private:
    static constexpr qint64 kStuckMs = 60'000;
    // Whether every order written for the till has its answer to that very send.
    bool tillAnsweredAll() const {
        const mireld::Value cmds = cloud(QStringLiteral("shops/S/ctl/D1/cmds"));
        if (!cmds.isMap()) return true;
        const mireld::Value out = cloud(QStringLiteral("shops/S/out"));
        for (const auto& e : cmds.asMap()) {
            const mireld::Value answer = out.isMap() ? out.asMap().value(e.key) : mireld::Value();
            if (!answer.isMap() || !e.value.isMap() || answer.asMap().value(u"send") != e.value.asMap().value(u"send"))
                return false;
        }
        return true;
    }
    bool answerToLose() const {
        const mireld::Value out = cloud(QStringLiteral("shops/S/out"));
        if (!out.isMap() || out.asMap().isEmpty()) return false;
        if (_missKind.isEmpty()) return true;
        for (const auto& e : out.asMap())
            if (e.value.isMap() && e.value.asMap().value(u"type") == mireld::Value(_missKind)) return true;
        return false;
    }
    void dropAnswers() {
        mireld::ValueMap tree = server->tree().asMap();
        mireld::ValueMap shops = tree.value(u"shops").asMap();
        mireld::ValueMap s = shops.value(u"S").asMap();
        s.remove(QStringLiteral("out"));
        shops.insert(QStringLiteral("S"), s);
        tree.insert(QStringLiteral("shops"), shops);
        server->setTree(tree);
    }

    int _products;
};

}  // namespace mgrtest
