#pragma once
// A loopback cloud server per test and clients for it, on a Qt event loop of the test
// program's own. Time limits are scaled down so back-offs and time-outs take milliseconds.
#include "cloud_server.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "wait_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <functional>
#include <ostream>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Texts in failure messages as text, not bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace cloudtest {

// The time limits of these tests: generous for a TLS handshake under the sanitizers, short
// for everything that waits on purpose.
inline cloud::FbTimings testTimings() {
    cloud::FbTimings t;
    t.connectMs = 5000;
    t.responseMs = 5000;
    t.bodyMs = 5000;
    t.keepAliveS = 5;
    t.streamIdleMs = 5000;
    t.secondMs = 10;  // back-off: 2 s -> 20 ms, 30 s -> 300 ms, 60 s -> 600 ms
    return t;
}

class CloudTest : public ::testing::Test {
  protected:
    CloudTest() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tovra_sync_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        server = std::make_unique<CloudServer>();
    }
    ~CloudTest() override {
        server.reset();
        // A call the test left running ends now that the server is gone; its client must go
        // before the program does.
        EXPECT_TRUE(cloud::letClientsEnd(5000)) << cloud::FirebaseRest::liveClients() << " clients left";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<cloud::FirebaseRest> client(const QString& email, const QString& password,
                                                cloud::FbTimings timings = testTimings()) const {
        return std::make_unique<cloud::FirebaseRest>(cloud::FbConfig(server->apiKey(), server->dbUrl()), email,
                                                     password, server->transport(timings));
    }

    // An account on the server and a client signed in to it.
    std::unique_ptr<cloud::FirebaseRest> signedIn(const QString& email, const QString& uid = {}) {
        server->addAccount(email, QStringLiteral("secret-1"), uid);
        auto c = client(email, QStringLiteral("secret-1"));
        wait(c->signIn());
        return c;
    }

    // Runs the event loop until done() holds or ms have passed. QTest::qWaitFor sleeps 10 ms
    // between looks, which a chain of round trips to the loopback cloud pays at every step;
    // this looks again after every event, and a timer wakes it at least every millisecond.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        if (done()) return true;
        const QDeadlineTimer deadline(ms);
        QTimer tick;
        tick.start(1);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (done()) return true;
            if (deadline.hasExpired()) return false;
        }
    }

    std::unique_ptr<CloudServer> server;
};

// Runs a call to its end and answers what it threw, as a text naming the error's kind.
template <typename F>
std::string failureOf(F&& call) {
    try {
        wait(call());
    } catch (const cloud::FbException& e) {
        return "FbException " + std::to_string(e.code()) + ": " + e.message().toStdString();
    } catch (const cloud::FbNetworkError& e) {
        static const char* names[] = {"refused", "no host", "tls", "timeout", "reset", "closed", "other"};
        return std::string("FbNetworkError ") + names[int(e.kind())];
    } catch (const cloud::FbAnswerError& e) {
        static const char* names[] = {"not utf-8", "not json", "too large"};
        return std::string("FbAnswerError ") + names[int(e.kind())];
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "none";
}

}  // namespace cloudtest
