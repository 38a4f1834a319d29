// The welcome slides and the guide page.
#include "ui/welcome/welcome_screen.h"
#include "../shop_fixture.h"
#include "ui/widgets/lang_switch.h"
#include "../window_keys.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <string_view>

namespace {

using ui::GuideScreen;
using ui::WelcomeScreen;
using uitest::ShopTest;

class WelcomeTest : public ShopTest {
  protected:
    QPushButton* button(QWidget* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

// Walks every slide with Next and checks that Back is hidden only on the first slide, Skip only on
// the last, and that Next carries the start label only on the last. The finish callback, counted
// in done, fires only from Start or Skip and never from paging.
TEST_F(WelcomeTest, ButtonsFollowThePage) {
    int done = 0;
    // The trailing true makes this a screen that carries a LangSwitch, which the check below
    // requires. The screen the guide opens has none.
    WelcomeScreen screen(
        settings(), [&] { ++done; }, true);
    // It is shown because isVisible() on the buttons reports false for every widget while its
    // window is hidden.
    screen.resize(800, 700);
    screen.show();
    ASSERT_TRUE(screen.findChild<ui::LangSwitch*>());  // a first run offers the language
    // The loop stops clicking on the last slide, so it ends with page() at kSlides - 1 and done
    // still at 0.
    for (int page = 0; page < WelcomeScreen::kSlides; ++page) {
        SCOPED_TRACE(page);
        const bool last = page == WelcomeScreen::kSlides - 1;
        EXPECT_EQ(screen.page(), page);
        EXPECT_EQ(button(&screen, "welcomeBack")->isVisible(), page > 0);
        EXPECT_EQ(button(&screen, "welcomeSkip")->isVisible(), !last);
        EXPECT_EQ(button(&screen, "welcomeNext")->text(),
                  last ? QStringLiteral("ابدأ") : QStringLiteral("التالي"));
        if (!last) button(&screen, "welcomeNext")->click();
    }
    EXPECT_EQ(done, 0);
    // Back from the last slide lands on kSlides - 2, for example page 2 with four slides.
    button(&screen, "welcomeBack")->click();
    EXPECT_EQ(screen.page(), WelcomeScreen::kSlides - 2);
    // A swipe to the last slide has the same effect as Next.
    screen.go(WelcomeScreen::kSlides - 1);
    // Reaching the last slide through go() rather than Next must hide Skip as well, and Next there
    // finishes exactly once.
    EXPECT_FALSE(button(&screen, "welcomeSkip")->isVisible());
    button(&screen, "welcomeNext")->click();
    EXPECT_EQ(done, 1);
    // From the first slide Skip finishes too, so Skip does not need the last slide, and done
    // becomes 2.
    screen.go(0);
    button(&screen, "welcomeSkip")->click();
    EXPECT_EQ(done, 2);
}

// English is set before the screen is built, so its labels are made in English. The loop at the
// end checks every label on the screen, not only the slide texts, for any Arabic-script character.
TEST_F(WelcomeTest, TheFirstSlideReadsInEnglishWithTheSlogan) {
    i18n::setAppLang(QStringLiteral("en"));
    WelcomeScreen screen(settings(), {}, true);
    const auto texts = screen.findChildren<QLabel*>(QStringLiteral("slideText"));
    // There is one slideText label per slide, so the labels are counted against kSlides before
    // their texts are compared.
    ASSERT_EQ(texts.size(), WelcomeScreen::kSlides);
    QStringList shown;
    for (QLabel* l : texts) shown << l->text();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("One app for your store: sales, invoices, stock, customers and "
                                      "accounts. Simple, works offline, and every penny counts.")))
        << shown.join("\n").toStdString();
    for (QLabel* l : screen.findChildren<QLabel*>())
        for (QChar c : l->text()) EXPECT_FALSE(c.script() == QChar::Script_Arabic) << l->text().toStdString();
}

// The first slide ends in the product's slogan, word for word, and reads whole in English.
TEST_F(WelcomeTest, TheFirstSlideEndsInTheSlogan) {
    // If no slide text starts with the opening words, first is never assigned and the endsWith
    // check fails, so a reworded opening also shows up here.
    WelcomeScreen screen(settings(), {}, true);
    QString first;
    for (QLabel* l : screen.findChildren<QLabel*>(QStringLiteral("slideText")))
        if (l->text().startsWith(QStringLiteral("برنامج واحد لمحلك"))) first = l->text();
    EXPECT_TRUE(first.endsWith(QStringLiteral("وكل توفرا فيه محسوب."))) << first.toStdString();
}

// No slide shows a character the shop's fonts lack: a picture stands where an emoji would be a
// box.
TEST_F(WelcomeTest, NoSlideLeansOnAnEmojiFont) {
    WelcomeScreen screen(settings(), {}, true);
    for (QLabel* l : screen.findChildren<QLabel*>())
        for (const uint c : l->text().toUcs4()) EXPECT_LT(c, 0x1F000u) << l->objectName().toStdString();
    auto* padlock = screen.findChild<QLabel*>(QStringLiteral("mockPadlock"));
    ASSERT_TRUE(padlock);
    // The padlock in the slide mock must hold a loaded pixmap; a null pixmap means no image was
    // set.
    EXPECT_FALSE(padlock->pixmap().isNull());
}

// The keyboard pages the slides wherever the focus is in them: the arrow toward the reading
// end is next, the other one back, and Enter is Next and, on the last slide, Start.
TEST_F(WelcomeTest, EnterAndTheArrowsPageTheSlides) {
    // The test runs once per language because the forward arrow swaps with the reading direction:
    // Left in Arabic, Right in English.
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        const bool rtl = lang == std::string_view("ar");
        const Qt::Key forward = rtl ? Qt::Key_Left : Qt::Key_Right;
        const Qt::Key backward = rtl ? Qt::Key_Right : Qt::Key_Left;
        int done = 0;
        WelcomeScreen screen(
            settings(), [&] { ++done; }, true);
        // The direction is set on the screen from i18n::appDirection(), so the arrows follow the
        // language just set.
        screen.setLayoutDirection(i18n::appDirection());
        screen.resize(800, 700);
        screen.show();
        // WindowKeys delivers to the modal or active window, so the screen must be active before
        // the first press.
        QApplication::setActiveWindow(&screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        uitest::WindowKeys keys;
        // kPerson is 80 ms from press to press, so each key is held like a person's and may still
        // be down when the next goes down.
        keys.press(forward, uitest::WindowKeys::kPerson);
        EXPECT_EQ(screen.page(), 1);
        // A button with the focus does not take the arrows to move the focus.
        button(&screen, "welcomeBack")->setFocus();
        keys.press(forward, uitest::WindowKeys::kPerson);
        EXPECT_EQ(screen.page(), 2);
        keys.press(backward, uitest::WindowKeys::kPerson);
        EXPECT_EQ(screen.page(), 1);
        // Return and then Enter each advance one slide, taking the page from 1 to 2 to 3.
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        EXPECT_EQ(screen.page(), 2);
        keys.press(Qt::Key_Enter, uitest::WindowKeys::kPerson);
        EXPECT_EQ(screen.page(), 3);
        // The loop is capped at kSlides presses, so a forward arrow that stops paging fails the
        // check below instead of looping forever.
        for (int i = 0; i < WelcomeScreen::kSlides && screen.page() < WelcomeScreen::kSlides - 1; ++i)
            keys.press(forward, uitest::WindowKeys::kPerson);
        ASSERT_EQ(screen.page(), WelcomeScreen::kSlides - 1);
        EXPECT_EQ(done, 0);
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);  // Start
        EXPECT_EQ(done, 1);
    }
    // Arabic is restored for the later tests, since the loop leaves English set.
    i18n::setAppLang(QStringLiteral("ar"));
}

TEST_F(WelcomeTest, TheGuideShowsTheSlidesAgainWithoutTouchingSettings) {
    // The guide's "slides again" button opens a WelcomeScreen reachable as slides(). Start and
    // Skip must each close it, making slides() null again, and leave every settings value
    // unchanged.
    GuideScreen guide(settings());
    guide.resize(900, 700);
    guide.show();
    // This is a snapshot of all settings values, compared with the values at the end.
    const mireld::ValueMap before = settings().values();
    button(&guide, "guideSlidesAgain")->click();
    ASSERT_TRUE(guide.slides());
    EXPECT_TRUE(guide.slides()->isVisible());
    EXPECT_FALSE(guide.slides()->findChild<ui::LangSwitch*>());
    guide.slides()->go(WelcomeScreen::kSlides - 1);
    button(guide.slides(), "welcomeNext")->click();  // Start: back to the guide
    EXPECT_FALSE(guide.slides());
    // The event loop turns once after the slides close and before the button is clicked again.
    QApplication::processEvents();
    button(&guide, "guideSlidesAgain")->click();
    button(guide.slides(), "welcomeSkip")->click();
    EXPECT_FALSE(guide.slides());
    EXPECT_EQ(settings().values(), before);
}

TEST_F(WelcomeTest, NarrowGuideCardsStackTheirPicture) {
    GuideScreen guide(settings());
    // At 1000 px every guideCard lays its picture and text side by side, and at 420 px it stacks
    // them. The switch point is kGuideCardWideFrom, compared with each card's own width.
    for (const auto& [width, sideBySide] : {std::pair{1000, true}, {420, false}}) {
        guide.resize(width, 800);
        guide.show();
        // processEvents applies the resize and the layouts before the card widths are read.
        QApplication::processEvents();
        for (QWidget* card : guide.findChildren<QFrame*>(QStringLiteral("guideCard"))) {
            // The cast assumes each card's layout is a QBoxLayout. LeftToRight counts as side by
            // side, and every other direction as stacked.
            auto* box = static_cast<QBoxLayout*>(card->layout());
            EXPECT_EQ(box->direction() == QBoxLayout::LeftToRight, card->width() >= ui::kGuideCardWideFrom)
                << width;
            EXPECT_EQ(card->width() >= ui::kGuideCardWideFrom, sideBySide) << width;
        }
    }
}

}  // namespace
