#pragma once
// The manager's hub against the loopback cloud: a shop S owned by owner@shop.test, a clock
// that stands still until a command's wait moves it, a temporary folder for the sign-in file
// and a memory credential store.
#include "../services/sync/cloud_fixture.h"
#include "manager/logic/hub/hub.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "platform/credential_store.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QDateTime>
#include <QTemporaryDir>
#include <chrono>

namespace mgrtest {

using mireld::Value;
using mireld::ValueMap;
using namespace cloudtest;

inline std::string json(const Value& v) {
    return v.isNull() ? "null" : mireld::JsonWriter::write(v).toStdString();
}
inline QString S(const char* s) { return QString::fromUtf8(s); }

class MgrTest : public CloudTest {
  protected:
    // The visible top-level dialog of this object name, waited for.
    static QDialog* openDialog(const char* name) {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == S(name) && w->isVisible()) found = qobject_cast<QDialog*>(w);
            return found != nullptr;
        }, 3000);
        return found;
    }
    static constexpr auto kOwner = "owner@shop.test";
    static constexpr auto kPass = "secret-1";

    MgrTest() : clock(QDateTime::currentMSecsSinceEpoch()), scoped(clock) {
        server->addAccount(S(kOwner), S(kPass), S("S"));
        mgr = makeHub();
    }
    ~MgrTest() override {
        mgr.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // adjust changes how the hub reaches the cloud (a build without the cloud's hosts).
    std::unique_ptr<manager::MgrData> makeHub(bool pointAtServer = true,
                                              const std::function<void(cloud::FbTransport&)>& adjust = {}) {
        manager::MgrEnv env;
        env.transport = server->transport(testTimings());
        if (adjust) adjust(env.transport);
        env.folder = dir.path();
        env.credentials = &store;
        // A command's wait moves the fixed clock and yields to the loop, so 25 s pass at once.
        env.sleep = [this](int ms) -> QCoro::Task<> {
            clock.advance(ms);
            if (onSleep) onSleep();
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
        auto hub = std::make_unique<manager::MgrData>(std::move(env));
        if (pointAtServer) wait(hub->setFirebase(server->apiKey(), server->dbUrl()));
        return hub;
    }

    void signIn() {
        auto answer = wait(mgr->login(S(kOwner), S(kPass)));
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
    }

    // Registers computers under shop S, optionally with their accounts' uids.
    void registerDevices(const QList<QPair<QString, QString>>& devs) {
        for (const auto& [dev, uid] : devs) {
            ValueMap rec{{S("name"), Value(dev + S(" name"))}, {S("branch"), Value(S("B"))}};
            if (!uid.isEmpty()) rec.insert(S("uid"), Value(uid));
            setAt(S("shops/S/devices/") + dev, Value(rec));
        }
    }

    // Starts from an empty tree with D1 registered and this phone registered under it as P7,
    // signed in, with D1's live document mirrored (where a revocation would come).
    void signInAsPhoneOfD1() {
        server->setTree({});
        registerDevices({{S("D1"), S("u1")}});
        setAt(S("shops/S/devices/D1/phones/P7/name"), Value("phone"));
        setAt(S("shops/S/live/D1/t"), Value(1));
        signIn();
        mgr->setUnlocked(true, S("P7"));
        ASSERT_TRUE(waitUntil([&] { return mgr->mirror().live().contains(u"D1"); }));
    }

    // Puts value at a slash path of the server's tree.
    void setAt(const QString& path, const Value& value) {
        server->setTree(withAt(server->tree(), path.split(u'/'), 0, value));
    }
    static Value withAt(const Value& node, const QStringList& segs, int i, const Value& value) {
        if (i == segs.size()) return value;
        ValueMap m = node.isMap() ? node.asMap() : ValueMap();
        Value child = withAt(m.value(segs[i]), segs, i + 1, value);
        if (child.isNull()) m.remove(segs[i]);
        else m.insert(segs[i], child);
        return m.isEmpty() ? Value() : Value(m);
    }

    // The answer dev writes to its order id as the order stands in the cloud: fields, with dev's
    // name and the mark of the send it answers.
    Value answerOf(const QString& dev, const QString& id, ValueMap fields) const {
        fields.insert(S("dev"), Value(dev));
        fields.insert(S("send"), server->valueAt(S("shops/S/ctl/") + dev + S("/cmds/") + id + S("/send")));
        return Value(fields);
    }

    int requests() const { return server->log().size(); }

    QTemporaryDir dir;
    platform::MemoryCredentialStore store;
    platform::FixedClock clock;
    platform::ScopedClock scoped;
    std::function<void()> onSleep;
    std::unique_ptr<manager::MgrData> mgr;
};

}  // namespace mgrtest
