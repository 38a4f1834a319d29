#include "core/text_table.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(TextTableTest, BuiltInTableHoldsEveryRowOnce) {
    const i18n::TextTable& table = i18n::TextTable::instance();
    EXPECT_TRUE(table.problems().isEmpty()) << table.problems().join(u'\n').toStdString();
    EXPECT_GE(table.rowCount(), 1652);
    EXPECT_EQ(QSet<QString>(table.keys().cbegin(), table.keys().cend()).size(), table.rowCount());
    EXPECT_GE(table.translatedCount(), 328);
    EXPECT_LE(table.translatedCount(), table.rowCount());
    ASSERT_FALSE(table.keys().isEmpty());
    const QString* first = table.english(table.keys().first());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, u"Tovra"_s);
}

TEST(TextTableTest, BuiltInKeysKeepTheirExactCharacters) {
    const QStringList& keys = i18n::TextTable::instance().keys();
    const auto any = [&](auto pred) { return std::any_of(keys.cbegin(), keys.cend(), pred); };
    // Line breaks arrive as real line breaks, not as a backslash and an n.
    EXPECT_TRUE(any([](const QString& k) { return k.contains(u'\n'); }));
    EXPECT_FALSE(any([](const QString& k) { return k.contains(u'\\'); }));
    // Blanks at either end are part of the key.
    EXPECT_TRUE(any([](const QString& k) { return k.startsWith(u' '); }));
    EXPECT_TRUE(any([](const QString& k) { return k.endsWith(u' '); }));
    EXPECT_TRUE(any([](const QString& k) { return k.contains(u"{0}"_s); }));
}

TEST(TextTableTest, ParsesRowsAndSkipsWhatIsNotARow) {
    const QByteArray data =
        "{\"ar\":\"\xd8\xa3\",\"en\":\"A\"}\r\n"  // CRLF line end
        "\n"                                      // blank lines are nothing
        "   \n"
        "{\"ar\":\"two\\nlines \",\"en\":\"Two\\nlines\"}\n"
        "{\"ar\":\"not yet\",\"en\":\"\"}\n"  // a key without English yet
        "{\"ar\":\"no en\"}\n"
        "{\"ar\":\"\xd8\xa3\",\"en\":\"again\"}\n"  // repeated key: the first row wins
        "not json\n"
        "[\"a\",\"b\"]\n"
        "{\"ar\":\"\",\"en\":\"empty key\"}\n"
        "{\"ar\":5,\"en\":\"number key\"}\n"
        "{\"ar\":\"number en\",\"en\":7}\n"
        "{\"ar\":\"last\",\"en\":\"Last\"}";  // no line end at the end of the file
    const i18n::TextTable t = i18n::TextTable::fromJsonLines(data);

    EXPECT_EQ(t.keys(), (QStringList{u"أ"_s, u"two\nlines "_s, u"not yet"_s, u"no en"_s, u"last"_s}));
    EXPECT_EQ(t.translatedCount(), 3);
    const struct {
        QString key;
        const char* want;  // nullptr: no English
    } cases[] = {
        {u"أ"_s, "A"},
        {u"two\nlines "_s, "Two\nlines"},
        {u"two\nlines"_s, nullptr},  // without its trailing blank it is another text
        {u"not yet"_s, nullptr},
        {u"no en"_s, nullptr},
        {u"last"_s, "Last"},
        {u"number en"_s, nullptr},
        {QString(), nullptr},
    };
    for (const auto& c : cases) {
        const QString* en = t.english(c.key);
        if (c.want) {
            EXPECT_TRUE(en && *en == QString::fromUtf8(c.want)) << c.key.toStdString();
        } else {
            EXPECT_EQ(en, nullptr) << c.key.toStdString();
        }
    }
    // Each skipped line is reported with its line number.
    const QStringList& p = t.problems();
    ASSERT_EQ(p.size(), 6) << p.join(u'\n').toStdString();
    const char* lines[] = {"line 7:", "line 8:", "line 9:", "line 10:", "line 11:", "line 12:"};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(p.at(i).startsWith(QLatin1String(lines[i]))) << p.at(i).toStdString();
}

TEST(TextTableTest, EmptyDataIsAnEmptyTable) {
    const i18n::TextTable t = i18n::TextTable::fromJsonLines({});
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_TRUE(t.problems().isEmpty());
    EXPECT_EQ(t.english(u"x"_s), nullptr);
}

}  // namespace
