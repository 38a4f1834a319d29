// The tree functions, and the event stream against the loopback cloud: events, refusals and
// cancels, revoked tokens, redirects, idle connections, stop and restart.
#include "../cloud_fixture.h"

#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "services/sync/stream/fb_stream.h"
#include "services/sync/stream/tree_mirror.h"

#include <QElapsedTimer>

namespace cloudtest {
namespace {

using cloud::FbStream;
using mireld::Value;
using mireld::ValueMap;

Value json(const char* text) {
    return mireld::JsonReader().read(QByteArray(text));
}

std::string text(const Value& v) {
    return v.isNull() ? "none" : mireld::JsonWriter::write(v).toStdString();
}

TEST(TreeMirror, PutAndPatchCases) {
    const struct {
        const char* op;
        const char* tree;
        const char* path;
        const char* value;
        const char* expected;
    } cases[] = {
        {"put", R"({"a":1})", "/", "null", "none"},
        {"put", R"({"a":1})", "/", R"({"b":{"c":[]}})", "none"},
        {"put", "null", "", "7", "7"},
        {"put", R"({"a":5})", "/a/b", R"("x")", R"({"a":{"b":"x"}})"},
        {"put", "null", "/x", R"([null,1,{}])", R"({"x":{"1":1}})"},
        {"put", R"({"x":{"y":1},"z":2})", "/x/y", "{}", R"({"z":2})"},
        {"put", R"({"x":{"y":1,"w":3}})", "/x/y", "null", R"({"x":{"w":3}})"},
        {"put", R"({"a":1})", "/a//b/", "2", R"({"a":{"b":2}})"},
        {"put", R"({"a":{"b":1}})", "/a/c", "null", R"({"a":{"b":1}})"},
        {"put", R"({"a":5})", "/a/b", "null", "none"},
        {"put", R"({"k":1})", "/m", R"({"n":null,"o":{"p":[]},"q":[{"r":null}],"s":"t"})", R"({"k":1,"m":{"s":"t"}})"},
        {"patch", R"({"a":1,"c":3})", "/", R"({"a":null,"b":2})", R"({"c":3,"b":2})"},
        {"patch", R"({"a":1})", "/", "5", R"({"a":1})"},
        {"patch", R"({"d":{"e":1}})", "/d", R"({"f/g":2,"e":null})", R"({"d":{"f":{"g":2}}})"},
        {"patch", "null", "/", R"({"x/y/z":[1]})", R"({"x":{"y":{"z":{"0":1}}}})"},
    };
    for (const auto& c : cases) {
        const Value tree = json(c.tree);
        const Value before = tree;
        const QString path = QString::fromUtf8(c.path);
        const Value out = std::string(c.op) == "put" ? cloud::applyPut(tree, path, json(c.value))
                                                     : cloud::applyPatch(tree, path, json(c.value));
        EXPECT_EQ(text(out), c.expected) << c.op << ' ' << c.tree << ' ' << c.path << ' ' << c.value;
        EXPECT_EQ(tree, before);  // the published tree is never changed
    }
}

// A stream on the owner's control node of computer D1, with what it published.
class StreamTest : public CloudTest {
  protected:
    void SetUp() override {
        server->setKeepAliveMs(100);
        rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
        stream = std::make_unique<cloud::FbStream>(*rest, QStringLiteral("shops/S/ctl/D1"));
        QObject::connect(stream.get(), &FbStream::changes, [this](const Value& t, const QStringList& at) {
            trees.append(t);
            wrote.append(at);
        });
        QObject::connect(stream.get(), &FbStream::statusChanges, [this](bool c) { states.append(c); });
        stream->onDenied = [this] { denials.append(QDateTime::currentMSecsSinceEpoch()); };
    }
    void TearDown() override {
        stream.reset();
        rest.reset();
    }
    int streamRequests() const { return server->count(QStringLiteral("GET"), QStringLiteral("/shops/S/ctl/D1")); }

    std::unique_ptr<cloud::FirebaseRest> rest;
    std::unique_ptr<FbStream> stream;
    QList<Value> trees;
    QList<QStringList> wrote;  // where each published event wrote
    QList<bool> states;
    QList<qint64> denials;
};

TEST_F(StreamTest, MirrorsEveryWrite) {
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/lock"), json(R"({"on":true,"msg":"wait"})")));
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return !trees.isEmpty(); }));
    EXPECT_EQ(text(stream->tree()), R"({"lock":{"on":true,"msg":"wait"}})");
    EXPECT_TRUE(stream->connected());
    EXPECT_GT(stream->lastEventAt(), 0);

    wait(rest->put(QStringLiteral("shops/S/ctl/D1/cmds/c1"), json(R"({"type":"ping","ts":{".sv":"timestamp"}})")));
    wait(rest->patch(QStringLiteral("shops/S/ctl/D1"), ValueMap{{"lock/on", false}, {"lock/msg", Value()}}));
    wait(rest->patch(QStringLiteral("shops/S"), ValueMap{{"ctl/D1/cmds/c2", json(R"({"type":"sync"})")}, {"live/D1/t", 1}}));
    wait(rest->remove(QStringLiteral("shops/S/ctl/D1/cmds/c1")));
    ASSERT_TRUE(waitUntil([&] { return text(stream->tree()) == R"({"lock":{"on":false},"cmds":{"c2":{"type":"sync"}}})"; }))
        << text(stream->tree());
    // Every applied event is published, later in the loop, in order.
    ASSERT_TRUE(waitUntil([&] { return trees.size() == rest->usage().events; }));
    EXPECT_EQ(text(trees.last()), text(stream->tree()));
    // Each publication says where its event wrote: a listener reads what is new there only.
    const QList<QStringList> expected = {
        {"/"}, {"/cmds/c1"}, {"/lock/on", "/lock/msg"}, {"/cmds/c2"}, {"/cmds/c1"}};
    EXPECT_EQ(wrote, expected);
    // A write above the node replaces the whole mirror.
    wait(rest->put(QStringLiteral("shops/S/ctl"), json(R"({"D1":{"lock":{"on":true}},"D2":{"x":1}})")));
    ASSERT_TRUE(waitUntil([&] { return text(stream->tree()) == R"({"lock":{"on":true}})"; })) << text(stream->tree());
    ASSERT_TRUE(waitUntil([&] { return wrote.size() == trees.size() && trees.size() == rest->usage().events; }));
    EXPECT_EQ(wrote.last(), QStringList{"/"});
    EXPECT_EQ(states, QList<bool>{true});
    EXPECT_EQ(streamRequests(), 1);
}

// An event long enough to be parsed apart from the loop's thread (a node of many orders) is
// applied in its place among the others: those behind it wait for it.
TEST_F(StreamTest, ALongEventIsAppliedInItsTurn) {
    // Few orders with long texts: a long line, without the sanitizers' cost of thousands of
    // nodes on the loopback server within the test's time limit.
    constexpr int kOrders = 300;
    const auto orders = [](const QString& prefix) {
        ValueMap cmds;
        for (int i = 0; i < kOrders; ++i)
            cmds.insert(prefix + QString::number(i), ValueMap{{"type", "ping"}, {"note", QString(60, u'x')}});
        return cmds;
    };
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/cmds"), orders(QStringLiteral("a"))));
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return !trees.isEmpty(); }));
    EXPECT_EQ(stream->tree()["cmds"].asMap().size(), kOrders);
    // A long patch and a short write right behind it, sent together.
    const QByteArray longPatch = mireld::JsonWriter::write(Value(orders(QStringLiteral("b"))));
    ASSERT_GE(longPatch.size(), 16 * 1024);
    wait(rest->patch(QStringLiteral("shops/S/ctl/D1/cmds"), orders(QStringLiteral("b"))));
    wait(rest->remove(QStringLiteral("shops/S/ctl/D1/cmds/b7")));
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/lock"), json(R"({"on":true})")));
    ASSERT_TRUE(waitUntil([&] { return wrote.size() == 4; })) << wrote.size();
    EXPECT_EQ(wrote[2], QStringList{"/cmds/b7"});
    EXPECT_EQ(wrote[3], QStringList{"/lock"});
    EXPECT_EQ(stream->tree()["cmds"].asMap().size(), 2 * kOrders - 1);
    EXPECT_TRUE(stream->tree()["cmds"]["b7"].isNull());
    EXPECT_EQ(stream->tree()["lock"]["on"], Value(true));
    EXPECT_EQ(streamRequests(), 1);
}

TEST_F(StreamTest, RefusedStreamTellsItsOwnerOncePerAttemptThirtySecondsApart) {
    server->addFault({"GET", "shops/S/ctl/D1", FaultKind::Answer, 403, R"({"error":"Permission denied"})", -1});
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return denials.size() >= 3; }));
    stream->stop();
    QTest::qWait(50);  // a moment in which a stopped stream would have asked again
    EXPECT_EQ(denials.size(), streamRequests());
    const int second = testTimings().secondMs;
    // Each refusal sets the delay to 30 s again (its timer, a coarse one, may end 5% early).
    EXPECT_GE(denials[1] - denials[0], 30 * second * 95 / 100 - 5);
    EXPECT_GE(denials[2] - denials[1], 30 * second * 95 / 100 - 5);
    EXPECT_TRUE(trees.isEmpty());
    EXPECT_TRUE(states.isEmpty());  // a refusal never counts as connected
}

TEST_F(StreamTest, CancelledWhenReadAccessGoes) {
    auto device = signedIn(QStringLiteral("d1@devices.test"), QStringLiteral("U1"));
    wait(rest->put(QStringLiteral("members/S/U1"), json(R"({"role":"device","dev":"D1"})")));
    auto own = std::make_unique<cloud::FbStream>(*device, QStringLiteral("shops/S/ctl/D1"));
    QList<qint64> ownDenials;
    own->onDenied = [&] { ownDenials.append(QDateTime::currentMSecsSinceEpoch()); };
    own->start();
    ASSERT_TRUE(waitUntil([&] { return own->connected(); }));
    wait(rest->remove(QStringLiteral("members/S/U1")));  // the owner unlinks the computer
    ASSERT_TRUE(waitUntil([&] { return ownDenials.size() >= 2; }));
    own->stop();
    EXPECT_GE(ownDenials[1] - ownDenials[0], 30 * testTimings().secondMs * 95 / 100 - 5);  // a coarse timer
    EXPECT_FALSE(own->connected());
}

TEST_F(StreamTest, RevokedTokenIsRenewedAndTheStreamComesBack) {
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return stream->connected(); }));
    server->clearLog();
    server->revokeTokens(QStringLiteral("S"));
    ASSERT_TRUE(waitUntil([&] { return streamRequests() == 1 && stream->connected(); }));
    EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/token")), 1);
    EXPECT_TRUE(denials.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return states.size() == 3; }));
    EXPECT_EQ(states, (QList<bool>{true, false, true}));
}

// Each drop of a connection that lasted a minute starts the wait from 2 s again; drops in a
// row without one double it.
TEST_F(StreamTest, TheReconnectWaitStartsAgainAfterAConnectionThatLasted) {
    platform::FixedClock clock(QDateTime::currentMSecsSinceEpoch());
    platform::ScopedClock scope(clock);
    const auto dropsAfter = [&](qint64 upMs) {
        auto s = std::make_unique<cloud::FbStream>(*rest, QStringLiteral("shops/S/ctl/D1"));
        s->start();
        QList<int> waits;
        for (int i = 0; i < 5; ++i) {
            if (!waitUntil([&] { return s->connected(); })) break;
            const int before = streamRequests();
            clock.advance(upMs);
            server->pauseListening();
            server->resumeListening();
            // A new request means the old connection is gone.
            if (!waitUntil([&] { return streamRequests() > before && s->connected(); })) break;
            waits.append(s->lastWaitS());
        }
        return waits;
    };
    EXPECT_EQ(dropsAfter(61000), (QList<int>{2, 2, 2, 2, 2}));
    EXPECT_EQ(dropsAfter(1000), (QList<int>{2, 4, 8, 16, 32}));
}

// "Auth token is expired" on the stream is a token to renew, not a refusal.
TEST_F(StreamTest, AnExpiredTokenIsRenewedWithoutADenial) {
    server->expireTokens();
    server->clearLog();
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return stream->connected(); }));
    EXPECT_TRUE(denials.isEmpty());
    EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/token")), 1);
    EXPECT_EQ(stream->lastWaitS(), 2);
}

TEST_F(StreamTest, FollowsARedirect) {
    server->redirectStreams(1);
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/lock/on"), Value(true)));
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return !trees.isEmpty(); }));
    EXPECT_EQ(text(stream->tree()), R"({"lock":{"on":true}})");
    // The redirect is answered first and followed. A second connection right after it was seen
    // once on two busy cores; what this test proves is the redirect followed.
    const QStringList streams = server->logLines().filter(QStringLiteral("GET /shops/S/ctl/D1.json"));
    EXPECT_EQ(streams.mid(0, 2), (QStringList{"GET /shops/S/ctl/D1.json 307", "GET /shops/S/ctl/D1.json 200"}));
}

TEST_F(StreamTest, ASilentConnectionIsDroppedAndRetried) {
    server->setKeepAliveMs(60000);  // no keep-alive reaches the client
    cloud::FbTimings timings = testTimings();
    timings.streamIdleMs = 200;
    auto quiet = client(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), timings);
    auto s = std::make_unique<cloud::FbStream>(*quiet, QStringLiteral("shops/S/ctl/D1"));
    s->start();
    ASSERT_TRUE(waitUntil([&] { return streamRequests() >= 3; }));
    s->stop();
}

// A cloud that answers the stream's head and then nothing is dropped as a silent one is.
TEST_F(StreamTest, HeadersThenSilenceIsDroppedAndRetried) {
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/lock/on"), Value(true)));
    server->switches().silentStreams = 2;
    cloud::FbTimings timings = testTimings();
    timings.streamIdleMs = 200;
    auto quiet = client(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), timings);
    auto s = std::make_unique<cloud::FbStream>(*quiet, QStringLiteral("shops/S/ctl/D1"));
    s->start();
    ASSERT_TRUE(waitUntil([&] { return s->connected(); }));
    EXPECT_EQ(text(s->tree()), R"({"lock":{"on":true}})");
    EXPECT_EQ(streamRequests(), 3);
    s->stop();
}

// A line that never ends is not kept whole: past the line limit the connection is made again.
TEST_F(StreamTest, ALineLongerThanTheLimitEndsTheConnection) {
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/lock/on"), Value(true)));
    server->switches().endlessLineStreams = 1;
    server->switches().endlessLineBytes = 4 << 20;
    cloud::FbTimings timings = testTimings();
    timings.streamIdleMs = 60000;  // the limit, not the idle clock, ends it
    auto client1 = client(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), timings);
    ASSERT_EQ(client1->transport().limits.lineBytes, 1 << 20);
    auto s = std::make_unique<cloud::FbStream>(*client1, QStringLiteral("shops/S/ctl/D1"));
    s->start();
    ASSERT_TRUE(waitUntil([&] { return s->connected(); }));
    EXPECT_EQ(text(s->tree()), R"({"lock":{"on":true}})");
    EXPECT_EQ(streamRequests(), 2);
    s->stop();
}

TEST_F(StreamTest, StopAndStartKeepOneLoop) {
    stream->start();
    stream->start();  // running already: nothing
    ASSERT_TRUE(waitUntil([&] { return stream->connected(); }));
    EXPECT_EQ(streamRequests(), 1);
    stream->stop();
    EXPECT_FALSE(stream->connected());
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states, (QList<bool>{true, false}));
    ASSERT_TRUE(waitUntil([&] { return server->openStreams() == 0; }));

    // Stopped while waiting out its delay, then started again: one loop, one connection.
    server->addFault({"GET", "shops/S/ctl/D1", FaultKind::Answer, 500, "busy", 1});
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return streamRequests() == 2; }));
    stream->stop();
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return stream->connected(); }));
    QTest::qWait(40 * testTimings().secondMs);  // past every delay the old loop had: it never wakes
    EXPECT_EQ(server->openStreams(), 1);
    EXPECT_EQ(streamRequests(), 3);
}

TEST_F(StreamTest, ADeniedOwnerMayDisposeTheStreamFromInside) {
    server->addFault({"GET", "shops/S/ctl/D1", FaultKind::Answer, 401, R"({"error":"Permission denied"})", -1});
    stream->onDenied = [this] {
        denials.append(0);
        stream->dispose();
    };
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return !denials.isEmpty(); }));
    QTest::qWait(40 * testTimings().secondMs);  // past the 30 s a refusal waits: no second try
    EXPECT_EQ(denials.size(), 1);
    EXPECT_EQ(streamRequests(), 1);
    EXPECT_FALSE(stream->running());
    stream->start();  // disposed: never again
    QTest::qWait(20);  // a moment in which a start would have asked
    EXPECT_EQ(streamRequests(), 1);
}

TEST_F(StreamTest, AStreamTheServerEndsComesBackWithTheWholeValue) {
    // A server restart ends the connection normally; the next one starts with the whole value.
    wait(rest->put(QStringLiteral("shops/S/ctl/D1/lock/on"), Value(true)));
    stream->start();
    ASSERT_TRUE(waitUntil([&] { return stream->connected(); }));
    server->endStreams();
    ASSERT_TRUE(waitUntil([&] { return streamRequests() == 2 && stream->connected(); }));
    EXPECT_EQ(text(stream->tree()), R"({"lock":{"on":true}})");
}

}  // namespace
}  // namespace cloudtest
