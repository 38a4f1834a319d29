#include "core/i18n.h"
#include "core/text_table.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <limits>
#include <string_view>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test starts from the process's start state: both languages Arabic, no UI yet.
class I18nTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        i18n::setRebuildHook(nullptr);
        i18n::setAppLang(u"ar"_s);
        i18n::setReceiptLang(u"ar"_s);
    }
};

const QString kName = u"توفرا"_s;                // a row with English
const QString kInvoiceNo = u"فاتورة رقم {0}"_s;  // a row with a placeholder
const QString kInvoiceNoEn = u"Invoice no. {0}"_s;
const QString kDashed =
    u"الصنف ده مالوش كود PLU — عدّله من شاشة الأصناف عشان الباركود يتولّد"_s;  // a row whose text holds a long
                                                                             // dash
const QString kPerKg = u"{0} / كجم"_s;                                       // a text with one placeholder

TEST_F(I18nTest, ArabicReturnsEveryTextUnchangedAlsoWithARow) {
    for (const QString& text : {kName, kInvoiceNo, kDashed, u"not in the table"_s, QString()})
        EXPECT_EQ(i18n::tr(text), text) << text.toStdString();
}

TEST_F(I18nTest, EnglishLooksUpTheWholeExactText) {
    i18n::setAppLang(u"en"_s);
    ASSERT_NE(i18n::TextTable::instance().english(kDashed), nullptr);
    QString otherDash = kDashed;
    otherDash.replace(QChar(0x2014), QLatin1Char('-'));
    ASSERT_NE(otherDash, kDashed);
    QString lastLetterOff = kName;
    lastLetterOff.chop(1);
    const struct {
        QString text;
        QString want;
    } cases[] = {
        {kName, u"Tovra"_s},
        {kInvoiceNo, kInvoiceNoEn},
        {kDashed, *i18n::TextTable::instance().english(kDashed)},
        {kName + u' ', kName + u' '},  // a trailing blank is another text
        {u' ' + kName, u' ' + kName},  // and so is a leading one
        {otherDash, otherDash},        // a hyphen is not the long dash
        {lastLetterOff, lastLetterOff},
        {QString(), QString()},
        {u"not in the table"_s, u"not in the table"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(i18n::tr(c.text), c.want) << c.text.toStdString();
}

// A text of two meanings reads as its use's row where it has one, else as itself.
TEST_F(I18nTest, AUseWithARowOfItsOwnReadsByIt) {
    const struct {
        const char* lang;
        std::u16string_view use;
        QString text;
        QString want;
    } cases[] = {
        {"en", u"payment", u"مضبوط"_s, u"Exact"_s},
        {"en", u"shift", u"مضبوط"_s, u"Balanced"_s},  // no row of its own: the text's
        {"en", u"payment", kName, u"Tovra"_s},
        {"en", u"payment", u"not in the table"_s, u"not in the table"_s},
        {"ar", u"payment", u"مضبوط"_s, u"مضبوط"_s},
    };
    for (const auto& c : cases) {
        i18n::setAppLang(QString::fromLatin1(c.lang));
        EXPECT_EQ(i18n::trFor(c.use, c.text), c.want) << c.lang << " " << c.text.toStdString();
    }
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(i18n::tr(u"مضبوط"_s), u"Balanced"_s);
}

TEST_F(I18nTest, RowsWithoutEnglishYetShowTheArabic) {
    i18n::setAppLang(u"en"_s);
    const i18n::TextTable& table = i18n::TextTable::instance();
    for (const QString& key : table.keys())
        if (!table.english(key)) {
            EXPECT_EQ(i18n::tr(key), key) << key.toStdString();
        }
}

TEST_F(I18nTest, TrfFillsPlaceholdersInOrder) {
    const struct {
        QString text;
        QList<i18n::Arg> args;
        QString want;
    } cases[] = {
        {kPerKg, {u"12.50"_s}, u"12.50 / كجم"_s},
        {u"{0}"_s, {u"a"_s, u"b"_s}, u"a"_s},          // extra arguments are ignored
        {u"{0} {1} {2}"_s, {u"a"_s}, u"a {1} {2}"_s},  // missing ones stay as they are
        {u"{0}+{0}"_s, {7}, u"7+7"_s},                 // every occurrence
        {u"{1} before {0}"_s, {u"x"_s, u"y"_s}, u"y before x"_s},
        {u"{0}|{1}"_s, {u"{1}"_s, u"z"_s}, u"z|z"_s},    // replaced on the growing result
        {u"{1}|{0}"_s, {u"z"_s, u"{0}"_s}, u"{0}|z"_s},  // an earlier step is not redone
        {u"{0} {1} {2}"_s,
         {qint64(-42), std::numeric_limits<qint64>::max(), 0u},
         u"-42 9223372036854775807 0"_s},
        {u"{0} {1}"_s, {true, false}, u"true false"_s},
        {u"{0} {1} {2} {3}"_s, {1.5, 2.0, 0.1, -3.25}, u"1.5 2.0 0.1 -3.25"_s},
        {u"{0}{1}"_s, {"utf-8 ", u"utf-16"}, u"utf-8 utf-16"_s},
        {u"{10}{1}"_s, {u"a"_s, u"b"_s}, u"{10}b"_s},
        {u"no placeholders"_s, {}, u"no placeholders"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(i18n::trf(c.text, c.args), c.want) << c.text.toStdString();
}

TEST_F(I18nTest, TrfLooksUpTheSourceBeforeFillingIt) {
    i18n::setAppLang(u"en"_s);
    QString want = kInvoiceNoEn;
    want.replace(u"{0}"_s, u"01-P1-000123"_s);
    EXPECT_EQ(i18n::trf(kInvoiceNo, {u"01-P1-000123"_s}), want);
    // The filled text has no row of its own.
    QString filled = kInvoiceNo;
    filled.replace(u"{0}"_s, u"5"_s);
    EXPECT_EQ(i18n::tr(filled), filled);
}

// English counts one of a thing in the singular: a count of exactly one takes the row of the
// text with that one written in; any other count, or a text without such a row, the text's own.
TEST_F(I18nTest, EnglishCountsOneInTheSingular) {
    const struct {
        QString text;
        QList<i18n::Arg> args;
        QString arabic, english;
    } cases[] = {
        {u"{0} صنف"_s, {1}, u"1 صنف"_s, u"1 item"_s},
        {u"{0} صنف"_s, {2}, u"2 صنف"_s, u"2 items"_s},
        {u"{0} صنف"_s, {0}, u"0 صنف"_s, u"0 items"_s},
        {u"{0} صنف"_s, {11}, u"11 صنف"_s, u"11 items"_s},  // only the whole text "1" is one
        {u"{0} صنف"_s, {u"1.5"_s}, u"1.5 صنف"_s, u"1.5 items"_s},
        {u"{0} قطعة"_s, {1}, u"1 قطعة"_s, u"1 piece"_s},
        {u"{0} قطعة"_s, {20}, u"20 قطعة"_s, u"20 pieces"_s},
        {u"{0} بند"_s, {1}, u"1 بند"_s, u"1 item"_s},
        {u"{0} فاتورة"_s, {1}, u"1 فاتورة"_s, u"1 invoice"_s},
        {u"{0} صنف — {1}"_s, {1, u"12.00"_s}, u"1 صنف — 12.00"_s, u"1 item — 12.00"_s},
        {u"{0} · {1} صنف"_s, {u"10:15"_s, 1}, u"10:15 · 1 صنف"_s, u"10:15 · 1 item"_s},
        {u"{0} · {1} صنف"_s, {1, 3}, u"1 · 3 صنف"_s, u"1 · 3 items"_s},  // a one that counts nothing
        {kInvoiceNo, {1}, u"فاتورة رقم 1"_s, u"Invoice no. 1"_s},        // no singular row: the text's own
    };
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        const bool en = lang == std::string_view("en");
        for (const auto& c : cases)
            EXPECT_EQ(i18n::trf(c.text, c.args), en ? c.english : c.arabic)
                << lang << " " << c.text.toStdString();
    }
}

TEST_F(I18nTest, UtfEightLiteralsReadAsTheSameSourceText) {
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        EXPECT_EQ(i18n::tr("توفرا"), i18n::tr(kName)) << lang;
        EXPECT_EQ(i18n::tr("not in the table"), u"not in the table"_s) << lang;
        EXPECT_EQ(i18n::trf("فاتورة رقم {0}", {7}), i18n::trf(kInvoiceNo, {7})) << lang;
    }
    EXPECT_EQ(i18n::tr("توفرا"), u"Tovra"_s);
}

TEST_F(I18nTest, SetAppLangTakesOnlyExactlyEnAsEnglish) {
    const struct {
        QString code;
        QString want;
    } cases[] = {
        {u"en"_s, u"en"_s},   {u"EN"_s, u"ar"_s},  {u"fr"_s, u"ar"_s},
        {QString(), u"ar"_s}, {u" en"_s, u"ar"_s}, {u"ar"_s, u"ar"_s},
    };
    for (const auto& c : cases) {
        i18n::setAppLang(u"ar"_s);
        i18n::setAppLang(c.code);
        EXPECT_EQ(i18n::appLang(), c.want) << c.code.toStdString();
        EXPECT_EQ(i18n::isArabic(), c.want == u"ar"_s);
    }
}

TEST_F(I18nTest, UiIsRebuiltOnlyWhenTheLanguageReallyChanges) {
    int rebuilds = 0;
    i18n::setAppLang(u"ar"_s);
    i18n::setRebuildHook([&] { ++rebuilds; });
    i18n::setAppLang(u"ar"_s);
    i18n::setAppLang(u"fr"_s);
    EXPECT_EQ(rebuilds, 0);
    i18n::setAppLang(u"en"_s);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(rebuilds, 1);
    i18n::setAppLang(QString());
    EXPECT_EQ(rebuilds, 2);
    i18n::setReceiptLang(u"en"_s);
    i18n::inReceiptLang([] { return 0; });  // lending the receipt language rebuilds nothing
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(I18nTest, LocaleAndDirectionFollowTheUiLanguage) {
    EXPECT_EQ(i18n::appLocale().name(), u"ar_EG"_s);
    EXPECT_EQ(i18n::appDirection(), Qt::RightToLeft);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(i18n::appLocale().name(), u"en_US"_s);
    EXPECT_EQ(i18n::appDirection(), Qt::LeftToRight);
}

TEST_F(I18nTest, ReceiptLanguageTakesOnlyExactlyEnAsEnglish) {
    for (const QString& code : {u"en"_s, u"EN"_s, QString(), u"ar"_s}) {
        i18n::setReceiptLang(code);
        EXPECT_EQ(i18n::receiptLang(), code == u"en"_s ? u"en"_s : u"ar"_s) << code.toStdString();
    }
}

TEST_F(I18nTest, InReceiptLangLendsTheReceiptLanguageForOneBuild) {
    i18n::setReceiptLang(u"en"_s);
    const QString inside = i18n::inReceiptLang([] { return i18n::tr(kName); });
    EXPECT_EQ(inside, u"Tovra"_s);
    EXPECT_EQ(i18n::tr(kName), kName);
    EXPECT_EQ(i18n::appLang(), u"ar"_s);

    // And the other way round: an English UI printing Arabic receipts.
    i18n::setAppLang(u"en"_s);
    i18n::setReceiptLang(u"ar"_s);
    EXPECT_EQ(i18n::inReceiptLang([] { return i18n::tr(kName); }), kName);
    EXPECT_EQ(i18n::tr(kName), u"Tovra"_s);
}

TEST_F(I18nTest, InReceiptLangRestoresTheLanguageWhenTheBuildThrows) {
    i18n::setReceiptLang(u"en"_s);
    QString seen;
    EXPECT_THROW(i18n::inReceiptLang([&]() -> int {
                     seen = i18n::tr(kName);
                     throw std::runtime_error("printer gone");
                 }),
                 std::runtime_error);
    EXPECT_EQ(seen, u"Tovra"_s);
    EXPECT_EQ(i18n::appLang(), u"ar"_s);
    EXPECT_EQ(i18n::tr(kName), kName);
}

TEST_F(I18nTest, NestedInReceiptLangIsHarmless) {
    i18n::setReceiptLang(u"en"_s);
    bool ran = false;
    i18n::inReceiptLang([&] {
        i18n::inReceiptLang([&] { ran = i18n::appLang() == u"en"_s; });
        EXPECT_EQ(i18n::appLang(), u"en"_s);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(i18n::appLang(), u"ar"_s);
}

}  // namespace
