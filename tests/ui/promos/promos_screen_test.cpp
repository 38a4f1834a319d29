// The promotions page and its editor over the real catalogue: the list with its live pill on
// the fixed clock, each kind's description, the editor's defaults, its refusals and parsing,
// the dates it sets, a copy that Cancel throws away, and a promotion that reaches the cart.
#include "ui/promos/promos_screen.h"
#include "../backoffice_fixture.h"
#include "../window_keys.h"
#include "core/figure_refusal.h"
#include "services/catalog/catalog.h"
#include "services/checkout/checkout.h"
#include "ui/widgets/views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using uitest::cairo;

// Fixture for the promotions page and its editor: builds either the page or a standalone editor
// over the fixture's catalogue, gives both the scripted day picker, and reads back toasts, stored
// promotions and the cards' pills.
class PromosTest : public uitest::BackOfficeTest {
  protected:
    // Dialogs are closed before the screen is released, then the base fixture tears down; editors
    // made by editor() are held by no member here.
    void TearDown() override {
        closeDialogs();
        _screen.reset();
        BackOfficeTest::TearDown();
    }

    // Each call replaces the previous screen, so pills() always reads the newest page.
    ui::PromosScreen& open() {
        _screen = std::make_unique<ui::PromosScreen>(catalog(), picker());
        _screen->resize(900, 700);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    // The scripted picker logs the initial day it was offered and answers at once with _nextDay,
    // ignoring the range bounds; an empty _nextDay plays a cancelled pick.
    ui::DayPicker picker() {
        return [this](QWidget*, QDate initial, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            _pickerStarts.append(initial);
            co_return _nextDay;
        };
    }
    // An editor of its own, shown, for promo (none: a new one).
    ui::PromoEditor* editor(std::optional<data::Promo> promo = std::nullopt) {
        // Created without a parent, so it is its own window and toasts raised by it are found on
        // the editor itself.
        auto* e = new ui::PromoEditor(catalog(), std::move(promo), picker());
        e->show();
        QApplication::processEvents();
        return e;
    }
    // Returns null when no child has that name, which the tests use to check that a control is
    // absent, such as promoDelete on a new promotion.
    template <typename T = QLineEdit>
    static T* in(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // Selects by the item's data key, not its shown label; an unknown key makes findData return
    // -1, leaving no item selected.
    static void choose(ui::PromoEditor* e, const QString& kind) {
        auto* box = in<QComboBox>(e, "promoKind");
        box->setCurrentIndex(box->findData(kind));
    }
    static void category(ui::PromoEditor* e, const QString& id) {
        auto* box = in<QComboBox>(e, "promoCategory");
        box->setCurrentIndex(box->findData(id));
    }
    // Takes the last toast label on the window whether visible or not, unlike the catalogue
    // helper, which takes the first visible one.
    QString toastText(QWidget* w) const {
        const auto bars = w->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    // A missing id yields a default-constructed Promo, so comparing against it shows nothing was
    // stored.
    data::Promo stored(const QString& id) { return catalog().promos().value(id); }
    // One entry per promotion card, in child order: the card's first label followed by "=live" or
    // "=stopped" from the pill's live property.
    QStringList pills() {
        QStringList out;
        for (auto* card : _screen->findChildren<ui::TovraCard*>(QStringLiteral("promoCard"))) {
            const bool live = card->findChild<QWidget*>(QStringLiteral("pill"))->property("live").toBool();
            out.append(card->findChild<QLabel*>()->text() + (live ? "=live" : "=stopped"));
        }
        return out;
    }

    std::unique_ptr<ui::PromosScreen> _screen;
    // Answer for the next picker call; reset it to make the picker cancel.
    std::optional<QDate> _nextDay;
    // Initial days offered to the picker, in call order.
    QList<QDate> _pickerStarts;
};

TEST_F(PromosTest, EmptyCatalogueShowsTheNewButtonAndNoPromotions) {
    // With no promotions saved, the page still offers the new button and shows the empty state
    // carrying the "no offers" label.
    open();
    EXPECT_TRUE(_screen->findChild<QPushButton*>(QStringLiteral("newPromo")));
    auto* empty = _screen->findChild<ui::EmptyState*>(QStringLiteral("promosEmpty"));
    ASSERT_TRUE(empty);
    bool found = false;
    for (auto* l : empty->findChildren<QLabel*>()) found |= l->text() == QStringLiteral("مفيش عروض");
    EXPECT_TRUE(found);
}

TEST_F(PromosTest, NewPromotionOpensWithItsDefaults) {
    auto* e = editor();
    // A new promotion already carries an id, so tests can look it up in the catalogue after a
    // save.
    EXPECT_TRUE(e->isNew());
    EXPECT_FALSE(e->working().id.isEmpty());
    EXPECT_EQ(in<QComboBox>(e, "promoKind")->currentData().toString(), QStringLiteral("percent_off"));
    EXPECT_EQ(in(e, "promoValue")->text(), QString());
    EXPECT_EQ(in(e, "promoBuy")->text(), QString());
    EXPECT_EQ(in(e, "promoGet")->text(), QString());
    EXPECT_EQ(in(e, "promoGetPct")->text(), QStringLiteral("100.00"));
    EXPECT_EQ(in<QPushButton>(e, "promoFrom")->text(), QStringLiteral("يبدأ: فوراً"));
    EXPECT_EQ(in<QPushButton>(e, "promoTo")->text(), QStringLiteral("ينتهي: مفتوح"));
    EXPECT_TRUE(in<QCheckBox>(e, "promoActive")->isChecked());
    EXPECT_EQ(in<QComboBox>(e, "promoCategory")->currentText(), QStringLiteral("—"));
    // Amount kinds show the stored value in hundredths: 1500 basis points as 15.00.
    data::Promo p{.id = "x", .name = "n", .type = "amount_off", .productId = "p-tea", .value = 250};
    // An amount kind stores hundredths: 250 shows as 2.50, and the product id is shown by the
    // product's name.
    auto* old = editor(p);
    EXPECT_EQ(in(old, "promoValue")->text(), QStringLiteral("2.50"));
    EXPECT_EQ(in(old, "promoProduct")->text(), QStringLiteral("شاي العروسة ٢٥٠ جم"));
    // Only an existing promotion gets a delete button; the new editor above has none.
    EXPECT_TRUE(old->findChild<QPushButton*>(QStringLiteral("promoDelete")));
    EXPECT_FALSE(e->findChild<QPushButton*>(QStringLiteral("promoDelete")));
}

// Each refusal in its order keeps the dialog open and stores nothing; the last form saves.
TEST_F(PromosTest, SaveRefusesInOrderThenStores) {
    // The steps add input cumulatively, so each refusal shows only once every earlier check
    // passes: name, target, value above zero, readable value, at most 100 %, then the quantities.
    open();
    auto* e = editor();
    const QString id = e->working().id;
    struct Step {
        std::function<void()> type;
        QString refusal;
    };
    const Step steps[] = {
        {[] {}, QStringLiteral("اكتب اسم العرض")},
        {[&] { in(e, "promoName")->setText(QStringLiteral("  عرض الشاي  ")); },
         QStringLiteral("اختار صنف أو تصنيف للعرض")},
        {[&] { category(e, "cat-drinks"); }, QStringLiteral("اكتب قيمة العرض أكبر من صفر")},
        {[&] { in(e, "promoValue")->setText("0"); }, QStringLiteral("اكتب قيمة العرض أكبر من صفر")},
        // A rate has no sign: read by the percent reader, "-5" does not read.
        {[&] { in(e, "promoValue")->setText("-5"); }, core::unreadFigure(QStringLiteral("النسبة %"))},
        {[&] { in(e, "promoValue")->setText("100.01"); }, QStringLiteral("نسبة الخصم ماتزيدش عن 100%")},
        {[&] {
             choose(e, "buy_x_get_y");
             in(e, "promoBuy")->setText("2");
         },
         QStringLiteral("اكتب كميات العرض")},
    };
    // After every refused save the editor stays visible and the new id is still absent from the
    // catalogue.
    for (const Step& s : steps) {
        s.type();
        e->save();
        QApplication::processEvents();
        EXPECT_EQ(toastText(e), s.refusal);
        EXPECT_TRUE(e->isVisible());
        EXPECT_FALSE(catalog().promos().contains(id));
    }
    // Filling "get" clears the last check; the name is stored trimmed, and quantities are held in
    // thousandths: "2" becomes 2000 and "1" becomes 1000.
    in(e, "promoGet")->setText("1");
    e->save();
    QApplication::processEvents();
    ASSERT_TRUE(catalog().promos().contains(id));
    EXPECT_EQ(stored(id).name, QStringLiteral("عرض الشاي"));
    EXPECT_EQ(stored(id).buyQty, 2000);
    EXPECT_EQ(stored(id).getQty, 1000);
    EXPECT_EQ(stored(id).categoryId, QStringLiteral("cat-drinks"));
    // The saved promotion appears on the open page as live, with no reopening needed.
    EXPECT_EQ(pills(), QStringList{QStringLiteral("عرض الشاي=live")});
}

// A fixed price of nothing and a percentage above 100 % would give goods away: refused; an
// amount off above 100.00 is a price, not a percentage, and is taken.
TEST_F(PromosTest, ValueLimitsByKind) {
    struct Case {
        const char* kind;
        const char* value;
        bool saved;
        qint64 stored;
    };
    // Money is held in hundredths ("12.5" gives 1250, "150" off gives 15000), a percentage in
    // hundredths of a percent ("100" gives 10000). The invoice kind reads its value as a
    // percentage, so 100.5 is refused and 10 is stored as 1000.
    for (const Case& c : {Case{"fixed_price", "", false, 0}, Case{"fixed_price", "0", false, 0},
                          Case{"fixed_price", "12.5", true, 1250}, Case{"amount_off", "150", true, 15000},
                          Case{"percent_off", "100", true, 10000}, Case{"percent_off", "101", false, 0},
                          Case{"invoice_threshold", "100.5", false, 0}, Case{"invoice_threshold", "10", true, 1000}}) {
        auto* e = editor();
        const QString id = e->working().id;  // a saved editor closes and goes
        in(e, "promoName")->setText("x");
        choose(e, c.kind);
        category(e, "cat-drinks");
        in(e, "promoValue")->setText(c.value);
        // A minimum is typed for every kind so that the invoice cases are judged on their value
        // alone.
        in(e, "promoThreshold")->setText("50");
        e->save();
        QApplication::processEvents();
        EXPECT_EQ(catalog().promos().contains(id), c.saved) << c.kind << " " << c.value;
        if (c.saved) {
            EXPECT_EQ(stored(id).value, c.stored) << c.kind << " " << c.value;
        }
        // Closing every dialog each round keeps toasts and editors from one case out of the next.
        closeDialogs();
    }
}

// An amount off, a fixed price or an invoice minimum is money: held to the money limit in the
// editor, as at every other money field, and taken at the limit itself.
TEST_F(PromosTest, MoneyPastTheLimitIsRefusedInTheEditor) {
    // The limit is 10,000,000.00, that is 1,000,000,000 hundredths; the cases take exactly that
    // figure and refuse it plus 0.01.
    const QString above = QStringLiteral("المبلغ أكبر من المسموح (10,000,000.00)");
    struct Case {
        const char* kind;
        const char* value;
        const char* minimum;
        bool saved;
    };
    for (const Case& c :
         {Case{"amount_off", "100000000000000", "", false}, Case{"fixed_price", "100000000000000", "", false},
          Case{"fixed_price", "10000000.01", "", false}, Case{"fixed_price", "10000000", "", true},
          Case{"invoice_threshold", "10", "100000000000000", false},
          Case{"invoice_threshold", "10", "10000000", true}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value + " " + c.minimum);
        // QPointer, since a saved editor may go away; it is dereferenced only after a refusal,
        // which must leave it alive.
        QPointer<ui::PromoEditor> e = editor();
        const QString id = e->working().id;
        in(e, "promoName")->setText("x");
        choose(e, c.kind);
        category(e, "cat-drinks");
        in(e, "promoValue")->setText(c.value);
        in(e, "promoThreshold")->setText(c.minimum);
        e->save();
        QApplication::processEvents();
        EXPECT_EQ(catalog().promos().contains(id), c.saved);
        if (!c.saved) {
            ASSERT_TRUE(e);
            EXPECT_EQ(toastText(e), above);
        }
        closeDialogs();
    }
}

// An invoice promotion without a minimum would show as running and never apply: refused
// until the minimum is above zero.
TEST_F(PromosTest, AnInvoicePromotionNeedsAMinimum) {
    QPointer<ui::PromoEditor> e = editor();
    const QString id = e->working().id;
    in(e, "promoName")->setText("x");
    choose(e, "invoice_threshold");
    in(e, "promoValue")->setText("10");
    // The same editor is reused: an empty, zero and negative minimum each give the same refusal
    // and store nothing.
    for (const char* minimum : {"", "0", "-5"}) {
        in(e, "promoThreshold")->setText(minimum);
        e->save();
        QApplication::processEvents();
        ASSERT_TRUE(e) << "saved without a minimum: " << minimum;
        EXPECT_EQ(toastText(e), QStringLiteral("اكتب حد الفاتورة أكبر من صفر")) << minimum;
        EXPECT_FALSE(catalog().promos().contains(id)) << minimum;
    }
    in(e, "promoThreshold")->setText("200");
    e->save();
    QApplication::processEvents();
    ASSERT_TRUE(catalog().promos().contains(id));
    // "200" is stored in hundredths as 20000.
    EXPECT_EQ(stored(id).threshold, 20000);
}

// The figures of a "buy X get Y", the share of Y off typed key by key: read by core's readers (a
// comma is the point, an empty share gives Y free), past 100 % refused in the catalogue's words,
// and what does not read refused naming its field, with nothing stored.
TEST_F(PromosTest, BuyXGetYParsing) {
    const QString above = QStringLiteral("نسبة الخصم ماتزيدش عن 100%");
    const QString unreadShare = core::unreadFigure(QStringLiteral("خصم الـ Y %"));
    struct Case {
        const char* buy;
        const char16_t* getPct;
        qint64 buyQty, pct;
        QString refusal{};
    };
    // An empty share gives Y free (10000); a comma acts as the decimal point ("12,5" gives 1250),
    // as do Arabic-Indic digits with the Arabic decimal mark. A sign, a percent sign (spaced,
    // unspaced or Arabic) or letters do not read, and a malformed X refusal names the X field.
    const Case cases[] = {
        {"1.5", u"", 1500, 10000},
        {"1", u"25", 1000, 2500},
        {"1", u"12,5", 1000, 1250},
        {"1", u"\u0661\u0662\u066B\u0665", 1000, 1250},
        {"2", u"150", 0, 0, above},
        {"3", u"-5", 0, 0, unreadShare},
        {"1", u"abc", 0, 0, unreadShare},
        {"1", u"50%", 0, 0, unreadShare},
        {"1", u"\u0665\u0660\u066A", 0, 0, unreadShare},
        {"1", u"50 %", 0, 0, unreadShare},
        {"28.5.0", u"50", 0, 0, core::unreadFigure(QStringLiteral("اشتري (X)"))},
    };
    for (const Case& c : cases) {
        const QString share = QString::fromUtf16(c.getPct);
        SCOPED_TRACE(share.toStdString());
        QPointer<ui::PromoEditor> e = editor();
        const QString id = e->working().id;
        in(e, "promoName")->setText("b");
        choose(e, "buy_x_get_y");
        category(e, "cat-drinks");
        in(e, "promoBuy")->setText(c.buy);
        in(e, "promoGet")->setText("1");
        // The keys are delivered to the active window, so the editor is activated and awaited
        // before focus moves to the share field.
        e->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(e));
        in(e, "promoGetPct")->setFocus();
        uitest::WindowKeys keys;
        // Select-all and Backspace remove the default "100.00" first, so the typed text alone is
        // the share.
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Backspace, uitest::WindowKeys::kPerson);
        keys.type(share, uitest::WindowKeys::kPerson);
        keys.letGo();
        // Confirms each key reached the field unchanged, so any refusal comes from saving, not
        // from typing.
        ASSERT_EQ(in(e, "promoGetPct")->text(), share);
        e->save();
        QApplication::processEvents();
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(catalog().promos().contains(id)) << toastText(e).toStdString();
            const data::Promo p = stored(id);
            EXPECT_EQ(p.buyQty, c.buyQty);
            EXPECT_EQ(p.getPct, c.pct);
        } else {
            EXPECT_FALSE(catalog().promos().contains(id)) << "stored at " << stored(id).getPct;
            ASSERT_TRUE(e) << "closed as saved";
            EXPECT_EQ(toastText(e), c.refusal);
        }
        closeDialogs();
    }
}

// Switched on and within its days, on the fixed clock of 5 March 2026 10:00.
TEST_F(PromosTest, LiveStatusFollowsTheCartsRule) {
    // A day in milliseconds; a from or to of 0 means no bound. Cases: one open, one that ended a
    // day ago, one that starts a day ahead, one switched off, and one spanning the current day
    // from midnight to its last second.
    const qint64 day = 86400000;
    const qint64 now = cairo("2026-03-05T10:00:00");
    struct Case {
        const char* name;
        bool active;
        qint64 from, to;
        bool live;
    };
    const Case cases[] = {{"a open", true, 0, 0, true},
                          {"b ended", true, 0, now - day, false},
                          {"c ahead", true, now + day, 0, false},
                          {"d off", false, 0, 0, false},
                          {"e today", true, cairo("2026-03-05T00:00:00"), cairo("2026-03-05T23:59:59"), true}};
    QStringList expected;
    for (const Case& c : cases) {
        catalog().savePromo(data::Promo{.id = c.name, .name = c.name, .categoryId = "cat-drinks", .value = 1000,
                                        .from = c.from, .to = c.to, .active = c.active});
        expected.append(QString::fromLatin1(c.name) + (c.live ? "=live" : "=stopped"));
    }
    // Cards come out in the order the promotions were saved, which is the order the expected list
    // uses.
    open();
    EXPECT_EQ(pills(), expected);
    QStringList live;
    // The catalogue's own live list must agree with the pills: only the open promotion and
    // today's.
    for (const data::Promo& p : catalog().livePromos()) live.append(p.name);
    EXPECT_EQ(live, (QStringList{"a open", "e today"}));
}

TEST_F(PromosTest, DatesStartAtMidnightAndEndAtTheLastSecond) {
    auto* e = editor();
    _nextDay = QDate(2026, 4, 1);
    // pickFrom and pickTo return tasks; uitest::answer drives each one until the scripted picker
    // has replied.
    auto from = e->pickFrom();
    uitest::answer(from);
    _nextDay = QDate(2026, 4, 30);
    auto to = e->pickTo();
    uitest::answer(to);
    // With no dates chosen yet, the from picker opens on the clock's day and the to picker seven
    // days later.
    EXPECT_EQ(_pickerStarts, (QList<QDate>{QDate(2026, 3, 5), QDate(2026, 3, 12)}));
    // A from day is stored at its midnight and a to day at 23:59:59 of that day, so the whole end
    // day counts.
    EXPECT_EQ(e->working().from, cairo("2026-04-01T00:00:00"));
    EXPECT_EQ(e->working().to, cairo("2026-04-30T23:59:59"));
    EXPECT_EQ(in<QPushButton>(e, "promoFrom")->text(), QStringLiteral("يبدأ 01/04/2026"));
    EXPECT_EQ(in<QPushButton>(e, "promoTo")->text(), QStringLiteral("ينتهي 30/04/2026"));
    // A cancelled picker changes nothing.
    _nextDay.reset();
    auto again = e->pickTo();
    uitest::answer(again);
    EXPECT_EQ(e->working().to, cairo("2026-04-30T23:59:59"));
}

// The editor works on a copy: Cancel, or a Save that a check refuses, leaves the stored
// promotion, its card and the cart's total as they were.
TEST_F(PromosTest, CancelAndRefusedSaveLeaveTheStoredPromotion) {
    // A value of 1000 is 10 %: one tea at 35.00 less 3.50 gives 3150.
    const data::Promo p{.id = "tea10", .name = QStringLiteral("شاي 10%"), .productId = "p-tea", .value = 1000};
    catalog().savePromo(p);
    services::Checkout& checkout = *_services->checkout;
    checkout.add(catalog().products().value("p-tea"), 1000);
    const qint64 total = checkout.totals().total;
    EXPECT_EQ(total, 3150);
    open();

    // Kind, switch and end date are all changed on the editor's copy; Cancel must leave the stored
    // promotion equal to p.
    auto* e = editor(p);
    choose(e, "fixed_price");
    in<QCheckBox>(e, "promoActive")->setChecked(false);
    _nextDay = QDate(2026, 3, 1);
    auto to = e->pickTo();
    uitest::answer(to);
    in<QPushButton>(e, "cancelButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(stored("tea10"), p);

    // A blank name refuses the save, so the switched-off flag never reaches the catalogue, the
    // cart total or the card.
    auto* refused = editor(p);
    in<QCheckBox>(refused, "promoActive")->setChecked(false);
    in(refused, "promoName")->clear();
    refused->save();
    QApplication::processEvents();
    EXPECT_TRUE(refused->isVisible());
    EXPECT_EQ(stored("tea10"), p);
    EXPECT_EQ(checkout.totals().total, total);
    EXPECT_EQ(pills(), QStringList{QStringLiteral("شاي 10%=live")});
}

TEST_F(PromosTest, DescriptionOfEachKind) {
    struct Case {
        data::Promo promo;
        const char* text;
    };
    // A missing product is shown as "—" and a missing category as an empty name; 1500 and 500 read
    // as 1.5 and 0.5, 5000 as 50 %, and an invoice minimum of 100000 as 1,000.00.
    const Case cases[] = {
        {{.type = "percent_off", .productId = "p-tea", .value = 1500}, "15% على شاي العروسة ٢٥٠ جم"},
        {{.type = "amount_off", .categoryId = "cat-drinks", .value = 250}, "خصم 2.50 على كل وحدة من تصنيف مشروبات"},
        {{.type = "fixed_price", .productId = "p-gone", .value = 999}, "— بسعر 9.99"},
        {{.type = "buy_x_get_y", .productId = "p-tea", .buyQty = 2000, .getQty = 1000}, "اشتري 2 وخد 1 مجاناً — شاي العروسة ٢٥٠ جم"},
        {{.type = "buy_x_get_y", .categoryId = "cat-gone", .buyQty = 1500, .getQty = 500, .getPct = 5000},
         "اشتري 1.5 وخد 0.5 بخصم 50% — تصنيف "},
        {{.type = "invoice_threshold", .value = 500, .threshold = 100000}, "خصم 5% لو الفاتورة ≥ 1,000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::promoDescription(catalog(), c.promo), QString::fromUtf8(c.text)) << c.text;
    // After the language switch the text follows English wording while the product keeps its
    // stored name.
    i18n::setAppLang(QStringLiteral("en"));
    EXPECT_EQ(ui::promoDescription(catalog(), cases[0].promo), QStringLiteral("15% on شاي العروسة ٢٥٠ جم"));
}

TEST_F(PromosTest, ProductSuggestionsAndClearingTheChoice) {
    // Seven products share a name prefix with the tea; one letter brings no suggestions, three
    // letters bring five although more match.
    for (int i = 0; i < 7; ++i) {
        data::Product p{.id = QStringLiteral("p-t%1").arg(i), .name = QStringLiteral("شاي صنف %1").arg(i)};
        p.price = 1000;
        catalog().saveProduct(p);
    }
    auto* e = editor();
    auto* product = in(e, "promoProduct");
    auto suggestions = [&] { return e->findChildren<QPushButton*>(QStringLiteral("promoSuggestion")); };
    uitest::typeText(product, QStringLiteral("ش"));
    EXPECT_TRUE(suggestions().isEmpty());
    uitest::typeText(product, QStringLiteral("اي"));
    ASSERT_EQ(suggestions().size(), 5);
    // Picking a suggestion sets the product on the working copy and hides the list.
    suggestions().first()->click();
    QApplication::processEvents();
    EXPECT_FALSE(e->working().productId.isEmpty());
    EXPECT_TRUE(suggestions().isEmpty());
    // Typing after the choice clears it: saving then needs a category.
    uitest::typeText(product, QStringLiteral(" "));
    // The space typed after the choice clears the chosen product, so the save below falls back to
    // needing a category.
    EXPECT_TRUE(e->working().productId.isEmpty());
    in(e, "promoName")->setText("x");
    in(e, "promoValue")->setText("10");
    e->save();
    QApplication::processEvents();
    EXPECT_EQ(toastText(e), QStringLiteral("اختار صنف أو تصنيف للعرض"));
}

// A promotion saved on this page changes what the counter's cart asks.
TEST_F(PromosTest, SavedPromotionChangesTheCartTotal) {
    // Two units (2000 thousandths) of sugar total 6000, i.e. 30.00 each; a fixed price of 25 makes
    // the total 2 × 25.00 = 5000.
    services::Checkout& checkout = *_services->checkout;
    checkout.add(catalog().products().value("p-sugar"), 2000);
    EXPECT_EQ(checkout.totals().total, 6000);
    open();
    _screen->findChild<QPushButton*>(QStringLiteral("newPromo"))->click();
    QApplication::processEvents();
    // The editor opened by the page is a top-level window found by object name; QPointer covers
    // its deletion on save, and the check below accepts it being gone or hidden.
    QPointer<ui::PromoEditor> e = qobject_cast<ui::PromoEditor*>(uitest::topLevel(QStringLiteral("promoEditor")));
    ASSERT_TRUE(e);
    in(e, "promoName")->setText(QStringLiteral("سكر بسعر ثابت"));
    choose(e, "fixed_price");
    uitest::typeText(in(e, "promoProduct"), QStringLiteral("سكر"));
    e->findChildren<QPushButton*>(QStringLiteral("promoSuggestion")).first()->click();
    in(e, "promoValue")->setText("25");
    in<QPushButton>(e, "okButton")->click();
    QApplication::processEvents();
    EXPECT_TRUE(!e || !e->isVisible());
    EXPECT_EQ(checkout.totals().total, 5000);
    EXPECT_EQ(pills(), QStringList{QStringLiteral("سكر بسعر ثابت=live")});
}

TEST_F(PromosTest, DeleteRemovesAtOnce) {
    catalog().savePromo(data::Promo{.id = "gone", .name = "g", .categoryId = "cat-drinks", .value = 100});
    open();
    auto* e = editor(stored("gone"));
    // Delete acts without Save: the promotion leaves the catalogue and its card leaves the open
    // page straight away.
    in<QPushButton>(e, "promoDelete")->click();
    QApplication::processEvents();
    EXPECT_FALSE(catalog().promos().contains("gone"));
    EXPECT_TRUE(pills().isEmpty());
}

}  // namespace
