// The loopback cloud as the real one behaves where the client could misread it: the project's
// rules file enforced (a second account plays the stranger), the index a query needs, keys and
// depth checked, the identity and token services on hosts of their own, and a stream sent to
// another port.
#include "cloud_fixture.h"
#include "mireld/json_reader.h"

namespace cloudtest {
namespace {

using mireld::Value;
using mireld::ValueMap;

// Parses JSON text into a Value. It is used for the tree, for request bodies and for the expected
// answers.
Value js(const char* text) {
    return mireld::JsonReader().read(QByteArray(text));
}

class CloudServerRules : public CloudTest {
  protected:
    void SetUp() override {
        // Each account's uid is set: the owner's is S, the key of the shop in the tree; the
        // device's is U1, the member listed in the tree under members/S; the stranger's, X,
        // appears in the tree only as an unused uid.
        owner = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
        device = signedIn(QStringLiteral("d1@devices.test"), QStringLiteral("U1"));
        stranger = signedIn(QStringLiteral("stranger@else.test"), QStringLiteral("X"));
        // The tree makes U1 a device member bound to D1, gives stock and commands to both D1 and
        // D2, and holds a pairing offer CODE1 that names U1 and D1.
        server->setTree(js(R"({
            "members":{"S":{"U1":{"role":"device","dev":"D1"}}},
            "shops":{"S":{"meta":{"name":"N"},"stock":{"D1":{"p":1},"D2":{"p":2}},
                          "ctl":{"D1":{"cmds":{"c1":{"type":"ping"}}},"D2":{"cmds":{"c2":{"type":"ping"}}}}}},
            "pair":{"CODE1":{"uid":"U1","dev":"D1","name":"cashier","store":"store"}}})"));
    }

    // Any letter other than 'o' or 'd' gives the stranger.
    cloud::FirebaseRest* who(char w) {
        return w == 'o' ? owner.get() : w == 'd' ? device.get() : stranger.get();
    }

    std::unique_ptr<cloud::FirebaseRest> owner, device, stranger;
};

// 'o' the owner, 'd' the member device D1 (account U1), 's' a stranger with an account of his own.
struct Access {
    char who;
    const char* method;  // GET, PUT, PATCH or DELETE
    const char* path;
    // Used only for PUT and PATCH; GET and DELETE never parse it.
    const char* body;    // JSON
    bool allowed;
};

// The cases run in order against one tree, so earlier writes change later verdicts. Once the owner
// adds X as a member, the stranger may write stock. Once U1 deletes its own membership, its read
// of shops/S is refused. CODE3, once written by X, cannot be rewritten with D8. After X confirms
// CODE1, every later confirmation is refused, but U1 may still delete the offer, since the offer
// names it.
TEST_F(CloudServerRules, TheRulesFileDecidesEveryReadAndWrite) {
    const Access cases[] = {
        {'o', "GET", "shops/S", "", true},
        {'d', "GET", "shops/S", "", true},
        {'s', "GET", "shops/S", "", false},
        {'d', "GET", "members/S", "", false},
        {'d', "GET", "members/S/U1", "", true},
        {'s', "GET", "pair/CODE1", "", true},
        {'s', "GET", "pair", "", false},
        // A member device writes only its own nodes and the answers.
        {'d', "PUT", "shops/S/stock/D1/p", "3", true},
        {'d', "PUT", "shops/S/stock/D2/p", "3", false},
        {'d', "PUT", "shops/S/meta/name", "\"M\"", false},
        // An answer only in its own name: one naming another till, or none, could be read by
        // the phone as that till's.
        {'d', "PUT", "shops/S/out/a1", R"({"ok":true,"dev":"D1"})", true},
        {'d', "PUT", "shops/S/out/a1", R"({"ok":true,"dev":"D2"})", false},
        {'d', "PUT", "shops/S/out/a2", R"({"ok":true})", false},
        {'d', "PUT", "shops/S/out/a1/dev", "\"D2\"", false},
        {'d', "PATCH", "shops/S", R"({"out/a3":{"ok":false,"dev":"D1"},"live/D1/t":1})", true},
        {'d', "PATCH", "shops/S", R"({"out/a3":{"ok":false,"dev":"D2"},"live/D1/t":1})", false},
        {'d', "DELETE", "shops/S/out/a1", "", true},
        {'d', "DELETE", "shops/S/ctl/D1/cmds/c1", "", true},
        {'d', "PUT", "shops/S/ctl/D1/cmds/c1", R"({"type":"quit"})", false},
        {'d', "DELETE", "shops/S/ctl/D2/cmds/c2", "", false},
        {'d', "PATCH", "shops/S", R"({"stock/D1/p":4,"live/D1/t":1})", true},
        {'d', "PATCH", "shops/S", R"({"stock/D1/p":4,"stock/D2/p":4})", false},
        // Membership is the owner's alone; a member may only leave.
        {'s', "PUT", "members/S/X", R"({"role":"device","dev":"D9"})", false},
        {'d', "PUT", "members/S/U1/dev", "\"D2\"", false},
        {'o', "PUT", "members/S/X", R"({"role":"device","dev":"D9"})", true},
        {'s', "PUT", "shops/S/stock/D9/p", "1", true},  // X is a member now
        {'d', "DELETE", "members/S/U1", "", true},
        {'d', "GET", "shops/S", "", false},
        // Pairing offers: written once by the account they name, deleted only by it.
        {'s', "PUT", "pair/CODE2", R"({"uid":"U1","dev":"D9"})", false},
        {'s', "PATCH", "pair/CODE1", R"({"uid":"X","dev":"D9"})", false},
        {'s', "DELETE", "pair/CODE1", "", false},
        {'s', "PUT", "pair/CODE3", R"({"uid":"X","dev":"D9","shop":"X"})", false},
        {'s', "PUT", "pair/CODE3", R"({"uid":"X","dev":"D9"})", true},
        {'s', "PUT", "pair/CODE3", R"({"uid":"X","dev":"D8"})", false},
        // The confirmation names the confirming account's own shop, once.
        {'s', "PATCH", "pair/CODE1", R"({"shop":"S","name":"n"})", false},
        {'s', "PATCH", "pair/CODE1", R"({"shop":"X","owner":"owner@shop.test"})", false},
        {'s', "PATCH", "pair/CODE1", R"({"name":"n"})", false},
        {'s', "PATCH", "pair/NONE", R"({"shop":"X"})", false},
        {'s', "PATCH", "pair/CODE1", R"({"shop":"X","owner":"stranger@else.test","name":"n","shopName":"N"})", true},
        {'o', "PATCH", "pair/CODE1", R"({"shop":"S","owner":"owner@shop.test"})", false},
        {'s', "PATCH", "pair/CODE1", R"({"name":"m"})", false},
        {'d', "DELETE", "pair/CODE1", "", true},
    };
    for (const Access& a : cases) {
        // Each failure is labelled with the account, method, path and body, so a wrong verdict can
        // be traced to its row.
        SCOPED_TRACE(std::string(1, a.who) + " " + a.method + " " + a.path + " " + a.body);
        cloud::FirebaseRest* c = who(a.who);
        const QString path = QString::fromLatin1(a.path);
        // The coroutine captures c, a and path by reference. This holds because failureOf waits
        // for it to end before the iteration does. Any method other than GET, PUT or PATCH is sent
        // as a delete, and a PATCH body must parse to a map.
        const std::string failure = failureOf([&]() -> QCoro::Task<> {
            const QByteArray method(a.method);
            if (method == "GET") co_await c->get(path);
            else if (method == "PUT") co_await c->put(path, js(a.body));
            else if (method == "PATCH") co_await c->patch(path, js(a.body).asMap());
            else co_await c->remove(path);
        });
        // A refusal must come back exactly as 401 with the text "Permission denied"; any other
        // error fails the case.
        EXPECT_EQ(failure, a.allowed ? "none" : "FbException 401: Permission denied");
    }
}

// The expectations call for an index on ts under the sales and none under the days. The $value
// order is named ".value" in the message, and ordering by $key needs no index.
TEST_F(CloudServerRules, OrderingByAChildNeedsItsIndexInTheRules) {
    const cloud::FbQuery byTs{{"orderBy", "\"ts\""}, {"limitToLast", "80"}};
    EXPECT_EQ(failureOf([&] { return owner->get(QStringLiteral("shops/S/sales/D1"), byTs); }), "none");
    EXPECT_EQ(failureOf([&] { return owner->get(QStringLiteral("shops/S/days/D1"), byTs); }),
              R"(FbException 400: Index not defined, add ".indexOn": "ts", for path "/shops/S/days/D1", to the rules)");
    EXPECT_EQ(failureOf([&] { return owner->get(QStringLiteral("shops/S/days/D1"), {{"orderBy", "\"$value\""}}); }),
              R"(FbException 400: Index not defined, add ".indexOn": ".value", for path "/shops/S/days/D1", to the rules)");
    EXPECT_EQ(failureOf([&] { return owner->get(QStringLiteral("shops/S/days/D1"), {{"orderBy", "\"$key\""}}); }), "none");
}

TEST_F(CloudServerRules, KeysAndDepthAreCheckedAsTheServiceDoes) {
    // Thirty wraps around the leaf give 30 levels of "k". Put under shops/S/x (3 segments) that
    // makes 33 levels, over the limit; put under shops/S (2 segments) it makes 32, which is
    // accepted.
    Value deep(1);
    for (int i = 0; i < 30; ++i) deep = Value(ValueMap{{QStringLiteral("k"), deep}});
    struct Case {
        const char* what;
        QString path;
        Value value;
        const char* failure;  // its start
    };
    const QList<Case> cases{
        {"a dot in the path", QStringLiteral("shops/S/a.b"), Value(1), "FbException 400: Invalid path"},
        {"a bracket in the path", QStringLiteral("shops/S/a[0]"), Value(1), "FbException 400: Invalid path"},
        {"a dollar in a key", QStringLiteral("shops/S/x"), js(R"({"$a":1})"), "FbException 400: Invalid data"},
        {"a control character in a key", QStringLiteral("shops/S/x"), Value(ValueMap{{QStringLiteral("a\nb"), Value(1)}}),
         "FbException 400: Invalid data"},
        {"a key of 769 bytes", QStringLiteral("shops/S/x"), Value(ValueMap{{QString(769, u'k'), Value(1)}}),
         "FbException 400: Invalid data"},
        {"33 levels", QStringLiteral("shops/S/x"), deep, "FbException 400: Invalid data; data exceeds the maximum depth"},
        {"32 levels", QStringLiteral("shops/S"), deep, "none"},
        {"a key of 768 bytes", QStringLiteral("shops/S/x"), Value(ValueMap{{QString(768, u'k'), Value(1)}}), "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string failure = failureOf([&] { return owner->put(c.path, c.value); });
        // Only the start of the failure is compared, since messages may go on past it. "none" must
        // match whole, because failureOf returns exactly that.
        EXPECT_EQ(failure.substr(0, std::strlen(c.failure)), c.failure) << failure;
    }
    // The 768-byte key, written last, is what leaves a map at x. The refused puts before it left
    // nothing that would stand in its way.
    EXPECT_TRUE(server->valueAt(QStringLiteral("shops/S/x")).isMap());
}

TEST_F(CloudServerRules, TheTreeIsKeptAsTheServiceKeepsIt) {
    // Nulls and empty maps are dropped, including a map that only nulls filled ("a"). An array is
    // kept as a map of its indexes, yet a read answers it as an array again.
    wait(owner->put(QStringLiteral("shops/S/t"), js(R"({"list":[1,null,{"a":null}],"gone":null,"empty":{},"keep":{"b":{}, "c":2}})")));
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/t")), js(R"({"list":{"0":1},"keep":{"c":2}})"));
    EXPECT_EQ(wait(owner->get(QStringLiteral("shops/S/t/list"))), js("[1]"));
    // Deleting keep/c leaves keep empty, so keep goes with it. list/1 adds an index beside 0.
    wait(owner->patch(QStringLiteral("shops/S/t"), js(R"({"keep/c":null,"list/1":5})").asMap()));
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/t")), js(R"({"list":{"0":1,"1":5}})"));
    // With list gone, t has no children left and reads as null.
    wait(owner->remove(QStringLiteral("shops/S/t/list")));
    EXPECT_TRUE(server->valueAt(QStringLiteral("shops/S/t")).isNull());
}

// The first case also carries z, which never shows in the final tree, so a refused merge applies
// none of its keys. "a//b" counts as the same path as a/b. Paths that share only a text prefix
// (a/b, a/bc, ab) do not overlap.
TEST_F(CloudServerRules, AMergeWhoseKeysOverlapIsRefusedWhole) {
    wait(owner->put(QStringLiteral("shops/S/t"), js(R"({"a":{"b":1},"k":1})")));
    struct Case {
        const char* what;
        ValueMap merge;
        const char* failure;
    };
    const QList<Case> cases{
        {"a key and one below it", ValueMap{{"z", 2}, {"a/b", 5}, {"a", 3}},
         "FbException 400: Invalid data; path shops/S/t/a is an ancestor of shops/S/t/a/b"},
        {"one path written twice", ValueMap{{"a/b", 5}, {"a//b", 6}},
         "FbException 400: Invalid data; path shops/S/t/a/b is an ancestor of shops/S/t/a/b"},
        {"neighbours only", ValueMap{{"a/b", 5}, {"a/bc", 6}, {"ab", 7}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string failure = failureOf([&] { return owner->patch(QStringLiteral("shops/S/t"), c.merge); });
        EXPECT_EQ(failure.substr(0, std::strlen(c.failure)), c.failure) << failure;
    }
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/t")), js(R"({"a":{"b":5,"bc":6},"k":1,"ab":7})"));
}

TEST_F(CloudServerRules, IdentityAndTokenAnswerOnTheirOwnHostsOnly) {
    server->clearLog();
    auto c = client(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"));
    wait(c->signIn());
    // Expiring the tokens makes the next read fail with 401. The client then refreshes on the
    // token host and repeats the read, as the four logged entries show.
    server->expireTokens();
    wait(c->get(QStringLiteral("shops/S/meta")));
    QStringList seen;
    for (const LogEntry& e : server->log()) {
        // Hosts other than the three known ones are listed as they are, so a request to a stray
        // host would show in the comparison.
        const QString host = e.host == server->identityHost() ? QStringLiteral("identity")
                             : e.host == server->tokenHost()  ? QStringLiteral("token")
                             : e.host == server->host()       ? QStringLiteral("database")
                                                              : e.host;
        seen.append(host + u' ' + e.text());
    }
    EXPECT_EQ(seen, (QStringList{"identity POST /v1/accounts:signInWithPassword 200", "database GET /shops/S/meta.json 401",
                                 "token POST /v1/token 200", "database GET /shops/S/meta.json 200"}));
    EXPECT_NE(server->identityHost(), server->tokenHost());

    // A client that asks the wrong host is not served there.
    cloud::FbTransport swapped = server->transport(testTimings());
    // With the hosts swapped, the sign-in goes to the token host. It is answered 404; the 17
    // characters compared are "FbException 404: ".
    std::swap(swapped.identityHost, swapped.tokenHost);
    cloud::FirebaseRest confused(cloud::FbConfig(server->apiKey(), server->dbUrl()), QStringLiteral("owner@shop.test"),
                                 QStringLiteral("secret-1"), swapped);
    EXPECT_EQ(failureOf([&] { return confused.signIn(); }).substr(0, 17), "FbException 404: ");
}

}  // namespace
}  // namespace cloudtest
