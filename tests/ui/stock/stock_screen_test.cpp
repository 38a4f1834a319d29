// The stock destination: the key figures, balances and shortages against the seeded shop, the
// near-expiry pills and tab, the moves tab, the count dialog, and following the catalogue.
#include "ui/stock/stock_screen.h"
#include "../window_keys.h"
#include "core/i18n.h"
#include "stock_fixture.h"
#include "ui/stock/adjust_dialog.h"
#include "ui/widgets/card_list.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using uitest::cairo;
constexpr qint64 kStockTestDay = 86'400'000;

class StockScreenTest : public uitest::StockTest {
  protected:
    ui::StockScreen& open() {
        _screen = std::make_unique<ui::StockScreen>(*_shop);
        _screen->resize(1100, 800);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    static QStringList ids(const QList<ui::StockRow>& rows) {
        QStringList out;
        for (const ui::StockRow& r : rows) out.append(r.product.id);
        return out;
    }
    void batch(const char* id, const char* product, qint64 qty, qint64 exp) {
        putMain(QStringLiteral("batches"), QString::fromLatin1(id),
                mireld::ValueMap{{"id", QString::fromLatin1(id)}, {"productId", QString::fromLatin1(product)},
                                 {"qty", qty}, {"exp", exp}, {"cost", qint64(100)}, {"ts", qint64(1)}});
    }
    std::unique_ptr<ui::StockScreen> _screen;
};

TEST_F(StockScreenTest, KeyFiguresBalancesAndShortagesOfTheSeededShop) {
    // A stopped product with stock counts in the value only; a product at 0 with a reorder level
    // is short and counts among the empty ones.
    setLevel(QStringLiteral("p-oil"), 3000);
    data::Product milk = product(QStringLiteral("p-milk"));
    milk.minStock = 1000;
    catalog().saveProduct(milk);
    ui::StockScreen& s = open();
    // tea 560 + cola 96 + cheese 750 + sugar 130 + bread 45 + stopped oil 240 (milk 0, soap below 0)
    EXPECT_EQ(s.figure(0), "1,821.00");
    EXPECT_EQ(s.figure(1), "2");  // cola at its level, milk at 0; sugar's 0 limit never short
    EXPECT_EQ(s.figure(2), "2");  // milk and soap; the stopped rice is not counted
    EXPECT_FALSE(s.built(ui::StockScreen::Shortages));  // built when first shown
    s.tabs()->setCurrentIndex(ui::StockScreen::Shortages);
    EXPECT_EQ(ids(s.shortages()), (QStringList{"p-cola", "p-milk"}));  // by name
    EXPECT_EQ(s.shortages()[0].level, 12000);
    EXPECT_EQ(ui::shortageColor(s.shortages()[0].level).name(), "#d97706");  // at its level: amber
    EXPECT_EQ(ui::shortageColor(s.shortages()[1].level).name(), "#dc2626");  // at 0: red
    EXPECT_FALSE(ids(s.balances()).contains("p-oil"));
    EXPECT_EQ(s.balances().size(), 7);
    // The search narrows the balances on every keystroke.
    uitest::typeText(s.search(), QStringLiteral("جبنة"));
    EXPECT_EQ(ids(s.balances()), QStringList{"p-cheese"});
    s.search()->setText(QStringLiteral("مفيش حاجة كده"));
    EXPECT_TRUE(s.list(ui::StockScreen::Balances)->showingEmpty());
}

// A level stored out of range (a barcode counted as pieces by an older build) spoils the stock
// value alone: it is said to be out of range, on its tile and on its row, and the other figures
// and rows go on.
TEST_F(StockScreenTest, ALevelStoredOutOfRangeSpoilsOnlyItsValue) {
    putMain(QStringLiteral("levels"), QStringLiteral("p-tea"),
            mireld::ValueMap{{"id", "p-tea"}, {"qty", qint64(6'221'234'567'890'000)}});
    catalog().load();
    data::Product milk = product(QStringLiteral("p-milk"));
    milk.minStock = 1000;
    catalog().saveProduct(milk);
    ui::StockScreen& s = open();
    EXPECT_EQ(s.figure(0), "خارج المسموح");
    EXPECT_EQ(s.figure(1), "2");
    EXPECT_EQ(s.figure(2), "2");
    ASSERT_TRUE(ids(s.balances()).contains("p-tea"));
    const QImage shown = s.grab().toImage();  // every row painted, the spoilt one too
    EXPECT_FALSE(shown.isNull());
    i18n::setAppLang(QStringLiteral("en"));
    EXPECT_EQ(i18n::tr(QStringLiteral("خارج المسموح")), "Out of range");
    i18n::setAppLang(QStringLiteral("ar"));
}

TEST_F(StockScreenTest, FollowsTheCatalogueAndRefreshesOnceWhenShownAgain) {
    ui::StockScreen& s = open();
    s.tabs()->setCurrentIndex(ui::StockScreen::Shortages);
    setLevel(QStringLiteral("p-milk"), 4000);
    QApplication::processEvents();
    EXPECT_EQ(s.figure(2), "1");
    s.hide();
    setLevel(QStringLiteral("p-soap"), 1000);
    setLevel(QStringLiteral("p-tea"), 0);
    QApplication::processEvents();
    EXPECT_EQ(s.figure(2), "1");  // hidden: only marked stale
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(s.figure(2), "1");  // tea now empty, soap no longer
    EXPECT_EQ(ids(s.shortages()), (QStringList{"p-cola", "p-tea"})) << "by name";
}

TEST_F(StockScreenTest, ExpiryPillsByWholeDaysTruncatedTowardZero) {
    const qint64 now = _clock.nowMs();  // 5 March 10:00
    struct Case {
        qint64 exp;
        const char16_t* text;
        const char* english;
        bool expired;
    };
    // Arabic counts two in the dual and three to ten in the plural; English one in the singular.
    const Case cases[] = {
        {now - 2 * kStockTestDay, u"منتهي 03/03/2026", nullptr, true},
        {now - 20 * 3600'000LL, u"04/03/2026 (0 يوم)", "04/03/2026 (0 days)", false},
        {now + 1 * kStockTestDay, u"06/03/2026 (1 يوم)", "06/03/2026 (1 day)", false},
        {now + 2 * kStockTestDay, u"07/03/2026 (يومين)", "07/03/2026 (2 days)", false},
        {now + 3 * kStockTestDay, u"08/03/2026 (3 أيام)", "08/03/2026 (3 days)", false},
        {now + 7 * kStockTestDay, u"12/03/2026 (7 أيام)", "12/03/2026 (7 days)", false},
        {now + 10 * kStockTestDay, u"15/03/2026 (10 أيام)", "15/03/2026 (10 days)", false},
        {now + 11 * kStockTestDay, u"16/03/2026 (11 يوم)", "16/03/2026 (11 days)", false},
        {now + 3600'000LL, u"05/03/2026 (0 يوم)", "05/03/2026 (0 days)", false},
    };
    for (const Case& c : cases) {
        const ui::ExpiryPill p = ui::expiryPill(c.exp, now);
        EXPECT_EQ(p.text, QString::fromUtf16(c.text));
        EXPECT_EQ(p.expired, c.expired);
    }
    i18n::setAppLang(QStringLiteral("en"));
    for (const Case& c : cases) {
        if (c.english) {
            EXPECT_EQ(ui::expiryPill(c.exp, now).text, QString::fromLatin1(c.english));
        }
    }
    i18n::setAppLang(QStringLiteral("ar"));
    // The day Cairo's clocks skip midnight: the batch picked for that day starts at 01:00.
    const qint64 dstDay = cairo("2026-04-24T01:00:00");
    EXPECT_EQ(ui::expiryPill(dstDay, cairo("2026-04-22T12:00:00")).text, "24/04/2026 (1 يوم)");
    EXPECT_EQ(ui::expiryPill(dstDay, cairo("2026-04-25T12:00:00")).text, "منتهي 24/04/2026");
}

TEST_F(StockScreenTest, NearExpiryTabListsWhatTheWarningWindowHoldsAndLoadsWhenShown) {
    const qint64 now = _clock.nowMs();
    batch("b-past", "p-tea", 1000, now - 2 * kStockTestDay);
    batch("b-ahead", "p-cheese", 1500, now + 3 * kStockTestDay);
    batch("b-gone", "p-tea", 0, now + kStockTestDay);           // nothing left
    batch("b-none", "p-tea", 1000, 0);                          // no date
    batch("b-far", "p-tea", 1000, now + 20 * kStockTestDay);    // beyond 14 days
    batch("b-orphan", "p-deleted", 1000, now + kStockTestDay);  // shows "—"
    ui::StockScreen& s = open();
    EXPECT_FALSE(s.built(ui::StockScreen::Expiring));
    s.tabs()->setCurrentIndex(ui::StockScreen::Expiring);
    QStringList got;
    for (const auto& b : s.batches()) got.append(b.id);
    EXPECT_EQ(got, (QStringList{"b-past", "b-orphan", "b-ahead"}));
    // Shown again, the tab reads again.
    batch("b-new", "p-sugar", 1000, now + 2 * kStockTestDay);
    s.tabs()->setCurrentIndex(ui::StockScreen::Balances);
    s.tabs()->setCurrentIndex(ui::StockScreen::Expiring);
    EXPECT_EQ(s.batches().size(), 4);
    // Switched off: only the message shows.
    settings().set(QStringLiteral("expiryEnabled"), false);
    s.tabs()->setCurrentIndex(ui::StockScreen::Moves);
    s.tabs()->setCurrentIndex(ui::StockScreen::Expiring);
    QApplication::processEvents();  // a view added to a shown page shows at the next turn
    auto* off = s.findChild<QWidget*>(QStringLiteral("expiryOff"));
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(off->isVisible());
    EXPECT_FALSE(s.list(ui::StockScreen::Expiring)->isVisible());
}

TEST_F(StockScreenTest, MovesTabNewestFirstWithTypeLabels) {
    const qint64 now = _clock.nowMs();
    _clock.advance(60'000);  // after the seed's counts
    sell({{"p-tea", 2000}});
    putLedger(now - 31 * kStockTestDay, QStringLiteral("stock_moves"), QStringLiteral("old"),
              data::StockMove{.id = "old", .ts = now - 31 * kStockTestDay, .type = "sale"}.toMap());
    putLedger(now - 10 * kStockTestDay, QStringLiteral("stock_moves"), QStringLiteral("feb"),
              data::StockMove{.id = "feb", .ts = now - 10 * kStockTestDay, .type = "transfer"}.toMap());
    ui::StockScreen& s = open();
    s.tabs()->setCurrentIndex(ui::StockScreen::Moves);
    ASSERT_GE(s.moves().size(), 3);
    EXPECT_EQ(s.moves().first().type, "sale");
    EXPECT_EQ(s.moves().last().id, "feb");
    for (const auto& m : s.moves()) EXPECT_NE(m.id, "old");
    const std::pair<const char*, const char16_t*> labels[] = {
        {"sale", u"بيع"}, {"return", u"مرتجع"}, {"purchase", u"شراء"}, {"adjust", u"تسوية"},
        {"void", u"إلغاء فاتورة"}, {"transfer", u"transfer"}};
    for (const auto& [key, label] : labels)
        EXPECT_EQ(ui::moveTypeLabel(QString::fromLatin1(key)), QString::fromUtf16(label));
}

class CountDialogTest : public StockScreenTest {
  protected:
    QLineEdit* field() { return dialog("adjustDialog")->findChild<QLineEdit*>("countField"); }
    QPushButton* ok() { return dialog("adjustDialog")->findChild<QPushButton*>("okButton"); }
};

TEST_F(CountDialogTest, ReadsCommaDecimalsAndArabicDigitsAndRefusesSignsAndTwoPoints) {
    auto task = ui::askCount(&open(), product(QStringLiteral("p-tea")), 20000);
    ASSERT_NE(dialog("adjustDialog"), nullptr);
    EXPECT_EQ(field()->text(), "20");
    const std::pair<const char16_t*, bool> cases[] = {
        {u"12,5", true}, {u"١٢", true}, {u"-1", false}, {u"1.2.3", false}, {u"abc", false}, {u"", false}, {u"0", true}};
    for (const auto& [text, enabled] : cases) {
        field()->setText(QString::fromUtf16(text));
        EXPECT_EQ(ok()->isEnabled(), enabled) << QString::fromUtf16(text).toStdString();
    }
    field()->setText(QStringLiteral("12,5"));
    auto* diff = dialog("adjustDialog")->findChild<QWidget*>("countDiff");
    ASSERT_NE(diff, nullptr);
    EXPECT_TRUE(diff->findChildren<QLabel*>().last()->text().contains("-7.5"));
    dialog("adjustDialog")->findChild<QComboBox*>("reasonBox")->setCurrentIndex(1);
    ok()->click();
    const auto answer = uitest::answer(task);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->counted, 12500);
    EXPECT_EQ(answer->reason, "تالف");
}

// A count is held to one line's most in the field, as the engine holds it: a barcode typed into
// it is said and cannot be recorded; a million units can.
TEST_F(CountDialogTest, ACountPastOneLinesMostIsSaidAndCannotBeRecorded) {
    auto task = ui::askCount(&open(), product(QStringLiteral("p-tea")), 20000);
    ASSERT_NE(dialog("adjustDialog"), nullptr);
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {{"1234567890123", false}, {"1000000.001", false}, {"1000000", true}, {"12", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field()->selectAll();
        uitest::WindowKeys keys;
        keys.type(QString::fromLatin1(c.typed), uitest::WindowKeys::kPerson);
        keys.letGo();
        EXPECT_EQ(field()->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(ok()->isEnabled(), c.taken);
        EXPECT_EQ(dialog("adjustDialog")->findChild<QWidget*>("countDiff") != nullptr, c.taken);
        auto* above = dialog("adjustDialog")->findChild<QLabel*>("countAboveLimit");
        ASSERT_NE(above, nullptr);
        EXPECT_EQ(above->isVisible(), !c.taken);
        if (!c.taken) {
            EXPECT_EQ(above->text(), "الكمية أكبر من المسموح (1000000)");
        }
    }
    // Enter records nothing of a count past the most.
    field()->selectAll();
    uitest::WindowKeys keys;
    keys.type(QStringLiteral("1234567890123"), uitest::WindowKeys::kPerson);
    keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    keys.letGo();
    ASSERT_NE(dialog("adjustDialog"), nullptr);
    dialog("adjustDialog")->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_FALSE(uitest::answer(task).has_value());
}

TEST_F(CountDialogTest, RecordsTheCountedLevelAndToastsEvenWhenNothingChanged) {
    ui::StockScreen& s = open();
    const auto movesNow = [&] {
        s.tabs()->setCurrentIndex(ui::StockScreen::Balances);
        s.tabs()->setCurrentIndex(ui::StockScreen::Moves);
        return s.moves().size();
    };
    const qsizetype before = movesNow();
    // Equal to the book: nothing posted, the toast all the same.
    auto same = ui::adjustDialog(&s, *_shop, product(QStringLiteral("p-tea")));
    ok()->click();
    uitest::answer(same);
    EXPECT_EQ(catalog().levelOf("p-tea"), 20000);
    EXPECT_EQ(movesNow(), before);
    EXPECT_EQ(toastText(&s), "تم تعديل رصيد شاي العروسة ٢٥٠ جم");
    // A different count posts the difference as an adjustment with the reason chosen.
    _clock.advance(60'000);
    auto counted = ui::adjustDialog(&s, *_shop, product(QStringLiteral("p-tea")));
    field()->setText(QStringLiteral("18"));
    ok()->click();
    uitest::answer(counted);
    EXPECT_EQ(catalog().levelOf("p-tea"), 18000);
    ASSERT_EQ(movesNow(), before + 1);
    EXPECT_EQ(s.moves().first().qty, -2000);
    EXPECT_EQ(s.moves().first().reason, "جرد");
    EXPECT_EQ(s.moves().first().type, "adjust");
}

// A count the disk refuses is said, not dropped with the dialog; one stored whose effects could
// not be applied says it completes by itself; one whose only trouble came after its effects
// (the tidying of its pending record) is done, and said as done.
TEST_F(CountDialogTest, AStorageFailureIsSaid) {
    ui::StockScreen& s = open();
    engine().db().currentLedger();  // open already: the fault must hit the commit
    struct Case {
        const char* name;
        std::function<void()> arm;
        const char* counted;
        QString toast;
        qint64 level;
    };
    const auto fail = [this](platform::Fault f) {
        f.osError = 28;  // ENOSPC
        return [this, f] { _fs.add(f); };
    };
    const platform::Fault ledger = tovra::testing::monthLedgerFault(engine().clock().nowMs());
    platform::Fault applying;
    applying.pathEndsWith = QStringLiteral("/main.db");  // not the compaction's ~main.db
    const Case cases[] = {
        {"nothing stored", fail(ledger), "18", u"ماتحفظش: الديسك مليان"_qs, 20000},
        {"done, its tidying refused", [this] { failTidyingOfNextPosting(); }, "18",
         u"تم تعديل رصيد شاي العروسة ٢٥٠ جم"_qs, 18000},
        {"stored, applied with the next posting", fail(applying), "15", storedNotApplied(), 18000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto counted = ui::adjustDialog(&s, *_shop, product(QStringLiteral("p-tea")));
        field()->setText(QString::fromLatin1(c.counted));
        c.arm();
        ok()->click();
        uitest::answer(counted);
        _fs.clear();
        EXPECT_EQ(toastText(&s), c.toast);
        EXPECT_EQ(catalog().levelOf("p-tea"), c.level);
    }
}

TEST_F(CountDialogTest, WithoutTheRightAndNoApproverNothingOpens) {
    signInWith({QStringLiteral("sell")});
    ui::StockScreen& s = open();
    auto task = ui::adjustDialog(&s, *_shop, product(QStringLiteral("p-tea")));
    QApplication::processEvents();
    EXPECT_EQ(dialog("adjustDialog"), nullptr);
    closeDialogs();  // the approval dialog, cancelled
    uitest::answer(task);
    EXPECT_EQ(dialog("adjustDialog"), nullptr);
    EXPECT_EQ(catalog().levelOf("p-tea"), 20000);
}

}  // namespace
