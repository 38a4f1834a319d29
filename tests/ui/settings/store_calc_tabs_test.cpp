// The store, calculation and appearance tabs: the country's effects, the rounding step, the
// scan beep and the palette tiles.
#include "settings_fixture.h"

#include "ui/settings/country_picker.h"
#include "ui/settings/theme_tab.h"

namespace settingstest {
namespace {

// CountryTest adds to the settings fixture a way to pick a country in the store tab and to record
// whether a confirmation dialog appeared and what it asked; each choose call resets _asked first,
// so _asked and _question describe only the latest choice.
class CountryTest : public SettingsTest {
  protected:
    // Chooses the country in the store tab's drop-down; answers the 15 % question when asked.
    void choose(const QString& country, std::optional<bool> acceptTax = std::nullopt) {
        auto* combo = find<QComboBox>(QStringLiteral("country"));
        ASSERT_TRUE(combo);
        _asked = false;
        // Emitting activated with the index that findData gives runs the screen's handler as if a
        // person had picked that entry.
        combo->activated(combo->findData(country));
        QApplication::processEvents();
        // The dialog is looked for only after events are processed, so a question that the choice
        // opens is already on screen.
        if (QDialog* d = dialog(QStringLiteral("confirmDialog"))) {
            _asked = true;
            _question = d->findChild<QLabel*>(QStringLiteral("confirmBody"))->text();
            // With no answer given, the question is declined, so a test that does not expect it
            // never changes any product's tax.
            if (acceptTax.value_or(false))
                d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            else
                d->reject();
            QApplication::processEvents();
        }
    }
    // Reads the stored rate in basis points, so 1500 means 15 % and 1400 means 14 %; the id must
    // already be in the catalogue.
    qint64 tax(const QString& id) const { return _services->catalog->products().find(id)->taxRateBps; }
    int writes() const { return _writes; }

    bool _asked = false;
    QString _question;
    int _writes = 0;
};

TEST_F(CountryTest, SaudiArabiaWritesItsSettingsOnceAndOffersTaxForUntaxedProducts) {
    product("p1", "رز", false, true);
    product("p2", "سكر قديم", false, false);  // inactive products are offered too
    product("p3", "زيت", false, true, 1400);
    const struct {
        const char* what;
        QString ownTitle;  // empty: none set
        bool accept;
    } cases[] = {{"no title, the offer accepted", {}, true}, {"an own title, the offer declined", "فاتورة", false}};
    int notes = 0;  // outlives every screen that counts into it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setMany({{QStringLiteral("country"), QStringLiteral("eg")}, {QStringLiteral("rcTitle"), c.ownTitle}});
        // p1 and p2 are set back to no tax before each case, so the 15 % accepted in the first
        // case does not leave every product taxed and skip the question in the second.
        for (const char* id : {"p1", "p2"}) {
            data::Product p = *_services->catalog->products().find(id);
            p.taxRateBps = 0;
            _services->catalog->saveProduct(p);
        }
        open(0);
        // The counter is set to zero after open and the connection is tied to the screen, so the
        // next open, which replaces the screen, drops the earlier connection.
        notes = 0;
        QObject::connect(&settings(), &services::AppSettings::changed, _screen.get(), [&] { ++notes; });
        choose(QStringLiteral("sa"), c.accept);
        // Country, currency, tax-inclusive prices, rounding and title all arrive in a single
        // change notice.
        EXPECT_EQ(notes, 1);  // one write
        EXPECT_EQ(settings().str(u"country"), QStringLiteral("sa"));
        EXPECT_EQ(settings().str(u"currency"), QStringLiteral("ر.س"));
        EXPECT_TRUE(settings().flag(u"pricesIncludeTax", false));
        EXPECT_FALSE(settings().flag(u"roundingEnabled", true));
        // The simplified tax invoice title is filled in only when the stored title is empty; an
        // own title is kept.
        EXPECT_EQ(settings().str(u"rcTitle"), c.ownTitle.isEmpty() ? QStringLiteral("فاتورة ضريبية مبسطة") : c.ownTitle);
        EXPECT_TRUE(_asked);
        // The question carries the digit 2, which matches the two untaxed products, p1 and p2.
        EXPECT_TRUE(_question.contains(u'2'));
        EXPECT_EQ(tax("p1"), c.accept ? 1500 : 0);
        EXPECT_EQ(tax("p2"), c.accept ? 1500 : 0);
        // p3 already has its own rate, so it keeps that rate whatever the answer.
        EXPECT_EQ(tax("p3"), 1400);
        EXPECT_EQ(find<QComboBox>(QStringLiteral("country"))->currentData().toString(), QStringLiteral("sa"));
    }
    // Every product taxed: no question.
    settings().set(QStringLiteral("country"), QStringLiteral("eg"));
    for (const char* id : {"p1", "p2"}) {
        data::Product p = *_services->catalog->products().find(id);
        // Any nonzero rate counts as taxed, so no product is left to offer tax for.
        p.taxRateBps = 500;
        _services->catalog->saveProduct(p);
    }
    open(0);
    choose(QStringLiteral("sa"));
    EXPECT_FALSE(_asked);
}

TEST_F(CountryTest, EgyptClearsOnlyTheExactTitleOfTheLanguageInForce) {
    const QString arabic = QStringLiteral("فاتورة ضريبية مبسطة");
    const struct {
        const char* what;
        const char* lang;
        bool translated;  // the title stored is the language's own translation
        QString own;      // else this title
        bool cleared;
    } cases[] = {
        {"the Arabic title", "ar", true, {}, true},
        {"the English title in English", "en", true, {}, true},
        {"the Arabic title in English", "en", false, arabic, false},
        {"an own title", "ar", false, arabic + QStringLiteral(" 2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the language before the title is stored, and the title is compared in
        // that same language.
        i18n::setAppLang(QString::fromLatin1(c.lang));
        const QString title = c.translated ? i18n::tr(arabic) : c.own;
        settings().setMany({{QStringLiteral("country"), QStringLiteral("sa")}, {QStringLiteral("rcTitle"), title}});
        open(0);
        choose(QStringLiteral("eg"));
        EXPECT_EQ(settings().str(u"country"), QStringLiteral("eg"));
        EXPECT_EQ(settings().str(u"currency"), i18n::tr(QStringLiteral("ج.م")));
        // Only a title equal to the invoice title in the language in force is cleared, so the
        // Arabic title under English stays.
        EXPECT_EQ(settings().str(u"rcTitle"), c.cleared ? QString() : title);
    }
    EXPECT_EQ(settings().str(u"currency"), QStringLiteral("ج.م"));
    // The language goes back to Arabic so later tests start from it.
    i18n::setAppLang(QStringLiteral("ar"));
}

TEST_F(CountryTest, ChoosingTheStoredCountryWritesNothing) {
    product("p1", "رز", false, true);
    settings().set(QStringLiteral("country"), QStringLiteral("sa"));
    open(0);
    int notes = 0;
    QObject::connect(&settings(), &services::AppSettings::changed, _screen.get(), [&] { ++notes; });
    choose(QStringLiteral("sa"));
    EXPECT_EQ(notes, 0);
    EXPECT_FALSE(_asked);
    // Choosing the stored country applies none of its defaults, so the currency stays unset.
    EXPECT_EQ(settings().str(u"currency"), QString());
}

TEST_F(SettingsTest, AnOddStoredRoundingStepShowsAsTwentyFiveAndStaysUntilChosen) {
    settings().set(QStringLiteral("roundingStep"), qint64(20));
    open(2);
    auto* step = find<QComboBox>(QStringLiteral("roundingStep"));
    ASSERT_TRUE(step);
    // A stored step of 20 is not one of the choices, so the box shows 25 while the stored 20 is
    // left until a step is chosen.
    EXPECT_EQ(step->currentData().toLongLong(), 25);
    EXPECT_EQ(settings().integer(u"roundingStep"), 20);
    settings().set(QStringLiteral("roundingEnabled"), false);
    // Switching rounding off does not disable the step box.
    EXPECT_TRUE(step->isEnabled());
    step->activated(step->findData(qint64(100)));
    EXPECT_EQ(settings().integer(u"roundingStep"), 100);
}

TEST_F(SettingsTest, TheScanBeepIsHeardOnceWhenSwitchedOnAndNeverWhenOff) {
    open(2);
    auto* beep = find<ui::SettingSwitch>(QStringLiteral("switch_scanBeep"));
    ASSERT_TRUE(beep);
    EXPECT_TRUE(beep->box()->isChecked());
    beep->toggle();  // off
    EXPECT_FALSE(settings().flag(u"scanBeep", true));
    EXPECT_EQ(_sound.calls(), 0);
    beep->toggle();  // on
    EXPECT_TRUE(settings().flag(u"scanBeep", false));
    // A sound plays only when the switch is turned on, so turning it off and on again gives one
    // call.
    EXPECT_EQ(_sound.calls(), 1);
    // A switch the disk refuses plays nothing.
    beep->toggle();
    _fs.fillDisk();
    beep->toggle();
    _fs.clear();
    EXPECT_EQ(_sound.calls(), 1);
    EXPECT_FALSE(beep->box()->isChecked());
}

TEST_F(SettingsTest, PaletteTilesStoreTheirKeyAndMarkTheCurrentOne) {
    open(8);
    auto* blue = find<ui::PaletteTile>(QStringLiteral("palette_blue"));
    auto* green = find<ui::PaletteTile>(QStringLiteral("palette_green"));
    ASSERT_TRUE(blue && green);
    // Five tiles are shown, and green is current while no theme is stored.
    EXPECT_EQ(_screen->page()->findChildren<ui::PaletteTile*>().size(), 5);
    EXPECT_TRUE(green->isCurrent());
    blue->click();
    EXPECT_EQ(settings().str(u"theme"), QStringLiteral("blue"));
    EXPECT_TRUE(blue->isCurrent());
    EXPECT_FALSE(green->isCurrent());
    int notes = 0;
    QObject::connect(&settings(), &services::AppSettings::changed, _screen.get(), [&] { ++notes; });
    // Clicking the current tile still writes, and the counter shows exactly one change.
    blue->click();  // the current one is stored again
    EXPECT_EQ(notes, 1);
}

}  // namespace
}  // namespace settingstest
