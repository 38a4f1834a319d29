// The phone's memory of unanswered orders: which order is the same, for how long it is kept, and
// what a restart reads back.
#include "manager/logic/orders/retry_id.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace retry_id_test {

using mireld::Value;
using mireld::ValueMap;

QString S(const char* s) {
    return QString::fromUtf8(s);
}

TEST(MgrRetry, AnUnansweredOrderKeepsItsIdUntilItChangesOrIsAnswered) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 now = 1'765'000'100'000;  // the server's time
    manager::RetryId retry(clock);
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1000}}}}}, {"pay", "cash"}};
    const QString first = retry.idFor(S("D1"), S("mobile_sale"), cart, now);
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), cart, now), first);
    // The same goods with another payment are still the cart the first send may have sold.
    ValueMap byCard = cart;
    byCard.insert(S("pay"), Value("card"));
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), byCard, now), first);
    EXPECT_TRUE(retry.sentBefore(S("D1"), S("mobile_sale"), byCard, now));
    EXPECT_FALSE(retry.sentBefore(S("D2"), S("mobile_sale"), byCard, now));
    ValueMap changed = cart;
    changed.insert(S("lines"), ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 2000}}}});
    const QString other = retry.idFor(S("D1"), S("mobile_sale"), changed, now);
    EXPECT_NE(other, first);
    retry.settled(other);
    EXPECT_NE(retry.idFor(S("D1"), S("mobile_sale"), changed, now), other);  // answered: a new sale is a new order
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), cart, now), first);  // another cart's answer ends no retry

    // The same order for another computer has an id of its own, and knows where the first went.
    const std::optional<manager::RetryId::Sent> earlier = retry.earlier(S("mobile_sale"), cart, now);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(earlier->dev, S("D1"));
    EXPECT_EQ(earlier->id, first);
    EXPECT_FALSE(retry.earlier(S("upsert_product"), cart, now).has_value());
    const QString elsewhere = retry.idFor(S("D2"), S("mobile_sale"), cart, now);
    EXPECT_NE(elsewhere, first);
    retry.forget(elsewhere);
    retry.forget(first);
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), cart, now).has_value());
}

// An unanswered order is remembered for as long as it may run after its last send, and read
// back as it was kept; past that it is forgotten, and the same order is a new one.
TEST(MgrRetry, AnUnansweredOrderIsForgottenOnceItCanNoLongerRun) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 sent = 1'765'000'100'000;
    const qint64 window = manager::RetryId::kRememberMs;
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1500}}}}}, {"pay", "cash"}, {"who", "owner"}};
    manager::RetryId retry(clock);
    const QString first = retry.idFor(S("D1"), S("mobile_sale"), cart, sent);
    // Sent again later: it may run for as long again from then.
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), cart, sent + 60'000), first);
    const qint64 last = sent + 60'000;
    const struct {
        const char* what;
        qint64 at;
        bool remembered;
    } cases[] = {
        {"at the last moment", last + window, true},
        {"a moment later", last + window + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(retry.earlier(S("mobile_sale"), cart, c.at).has_value(), c.remembered);
        // As kept on disk and read back by a phone face started again.
        manager::RetryId restarted(clock);
        restarted.load(mireld::JsonReader().read(mireld::JsonWriter::write(retry.toValue(c.at))), c.at);
        const std::optional<manager::RetryId::Sent> kept = restarted.earlier(S("mobile_sale"), cart, c.at);
        ASSERT_EQ(kept.has_value(), c.remembered);
        if (kept) {
            EXPECT_EQ(kept->dev, S("D1"));
            EXPECT_EQ(kept->id, first);
        }
        EXPECT_EQ(restarted.idFor(S("D1"), S("mobile_sale"), cart, c.at) == first, c.remembered);
    }
    // What a damaged file holds is nothing remembered.
    manager::RetryId damaged(clock);
    damaged.load(Value(mireld::ValueList{Value("x"), Value(ValueMap{{"dev", "D1"}})}), sent);
    EXPECT_TRUE(damaged.toValue(sent).asList().isEmpty());
}

// A cart's lines are the same sale in any order and under any keys; every kind is retried only
// within the window after its last send: a day later the same words are a new order.
TEST(MgrRetry, ASaleIsTheSameInAnyOrderOfItsLinesAndEveryKindIsForgottenByAge) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 sent = 1'765'000'100'000;
    const auto sale = [](std::initializer_list<std::pair<const char*, qint64>> lines) {
        ValueMap keyed;
        int i = 0;
        for (const auto& [id, q] : lines) keyed.insert(QStringLiteral("l%1").arg(i++), ValueMap{{"id", id}, {"q", q}});
        return ValueMap{{"lines", keyed}, {"pay", "cash"}, {"who", "owner"}};
    };
    manager::RetryId retry(clock);
    const QString first = retry.idFor(S("D1"), S("mobile_sale"), sale({{"p1", 1000}, {"p2", 2000}}), sent);
    EXPECT_EQ(retry.idFor(S("D1"), S("mobile_sale"), sale({{"p2", 2000}, {"p1", 1000}}), sent), first);
    const std::optional<manager::RetryId::Sent> again = retry.earlier(S("mobile_sale"), sale({{"p2", 2000}, {"p1", 1000}}), sent);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->id, first);
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), sale({{"p2", 1000}, {"p1", 2000}}), sent).has_value());
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), sale({{"p1", 1000}}), sent).has_value());

    const ValueMap product{{"productId", ""}, {"name", "Tea"}, {"price", 2000}};
    const QString made = retry.idFor(S("D1"), S("upsert_product"), product, sent);
    const qint64 muchLater = sent + 24 * 3'600'000;
    EXPECT_FALSE(retry.earlier(S("mobile_sale"), sale({{"p1", 1000}, {"p2", 2000}}), muchLater).has_value());
    EXPECT_NE(retry.idFor(S("D1"), S("upsert_product"), product, muchLater), made);
}

// An answer to an order of a kind for a product, an invoice or a till ends the retry of every
// earlier unanswered order of that kind for the same one there: a product stopped (no answer),
// then resumed (answered), then stopped again is a new stop. Other products, kinds and tills keep
// theirs.
TEST(MgrRetry, AnAnswerForTheSameProductOrTillEndsTheRetry) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 now = 1'765'000'100'000;
    const ValueMap stopP1{{"productId", "p1"}, {"active", false}};
    const ValueMap stopP2{{"productId", "p2"}, {"active", false}};
    const ValueMap countP1{{"productId", "p1"}, {"qty", 3000}};
    const ValueMap hello{{"text", "hello"}};
    manager::RetryId retry(clock);
    const QString stop = retry.idFor(S("D1"), S("set_active"), stopP1, now);
    const QString other = retry.idFor(S("D1"), S("set_active"), stopP2, now);
    const QString count = retry.idFor(S("D1"), S("adjust_stock"), countP1, now);
    const QString message = retry.idFor(S("D1"), S("message"), hello, now);
    const QString messageD2 = retry.idFor(S("D2"), S("message"), hello, now);

    retry.settled(retry.idFor(S("D1"), S("set_active"), ValueMap{{"productId", "p1"}, {"active", true}}, now));
    retry.settled(retry.idFor(S("D1"), S("message"), ValueMap{{"text", "bye"}}, now));
    EXPECT_NE(retry.idFor(S("D1"), S("set_active"), stopP1, now), stop);
    EXPECT_NE(retry.idFor(S("D1"), S("message"), hello, now), message);
    EXPECT_EQ(retry.idFor(S("D1"), S("set_active"), stopP2, now), other);
    EXPECT_EQ(retry.idFor(S("D1"), S("adjust_stock"), countP1, now), count);
    EXPECT_EQ(retry.idFor(S("D2"), S("message"), hello, now), messageD2);
}

// A send dated ahead of the server's time by more than a clock's error (a phone clock moved
// ahead) is taken as sent at the time it is first judged: kept one window from then, never for
// hours; one within the error keeps its own date.
TEST(MgrRetry, ASendDatedAheadOfTheServerIsKeptOneWindowAtMost) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 now = 1'765'000'100'000;
    const qint64 window = manager::RetryId::kRememberMs;
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1000}}}}}, {"pay", "cash"}};
    const struct {
        const char* what;
        qint64 ahead;
        qint64 keptUntil;  // the last moment it is still remembered
    } cases[] = {
        {"three hours ahead", 3 * 3'600'000, now + window},
        {"half a minute ahead", 30'000, now + 30'000 + window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Value kept(mireld::ValueList{Value(ValueMap{
            {"dev", "D1"}, {"id", "1765ABCD"}, {"type", "mobile_sale"}, {"args", cart}, {"at", now + c.ahead}})});
        manager::RetryId loaded(clock);
        loaded.load(kept, now);
        EXPECT_TRUE(loaded.earlier(S("mobile_sale"), cart, c.keptUntil).has_value());
        EXPECT_FALSE(loaded.earlier(S("mobile_sale"), cart, c.keptUntil + 1).has_value());
    }
}

// Without a fresh server time (the look at it failed, or the session ended while the send
// waited) nothing is forgotten, however old a send looks; a send whose time is not known yet is
// taken as sent when a time is next known, and kept one window from then.
TEST(MgrRetry, WithoutTheServersTimeNothingIsForgotten) {
    const platform::FixedClock clock(1'765'000'000'000);
    const qint64 sent = 1'765'000'100'000;
    const qint64 window = manager::RetryId::kRememberMs;
    const ValueMap cart{{"lines", ValueMap{{"l0", ValueMap{{"id", "p"}, {"q", 1000}}}}}, {"pay", "cash"}};
    manager::RetryId retry(clock);
    const QString dated = retry.idFor(S("D1"), S("mobile_sale"), cart, sent);
    const ValueMap other{{"lines", ValueMap{{"l0", ValueMap{{"id", "q"}, {"q", 1000}}}}}, {"pay", "cash"}};
    const QString undated = retry.idFor(S("D2"), S("mobile_sale"), other, std::nullopt);

    // Kept on disk and read back without a time: both as they were.
    manager::RetryId restarted(clock);
    restarted.load(mireld::JsonReader().read(mireld::JsonWriter::write(retry.toValue(std::nullopt))), std::nullopt);
    const std::optional<manager::RetryId::Sent> stillThere = restarted.earlier(S("mobile_sale"), cart, std::nullopt);
    ASSERT_TRUE(stillThere.has_value());
    EXPECT_EQ(stillThere->id, dated);
    EXPECT_EQ(restarted.idFor(S("D2"), S("mobile_sale"), other, std::nullopt), undated);

    const qint64 muchLater = sent + 24 * 3'600'000;
    const struct {
        const char* what;
        qint64 at;
        bool dated;    // the send dated at `sent` is still remembered
        bool undated;  // the send of unknown time is
    } cases[] = {
        {"a day later, first judged", muchLater, false, true},
        {"one window after that", muchLater + window, false, true},
        {"a moment later", muchLater + window + 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(retry.earlier(S("mobile_sale"), cart, c.at).has_value(), c.dated);
        EXPECT_EQ(retry.earlier(S("mobile_sale"), other, c.at).has_value(), c.undated);
    }
}

}  // namespace
