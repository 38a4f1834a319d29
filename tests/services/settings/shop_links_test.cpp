/*
 * Tests the shop-link settings code. ShopLink::parse turns a stored value into links. The test
 * also covers the fixed table of link types with its fallback, smartLink building the final link
 * for each type, and intlPhone normalising typed numbers into international form. Each case table
 * runs under SCOPED_TRACE, so a failure names its input.
 */
#include "services/settings/shop_links.h"

#include "core/text_table.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using services::intlPhone;
using services::linkType;
using services::ShopLink;
using services::smartLink;

// Builds a ValueMap from literal pairs, converting each UTF-8 key to QString, so test data can be
// written inline.
ValueMap map(std::initializer_list<std::pair<const char*, Value>> entries) {
    ValueMap m;
    for (const auto& [k, v] : entries) m.insert(QString::fromUtf8(k), v);
    return m;
}

TEST(ShopLinkParse, KeepsMapsInOrderAndSkipsTheRest) {
    // Anything that is not a list parses to no links: null, a bare map, a number, and even a
    // string that reads like an empty list.
    for (const Value& notAList : {Value(), Value(map({{"t", "phone"}})), Value(5), Value("[]")}) {
        SCOPED_TRACE(notAList.toString().toStdString());
        EXPECT_TRUE(ShopLink::parse(notAList).isEmpty());
    }

    // A map holding only a number still makes a link: the missing type becomes "text", 5 becomes
    // the text "5", and the caption is empty.
    const QList<ShopLink> numberOnly = ShopLink::parse(Value(ValueList{Value(map({{"v", 5}}))}));
    ASSERT_EQ(numberOnly.size(), 1);
    EXPECT_EQ(numberOnly[0], (ShopLink{"text", "5", ""}));

    // Of these five entries only the three maps survive, in order. In the third map, a null type
    // falls back to "text", a null value becomes empty, and the number caption 7 becomes "7".
    const Value raw(ValueList{
        Value(map({{"t", "whatsapp"}, {"v", "01012345678"}, {"c", "اطلب"}})),
        Value("not a link"),
        Value(map({{"t", Value()}, {"v", Value()}, {"c", 7}})),
        Value(ValueList{}),
        Value(map({{"t", "location"}, {"v", "30.1,31.2"}})),
    });
    const QList<ShopLink> links = ShopLink::parse(raw);
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0], (ShopLink{"whatsapp", "01012345678", "اطلب"}));
    EXPECT_EQ(links[1], (ShopLink{"text", "", "7"}));
    EXPECT_EQ(links[2], (ShopLink{"location", "30.1,31.2", ""}));
    // What the editor stores reads back the same.
    EXPECT_EQ(ShopLink::fromMap(links[0].toMap()), links[0]);
}

// The table has exactly eight rows in the editor's fixed order, and each one must carry a label
// and a hint.
TEST(LinkTypes, EightRowsInEditorOrderAndUnknownKeysAreText) {
    const QStringList keys = {"location", "facebook", "whatsapp", "instagram",
                              "tiktok",   "website",  "phone",    "text"};
    const QList<services::LinkType>& types = services::kLinkTypes();
    ASSERT_EQ(types.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(types[i].key, keys[i]);
        EXPECT_EQ(linkType(keys[i]).key, keys[i]);
        EXPECT_FALSE(types[i].label.isEmpty());
        EXPECT_FALSE(types[i].hint.isEmpty());
    }
    // Only some types have a default caption; "text" has none.
    EXPECT_EQ(linkType(u"location").defaultCaption, "لوكيشن المحل");
    EXPECT_EQ(linkType(u"whatsapp").defaultCaption, "اطلب على واتساب");
    EXPECT_TRUE(linkType(u"text").defaultCaption.isEmpty());
    // Lookup is by exact key, so "Phone" in another case, an unknown key and an empty string all
    // fall back to the "text" row.
    for (const QString& other : {QString("twitter"), QString("Phone"), QString()}) {
        EXPECT_EQ(linkType(other).key, "text") << other.toStdString();
    }
}

// The editor shows each type's label, hint and caption in the shop's language: each Arabic text
// needs its English row.
TEST(LinkTypes, EveryTextHasItsEnglishRow) {
    // This range is the main Arabic Unicode block. A text with any character in it must have an
    // English row in the text table.
    static const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    for (const services::LinkType& type : services::kLinkTypes()) {
        for (const QString& text : {type.label, type.hint, type.defaultCaption}) {
            SCOPED_TRACE(text.toStdString());
            if (text.contains(arabic)) {
                EXPECT_NE(i18n::TextTable::instance().english(text), nullptr);
            }
        }
    }
}

// Expected links by type. Coordinates need a decimal point and may be split by a comma, an Arabic
// comma or a space. "30,31" and Arabic-Indic digits fall through to a percent-encoded search
// query. Social names are trimmed of "@" and trailing slashes and appended to the profile URL,
// while hosts with a dot in a path are kept as links.
TEST(SmartLink, BuildsTheTextOfEachTypesCode) {
    const struct {
        const char* type;
        const char* value;
        const char* link;
    } cases[] = {
        // Blank values give nothing, whatever the type.
        {"location", "", ""},
        {"phone", "   ", ""},
        {"text", " \t ", ""},
        // Location: links, coordinates, addresses.
        {"location", "https://maps.app.goo.gl/abc", "https://maps.app.goo.gl/abc"},
        {"location", "goo.gl/maps/xyz", "https://goo.gl/maps/xyz"},
        {"location", "30.0444,31.2357", "https://maps.google.com/?q=30.0444,31.2357"},
        {"location", " 30.0444 ، 31.2357 ", "https://maps.google.com/?q=30.0444,31.2357"},
        {"location", "30.0444 31.2357", "https://maps.google.com/?q=30.0444,31.2357"},
        {"location", "-33.86, 151.2093", "https://maps.google.com/?q=-33.86,151.2093"},
        {"location", "30,31", "https://www.google.com/maps/search/?api=1&query=30%2C31"},
        {"location", "٣٠.٠٤٤٤,٣١.٢٣٥٧",
         "https://www.google.com/maps/search/?api=1&query="
         "%D9%A3%D9%A0.%D9%A0%D9%A4%D9%A4%D9%A4%2C%D9%A3%D9%A1.%D9%A2%D9%A3%D9%A5%D9%A7"},
        {"location", "شارع التحرير, الدقي",
         "https://www.google.com/maps/search/?api=1&query="
         "%D8%B4%D8%A7%D8%B1%D8%B9%20%D8%A7%D9%84%D8%AA%D8%AD%D8%B1%D9%8A%D8%B1%2C%20"
         "%D8%A7%D9%84%D8%AF%D9%82%D9%8A"},
        {"location", "Mall (2) ~ it's *here*!&x=1",
         "https://www.google.com/maps/search/?api=1&query=Mall%20(2)%20~%20it's%20*here*!%26x%3D1"},
        // Social pages: a name becomes the profile, a link only gets a scheme when it has none.
        {"facebook", "@tovra.market/", "https://www.facebook.com/tovra.market"},
        {"facebook", "  tovra.market//  ", "https://www.facebook.com/tovra.market"},
        {"facebook", "facebook.com/tovra/", "https://facebook.com/tovra/"},
        {"facebook", "www.facebook.com/tovra", "https://www.facebook.com/tovra"},
        {"facebook", "HTTP://FB.ME/tovra", "HTTP://FB.ME/tovra"},
        {"facebook", "tovra.company", "https://www.facebook.com/tovra.company"},
        {"instagram", "@tovra_shop", "https://www.instagram.com/tovra_shop"},
        {"tiktok", "@tovra", "https://www.tiktok.com/@tovra"},
        {"tiktok", "tiktok.com/@tovra", "https://tiktok.com/@tovra"},
        // Chat and telephone through intlPhone.
        {"whatsapp", "010 1234-5678", "https://wa.me/201012345678"},
        {"whatsapp", "+20 101 234 5678", "https://wa.me/201012345678"},
        {"whatsapp", "wa.me/201012345678", "https://wa.me/201012345678"},
        {"phone", "0512345678", "tel:+966512345678"},
        {"phone", "٠١٠١٢٣٤٥٦٧٨", "tel:+201012345678"},
        {"phone", "19999", "tel:+19999"},
        // Websites always get a scheme unless they carry one, in any case.
        {"website", "tovra.shop/menu", "https://tovra.shop/menu"},
        {"website", "HTTPS://Tovra.app", "HTTPS://Tovra.app"},
        {"website", "ftp://files.tovra.net", "ftp://files.tovra.net"},
        // Free text, and any type the table does not know, as typed but trimmed.
        {"text", "  كل توفرا محسوب  ", "كل توفرا محسوب"},
        {"twitter", " @tovra ", "@tovra"},
    };
    // Inputs are given as UTF-8 literals and converted before the call, so Arabic text compares
    // exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        EXPECT_EQ(smartLink(QString::fromUtf8(c.type), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.link));
    }
}

// Expected international digits, with no plus sign. At most one of "+" or "00" is removed, then
// the national forms are tried. For example, "010-1234 5678" loses its separators to give
// 01012345678, which is 0 and ten digits, so it becomes "20" followed by 1012345678. Numbers that
// match no form stay as typed, and digit sets the code does not read leave nothing.
TEST(IntlPhone, TriesEachNationalFormInTurn) {
    const struct {
        const char* typed;
        const char* intl;
    } cases[] = {
        {"+966 50 123 4567", "966501234567"},  // "+" dropped first
        {"00201012345678", "201012345678"},    // then "00"
        {"+0020", "0020"},                     // only one prefix goes
        {"01012345678", "201012345678"},       // Egyptian mobile: 0 and ten digits
        {"010-1234 5678", "201012345678"},
        {"0512345678", "966512345678"},   // Saudi mobile: 05 and eight digits
        {"1012345678", "201012345678"},   // Egyptian mobile without its 0
        {"0223456789", "0223456789"},     // a Cairo landline stays as typed
        {"٠١٠١٢٣٤٥٦٧٨", "201012345678"},  // Arabic-Indic digits
        {"۰۱۰۱۲۳۴۵۶۷۸", ""},              // Extended Arabic-Indic digits are dropped
        {"tel: 19999", "19999"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(intlPhone(QString::fromUtf8(c.typed)), QString::fromUtf8(c.intl));
    }
}

TEST(LinkHelpers, HandleAndScheme) {
    EXPECT_EQ(services::_handle(u"  @@name///  "), "@name");
    EXPECT_EQ(services::_handle(u"@"), "");
    EXPECT_EQ(services::_withHttps(u"Ftp://x"), "Ftp://x");
    EXPECT_EQ(services::_withHttps(u"mailto:x@y.com"), "https://mailto:x@y.com");
    EXPECT_EQ(services::_withHttps(u"1http://x"), "https://1http://x");
}

}  // namespace
