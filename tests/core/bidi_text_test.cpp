// Names and times put into sentences keep their own direction; saved texts lose the controls
// that could make them read as something else.
#include "core/bidi_text.h"

#include <gtest/gtest.h>

namespace {

TEST(BidiTextTest, IsolatesWrapTextAndLeaveEmptyTextEmpty) {
    EXPECT_EQ(core::isolated(QStringLiteral("أحمد")), QStringLiteral("\u2068أحمد\u2069"));
    EXPECT_EQ(core::isolated(QStringLiteral("10:30 AM")), QStringLiteral("\u206810:30 AM\u2069"));
    EXPECT_TRUE(core::isolated(QString()).isEmpty());
    // An isolate inside a name stays balanced within the outer one.
    const QString nested = core::isolated(core::isolated(QStringLiteral("Ali")));
    EXPECT_EQ(nested.count(QChar(0x2068)), nested.count(QChar(0x2069)));
}

TEST(BidiTextTest, SavedTextsLoseOverridesButKeepMarksAndIsolates) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"Cheese \u202Effo %05", u"Cheese ffo %05"},
        {u"\u202A\u202B\u202C\u202D\u202E", u""},
        {u"a\u200Eb\u200Fc", u"a\u200Eb\u200Fc"},
        {u"\u2066x\u2069 \u2067y\u2069 \u2068z\u2069", u"\u2066x\u2069 \u2067y\u2069 \u2068z\u2069"},
        {u"سكر \u202Dkg", u"سكر kg"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::withoutBidiOverrides(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

}  // namespace
