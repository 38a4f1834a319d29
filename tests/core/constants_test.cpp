#include "core/constants.h"
#include "core/i18n.h"
#include "core/text_table.h"

#include <gtest/gtest.h>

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

// The only test that touches the three lists kept from their first use, so that first use
// happens here, in English.
TEST_F(ConstantsTest, LabelListsKeepTheLanguageOfTheirFirstUse) {
    i18n::setAppLang(u"en"_s);
    const core::LabelMap& units = core::kUnits();
    const core::LabelMap& roles = core::kRoleNames();
    const QStringList& expenses = core::kExpenseCategories();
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

    const auto check = [&] {
        EXPECT_EQ(units.keys(),
                  (QStringList{u"piece"_s, u"kg"_s, u"pack"_s, u"carton"_s, u"liter"_s, u"meter"_s}));
        QStringList labels;
        for (const auto& e : units) labels << e.label;
        EXPECT_EQ(labels, unitLabels);
        EXPECT_EQ(roles.keys(), (QStringList{u"owner"_s, u"manager"_s, u"cashier"_s, u"stock"_s}));
        labels.clear();
        for (const auto& e : roles) labels << e.label;
        EXPECT_EQ(labels, roleLabels);
        EXPECT_EQ(expenses, expenseLabels);
    };
    check();

    i18n::setAppLang(u"ar"_s);
    EXPECT_EQ(&core::kUnits(), &units);  // the same list, built once
    check();
    // A list that is translated at every call has moved on to Arabic meanwhile.
    EXPECT_NE(core::kAdjustReasons(), kAdjustReasonsEn);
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
