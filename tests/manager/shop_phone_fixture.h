#pragma once
// A real shop computer and the owner's phone on one loopback cloud: the shop's services and sync
// service over a temporary data folder (synctest::SyncTest) with its registration as "Till", and
// the phone's hub signed in as the owner.
#include "../services/sync/sync_fixture.h"
#include "manager/logic/hub.h"
#include "platform/credential_store.h"

#include <QCoro/QCoroTimer>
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
        manager::MgrEnv env;
        env.transport = server->transport(cloudtest::testTimings());
        env.folder = _tmp.path() + QStringLiteral("/phone");
        env.credentials = &_store;
        env.clock = &_clock;
        // Each wait for an answer moves the shared fixed clock and lets the computer work while it
        // has an order and no answer is there (for at most a real second); a missed answer is
        // taken away before the phone reads it, as if the line had dropped just then.
        env.sleep = [this](int ms) -> QCoro::Task<> {
            _clock.advance(ms);
            if (_onSleep) _onSleep();
            for (int i = 0; i < 100 && _waitForAnswers && cloud(QStringLiteral("shops/S/out")).isNull() &&
                            !cloud(QStringLiteral("shops/S/ctl/D1/cmds")).isNull();
                 ++i)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (_missAnswers > 0 && !cloud(QStringLiteral("shops/S/out")).isNull()) {
                dropAnswers();
                --_missAnswers;
                _waitForAnswers = false;
            }
        };
        _mgr = std::make_unique<manager::MgrData>(std::move(env));
        _mgr->loadLocal();
        cloudtest::wait(_mgr->setFirebase(server->apiKey(), server->dbUrl()));
        auto answer = cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
    }

    platform::MemoryCredentialStore _store;
    std::unique_ptr<manager::MgrData> _mgr;
    // Whether the phone's waits hold out for the shop's answer, and how many answers are lost.
    bool _waitForAnswers = true;
    int _missAnswers = 0;
    // Runs at each of the phone's waits, before anything else (a sign-out between two looks).
    std::function<void()> _onSleep;

  private:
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
