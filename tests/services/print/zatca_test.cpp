/*
 * Tests the QR text built for a sale: base64 over records that each hold a one-byte tag, a
 * one-byte length and that many bytes. A local walker decodes the text back into records, so each
 * value is checked on its own: tags 1 to 5 in order for seller name, VAT number, UTC time stamp,
 * total and tax. The amounts are checked as unsigned text with two decimals, and long names as cut
 * to whole characters within one length byte. The VAT number check is tested alongside.
 */
#include "services/print/zatca.h"

#include <gtest/gtest.h>
#include <QTimeZone>
#include <limits>

namespace {

using services::validSaudiVat;
using services::zatcaAmount;
using services::zatcaQr;

// One decoded entry: its tag and the bytes that its length byte covered.
struct Record {
    int tag;
    QByteArray value;
};

// Walks the TLV bytes behind a QR text; fails the test when a length runs past the end.
QList<Record> records(const QString& base64) {
    // Strict decoding, so stray characters in the QR text are not silently skipped.
    const QByteArray bytes =
        QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QList<Record> out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        EXPECT_LE(i + 2, bytes.size());
        // Leaving after the failed expectation keeps bytes[i + 1] from being read past the end.
        if (i + 2 > bytes.size()) break;
        const int tag = quint8(bytes[i]);
        const int len = quint8(bytes[i + 1]);
        // A record takes 2 + len bytes; a length that runs past the end is reported, and mid()
        // then returns only the bytes that exist.
        EXPECT_LE(i + 2 + len, bytes.size());
        out.append({tag, bytes.mid(i + 2, len)});
        i += 2 + len;
    }
    return out;
}

// Riyadh keeps UTC+3 all year, so each time made here is exactly three hours ahead of the UTC
// stamp expected for it.
QDateTime riyadh(int h, int m, int s, int ms, QDate date = QDate(2026, 3, 7)) {
    return QDateTime(date, QTime(h, m, s, ms), QTimeZone("Asia/Riyadh"));
}

TEST(ZatcaQr, FixedSaleIsByteExact) {
    // Amounts are in hundredths: 11500 becomes 115.00 and 1500 becomes 15.00, and the expected
    // text pins every byte.
    const QString qr = zatcaQr(QStringLiteral("Tovra Market"), riyadh(15, 30, 5, 250), 11500, 1500,
                               QStringLiteral("310122393500003"));
    EXPECT_EQ(qr,
              "AQxUb3ZyYSBNYXJrZXQCDzMxMDEyMjM5MzUwMDAwMwMUMjAyNi0wMy0wN1QxMjozMDowNVoEBjExNS4wMAUFMTUu"
              "MDA=");

    // The same in Arabic: two bytes a letter in the length byte.
    const QString arabic = zatcaQr(QStringLiteral("سوبر ماركت توفرا"), riyadh(15, 30, 5, 250), 123456, 16103,
                                   QStringLiteral("310122393500003"));
    EXPECT_EQ(arabic,
              "AR7Ys9mI2KjYsSDZhdin2LHZg9iqINiq2YjZgdix2KcCDzMxMDEyMjM5MzUwMDAwMwMUMjAyNi0wMy0wN1QxMjozMDow"
              "NVoEBzEyMzQuNTYFBjE2MS4wMw==");
    // Decoding the Arabic case shows that the length byte counts UTF-8 bytes, not characters.
    const QList<Record> r = records(arabic);
    ASSERT_EQ(r.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].tag, i + 1);
    EXPECT_EQ(r[0].value.size(), 30);  // 14 letters and 2 blanks
    EXPECT_EQ(QString::fromUtf8(r[0].value), QStringLiteral("سوبر ماركت توفرا"));
}

TEST(ZatcaQr, TimeStampIsUtcToTheSecond) {
    const struct {
        const char* name;
        QDateTime time;
        const char* stamp;
    } cases[] = {
        {"three hours ahead", riyadh(15, 30, 5, 250), "2026-03-07T12:30:05Z"},
        {"crosses back a day", riyadh(1, 0, 0, 999), "2026-03-06T22:00:00Z"},
        {"already utc", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 1), QTimeZone::utc()),
         "2026-12-31T23:59:59Z"},
        // Local time of the computer, Cairo in summer time (three hours ahead).
        {"local time", QDateTime(QDate(2026, 7, 1), QTime(9, 0, 0)), "2026-07-01T06:00:00Z"},
        {"year before 1000", QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
         "0999-01-02T03:04:05Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 2 is the time stamp record; milliseconds are dropped rather than rounded, so 999
        // ms still gives :00.
        const QList<Record> r = records(zatcaQr(QStringLiteral("S"), c.time, 0, 0, QStringLiteral("V")));
        ASSERT_EQ(r.size(), 5);
        EXPECT_EQ(r[2].value, QByteArray(c.stamp));
    }
}

TEST(ZatcaQr, AmountsAreAbsoluteWithTwoDecimals) {
    // The sign is dropped and hundredths split into units and two digits: -7 gives 0.07 and
    // 1000000001 gives 10000000.01. The smallest qint64, whose negation would overflow, still
    // prints its full magnitude.
    const struct {
        qint64 hundredths;
        const char* text;
    } cases[] = {
        {12345, "123.45"},
        {0, "0.00"},
        {5, "0.05"},
        {100, "1.00"},
        {-11500, "115.00"},
        {-7, "0.07"},
        {99, "0.99"},
        {1000000001, "10000000.01"},
        {std::numeric_limits<qint64>::min(), "92233720368547758.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hundredths);
        EXPECT_EQ(zatcaAmount(c.hundredths), QString::fromLatin1(c.text));
    }
    // A return: both amounts without their sign.
    const QList<Record> r = records(zatcaQr(QStringLiteral("S"), riyadh(10, 0, 0, 0), -11500, -1500, "V"));
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[3].value, "115.00");
    EXPECT_EQ(r[4].value, "15.00");
}

TEST(ZatcaQr, LongValuesAreCutAtAWholeCharacter) {
    const QString arabicLetters = QString(200, QChar(0x0628));  // ب, two bytes each
    // Values are cut to 255 bytes, the most one length byte can hold, and then back to a whole
    // character. 200 two-byte letters stop at 254 (127 letters), while a leading ASCII letter
    // makes 1 + 127 × 2 = 255. Three-byte signs fit 85 × 3 = 255. 'a' plus four-byte emoji stops
    // at 1 + 63 × 4 = 253, since a 64th emoji would make 257.
    const struct {
        const char* name;
        QString seller;
        int bytes;
    } cases[] = {
        {"300 ascii letters", QString(300, u'a'), 255},
        {"255 ascii letters stay whole", QString(255, u'a'), 255},
        {"arabic: byte 255 would split a letter", arabicLetters, 254},
        {"arabic after one ascii letter ends on a whole letter", u'a' + arabicLetters, 255},
        {"three-byte signs", QString(100, QChar(0xFDFC)), 255},
        {"four-byte emoji", QString::fromUtf8("a") + QString::fromUtf8("😀").repeated(80), 253},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Record> r = records(zatcaQr(c.seller, riyadh(10, 0, 0, 0), 100, 15, "V"));
        ASSERT_EQ(r.size(), 5);
        const QByteArray& name = r[0].value;
        EXPECT_EQ(name.size(), c.bytes);
        // Valid UTF-8: decodes without a replacement character and back to the same bytes, as a
        // prefix of the full name.
        const QString decoded = QString::fromUtf8(name);
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(decoded.toUtf8(), name);
        EXPECT_TRUE(c.seller.startsWith(decoded));
        // The records after it still parse.
        EXPECT_EQ(r[1].value, "V");
        // A wrong length on the cut name would shift every later record, so the tax record still
        // reading 0.15 proves the walk stayed aligned.
        EXPECT_EQ(r[4].value, "0.15");
    }
}

TEST(ValidSaudiVat, AcceptsOnlyFifteenAsciiDigitsFromThreeToThree) {
    // Whitespace around the number is trimmed but not inside it; only fifteen ASCII digits that
    // begin and end with 3 pass.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"310122393500003", true},
        {"  310122393500003 ", true},
        {"\t300000000000003\n", true},
        {"31012239350003", false},    // 14 digits
        {"3101223935000033", false},  // 16 digits
        {"110122393500003", false},
        {"310122393500001", false},
        {"3101223935000O3", false},
        {"3101223935 0003", false},
        {"", false},
        {"٣١٠١٢٢٣٩٣٥٠٠٠٠٣", false},  // Arabic-Indic digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validSaudiVat(QString::fromUtf8(c.text)), c.valid);
    }
}

}  // namespace
