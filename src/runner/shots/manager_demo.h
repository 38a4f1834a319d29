#pragma once
// The owner's phone over the loopback cloud of the tests, for the manager's screenshot sets and
// benchmarks: shop S owned by owner@shop.test holding the given tree, a hub on a temporary
// folder with a memory password store, command waits of a moment, and a clock of its own that
// stands at the process clock's moment when the set began, whatever the set takes.
#include "../shot_windows.h"
#include "cloud_server.h"
#include "manager/logic/hub/hub.h"
#include "platform/clock.h"
#include "platform/credential_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace shots {

// Turns the event loop until done answers true or ms have passed; answers done's last word.
inline bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The shown top-level window of that object name, once it shows (within ms); null if none.
inline QWidget* waitTop(const char* name, int ms = 3000) {
    QWidget* w = nullptr;
    (void)waitUntil([&] { return (w = visibleTop(QString::fromUtf8(name))) != nullptr; }, ms);
    return w;
}

// Runs a task to its end on the event loop.
inline void run(QCoro::Task<>&& task) {
    bool done = false;
    [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
        co_await t;
        flag = true;
    }(std::move(task), done);
    (void)waitUntil([&] { return done; });
}

class ManagerDemo {
  public:
    static constexpr auto kOwner = "owner@shop.test";
    static constexpr auto kPassword = "secret-1";

    explicit ManagerDemo(const mireld::Value& tree = {}, int commandWaitMs = 5)
        : clock(platform::Clock::instance().nowMs()), scoped(clock) {
        server.addAccount(QString::fromLatin1(kOwner), QString::fromLatin1(kPassword), QStringLiteral("S"));
        if (!tree.isNull()) server.setTree(tree);
        manager::MgrEnv env;
        env.transport = server.transport(cloud::FbTimings{});
        env.folder = folder.path();
        env.credentials = &store;
        // No command needs its full wait in a picture: each poll is a moment.
        env.sleep = [commandWaitMs](int) -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(commandWaitMs));
        };
        mgr = std::make_unique<manager::MgrData>(std::move(env));
        run(mgr->setFirebase(server.apiKey(), server.dbUrl()));
    }

    // Signs the owner in; false when the cloud refused.
    bool signIn() {
        bool in = false;
        [](manager::MgrData& m, bool& done) -> QCoro::Task<> {
            const manager::MaybeText answer =
                co_await m.login(QString::fromLatin1(kOwner), QString::fromLatin1(kPassword));
            done = !answer.has_value();
        }(*mgr, in);
        return waitUntil([&] { return in; });
    }

    platform::FixedClock clock;
    platform::ScopedClock scoped;
    cloudtest::CloudServer server;
    QTemporaryDir folder;
    platform::MemoryCredentialStore store;
    std::unique_ptr<manager::MgrData> mgr;
};

}  // namespace shots
