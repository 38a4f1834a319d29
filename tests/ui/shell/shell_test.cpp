// The shell: destinations by permission, its widths, function keys, idle lock and the sync.
#include "ui/shell/shell.h"
#include "data/db_helpers.h"
#include "../shop_fixture.h"
#include "ui/widgets/glow_button.h"
#include "ui_kit/logo.h"
#include "ui/retranslate.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using ui::kDests;
using ui::Shell;
using uitest::ShopTest;

// A checkout that records which of its keys ran.
class RecordingPos final : public ui::PosKeys {
  public:
    void posFocusSearch() override { calls << "search"; }
    void posPickCustomer() override { calls << "customer"; }
    void posInvoiceDiscount() override { calls << "discount"; }
    void posOpenCatalog() override { calls << "catalog"; }
    void posHoldOrResume() override { calls << "holdOrResume"; }
    void posClear() override { calls << "clear"; }
    void posPay() override { calls << "pay"; }
    QStringList calls;
};

class ShellTest : public ShopTest {
  protected:
    void TearDown() override {
        _shell.reset();
        ShopTest::TearDown();
    }
    // Signs in a user of the permissions and opens the shell at the width.
    Shell& open(const QStringList& perms, int width = 1300, const QString& role = QStringLiteral("cashier")) {
        // A test may open the shell more than once: each user gets a PIN of its own.
        const QString pin = QString::number(1111 + auth().users().size());
        _user = addUser(QStringLiteral("سارة"), role, pin, perms);
        EXPECT_TRUE(auth().login(_user.id, pin).user);
        return reopen(width);
    }
    Shell& reopen(int width = 1300) {
        _shell.reset();
        _shell = std::make_unique<Shell>(*_shop, *_shift);
        _shell->resize(width, 760);
        _shell->show();
        QApplication::processEvents();
        return *_shell;
    }
    QStringList visibleLabels() const {
        QStringList out;
        for (int i : _shell->visible()) out << kDests()[i].label;
        return out;
    }
    QString currentLabel() const { return kDests()[_shell->current()].label; }
    QString toastText() const {
        const auto bars = _shell->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false,
               QWidget* to = nullptr) {
        QKeyEvent down(QEvent::KeyPress, key, mods, QString(), repeat);
        QApplication::sendEvent(to ? to : _shell.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, QString(), repeat);
        QApplication::sendEvent(to ? to : _shell.get(), &up);
        QApplication::processEvents();
    }
    QList<mireld::ValueMap> audits() {
        return data::dbAll(*_services->db->currentLedger(), data::st(QStringLiteral("audit")));
    }
    // Gives the user these permissions, as the owner would in the users screen.
    void setPerms(const QStringList& perms) {
        data::AppUser u = *auth().user(_user.id);
        u.perms = perms;
        auth().saveUser(u, {}, auth().users().first().id);
        QApplication::processEvents();
    }

    data::AppUser _user;
    RecordingPos _pos;
    std::unique_ptr<Shell> _shell;
};

TEST_F(ShellTest, DestinationsFollowPermissions) {
    struct Case {
        const char* name;
        QStringList perms;
        QString role;
        QStringList labels;
    };
    const Case cases[] = {
        {"cashier",
         {"sell", "openDrawer", "customers"},
         "cashier",
         {"البيع", "الفواتير", "العملاء", "الوردية والدرج", "ليبل الميزان", "شرح البرنامج"}},
        {"no permission at all", {}, "cashier", {"ليبل الميزان", "شرح البرنامج"}},
        {"storekeeper",
         {"stock", "purchases"},
         "stock",
         {"المخزون", "المشتريات", "ليبل الميزان", "شرح البرنامج"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pin = QString::number(1111 + n++);  // no two active users share a PIN
        _user = addUser(QString::fromUtf8(c.name), c.role, pin, c.perms);
        ASSERT_TRUE(auth().login(_user.id, pin).user);
        reopen();
        EXPECT_EQ(visibleLabels(), c.labels);
        EXPECT_EQ(currentLabel(), c.labels.first());  // the first visible destination shows at login
        EXPECT_EQ(_shell->findChildren<ui::GlowButton*>(QStringLiteral("railButton")).size(),
                  c.labels.size());
    }
    // The owner sees all thirteen.
    ASSERT_TRUE(auth().login(auth().users().first().id, QStringLiteral("9999")).user);
    reopen();
    EXPECT_EQ(_shell->visible().size(), 13);
}

// On a 720-pixel screen the owner's thirteen entries show whole, below the logo, in either
// width of the rail; a window too short for them shrinks them only to a least height.
TEST_F(ShellTest, EveryRailEntryShowsWholeAt720PixelsHigh) {
    addUser(QStringLiteral("منى"), QStringLiteral("cashier"), QStringLiteral("1111"), QStringList{"sell"});  // and the owner
    ASSERT_TRUE(auth().login(auth().users().first().id, QStringLiteral("9999")).user);
    for (int width : {1280, 1000}) {
        reopen(width);
        _shell->resize(width, 720);
        QApplication::processEvents();
        SCOPED_TRACE(width);
        auto* rail = _shell->findChild<QWidget*>(QStringLiteral("shellRail"));
        const auto entries = _shell->findChildren<ui::GlowButton*>(QStringLiteral("railButton"));
        ASSERT_EQ(entries.size(), 13);
        auto* logo = rail->findChild<ui::LiveLogo*>();
        ASSERT_NE(logo, nullptr);
        const int logoBottom = logo->mapTo(rail, QPoint(0, logo->height())).y();
        for (ui::GlowButton* entry : entries) {
            const QRect box(entry->mapTo(rail, QPoint(0, 0)), entry->size());
            EXPECT_GE(box.top(), logoBottom) << entry->property("dest").toInt();
            EXPECT_LE(box.bottom(), rail->height()) << entry->property("dest").toInt();
            // And the viewport it scrolls in shows it whole.
            QWidget* viewport = entry->parentWidget()->parentWidget();
            EXPECT_LE(entry->mapTo(viewport, QPoint(0, entry->height())).y(), viewport->height());
        }
    }
}

// At the counter's 1280x720 every function key's label shows whole inside its key, in both
// languages: no ellipsis, each line as wide as the label at most, and two lines as high as it.
TEST_F(ShellTest, EveryFunctionKeyLabelShowsWholeAt1280By720) {
    open({"sell"});
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        reopen(1280);
        _shell->resize(1280, 720);
        QApplication::processEvents();
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(n);
            auto* key = _shell->findChild<QWidget*>(QStringLiteral("fkey%1").arg(n));
            ASSERT_NE(key, nullptr);
            auto* label = key->findChild<QLabel*>(QStringLiteral("fkeyLabel"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(QString(label->text()).remove(u'\n').remove(u' '),
                      QString(label->toolTip()).remove(u' '));  // all of it, nothing cut
            const QStringList lines = label->text().split(u'\n');
            ASSERT_LE(lines.size(), 2);
            const QFontMetrics metrics(label->font());
            for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
            EXPECT_LE(metrics.height() + (lines.size() - 1) * metrics.lineSpacing(), label->height());
            const QRect inKey(label->mapTo(key, QPoint(0, 0)), label->size());
            EXPECT_TRUE(key->rect().contains(inKey));
        }
    }
}

// Rights change while signed in: the rail follows at once, built pages stay.
TEST_F(ShellTest, ARightTakenAwayClosesItsDestinationAtOnce) {
    open({"sell", "customers"});
    ASSERT_TRUE(_shell->goTo(QStringLiteral("العملاء")));
    QWidget* customers = _shell->page(4);
    ASSERT_TRUE(customers);
    setPerms({"sell"});
    EXPECT_EQ(visibleLabels(),
              (QStringList{"البيع", "الفواتير", "الوردية والدرج", "ليبل الميزان", "شرح البرنامج"}));
    EXPECT_EQ(currentLabel(), QStringLiteral("البيع"));  // the page gone from sight: the first one shows
    EXPECT_EQ(_shell->page(4), customers);               // kept, with its state
    EXPECT_FALSE(_shell->goTo(QStringLiteral("العملاء")));
    setPerms({"sell", "customers", "expenses"});
    EXPECT_TRUE(visibleLabels().contains(QStringLiteral("المصروفات")));
    EXPECT_EQ(currentLabel(), QStringLiteral("البيع"));  // a new right does not move the user
    EXPECT_TRUE(_shell->goTo(QStringLiteral("العملاء")));
    EXPECT_EQ(_shell->page(4), customers);
}

TEST_F(ShellTest, WidthsChooseRailDrawerAndHeader) {
    open({"sell"});
    struct Case {
        int width;
        bool rail, extended, menu, compact;
    };
    for (const Case& c : {Case{899, false, false, true, false}, Case{900, true, false, false, false},
                          Case{1249, true, false, false, false}, Case{1250, true, true, false, false},
                          Case{599, false, false, true, true}}) {
        _shell->resize(c.width, 700);
        QApplication::processEvents();
        SCOPED_TRACE(c.width);
        ASSERT_EQ(_shell->width(), c.width);
        EXPECT_EQ(_shell->railShown(), c.rail);
        EXPECT_EQ(_shell->railExtended(), c.extended);
        EXPECT_EQ(_shell->findChild<QToolButton*>(QStringLiteral("shellMenu"))->isVisible(), c.menu);
        if (c.rail) {
            EXPECT_EQ(_shell->findChild<QWidget*>(QStringLiteral("shellRail"))->width(),
                      c.extended ? 200 : 84);
        }
        EXPECT_EQ(_shell->findChild<QLabel*>(QStringLiteral("shellStore"))->isVisible(), !c.compact);
        EXPECT_EQ(_shell->findChild<QLabel*>(QStringLiteral("shellUser"))->isVisible(), !c.compact);
    }
    // The drawer: open it, choose an entry, it closes and the page shows.
    _shell->resize(700, 700);
    _shell->findChild<QToolButton*>(QStringLiteral("shellMenu"))->click();
    auto* drawer = _shell->findChild<QWidget*>(QStringLiteral("shellDrawer"));
    EXPECT_TRUE(drawer->isVisible());
    const auto entries = drawer->findChildren<QPushButton*>(QStringLiteral("drawerEntry"));
    ASSERT_EQ(entries.size(), 5);
    entries[2]->click();
    EXPECT_FALSE(drawer->isVisible());
    EXPECT_EQ(currentLabel(), QStringLiteral("الوردية والدرج"));
}

TEST_F(ShellTest, FunctionKeysRunTheirActions) {
    open({"sell", "openDrawer"});
    _shell->setPosKeys(&_pos);
    int returns = 0;
    _shop->actions.startSmartReturn = [&](QWidget*) { ++returns; };
    std::optional<QString> drawerAnswer;
    int pulses = 0;
    _shop->actions.kickDrawer = [&] {
        ++pulses;
        return drawerAnswer;
    };
    struct Case {
        int key;
        QString page;     // the page shown after the key
        QString posCall;  // what the checkout was asked, empty for none
    };
    const Case cases[] = {
        {Qt::Key_F6, "الفواتير", ""},       {Qt::Key_F2, "البيع", "search"},
        {Qt::Key_F7, "الوردية والدرج", ""}, {Qt::Key_F3, "البيع", "customer"},
        {Qt::Key_F4, "البيع", "discount"},  {Qt::Key_F5, "البيع", "catalog"},
        {Qt::Key_F9, "البيع", "holdOrResume"}, {Qt::Key_F11, "البيع", "clear"},
        {Qt::Key_F12, "البيع", "pay"},
    };
    for (const Case& c : cases) {
        _pos.calls.clear();
        press(c.key);
        EXPECT_EQ(currentLabel(), c.page) << c.key;
        EXPECT_EQ(_pos.calls, c.posCall.isEmpty() ? QStringList() : QStringList{c.posCall}) << c.key;
    }
    // F8 starts the quick return.
    press(Qt::Key_F8);
    EXPECT_EQ(returns, 1);
    // F1: the help dialog.
    press(Qt::Key_F1);
    EXPECT_TRUE(dialog(QStringLiteral("hotkeysHelp")));
    closeDialogs();
    // F10: the pulse, its audit line and the toast; a failure says why and is audited too.
    press(Qt::Key_F10);
    EXPECT_EQ(toastText(), QStringLiteral("الدرج اتفتح"));
    drawerAnswer = QStringLiteral("الطابعة مش موجودة");
    press(Qt::Key_F10);
    EXPECT_EQ(toastText(), QStringLiteral("الدرج مافتحش: الطابعة مش موجودة"));
    EXPECT_EQ(pulses, 2);
    int drawerAudits = 0;
    for (const auto& a : audits())
        if (a.value(u"action").asText() == QStringLiteral("drawer_no_sale")) {
            ++drawerAudits;
            EXPECT_EQ(a.value(u"detail").asText(), QStringLiteral("فتح الدرج بالاختصار F10"));
            EXPECT_EQ(a.value(u"userId").asText(), _user.id);
        }
    EXPECT_EQ(drawerAudits, 2);
    // The bar's buttons run the same actions.
    _pos.calls.clear();
    _shell->findChild<QAbstractButton*>(QStringLiteral("fkey12"))->click();
    QApplication::processEvents();
    EXPECT_EQ(_pos.calls, QStringList{"pay"});
}

TEST_F(ShellTest, KeysWithoutRightsSayWhy) {
    open({});
    _shell->setPosKeys(&_pos);
    int pulses = 0;
    _shop->actions.kickDrawer = [&] {
        ++pulses;
        return std::optional<QString>();
    };
    press(Qt::Key_F5);
    EXPECT_EQ(toastText(), QStringLiteral("مفيش صلاحية لـ «البيع»"));
    EXPECT_TRUE(_pos.calls.isEmpty());
    press(Qt::Key_F6);
    EXPECT_EQ(toastText(), QStringLiteral("مفيش صلاحية لـ «الفواتير»"));
    EXPECT_EQ(currentLabel(), QStringLiteral("ليبل الميزان"));
    press(Qt::Key_F10);
    EXPECT_EQ(toastText(), QStringLiteral("مفيش صلاحية لفتح الدرج"));
    EXPECT_EQ(pulses, 0);
    EXPECT_TRUE(audits().isEmpty());
    // In English the label is translated and quoted.
    i18n::setAppLang(QStringLiteral("en"));
    press(Qt::Key_F6);
    EXPECT_EQ(toastText(), QStringLiteral("No permission for \"Invoices\""));
}

TEST_F(ShellTest, HeldKeysAndKeysUnderADialog) {
    open({"sell"});
    _shell->setPosKeys(&_pos);
    int calculator = 0;
    _shop->actions.toggleCalculator = [&](QWidget*) { ++calculator; };
    // A held F12: one payment, the repeats are consumed and run nothing.
    press(Qt::Key_F12);
    for (int i = 0; i < 5; ++i) press(Qt::Key_F12, Qt::NoModifier, true);
    EXPECT_EQ(_pos.calls, QStringList{"pay"});
    // A dialog over the shell gets the function keys; Ctrl+K still toggles the calculator.
    QDialog over(_shell.get());
    over.setModal(true);
    over.show();
    QApplication::processEvents();
    _pos.calls.clear();
    press(Qt::Key_F12, Qt::NoModifier, false, &over);
    press(Qt::Key_F6, Qt::NoModifier, false, &over);
    EXPECT_TRUE(_pos.calls.isEmpty());
    EXPECT_EQ(currentLabel(), QStringLiteral("البيع"));
    press(Qt::Key_K, Qt::ControlModifier, false, &over);
    EXPECT_EQ(calculator, 1);
    over.close();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(calculator, 2);
    // A checkout action while the sales page is not a checkout does nothing.
    _shell->setPosKeys(nullptr);
    press(Qt::Key_F12);
    EXPECT_TRUE(_pos.calls.isEmpty());
}

TEST_F(ShellTest, HiddenBarKeysStillWork) {
    open({"sell"});
    settings().set(QStringLiteral("hideFKeys"), true);
    EXPECT_FALSE(_shell->findChild<QWidget*>(QStringLiteral("fkeyBar"))->isVisible());
    press(Qt::Key_F6);
    EXPECT_EQ(currentLabel(), QStringLiteral("الفواتير"));
    settings().set(QStringLiteral("hideFKeys"), false);
    EXPECT_TRUE(_shell->findChild<QWidget*>(QStringLiteral("fkeyBar"))->isVisible());
}

TEST_F(ShellTest, IdleLockOnTheClock) {
    settings().set(QStringLiteral("autoLockMinutes"), 5);
    open({"sell"});
    const qint64 fiveMinutes = 5 * 60 * 1000;
    EXPECT_EQ(_shell->idleDeadline(), _clock.nowMs() + fiveMinutes);
    // Scanning and typing do not count; a click at 4:59 restarts the five minutes.
    _clock.advance(fiveMinutes - 1000);
    QTest::keyClicks(_shell.get(), QStringLiteral("6221234567890"));
    _shell->checkIdle();
    ASSERT_TRUE(auth().current());
    QTest::mouseClick(_shell->findChild<QWidget*>(QStringLiteral("shellPages")), Qt::LeftButton);
    _clock.advance(fiveMinutes - 1000);
    _shell->checkIdle();
    ASSERT_TRUE(auth().current());
    // A function key restarts it too.
    press(Qt::Key_F6);
    _clock.advance(fiveMinutes - 1);
    _shell->checkIdle();
    ASSERT_TRUE(auth().current());
    _clock.advance(1);
    _shell->checkIdle();
    EXPECT_FALSE(auth().current());
}

// A cashier answering a dialog over the shell is at the counter: keys and clicks in it restart
// the idle lock, so it does not fall while the answer is being typed.
TEST_F(ShellTest, InputInADialogOverTheShellCountsAsActivity) {
    settings().set(QStringLiteral("autoLockMinutes"), 5);
    open({"sell"});
    const qint64 fiveMinutes = 5 * 60 * 1000;
    QDialog over(_shell->window());
    auto* field = new QLineEdit(&over);
    over.show();
    QApplication::processEvents();
    _clock.advance(fiveMinutes - 1000);
    QTest::keyClick(field, Qt::Key_5);
    _clock.advance(fiveMinutes - 1000);
    _shell->checkIdle();
    ASSERT_TRUE(auth().current());
    QTest::mouseClick(field, Qt::LeftButton);
    _clock.advance(fiveMinutes - 1000);
    _shell->checkIdle();
    ASSERT_TRUE(auth().current());
    _clock.advance(1000);
    _shell->checkIdle();
    EXPECT_FALSE(auth().current());
}

// At 1280 pixels every function key's label shows whole, on two lines where one is too short.
TEST_F(ShellTest, FunctionKeyLabelsShowWholeAt1280) {
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        open({"sell"}, 1280);
        QApplication::processEvents();
        const auto labels = _shell->findChildren<QLabel*>(QStringLiteral("fkeyLabel"));
        ASSERT_EQ(labels.size(), 12) << lang;
        for (QLabel* label : labels) {
            EXPECT_FALSE(label->text().contains(QChar(0x2026))) << lang << ": " << label->toolTip().toStdString();
            QString joined = label->text();
            joined.remove(u'\n');
            QString full = label->toolTip();
            full.remove(u' ');
            joined.remove(u' ');
            EXPECT_EQ(joined, full) << lang;
        }
    }
    i18n::setAppLang(QStringLiteral("ar"));
}

TEST_F(ShellTest, NoIdleLockAtZero) {
    open({"sell"});
    EXPECT_EQ(_shell->idleDeadline(), 0);
    _clock.advance(24LL * 3600 * 1000);
    _shell->checkIdle();
    EXPECT_TRUE(auth().current());
}

TEST_F(ShellTest, ManagersCloseRequestAndBanner) {
    open({"sell"});
    _sync.requestClose();
    EXPECT_EQ(currentLabel(), QStringLiteral("الوردية والدرج"));
    EXPECT_EQ(toastText(), QStringLiteral("المدير طلب تقفيل الوردية"));
    EXPECT_FALSE(_sync.closeRequested());
    // Without the shift page: only the toast.
    setPerms({});
    _sync.requestClose();
    EXPECT_EQ(currentLabel(), QStringLiteral("ليبل الميزان"));
    EXPECT_EQ(toastText(), QStringLiteral("المدير طلب تقفيل الوردية"));

    auto* banner = _shell->findChild<QWidget*>(QStringLiteral("shellBanner"));
    EXPECT_FALSE(banner->isVisible());
    _sync.message(QStringLiteral("اقفل بدري النهارده"), 1000);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(_shell->findChild<QLabel*>(QStringLiteral("shellBannerText"))->text(),
              QStringLiteral("رسالة من الإدارة: اقفل بدري النهارده"));
    _shell->findChild<QToolButton*>(QStringLiteral("shellBannerClose"))->click();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(_sync.managerMessage());
}

TEST_F(ShellTest, LanguageSwitchRedrawsRailAndKeysStillReachPages) {
    open({"sell"});
    i18n::setAppLang(QStringLiteral("en"));
    ui::broadcastLanguageChange();
    QStringList labels;
    for (QLabel* l : _shell->findChildren<QLabel*>(QStringLiteral("railLabel"))) labels << l->text();
    EXPECT_EQ(labels, (QStringList{"Sales", "Invoices", "Shift and drawer", "Scale label", "How to use"}));
    press(Qt::Key_F7);
    EXPECT_EQ(_shell->findChild<QLabel*>(QStringLiteral("shellTitle"))->text(),
              QStringLiteral("Shift and drawer"));
}

// A screen reader, and anything else that drives the window, reads each rail entry by its label,
// in the language shown.
TEST_F(ShellTest, RailEntriesAreNamedByTheirLabelsInBothLanguages) {
    open({"sell"});
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        QStringList labels, names;
        for (QLabel* l : _shell->findChildren<QLabel*>(QStringLiteral("railLabel"))) labels << l->text();
        for (ui::GlowButton* b : _shell->findChildren<ui::GlowButton*>(QStringLiteral("railButton"))) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(b);
            ASSERT_TRUE(read);
            names << read->text(QAccessible::Name);
        }
        EXPECT_EQ(labels.size(), 5);
        EXPECT_EQ(names, labels);
    }
}

TEST_F(ShellTest, LockButtonSignsOut) {
    open({"sell"});
    _shell->findChild<QToolButton*>(QStringLiteral("shellLock"))->click();
    EXPECT_FALSE(auth().current());
}

}  // namespace
