// The loopback cloud's read queries and its delay knob, as the phone's readers use them.
#include "cloud_fixture.h"
#include "mireld/json_reader.h"

#include <QElapsedTimer>

namespace cloudtest {
namespace {

using mireld::Value;

// Sets the tree before every test and signs in one client, c, which every read in these tests goes
// through.
class CloudServerQueries : public CloudTest {
  protected:
    void SetUp() override {
        // The sales under D1 mix every kind of ts that ordering must place: d lacks the child, b,
        // c and a hold 10, 20 and 30, and e holds a text.
        server->setTree(mireld::JsonReader().read(QByteArray(R"({"shops":{"S":{
            "sales":{"D1":{"a":{"ts":30,"n":1},"b":{"ts":10},"c":{"ts":20},"d":{"x":1},"e":{"ts":"late"}}},
            "days":{"D1":{"2026-03-01":{"net":1},"2026-03-02":{"net":2},"2026-03-10":{"net":3}}},
            "live":{"D1":{"t":5,"td":{"net":1}},"D2":7}}}})")));
        c = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    }
    // Returns the keys of the answer, or an empty list when the answer is not a map (a read that
    // matches nothing). The cases compare lists, so the order in which the map returns its keys is
    // checked too.
    QStringList keys(const QString& path, const cloud::FbQuery& query) {
        const Value v = wait(c->get(path, query));
        return v.isMap() ? v.asMap().keys() : QStringList();
    }
    // Query values are JSON, so a name goes quoted: js("ts") gives "ts" with its quotes, while
    // numbers such as "3" are passed bare.
    static QString js(const char* s) { return u'"' + QString::fromLatin1(s) + u'"'; }
    std::unique_ptr<cloud::FirebaseRest> c;
};

TEST_F(CloudServerQueries, OrderedReadsKeepWhatTheQueryAsksFor) {
    struct Case {
        const char* what;
        QString path;
        cloud::FbQuery query;
        QStringList keys;
    };
    const QString sales = QStringLiteral("shops/S/sales/D1"), days = QStringLiteral("shops/S/days/D1");
    // Ordered by ts the sales run d, b(10), c(20), a(30), e("late"). So the last three are c, a,
    // e; the first two are d, b; startAt 20 keeps c, a, e; endAt 20 keeps d, b, c; and equalTo 10
    // keeps only b.
    const QList<Case> cases{
        // Missing values first, then numbers, then texts.
        {"by a child, the last three", sales, {{"orderBy", js("ts")}, {"limitToLast", "3"}}, {"c", "a", "e"}},
        {"by a child, the first two", sales, {{"orderBy", js("ts")}, {"limitToFirst", "2"}}, {"d", "b"}},
        {"by a child from a number", sales, {{"orderBy", js("ts")}, {"startAt", "20"}}, {"c", "a", "e"}},
        {"by a child up to a number", sales, {{"orderBy", js("ts")}, {"endAt", "20"}}, {"d", "b", "c"}},
        {"equal to", sales, {{"orderBy", js("ts")}, {"equalTo", "10"}}, {"b"}},
        {"by key from a day", days, {{"orderBy", js("$key")}, {"startAt", js("2026-03-02")}}, {"2026-03-02", "2026-03-10"}},
        {"by key, nothing that late", days, {{"orderBy", js("$key")}, {"startAt", js("2027-01-01")}}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(keys(k.path, k.query), k.keys);
    }
}

// A shallow read turns a map child (D1) into true and keeps a plain value (D2 = 7). On a leaf it
// answers the value itself.
TEST_F(CloudServerQueries, AShallowReadAnswersTheChildrenAsTrue) {
    const Value v = wait(c->get(QStringLiteral("shops/S/live"), {{"shallow", "true"}}));
    EXPECT_EQ(v, mireld::JsonReader().read(QByteArray(R"({"D1":true,"D2":7})")));
    EXPECT_EQ(wait(c->get(QStringLiteral("shops/S/live/D2"), {{"shallow", "true"}})), Value(qint64(7)));
}

TEST_F(CloudServerQueries, TheDelayHoldsEveryAnswerAndTheCountsSeeEachRequest) {
    // The log is cleared after the sign-in in SetUp, so the counts below see only the two reads of
    // this test.
    server->clearLog();
    server->setDelayMs(150);
    QElapsedTimer t;
    t.start();
    wait(c->get(QStringLiteral("shops/S/live")));
    EXPECT_GE(t.elapsed(), 150);
    // The delay is set back to 0 before the second read, so only the first read pays for it.
    server->setDelayMs(0);
    wait(c->get(QStringLiteral("shops/S/live/D1")));
    // Expecting 2 means the read of live/D1 also counts under "/shops/S/live". The zero count of
    // PUT shows that reads wrote nothing.
    EXPECT_EQ(server->count(QStringLiteral("GET"), QStringLiteral("/shops/S/live")), 2);
    EXPECT_EQ(server->count(QStringLiteral("PUT"), QStringLiteral("/")), 0);
}

}  // namespace
}  // namespace cloudtest
