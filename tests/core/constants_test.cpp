#include "core/constants.h"
#include "core/i18n.h"
#include "core/text_table.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace {

class ConstantsTest : public ::testing::Test {
  protected:
    void SetUp() override { i18n::setAppLang(u"ar"_s); }
    void TearDown() override { i18n::setAppLang(u"ar"_s); }
};

const QStringList kAdjustReasonsEn{u"Stock count"_s,      u"Damaged"_s,       u"Expired"_s,
                                   u"Theft / shortage"_s, u"Gift / sample"_s, u"Correction"_s};

// The English of an Arabic text per the table; the Arabic sources are checked against the
// table's keys this way instead of being written out a second time.
QString englishOf(const QString& arabic) {
    const QString* en = i18n::TextTable::instance().english(arabic);
    return en ? *en : u"<no row: "_s + arabic + u'>';
}

TEST_F(ConstantsTest, NameAndSloganFollowTheLanguageAtEachRead) {
    const QString name = core::kAppName();
    const QString tagline = core::kTagline();
    // The slogan the receipt prints under the name, word for word.
    EXPECT_EQ(tagline, u"كل توفرا محسوب"_s);
    EXPECT_EQ(englishOf(name), u"Tovra"_s);
    EXPECT_EQ(englishOf(tagline), u"Every penny counts"_s);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(core::kAppName(), u"Tovra"_s);
    EXPECT_EQ(core::kTagline(), u"Every penny counts"_s);
    i18n::setAppLang(u"ar"_s);
    EXPECT_EQ(core::kAppName(), name);
}

TEST_F(ConstantsTest, AdjustReasonsAreTranslatedAtEveryCall) {
    const QStringList arabic = core::kAdjustReasons();
    ASSERT_EQ(arabic.size(), 6);
    for (qsizetype i = 0; i < arabic.size(); ++i) EXPECT_EQ(englishOf(arabic[i]), kAdjustReasonsEn[i]);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(core::kAdjustReasons(), kAdjustReasonsEn);
    i18n::setAppLang(u"ar"_s);
    EXPECT_EQ(core::kAdjustReasons(), arabic);
}

// The interface's lists speak the language of the moment: a list read after a change of the
// language speaks the new one, whichever language it was first read in.
TEST_F(ConstantsTest, LabelListsFollowTheLanguageAtEveryRead) {
    const QStringList unitLabels{u"Piece"_s, u"kg"_s, u"Pack"_s, u"Carton"_s, u"Liter"_s, u"Meter"_s};
    const QStringList roleLabels{u"System manager (owner)"_s, u"Branch / store manager"_s, u"Cashier"_s,
                                 u"Storekeeper"_s};
    const QStringList expenseLabels{u"Rent"_s,
                                    u"Electricity and water"_s,
                                    u"Salaries"_s,
                                    u"Transport and shipping"_s,
                                    u"Maintenance"_s,
                                    u"Cleaning"_s,
                                    u"Office supplies"_s,
                                    u"Taxes and fees"_s,
                                    u"Other"_s};
    const auto labelsOf = [](const core::LabelMap& map) {
        QStringList labels;
        for (const auto& e : map) labels << e.label;
        return labels;
    };
    // Arabic, English, then Arabic again: each read follows the switch before it.
    for (const char* lang : {"ar", "en", "ar"}) {
        SCOPED_TRACE(lang);
        const bool en = lang == std::string_view("en");
        i18n::setAppLang(QString::fromLatin1(lang));
        const core::LabelMap units = core::kUnits();
        const core::LabelMap roles = core::kRoleNames();
        const QStringList expenses = core::kExpenseCategories();
        EXPECT_EQ(units.keys(),
                  (QStringList{u"piece"_s, u"kg"_s, u"pack"_s, u"carton"_s, u"liter"_s, u"meter"_s}));
        EXPECT_EQ(roles.keys(), (QStringList{u"owner"_s, u"manager"_s, u"cashier"_s, u"stock"_s}));
        ASSERT_EQ(expenses.size(), expenseLabels.size());
        if (en) {
            EXPECT_EQ(labelsOf(units), unitLabels);
            EXPECT_EQ(labelsOf(roles), roleLabels);
            EXPECT_EQ(expenses, expenseLabels);
        } else {
            EXPECT_EQ(labelsOf(units).first(), u"قطعة"_s);
            EXPECT_EQ(labelsOf(roles).first(), u"مدير النظام (المالك)"_s);
            EXPECT_EQ(expenses.first(), u"إيجار"_s);
            for (qsizetype i = 0; i < expenses.size(); ++i)
                EXPECT_EQ(englishOf(expenses[i]), expenseLabels[i]);
        }
    }
}

// A stored word of the system's own (an expense category, an adjustment reason) is named in the
// language of the moment, whether it was recorded in Arabic or in English; a word a person
// typed stays as stored.
TEST_F(ConstantsTest, StoredBuiltInWordsAreNamedInTheLanguageOfTheMoment) {
    struct Case {
        QString (*name)(const QString&);
        QString stored, arabic, english;
    };
    const Case cases[] = {
        {core::expenseCategoryName, u"إيجار"_s, u"إيجار"_s, u"Rent"_s},
        {core::expenseCategoryName, u"Rent"_s, u"إيجار"_s, u"Rent"_s},
        {core::expenseCategoryName, u"أخرى"_s, u"أخرى"_s, u"Other"_s},
        {core::expenseCategoryName, u"عيش للعمال"_s, u"عيش للعمال"_s, u"عيش للعمال"_s},  // typed
        {core::expenseCategoryName, QString(), QString(), QString()},
        {core::adjustReasonName, u"جرد"_s, u"جرد"_s, u"Stock count"_s},
        {core::adjustReasonName, u"Damaged"_s, u"تالف"_s, u"Damaged"_s},
        {core::adjustReasonName, u"سرقة/عجز"_s, u"سرقة/عجز"_s, u"Theft / shortage"_s},
        {core::adjustReasonName, u"كسر في المخزن"_s, u"كسر في المخزن"_s, u"كسر في المخزن"_s},  // typed
        {core::adjustReasonName, u"Rent"_s, u"Rent"_s, u"Rent"_s},  // another list's word
    };
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        const bool en = lang == std::string_view("en");
        for (const Case& c : cases)
            EXPECT_EQ(c.name(c.stored), en ? c.english : c.arabic) << lang << " " << c.stored.toStdString();
    }
}

// A quantity with its unit word: Arabic as the figure and the unit's name; English with the
// plural, and the singular for exactly one whole unit.
TEST_F(ConstantsTest, QuantitiesNameTheirUnitInTheRightNumber) {
    struct Case {
        qint64 qty;
        bool weighted;
        const char* unit;
        QString arabic, english;
    };
    const Case cases[] = {
        {20'000, false, "piece", u"20 قطعة"_s, u"20 pieces"_s},
        {1'000, false, "piece", u"1 قطعة"_s, u"1 piece"_s},
        {0, false, "piece", u"0 قطعة"_s, u"0 pieces"_s},
        {-2'000, false, "piece", u"-2 قطعة"_s, u"-2 pieces"_s},
        {1'500, false, "liter", u"1.5 لتر"_s, u"1.5 liters"_s},
        {1'000, false, "liter", u"1 لتر"_s, u"1 liter"_s},
        {1'000, false, "pack", u"1 عبوة"_s, u"1 pack"_s},
        {3'000, false, "carton", u"3 كرتونة"_s, u"3 cartons"_s},
        {1'000, false, "meter", u"1 متر"_s, u"1 meter"_s},
        {1'000, true, "kg", u"1.000 كجم"_s, u"1.000 kg"_s},
        {2'500, true, "kg", u"2.500 كجم"_s, u"2.500 kg"_s},
        {1'000, false, "قطعة", u"1 قطعة"_s, u"1 piece"_s},  // stored as its Arabic name
        {4'000, false, "bundle", u"4 "_s, u"4 "_s},         // not listed: no label
        {4'000, false, "", u"4 "_s, u"4 "_s},
    };
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        const bool en = lang == std::string_view("en");
        for (const Case& c : cases)
            EXPECT_EQ(core::qtyWithUnit(c.qty, c.weighted, QString::fromUtf8(c.unit)),
                      en ? c.english : c.arabic)
                << lang << " " << c.qty << " " << c.unit;
    }
}

TEST_F(ConstantsTest, LabelMapLooksUpByExactKey) {
    const core::LabelMap map{{u"piece"_s, u"Piece"_s}, {u"kg"_s, u"kg"_s}};
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(u"piece"), u"Piece"_s);
    EXPECT_TRUE(map.contains(u"kg"));
    EXPECT_FALSE(map.contains(u"Piece"));
    EXPECT_EQ(map.value(u"box"), QString());
    EXPECT_EQ(map.value(u"box", u"box"_s), u"box"_s);
}

TEST_F(ConstantsTest, RoleRankOutranksOnlyTheExactOwnerAndManagerKeys) {
    const struct {
        QString role;
        int rank;
    } cases[] = {
        {u"owner"_s, 3}, {u"manager"_s, 2}, {u"cashier"_s, 1}, {u"stock"_s, 1},
        {u"Owner"_s, 1}, {u"owner "_s, 1},  {u"admin"_s, 1},   {QString(), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(core::roleRank(c.role), c.rank) << c.role.toStdString();
}

}  // namespace

namespace {

// A unit is named in the language of the moment, whatever language the kept list took: by its
// key, or by its Arabic name when that is what was stored; any other unit answers the fallback.
TEST_F(ConstantsTest, UnitNamesFollowTheLanguageAtEveryCall) {
    struct Case {
        const char* unit;
        QString arabic, english;
    };
    const Case cases[] = {
        {"piece", u"قطعة"_s, u"Piece"_s},
        {"kg", u"كجم"_s, u"kg"_s},
        {"carton", u"كرتونة"_s, u"Carton"_s},
        {"قطعة", u"قطعة"_s, u"Piece"_s},  // stored as its Arabic name
        {"bundle", u"?"_s, u"?"_s},
        {"", u"?"_s, u"?"_s},
    };
    for (const char* lang : {"ar", "en", "ar"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        for (const Case& c : cases) {
            const bool en = lang == std::string_view("en");
            EXPECT_EQ(core::unitName(QString::fromUtf8(c.unit), u"?"_s), en ? c.english : c.arabic)
                << lang << " " << c.unit;
        }
    }
}

}  // namespace
