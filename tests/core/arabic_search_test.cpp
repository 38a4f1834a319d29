/*
 * Checks core::normalizeArabic, which turns product text into a search key. Per the cases, hamza
 * and madda forms on alef become bare alef, and teh marbuta becomes heh. Alef maksura becomes yeh,
 * diacritics and tatweel are dropped, and Arabic-Indic digits become ASCII. Latin is lowercased
 * and the ends are trimmed. The table test checks each rule on its own; the second test checks
 * that two spellings meet in one key.
 */
#include "core/arabic_search.h"

#include <gtest/gtest.h>

namespace {

using core::normalizeArabic;

// One row: what names the rule in the failure message; text is the input and key the expected key,
// both null-terminated UTF-16 literals.
struct Case {
    const char* what;
    const char16_t* text;
    const char16_t* key;
};

// Arabic written with code points so that every letter form under test is unmistakable.
const Case kCases[] = {
    {"hamza above and teh marbuta", u"\u0623\u0631\u0628\u0639\u0629", u"\u0627\u0631\u0628\u0639\u0647"},
    {"hamza below", u"\u0625\u0633\u0644\u0627\u0645", u"\u0627\u0633\u0644\u0627\u0645"},
    {"madda", u"\u0622\u0645\u0627\u0644", u"\u0627\u0645\u0627\u0644"},
    {"waw with hamza stays", u"\u0645\u0624\u0645\u0646", u"\u0645\u0624\u0645\u0646"},
    {"yeh with hamza stays", u"\u0645\u0627\u0626\u0629", u"\u0645\u0627\u0626\u0647"},
    {"alef maksura", u"\u0645\u0635\u0637\u0641\u0649", u"\u0645\u0635\u0637\u0641\u064A"},
    {"harakat and shadda", u"\u0633\u064F\u0643\u0651\u064E\u0631", u"\u0633\u0643\u0631"},
    {"tanween and the block's ends", u"\u0643\u064B\u0628\u065F\u064D", u"\u0643\u0628"},
    {"superscript alef is no diacritic", u"\u0647\u0670\u0630\u0627", u"\u0647\u0670\u0630\u0627"},
    {"tatweel", u"\u0633\u0640\u0640\u0643\u0631", u"\u0633\u0643\u0631"},
    {"Arabic-Indic digits", u"\u0661\u0662\u0669\u0660", u"1290"},
    {"extended Arabic-Indic digits", u"\u06F4\u06F5\u06F6", u"456"},
    {"Latin capitals", u"PEPSI Cola 1L", u"pepsi cola 1l"},
    {"ends trimmed, inner blanks kept", u"  \u0623\u0631\u0632  \u0645\u0635\u0631\u064A\t\n",
     u"\u0627\u0631\u0632  \u0645\u0635\u0631\u064A"},
    {"characters outside the BMP pass", u"\U0001F34E\u0629", u"\U0001F34E\u0647"},
    {"empty", u"", u""},
    {"nothing left after dropping", u" \u064E\u0640 ", u""},
};

TEST(ArabicSearchTest, BuildsTheSearchKey) {
    for (const Case& c : kCases) {
        // The row's label is streamed after a failure so the broken rule is named.
        EXPECT_EQ(normalizeArabic(QStringView(c.text)), QString::fromUtf16(c.key)) << c.what;
    }
}

TEST(ArabicSearchTest, SpellingVariantsMeetInOneKey) {
    // Mineral water as it is stored and as a cashier might type it: another hamza form, heh
    // for teh marbuta, a diacritic and tatweel.
    const QString stored = QString::fromUtf16(
        u"\u0645\u064A\u0627\u0647 \u0623\u0645\u0644 \u0645\u0639\u062F\u0646\u064A\u0629");
    const QString typed =
        QString::fromUtf16(u"\u0627\u0645\u0644 \u0645\u0639\u0640\u062F\u0646\u0650\u064A\u0647");
    // Containment, not equality: the typed query covers only the last two words of the stored
    // name.
    EXPECT_TRUE(normalizeArabic(stored).contains(normalizeArabic(typed)));
    // Normalizing a key again must change nothing, so a key stored already normalized still
    // matches a fresh one.
    EXPECT_EQ(normalizeArabic(normalizeArabic(stored)), normalizeArabic(stored));  // a key is its own key
}

}  // namespace
