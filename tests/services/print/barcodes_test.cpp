// Code 39 and EAN-13: module lists, their pixels read back run by run, and zbar's reading.
#include "services/print/barcodes.h"
#include "print_test_support.h"
#include "zbar_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace print;
using print_test::make;

std::string bits(const std::vector<bool>& modules) {
    std::string s;
    for (bool m : modules) s += m ? '1' : '0';
    return s;
}

TEST(Code39Modules, EncodesTheStandardPatterns) {
    // "*A*": start, A, stop, each followed by a narrow gap but the last; wide = 3 modules.
    const std::string star = "1000101110111010";  // n w n n w n w n n + gap
    const std::string a = "1110101000101110";     // w n n n n w n n w + gap
    const std::string stop = "100010111011101";   // the final "*" has no gap after it
    EXPECT_EQ(bits(barcodes::code39Modules(QStringLiteral("A"))), star + a + stop);
    EXPECT_EQ(barcodes::code39Modules(QStringLiteral("A")).size(), 47u);
}

TEST(Code39Modules, WhatCanAndCannotBeEncoded) {
    struct Case {
        QString text;
        bool encodable;
        QString sameAs;  // encodes exactly like this text
    };
    const std::vector<Case> cases = {
        {QStringLiteral("01-1-000123"), true, {}},
        {QStringLiteral("abc-1.2 z"), true, QStringLiteral("ABC-1.2 Z")},  // upper-cased
        {QStringLiteral("A*B"), true, {}},                                 // "*" inside is a character
        {QString(), false, {}},
        {QStringLiteral("$/+%"), false, {}},
        // One character without a pattern would make the symbol say another number.
        {QStringLiteral("01-P/1-000123"), false, {}},
        {QStringLiteral("12$"), false, {}},
        {QStringLiteral("فاتورة1"), false, {}},
        {QStringLiteral("١٢٣"), false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<bool> modules = barcodes::code39Modules(c.text);
        EXPECT_EQ(!modules.empty(), c.encodable) << c.text.toStdString();
        if (c.encodable) {
            // Every character is 15 modules plus one gap between characters.
            const size_t chars = size_t(c.text.size()) + 2;
            EXPECT_EQ(modules.size(), chars * 16 - 1) << c.text.toStdString();
        }
        if (!c.sameAs.isEmpty()) {
            EXPECT_EQ(modules, barcodes::code39Modules(c.sameAs));
        }
    }
}

TEST(Ean13Modules, ThirteenDigitsOnly) {
    const std::vector<bool> modules = barcodes::ean13Modules(QStringLiteral("6221031490156"));
    ASSERT_EQ(modules.size(), 95u);
    const std::string s = bits(modules);
    EXPECT_EQ(s.substr(0, 3), "101");
    EXPECT_EQ(s.substr(45, 5), "01010");
    EXPECT_EQ(s.substr(92, 3), "101");
    // First digit 6 selects A B B B A A for digits 2..7: "2" in set A, "2" in set B, ...
    EXPECT_EQ(s.substr(3, 7), "0010011");   // 2, set A
    EXPECT_EQ(s.substr(10, 7), "0011011");  // 2, set B
    EXPECT_EQ(s.substr(24, 7), "0100111");  // 0, set B
    EXPECT_EQ(s.substr(38, 7), "0011001");  // 1, set A
    EXPECT_EQ(s.substr(50, 7), "1011100");  // 4, set C (right half)
    EXPECT_EQ(s.substr(85, 7), "1010000");  // 6, set C, the check digit as given

    struct Case {
        QString text;
        bool encodable;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("6221031490156"), true},
        {QStringLiteral("6221031490157"), true},  // a wrong check digit is drawn as given
        {QStringLiteral("622103149015"), false},
        {QStringLiteral("62210314901560"), false},
        {QStringLiteral("62210314901a6"), false},
        {QStringLiteral("٦٢٢١٠٣١٤٩٠١٥٦"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(barcodes::ean13Modules(c.text).size(), c.encodable ? 95u : 0u) << c.text.toStdString();
}

// The widths of the runs of one pixel row, turned back into modules of width m.
std::vector<bool> modulesFromRow(const QImage& image, int y, int* moduleWidth, int* firstBar) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (print_test::isDark(image, x, y)) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return {};
    std::vector<int> runs;
    bool dark = true;
    int run = 0;
    for (int x = first; x <= last; ++x) {
        if (print_test::isDark(image, x, y) == dark) {
            ++run;
        } else {
            runs.push_back(run);
            run = 1;
            dark = !dark;
        }
    }
    runs.push_back(run);
    const int m = *std::min_element(runs.begin(), runs.end());
    std::vector<bool> modules;
    dark = true;
    for (int r : runs) {
        EXPECT_EQ(r % m, 0) << "a run of " << r << " pixels is no whole number of " << m << "-pixel modules";
        modules.insert(modules.end(), size_t(r / m), dark);
        dark = !dark;
    }
    *moduleWidth = m;
    *firstBar = first;
    return modules;
}

class BarcodePixels : public print_test::PrintTest {};

TEST_F(BarcodePixels, BarsMatchTheModulesAndScan) {
    struct Case {
        QString data;
        QString type;
        int width;
        double scale;
        int moduleWidth;  // expected
        QString zbarType;
        QByteArray read;
    };
    const std::vector<Case> cases = {
        // One character: 47 modules, clamped to 6 pixels: 282 pixels centred in 556.
        {QStringLiteral("7"), QStringLiteral("code39"), 556, 1, 6, QStringLiteral("CODE-39"), "7"},
        {QStringLiteral("01-1-000123"), QStringLiteral("code39"), 556, 1, 2, QStringLiteral("CODE-39"),
         "01-1-000123"},
        {QStringLiteral("inv-42"), QStringLiteral("code39"), 370, 2.0 / 3.0, 2, QStringLiteral("CODE-39"),
         "INV-42"},
        // 95 modules at 5 pixels: 475 pixels.
        {QStringLiteral("6221031490156"), QStringLiteral("ean13"), 556, 1, 5, QStringLiteral("EAN-13"),
         "6221031490156"},
        {QStringLiteral("2100042012509"), QStringLiteral("ean13"), 370, 2.0 / 3.0, 3,
         QStringLiteral("EAN-13"), "2100042012509"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const QImage image =
            print_test::renderBlock(make<BarcodeBlock>(c.data, c.type, 54), c.width, c.scale);
        const std::vector<bool> expected = c.type == QLatin1String("ean13") ? barcodes::ean13Modules(c.data)
                                                                            : barcodes::code39Modules(c.data);
        int m = 0, first = 0;
        // A row through the middle of the bars.
        std::vector<bool> read = modulesFromRow(image, int(27 * c.scale), &m, &first);
        // Trailing spaces are invisible on the row; the symbol ends with a bar.
        EXPECT_EQ(m, c.moduleWidth);
        EXPECT_EQ(read, expected);
        const int n = int(expected.size());
        EXPECT_NEAR(first, (c.width - n * m) / 2.0, 0.5);

        const auto decoded = print_test::decodeAll(image);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0].type, c.zbarType);
        EXPECT_EQ(decoded[0].data, c.read);
    }
}

TEST_F(BarcodePixels, HumanReadableLineShowsTheDataAsGiven) {
    // The line under a Code 39 is framed by asterisks and keeps the case it was given; its ink
    // lies below the bars.
    const QImage image =
        print_test::renderBlock(make<BarcodeBlock>(QStringLiteral("ab"), QStringLiteral("code39"), 54), 556);
    EXPECT_EQ(image.height(), 54 + 26);
    bool textBelow = false;
    for (int y = 57; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) textBelow = textBelow || print_test::isDark(image, x, y);
    EXPECT_TRUE(textBelow);
    for (int x = 0; x < image.width(); ++x) EXPECT_FALSE(print_test::isDark(image, x, 55)) << x;
}

TEST_F(BarcodePixels, UnencodableDataDrawsNothingAndKeepsItsHeight) {
    struct Case {
        QString data;
        QString type;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("01-P/1-000123"), QStringLiteral("code39")},
        {QStringLiteral("$%"), QStringLiteral("code39")},
        {QStringLiteral("622103149015"), QStringLiteral("ean13")},
        {QStringLiteral("62210314901x6"), QStringLiteral("ean13")},
        {QStringLiteral("a/b"), QStringLiteral("itf")},  // another type is Code 39
    };
    for (const Case& c : cases) {
        const QImage image = print_test::renderBlock(make<BarcodeBlock>(c.data, c.type, 54), 556);
        EXPECT_EQ(image.height(), 80) << c.data.toStdString();
        EXPECT_TRUE(print_test::inkBounds(image).isNull()) << c.data.toStdString();
    }
    // Another type is drawn as Code 39 with its line unframed.
    const QImage other =
        print_test::renderBlock(make<BarcodeBlock>(QStringLiteral("AB1"), QStringLiteral("itf"), 54), 556);
    const auto decoded = print_test::decodeAll(other);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].type, QStringLiteral("CODE-39"));
}

}  // namespace
