// The shell with every destination built, as an owner who has visited them all meets it: the
// window still fits a 1280x720 screen, and a language switch reaches every page.
#include "../backoffice_fixture.h"
#include "ui/retranslate.h"
#include "ui/shell/shell.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

using ui::kDests;
using ui::Shell;

class EveryPageTest : public uitest::BackOfficeTest {
  protected:
    void TearDown() override {
        _shell.reset();
        BackOfficeTest::TearDown();
    }
    // The owner's shell at 1280x720 with every destination visited once.
    Shell& openEveryPage() {
        _shell = std::make_unique<Shell>(*_shop, *_shift);
        _shell->resize(1280, 720);
        _shell->show();
        QApplication::processEvents();
        EXPECT_EQ(_shell->visible().size(), kDests().size());
        for (const ui::Dest& d : kDests()) {
            EXPECT_TRUE(_shell->goTo(d.label)) << d.label.toStdString();
            QApplication::processEvents();
        }
        return *_shell;
    }
    // What the shop's own data brings in Arabic (names of products, people, categories).
    QStringList dataTexts() {
        QStringList out;
        for (const auto& p : catalog().products()) out << p.value.name;
        for (const auto& c : catalog().categories()) out << c.value.name;
        for (const auto& c : catalog().customers()) out << c.value.name;
        for (const auto& s : catalog().suppliers()) out << s.value.name;
        for (const data::AppUser& u : auth().users()) out << u.name;
        out << QStringLiteral("جرد");  // the stock adjustments' reason the seed typed
        // Longest first, so a name is taken out whole before a shorter one inside it.
        std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return out;
    }

    std::unique_ptr<Shell> _shell;
};

bool hasArabic(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

// Every texts a widget shows as its own (not the data it lists).
QStringList shownTexts(QWidget* w) {
    QStringList out;
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    out << w->toolTip();
    return out;
}

TEST_F(EveryPageTest, EveryPageFitsA1280By720Screen) {
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        Shell& shell = openEveryPage();
        // The window may never ask for more than the screen, whichever pages were seen.
        const QSize least = shell.minimumSizeHint().expandedTo(shell.minimumSize());
        EXPECT_LE(least.width(), 1280);
        EXPECT_LE(least.height(), 720);
        // Each page fits the room the shell gives it, so nothing is drawn over its neighbour.
        auto* stack = shell.findChild<QStackedWidget*>(QStringLiteral("shellPages"));
        ASSERT_TRUE(stack);
        for (int i = 0; i < kDests().size(); ++i) {
            QWidget* page = shell.page(i);
            ASSERT_TRUE(page) << kDests()[i].label.toStdString();
            const QSize need = page->minimumSizeHint().expandedTo(page->minimumSize());
            EXPECT_LE(need.width(), stack->width()) << kDests()[i].label.toStdString();
            EXPECT_LE(need.height(), stack->height()) << kDests()[i].label.toStdString();
        }
        _shell.reset();
    }
}

TEST_F(EveryPageTest, ALanguageSwitchReachesEveryBuiltPage) {
    Shell& shell = openEveryPage();
    i18n::setAppLang(QStringLiteral("en"));
    ui::broadcastLanguageChange();
    QApplication::processEvents();
    const QStringList names = dataTexts();
    for (int i = 0; i < kDests().size(); ++i) {
        QWidget* page = shell.page(i);
        ASSERT_TRUE(page);
        QList<QWidget*> widgets = page->findChildren<QWidget*>();
        widgets.prepend(page);
        for (QWidget* w : widgets) {
            for (QString text : shownTexts(w)) {
                for (const QString& name : names) text.remove(name);
                EXPECT_FALSE(hasArabic(text)) << kDests()[i].label.toStdString() << " / " << w->metaObject()->className()
                                              << " " << w->objectName().toStdString() << ": " << text.toStdString();
            }
        }
    }
    // And back: the pages speak Arabic again.
    i18n::setAppLang(QStringLiteral("ar"));
    ui::broadcastLanguageChange();
    EXPECT_EQ(shell.findChild<QLineEdit*>(QStringLiteral("invoiceSearch"))->placeholderText(),
              QStringLiteral("رقم الفاتورة / عميل / كاشير / صنف"));
}

}  // namespace
