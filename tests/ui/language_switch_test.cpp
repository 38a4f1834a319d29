// Screens left open while the language changes speak the new language in every word of the
// system's own: their labels and buttons, the built-in expense categories, adjustment reasons
// and the report's "uncategorised" row. What the shop typed (names, a category it named) stays
// as stored.
#include "customers/customers_fixture.h"
#include "data/stock_move.h"
#include "ui/customers/customers_screen.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/login/login_screen.h"
#include "ui/login/user_chip.h"
#include "ui/reports/reports_screen.h"
#include "ui/retranslate.h"
#include "ui/stock/stock_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <string_view>

namespace {

using namespace Qt::Literals::StringLiterals;

bool hasArabic(const QString& text) {
    for (QChar c : text)
        if (c.script() == QChar::Script_Arabic) return true;
    return false;
}

// The texts a widget and its children show: labels, buttons, placeholders and list items.
QStringList shownTexts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QStringList out;
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) && w != root) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    }
    return out;
}

class LanguageSwitchTest : public customerstest::CustomersTest {
  protected:
    void TearDown() override {
        _screen.reset();
        i18n::setAppLang(u"ar"_s);
        ui::broadcastLanguageChange();
        CustomersTest::TearDown();
    }
    static void switchTo(const char* lang) {
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The shop's own data, which keeps its Arabic in English: names of products, categories,
    // customers and users.
    QStringList dataTexts() {
        QStringList out;
        for (const auto& p : catalog().products()) out << p.value.name;
        for (const auto& c : catalog().categories()) out << c.value.name;
        for (const auto& c : catalog().customers()) out << c.value.name;
        for (const data::AppUser& u : auth().users()) out << u.name;
        std::sort(out.begin(), out.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return out;
    }
    QStringList arabicLeft(QWidget* root) {
        const QStringList names = dataTexts();
        QStringList left;
        for (QString text : shownTexts(root)) {
            for (const QString& name : names) text.remove(name);
            if (hasArabic(text)) left << text;
        }
        return left;
    }
    void show(QWidget* screen) {
        _screen.reset(screen);
        _screen->resize(1100, 800);
        _screen->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    std::unique_ptr<QWidget> _screen;
};

// Each screen is opened in Arabic with what shows the fault, then the language goes to English
// with it still open.
TEST_F(LanguageSwitchTest, AScreenLeftOpenSpeaksEnglishAfterTheSwitch) {
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"a customer's account",
         [this]() -> QWidget* {
             auto* screen = new ui::CustomersScreen(*_shop, *_shift);
             screen->openAccount(u"c-ahmed"_s);
             return screen;
         }},
        {"the month's expenses",
         [this]() -> QWidget* {
             engine().addExpense(&_cashier, 45000, u"إيجار"_s, false, u""_s, std::nullopt);
             engine().addExpense(&_cashier, 1500, u"تنظيف"_s, false, u""_s, std::nullopt);
             return new ui::ExpensesScreen(*_shop, *_shift);
         }},
        {"a report with a product of no category",
         [this]() -> QWidget* {
             signInOwner();
             sell({{"p-bread", 2000}, {"p-tea", 1000}});
             return new ui::ReportsScreen(*_shop);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switchTo("ar");
        show(c.open());
        switchTo("en");
        EXPECT_EQ(arabicLeft(_screen.get()), QStringList());
        _screen.reset();
    }
}

// Where a label's first ink is, as a share of its width from the left.
double inkStart(QLabel* label) {
    const QImage image = label->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (const QColor c = image.pixelColor(x, y); qAbs(c.alpha() - background.alpha()) > 60 ||
                                                         qAbs(c.lightness() - background.lightness()) > 60)
                return double(x) / image.width();
    return 1;
}

// In an English report a category's Arabic name starts at the row's left, away from its
// figure at the right; in Arabic it starts at the right.
TEST_F(LanguageSwitchTest, ACategorysArabicNameStartsWhereTheRowReads) {
    signInOwner();
    sell({{"p-tea", 1000}});
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        switchTo(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        show(new ui::ReportsScreen(*_shop));
        QWidget* card = _screen->findChild<QWidget*>(u"cardCategories"_s);
        ASSERT_TRUE(card);
        QLabel* name = nullptr;
        for (auto* l : card->findChildren<QLabel*>(u"kvLabel"_s))
            if (l->text() == u"مشروبات"_s) name = l;
        ASSERT_TRUE(name);
        ASSERT_GT(name->width(), 200);
        if (lang == std::string_view("en"))
            EXPECT_LT(inkStart(name), 0.25);
        else
            EXPECT_GT(inkStart(name), 0.5);
        _screen.reset();
    }
    qApp->setLayoutDirection(Qt::RightToLeft);
}

// The new expense's drop-down, opened before and after the switch, lists the categories in the
// language of the moment.
TEST_F(LanguageSwitchTest, TheExpenseCategoriesFollowTheLanguage) {
    for (const char* lang : {"ar", "en", "ar"}) {
        SCOPED_TRACE(lang);
        switchTo(lang);
        QWidget root;
        auto asked = ui::askNewExpense(&root);
        QApplication::processEvents();
        QDialog* d = dialog(u"newExpenseDialog"_s);
        ASSERT_TRUE(d);
        auto* box = d->findChild<QComboBox*>(u"expenseCategory"_s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->itemText(0), lang == std::string_view("en") ? u"Rent"_s : u"إيجار"_s);
        EXPECT_EQ(hasArabic(box->itemText(box->count() - 1)), lang != std::string_view("en"));
        d->reject();
        QApplication::processEvents();
    }
}

// A stock move's line names a built-in reason in the language of the moment, whichever
// language it was recorded in; a reason a person typed stays as typed.
TEST_F(LanguageSwitchTest, AStockMoveNamesItsBuiltInReasonInTheLanguageOfTheMoment) {
    struct Case {
        QString stored, arabic, english;
    };
    const Case cases[] = {
        {u"جرد"_s, u"جرد"_s, u"Stock count"_s},
        {u"Damaged"_s, u"تالف"_s, u"Damaged"_s},
        {u"كسر في المخزن"_s, u"كسر في المخزن"_s, u"كسر في المخزن"_s},
    };
    for (const char* lang : {"ar", "en"}) {
        switchTo(lang);
        const bool en = lang == std::string_view("en");
        for (const Case& c : cases) {
            data::StockMove move;
            move.type = u"adjust"_s;
            move.reason = c.stored;
            const QString line = ui::stockMoveLine(move);
            EXPECT_TRUE(line.contains(en ? c.english : c.arabic)) << lang << ": " << line.toStdString();
            if (en && c.english != c.arabic) {
                EXPECT_FALSE(hasArabic(line)) << line.toStdString();
            }
        }
    }
}

// The sign-in screen's user chips name each role in the language chosen on it, both ways.
TEST_F(LanguageSwitchTest, TheSignInChipsNameTheRoleInTheChosenLanguage) {
    auth().logout();
    switchTo("en");
    show(new ui::LoginScreen(*_shop));
    const auto roles = [this] {
        QStringList out;
        for (auto* chip : _screen->findChildren<ui::UserChip*>()) out << chip->text();
        return out.join(u" | "_s);
    };
    EXPECT_TRUE(roles().contains(u"System manager (owner)"_s)) << roles().toStdString();
    switchTo("ar");
    EXPECT_TRUE(roles().contains(u"مدير النظام (المالك)"_s)) << roles().toStdString();
    EXPECT_FALSE(roles().contains(u"owner"_s)) << roles().toStdString();
    switchTo("en");
    EXPECT_TRUE(roles().contains(u"System manager (owner)"_s)) << roles().toStdString();
}

}  // namespace
