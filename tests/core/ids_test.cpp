/*
 * Tests the id generators: uuidV7 built from a millisecond time and ten random bytes, shortId
 * drawing twelve characters from a fixed alphabet, and invoiceNo joining a prefix, a middle and a
 * padded counter. ScopedRandom and ScopedClock replace the random source and the clock for one
 * scope with ScriptedRandom and FixedClock, so those tests can expect exact texts. Tests that
 * install nothing use the default sources and check only the shape, the uniqueness and the order
 * of what they get.
 */
#include "core/ids.h"
#include "platform/clock.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only lowercase hex is accepted. The version digit 7 sits at index 14, and the variant character
// at index 19 is one of 8, 9, a or b.
const QRegularExpression kUuidV7(u"^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);

// The time fills the first 12 hex digits. After the 7 come the low nibble of byte 0 and then byte
// 1, and byte 2 has its top two bits forced to 10. With bytes 00 to 09 this gives "7001" and
// "8203", and with 0xff it gives "7fff" and "bfff".
TEST(IdsTest, UuidV7LaysOutTimeVersionVariantAndRandomBytes) {
    const struct {
        qint64 ms;
        QByteArray bytes;
        QString want;
    } cases[] = {
        {0, QByteArray(10, '\0'), u"00000000-0000-7000-8000-000000000000"_s},
        {0, QByteArray(10, '\xff'), u"00000000-0000-7fff-bfff-ffffffffffff"_s},
        {0x0123456789ab, QByteArray::fromHex("00010203040506070809"),
         u"01234567-89ab-7001-8203-040506070809"_s},
        // 2026-12-14 09:00:00 UTC
        {1797238800000, QByteArray::fromHex("a5c3f01e9b7d2c4a6e80"),
         u"01a273c7-be80-75c3-b01e-9b7d2c4a6e80"_s},
        {0xffffffffffff, QByteArray::fromHex("5a5a5a5a5a5a5a5a5a5a"),
         u"ffffffff-ffff-7a5a-9a5a-5a5a5a5a5a5a"_s},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh scripted source, so every id reads its ten bytes from the start.
        platform::ScriptedRandom random(c.bytes);
        platform::ScopedRandom use(random);
        const QString id = core::uuidV7(c.ms);
        EXPECT_TRUE(kUuidV7.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id, c.want);
    }
}

TEST(IdsTest, UuidV7TakesTheClocksTimeByDefault) {
    // 1797238800000 begins "01a273c7-be80". Adding 123 (0x7b) gives be80 + 7b = befb, and
    // advance(1) then gives befc.
    platform::FixedClock clock(1797238800123);  // 2026-12-14 11:00:00.123 in Cairo
    platform::ScopedClock use(clock);
    EXPECT_TRUE(core::uuidV7().startsWith(u"01a273c7-befb-7"_s));
    clock.advance(1);
    EXPECT_TRUE(core::uuidV7().startsWith(u"01a273c7-befc-7"_s));
}

// left(13) is the 48 time bits: eight hex digits, a dash and four more. Since no random source is
// installed, the 1000 distinct ids show that the default source varies the remaining bits.
TEST(IdsTest, IdsOfOneMillisecondShareTheTimeAndDifferInTheRest) {
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = core::uuidV7(1797238800000);
        ASSERT_TRUE(kUuidV7.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id[14], u'7');
        EXPECT_TRUE(QStringView(u"89ab").contains(id[19])) << id.toStdString();
        EXPECT_EQ(id.left(13), core::uuidV7(1797238800000).left(13));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

// Ids compare as strings. Their fixed width and lowercase hex make string order follow the time
// prefix, whatever the random bits are.
TEST(IdsTest, LaterMillisecondsSortAfterEarlierOnes) {
    const qint64 times[] = {0, 1, 255, 256, 65535, 1797238800000, 1797238800001, 0xfffffffffffe};
    for (std::size_t i = 1; i < std::size(times); ++i) {
        // Worst case for the order: the earlier id gets all-ones random bits, the later all zeros.
        platform::ScriptedRandom high(QByteArray(10, '\xff'));
        platform::ScriptedRandom low(QByteArray(10, '\0'));
        QString earlier, later;
        {
            platform::ScopedRandom use(high);
            earlier = core::uuidV7(times[i - 1]);
        }
        {
            platform::ScopedRandom use(low);
            later = core::uuidV7(times[i]);
        }
        EXPECT_LT(earlier, later) << times[i];
    }
}

// The 24000 characters drawn should cover all 32 in the alphabet.
TEST(IdsTest, ShortIdDrawsTwelveCharactersFromTheAlphabet) {
    const QString alphabet = u"abcdefghijkmnpqrstuvwxyz23456789"_s;
    QSet<QChar> used;
    for (int i = 0; i < 2000; ++i) {
        const QString id = core::shortId();
        ASSERT_EQ(id.size(), 12);
        for (QChar ch : id) {
            ASSERT_TRUE(alphabet.contains(ch)) << id.toStdString();
            used.insert(ch);
        }
    }
    EXPECT_EQ(used.size(), 32);  // 24000 draws reach every character
    // None of these four is in the alphabet, so this holds whenever the membership check above it
    // holds.
    for (QChar banned : {u'l', u'o', u'0', u'1'}) EXPECT_FALSE(used.contains(banned));
}

TEST(IdsTest, ShortIdMapsEachDrawToOneCharacter) {
    // Each draw takes four bytes; with 32 characters no draw is ever rejected.
    // The character is the draw modulo 32: the low five bits of the fourth byte.
    QByteArray bytes;
    for (int i = 0; i < 12; ++i)
        bytes += QByteArray::fromHex("ffffff") + char(0xe0 | (i * 3) % 32);  // 0, 3, 6, ..., 30, 1
    platform::ScriptedRandom random(bytes);
    platform::ScopedRandom use(random);
    EXPECT_EQ(core::shortId(), u"adgjnrux258b"_s);
}

// The counter is padded to at least six digits and never cut, so 1234567 stays whole. An empty
// prefix and middle leave only the dashes.
TEST(IdsTest, InvoiceNumbersPadTheCounterToSixDigits) {
    const struct {
        QString prefix, middle;
        qint64 counter;
        QString want;
    } cases[] = {
        {u"01"_s, u"P1"_s, 5, u"01-P1-000005"_s},        {u"01"_s, u"P1"_s, 123, u"01-P1-000123"_s},
        {u"01"_s, u"P1"_s, 0, u"01-P1-000000"_s},        {u"01"_s, u"P1"_s, 999999, u"01-P1-999999"_s},
        {u"01"_s, u"P1"_s, 1234567, u"01-P1-1234567"_s}, {u"R-01"_s, u"P1"_s, 42, u"R-01-P1-000042"_s},
        {QString(), QString(), 7, u"--000007"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(core::invoiceNo(c.prefix, c.middle, c.counter), c.want);
}

}  // namespace
