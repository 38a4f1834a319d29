// Bounded randomised round trips of the line format: a fixed seed, a few thousand values and
// damaged lines, so it runs in a second on every build.
#include "json_roundtrip_check.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>

using namespace mireld;
using namespace mireld::testing;

namespace {

// A seeded std::mt19937_64 drives every choice, so a given seed always gives the same sequence of
// Values. value() picks a kind and recurses for list elements and map members.
class ValueGenerator {
  public:
    explicit ValueGenerator(std::uint64_t seed) : _rng(seed) {}

    Value value(int depth = 0) {
        // pick(11) gives 0 to 10. Case 8 makes a list, and 9 and 10 both make a map. Above depth
        // 4, pick(8) leaves only scalars, so containers appear only at depths 0 to 4.
        const int kinds = depth > 4 ? 8 : 11;
        switch (pick(kinds)) {
            case 0:
                return Value();
            case 1:
                return Value(pick(2) == 1);
            case 2:
                return Value(integer());
            case 3:
                return Value(real());
            case 4:
            case 5:
                return Value(text());
            case 6:
                return Value(Timestamp(range(Timestamp::kMinSeconds, Timestamp::kMaxSeconds), nanos()));
            case 7: {
                QByteArray bytes;
                for (int i = pick(12); i > 0; --i) bytes.append(char(pick(256)));
                return Value(Blob(bytes));
            }
            case 8: {
                ValueList l;
                for (int i = pick(5); i > 0; --i) l.append(value(depth + 1));
                return Value(l);
            }
            default: {
                ValueMap m;
                for (int i = pick(6); i > 0; --i) m.insert(key(), value(depth + 1));
                return Value(m);
            }
        }
    }

    // Uniform in [0, n-1]. n must be at least 1, since the distribution's upper bound would
    // otherwise fall below its lower bound.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(_rng)); }
    // Uniform in [lo, hi], with both ends included.
    qint64 range(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(_rng); }

  private:
    // Half of the integers span the whole 64-bit range, a quarter are small, and a quarter are
    // exactly INT64_MAX or INT64_MIN.
    qint64 integer() {
        switch (pick(4)) {
            case 0:
                return range(-10, 10);
            case 1:
                return pick(2) ? INT64_MAX : INT64_MIN;
            default:
                return range(INT64_MIN, INT64_MAX);
        }
    }

    // The cases are integral doubles, both signed zeros, and the binary-exponent branch. That
    // branch ranges from 1·2^-1074, the smallest subnormal, to 2^52·2^971 = 2^1023. There are also
    // NaN and negative infinity, which the writer refuses, and plain quotients.
    double real() {
        switch (pick(6)) {
            case 0:
                return double(range(-1000, 1000));  // integral doubles must stay doubles
            case 1:
                return pick(2) ? -0.0 : 0.0;
            case 2:
                return std::ldexp(double(range(1, 1LL << 52)), int(range(-1074, 971)));
            case 3:
                return pick(2) ? std::numeric_limits<double>::quiet_NaN()
                               : -std::numeric_limits<double>::infinity();
            default:
                return double(range(-1000000, 1000000)) / double(range(1, 1000));
        }
    }

    // Millisecond, microsecond or nanosecond precision, always below 1,000,000,000.
    qint64 nanos() {
        switch (pick(3)) {
            case 0:
                return range(0, 999) * 1000000;
            case 1:
                return range(0, 999999) * 1000;
            default:
                return range(0, 999999999);
        }
    }

    // r in 0..21 takes a pool character: ones that need escaping, control characters, DEL, Arabic
    // letters, U+2028, U+FEFF and U+FFFD. r in 22..26 adds an emoji as a surrogate pair, and 27
    // adds a lone surrogate. 28 and 29 add a character from 0x20 to 0xD7FE, below the surrogate
    // range.
    QString text() {
        static const char16_t pool[] = {u'a',   u'Z',   u'0',   u' ', u'"',  u'\\', u'/',  u'\n',
                                        u'\t',  0x01,   0x1f,   0x7f, 0x627, 0x644, 0x637, 0x645,
                                        0x2028, 0xFEFF, 0xFFFD, u'@', u'.',  u'{'};
        QString s;
        for (int i = pick(10); i > 0; --i) {
            const int r = pick(30);
            if (r < 22) {
                s += QChar(pool[r]);
            } else if (r < 27) {
                s += QStringLiteral("😀");
            } else if (r < 28) {
                // 0xD800 + pick(0x800) spans 0xD800 to 0xDFFF, so both high and low surrogates
                // appear.
                s += QChar(char16_t(0xD800 + pick(0x800)));  // a lone surrogate now and then
            } else {
                s += QChar(char16_t(0x20 + pick(0xD7DF)));
            }
        }
        return s;
    }

    // Three eighths of the keys begin with "@": an "@" prefix on random text, "@Timestamp",
    // "@Blob", or "@" alone. The rest are random text.
    QString key() {
        switch (pick(8)) {
            case 0:
                return QStringLiteral("@") + text();
            case 1:
                return QStringLiteral("@Timestamp");
            case 2:
                return QStringLiteral("@Blob");
            case 3:
                return QStringLiteral("@");
            default:
                return text();
        }
    }

    std::mt19937_64 _rng;
};

// Runs 20,000 seeded values. Those refused by sanitizeInputValue are counted and skipped, and
// every value that passes must round-trip byte for byte.
TEST(JsonRoundTrip, EveryValueThatPassesTheCheckRoundTripsByteForByte) {
    ValueGenerator gen(20241214);
    JsonReader reader(&mireldDefaultJsonEncodableCodec());
    int passed = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        const Value v = gen.value();
        try {
            sanitizeInputValue(v);
        } catch (const ArgumentError&) {
            ++refused;
            continue;
        }
        ++passed;
        const std::string fault = roundTripFault(reader, v);
        // Stops at the first fault, so the message names the first value that failed.
        ASSERT_TRUE(fault.empty()) << fault;
    }
    // Both branches must have been exercised for the test to mean anything.
    EXPECT_GT(passed, 10000);
    EXPECT_GT(refused, 500);
}

// What the fuzz target does with clang: a committed value reads back equal from the file.
TEST(JsonRoundTrip, ACommittedValueReadsBackAfterTheFileIsOpenedAgain) {
    ValueGenerator gen(20261214);
    // Each committedValueFault call opens fuzz.db in this folder with mode empty, so each of the
    // 150 values starts from an empty database.
    QTemporaryDir folder;
    for (int i = 0; i < 150; ++i) {
        const std::string fault = committedValueFault(folder.path(), gen.value());
        ASSERT_TRUE(fault.empty()) << fault;
    }
}

// Writes each value as a line, then applies one to three random edits to it. Reading the damaged
// bytes must never crash, and any value read back that passes the check must round-trip.
TEST(JsonRoundTrip, DamagedLinesNeverCrashAndWhatReadsBackRoundTrips) {
    ValueGenerator gen(7);
    JsonReader reader(&mireldDefaultJsonEncodableCodec());
    for (int i = 0; i < 20000; ++i) {
        const Value v = gen.value();
        QByteArray bytes;
        try {
            // lineOf throws ArgumentError for values the writer refuses, such as NaN; there is no
            // line to damage then.
            bytes = lineOf(v);
        } catch (const ArgumentError&) {
            continue;
        }
        // Stops once the bytes are empty, because pick(0) would give an empty distribution range.
        for (int edits = 1 + gen.pick(3); edits > 0 && !bytes.isEmpty(); --edits) {
            const qsizetype at = gen.pick(int(bytes.size()));
            switch (gen.pick(5)) {
                case 0:
                    bytes[at] = char(gen.pick(256));
                    break;
                case 1:
                    bytes.remove(at, 1);
                    break;
                case 2:
                    // pick(13) indexes only the 13 visible characters, never the literal's
                    // terminating NUL.
                    bytes.insert(at, "{[\"\\u:,]}@e-."[gen.pick(13)]);
                    break;
                case 3:
                    // at may be 0, which leaves the line empty and ends the edits.
                    bytes.truncate(at);
                    break;
                default:
                    // Duplicates up to 7 bytes at position at. A length of 0 inserts nothing.
                    bytes.insert(at, bytes.mid(at, gen.pick(8)));
                    break;
            }
        }
        const std::string fault = arbitraryBytesFault(reader, bytes);
        // The damaged input is printed with the fault so the case can be replayed.
        ASSERT_TRUE(fault.empty()) << fault << "\ninput: " << bytes.toStdString();
    }
}

}  // namespace
