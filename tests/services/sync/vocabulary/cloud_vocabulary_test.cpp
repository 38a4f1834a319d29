// The cloud tree's paths, the command labels, codes, pairing texts and relative ages.
#include "core/i18n.h"
#include "platform/random.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <gtest/gtest.h>

namespace {

using namespace cloud;

// Every instance builder roots its path under "shops/<shop id>/", while the static member and pair
// builders take every id as an argument; the long device id and the command id are placed
// unchanged, so any trimming or case change would fail the match.
TEST(CloudPaths, EveryBuilderWithIdsVerbatim) {
    const CloudPaths p(QStringLiteral("S1"));
    const QString dev = QStringLiteral("D123456789");
    // Each case pairs a built path with the text it must equal; converting to std::string makes a
    // failure print both sides.
    const std::pair<QString, const char*> cases[] = {
        {p.meta(), "shops/S1/meta"},
        {p.devices(), "shops/S1/devices"},
        {p.device(dev), "shops/S1/devices/D123456789"},
        {p.liveAll(), "shops/S1/live"},
        {p.live(dev), "shops/S1/live/D123456789"},
        {p.days(dev), "shops/S1/days/D123456789"},
        {p.sales(dev), "shops/S1/sales/D123456789"},
        {p.stock(dev), "shops/S1/stock/D123456789"},
        {p.expiry(dev), "shops/S1/expiry/D123456789"},
        {p.shifts(dev), "shops/S1/shifts/D123456789"},
        {p.debtors(dev), "shops/S1/debtors/D123456789"},
        {p.expenses(dev), "shops/S1/expenses/D123456789"},
        {p.ctl(dev), "shops/S1/ctl/D123456789"},
        {p.lock(dev), "shops/S1/ctl/D123456789/lock"},
        {p.cmd(dev, QStringLiteral("1700000000000ABCD")), "shops/S1/ctl/D123456789/cmds/1700000000000ABCD"},
        {p.out(QStringLiteral("1700000000000ABCD")), "shops/S1/out/1700000000000ABCD"},
        {CloudPaths::member(QStringLiteral("S1"), QStringLiteral("U9")), "members/S1/U9"},
        {CloudPaths::pair(QStringLiteral("ABCDEFGHJK")), "pair/ABCDEFGHJK"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(path.toStdString(), expected);
}

// Labels follow the app language at the moment of the call: the first read is in Arabic, the
// second in English, and the language is set back to Arabic so later tests start from the same
// language.
TEST(Cmd, LabelsInOrderAndTranslated) {
    auto labels = Cmd::labels();
    // Fourteen kinds; a new command needs its kind and English label added to both lists below, in
    // the same position.
    ASSERT_EQ(labels.size(), 14);
    EXPECT_EQ(labels.first(), (QPair<QString, QString>{"ping", QStringLiteral("فحص الاتصال")}));
    EXPECT_EQ(labels.last().first, QStringLiteral("catalog_info"));
    // The language is restored on the line after the call, before any check runs, so a failing
    // expectation cannot leave English set for later tests.
    i18n::setAppLang(QStringLiteral("en"));
    labels = Cmd::labels();
    i18n::setAppLang(QStringLiteral("ar"));
    QStringList kinds, english;
    for (const auto& [kind, label] : labels) {
        kinds << kind;
        english << label;
    }
    EXPECT_EQ(kinds, (QStringList{"ping", "message", "close_shift", "set_price", "set_active", "adjust_stock", "void_sale",
                                  "sync", "backup", "quit", "mgr_rec", "upsert_product", "mobile_sale", "catalog_info"}));
    EXPECT_EQ(english, (QStringList{"Connection check", "Message", "Close shift", "Edit price", "Enable/disable product",
                                    "Stock adjustment", "Void invoice", "Full sync", "Backup", "Close the app",
                                    "Save manager login", "Add/edit product", "Sale from mobile", "Categories"}));
}

TEST(Codes, DrawnFromTheAlphabetOnly) {
    // A scripted source whose draws (four bytes each, big-endian) are 0, 1, ... 31: each
    // picks the alphabet's character at that index, so the codes walk the alphabet in order.
    QByteArray bytes;
    // Each draw is three zero bytes followed by the index, so a big-endian four-byte read yields
    // exactly 0, 1, …, 31.
    for (int i = 0; i < 32; ++i) bytes.append(QByteArray(3, '\0') + char(i));
    platform::ScriptedRandom scripted(bytes);
    // While the scope is alive, randomCode and the key, password and pair-code draws below read
    // the scripted bytes.
    platform::ScopedRandom scope(scripted);
    EXPECT_EQ(randomCode(10), QStringLiteral("ABCDEFGHJK"));
    EXPECT_EQ(randomCode(22), QStringLiteral("LMNPQRSTUVWXYZ23456789"));
    QString all;
    // Two hundred more characters must still avoid the four look-alikes, whatever the source
    // returns after the scripted bytes.
    for (int i = 0; i < 20; ++i) all += randomCode(10);
    for (const QChar c : {u'I', u'O', u'0', u'1'}) EXPECT_FALSE(all.contains(c));
    EXPECT_EQ(newPairCode().size(), 10);
    const QString key = newDeviceKey();
    EXPECT_TRUE(key.startsWith(u'D'));
    EXPECT_EQ(key.size(), 10);
    EXPECT_EQ(devicePassword().size(), 24);
    // The address is the device key in lower case, followed by a fixed device domain.
    EXPECT_EQ(deviceEmail(QStringLiteral("D23ABCDEFG")), QStringLiteral("d23abcdefg@devices.tovra.app"));
}

TEST(PairCodes, NormalisePrettyAndParse) {
    EXPECT_EQ(normalizeCode(QStringLiteral(" ab3d-e f9h jk ")), QStringLiteral("AB3DEF9HJK"));
    EXPECT_EQ(normalizeCode(QStringLiteral("abcde-fghjk-23")).size(), 12);
    EXPECT_EQ(prettyCode(QStringLiteral("ABCDEFGHJK")), QStringLiteral("ABCDE-FGHJK"));
    EXPECT_EQ(prettyCode(QStringLiteral("ABCDEFGHJ")), QStringLiteral("ABCDEFGHJ"));
    EXPECT_EQ(pairQrPayload(QStringLiteral("ABCDEFGHJK"), QStringLiteral("db.example")),
              QStringLiteral("tovra://pair?c=ABCDEFGHJK&h=db.example"));
    const struct {
        const char* text;
        std::optional<PairPayload> expected;
    } cases[] = {
        {"ABCDE-FGHJK", PairPayload{"ABCDEFGHJK", ""}},
        {"  abcde fghjk ", PairPayload{"ABCDEFGHJK", ""}},
        {"tovra://pair?c=ABCDEFGHJK&h=db.example", PairPayload{"ABCDEFGHJK", "db.example"}},
        {"tovra://pair?c=abcde-fghjk", PairPayload{"ABCDEFGHJK", ""}},
        {"tovra://pair?c=ABCDEFGHJ&h=X", std::nullopt},  // 9 in "c", though the whole text has more
        {"tovra://pair?h=db.example", std::nullopt},
        {"ABCDEFGHJKL", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePairPayload(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Spans round down: below 60000 ms, including negative ages, is "just now"; 3599999 ms gives 59
// minutes, 86399999 ms gives 23 hours, and 3 days plus 5 ms gives 3 days.
TEST(Ago, SpansInBothLanguages) {
    const struct {
        qint64 ms;
        const char* arabic;
        const char* english;
    } cases[] = {
        {-5, "دلوقتي", "Just now"},
        {59999, "دلوقتي", "Just now"},
        {60000, "من 1 دقيقة", "1 min ago"},
        {3599999, "من 59 دقيقة", "59 min ago"},
        {3600000, "من 1 ساعة", "1 h ago"},
        {86399999, "من 23 ساعة", "23 h ago"},
        {86400000, "من 1 يوم", "1 d ago"},
        {3 * 86400000LL + 5, "من 3 يوم", "3 d ago"},
    };
    // Each age is checked in Arabic, then English, and the language is switched back before the
    // next case.
    for (const auto& c : cases) {
        EXPECT_EQ(ago(c.ms), QString::fromUtf8(c.arabic)) << c.ms;
        i18n::setAppLang(QStringLiteral("en"));
        EXPECT_EQ(ago(c.ms), QString::fromUtf8(c.english)) << c.ms;
        i18n::setAppLang(QStringLiteral("ar"));
    }
}

}  // namespace
