// The PIN login: keys of every digit form, the pad, choosing users, refusals and lockout.
#include "ui/login/login_screen.h"
#include "../shop_fixture.h"
#include "../window_keys.h"
#include "platform/recording_sound.h"
#include "services/checkout/beep.h"
#include "data/product.h"
#include "services/posting/engine.h"
#include "ui/login/user_chip.h"
#include "ui/widgets/num_pad.h"
#include "ui/widgets/pin_display.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using uitest::ShopTest;

class LoginTest : public ShopTest {
  protected:
    ui::LoginScreen& open() {
        _screen = std::make_unique<ui::LoginScreen>(*_shop);
        _screen->resize(1000, 760);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    void TearDown() override {
        _screen.reset();
        qApp->setLayoutDirection(Qt::RightToLeft);
        ShopTest::TearDown();
    }
    QPushButton* padKey(const QString& text) {
        for (auto* b : _screen->findChild<ui::NumPad*>()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    std::unique_ptr<ui::LoginScreen> _screen;
};

// Every key the screen reads, with one user pre-selected.
TEST_F(LoginTest, KeyboardTableWithOneUser) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    struct Case {
        const char* name;
        QString typed;    // characters sent as key events with their text
        QList<int> keys;  // then these keys
        QString pin;
    };
    const Case cases[] = {
        {"western digits", QStringLiteral("1234"), {}, QStringLiteral("1234")},
        {"arabic-indic digits", QStringLiteral("١٢٣٤"), {}, QStringLiteral("1234")},
        {"persian digits", QStringLiteral("۱۲۳۴"), {}, QStringLiteral("1234")},
        {"mixed forms", QStringLiteral("1٢۳4"), {}, QStringLiteral("1234")},
        {"backspace", QStringLiteral("123"), {Qt::Key_Backspace}, QStringLiteral("12")},
        {"escape clears", QStringLiteral("123"), {Qt::Key_Escape}, QString()},
        {"delete clears", QStringLiteral("123"), {Qt::Key_Delete}, QString()},
        {"letters and signs add nothing", QStringLiteral("a-b.٫"), {}, QString()},
        {"shift, arrows and function keys add nothing",
         QStringLiteral("5"),
         {Qt::Key_Shift, Qt::Key_Left, Qt::Key_Up, Qt::Key_F5},
         QStringLiteral("5")},
        {"twelve digits at most", QStringLiteral("1234567890123"), {}, QStringLiteral("123456789012")},
    };
    for (const Case& c : cases) {
        open();
        ASSERT_TRUE(_screen->selected()) << c.name;  // the only user is pre-selected
        uitest::typeText(_screen.get(), c.typed);
        for (int k : c.keys) QTest::keyClick(_screen.get(), Qt::Key(k));
        EXPECT_EQ(_screen->pin(), c.pin) << c.name;
        EXPECT_EQ(_screen->findChild<ui::PinDisplay*>()->pin(), c.pin) << c.name;
        _screen.reset();
    }
}

TEST_F(LoginTest, DigitsWithoutASelectedUser) {
    // No user at all: the key is not the screen's.
    open();
    QTest::keyClick(_screen.get(), Qt::Key_1);
    EXPECT_TRUE(_screen->pin().isEmpty());
    EXPECT_TRUE(_screen->error().isEmpty());
    _screen.reset();

    // Two users and nobody chosen: the hint, and the digit is dropped; the pad still types.
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"));
    open();
    EXPECT_FALSE(_screen->selected());
    QTest::keyClick(_screen.get(), Qt::Key_7);
    EXPECT_TRUE(_screen->pin().isEmpty());
    EXPECT_EQ(_screen->error(), i18n::tr(QStringLiteral("اختار المستخدم الأول")));
    padKey(QStringLiteral("4"))->click();
    EXPECT_EQ(_screen->pin(), QStringLiteral("4"));
    EXPECT_FALSE(_screen->findChild<QPushButton*>(QStringLiteral("loginSubmit"))->isEnabled());
    // The pad leaves the error on screen.
    EXPECT_EQ(_screen->error(), i18n::tr(QStringLiteral("اختار المستخدم الأول")));
    // Choosing a chip selects the user and clears PIN and error.
    for (auto* chip : _screen->findChildren<QPushButton*>(QStringLiteral("userChip")))
        if (chip->text().startsWith(QStringLiteral("سارة"))) chip->click();
    ASSERT_TRUE(_screen->selected());
    EXPECT_EQ(_screen->selected()->name, QStringLiteral("سارة"));
    EXPECT_TRUE(_screen->pin().isEmpty());
    EXPECT_TRUE(_screen->error().isEmpty());
    uitest::typeText(_screen.get(), QStringLiteral("1111"));
    EXPECT_TRUE(_screen->findChild<QPushButton*>(QStringLiteral("loginSubmit"))->isEnabled());
    QTest::keyClick(_screen.get(), Qt::Key_Return);
    ASSERT_TRUE(auth().current());
    EXPECT_EQ(auth().current()->name, QStringLiteral("سارة"));
}

// The idle lock may fall in the middle of a basket: the scans after it reach the sign-in screen.
// Each is refused aloud, at every scanner's pace: the scanner's error beep and a toast to sign
// in and scan again. No key of it becomes a PIN digit or a wrong try, nor asks to choose a user;
// the person signs in after it as ever.
TEST_F(LoginTest, AScanIsRefusedAloudAndNeverBecomesAPin) {
    platform::RecordingSound sound;
    platform::ScopedSound soundScope{sound};
    services::Beep::_useFolder({});  // the sounds in a folder of this test's own
    const auto refusals = [&sound] {
        int n = 0;
        for (const auto& p : sound.plays()) n += QFileInfo(p.path).completeBaseName().endsWith(QLatin1String("err"));
        return n;
    };
    const auto toastText = [this] {
        auto* t = _screen->window()->findChild<QLabel*>(QStringLiteral("toast"));
        return t ? t->text() : QString();
    };
    uitest::WindowKeys keys;
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    for (const uitest::ScannerPace& pace : uitest::scannerPaces()) {
        SCOPED_TRACE(pace.name);
        open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_screen.get()));
        const int heard = refusals();
        keys.scan(QStringLiteral("6221234567890"), pace);
        EXPECT_EQ(_screen->pin(), QString());
        EXPECT_EQ(_screen->error(), QString());
        EXPECT_FALSE(auth().current());
        EXPECT_EQ(refusals(), heard + 1);
        EXPECT_EQ(toastText(), QStringLiteral("الشاشة اتقفلت — ادخل برقمك السري وامسح تاني"));
        keys.type(QStringLiteral("9999"), uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        ASSERT_TRUE(auth().current()) << "the person's PIN after the scan";
        auth().logout();
        _screen.reset();
    }
    // With two users and none chosen, a scan does not ask to choose one: it is refused.
    addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_screen.get()));
    ASSERT_FALSE(_screen->selected());
    keys.scan(QStringLiteral("6221234567890"), uitest::scannerPaces().at(4));
    EXPECT_EQ(_screen->error(), QString());
    EXPECT_EQ(toastText(), QStringLiteral("الشاشة اتقفلت — ادخل برقمك السري وامسح تاني"));
}

TEST_F(LoginTest, ChipsShowNameAndRole) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"));
    open();
    QStringList texts;
    for (auto* chip : _screen->findChildren<QPushButton*>(QStringLiteral("userChip"))) texts << chip->text();
    texts.sort();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("المالك · مدير النظام (المالك)"), QStringLiteral("سارة · كاشير")}));
}

TEST_F(LoginTest, RefusalsShowUnderThePinAndLockoutShowsMinutesLeft) {
    const data::AppUser owner =
        addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    open();
    // Enter with an empty PIN does nothing.
    QTest::keyClick(_screen.get(), Qt::Key_Return);
    EXPECT_TRUE(_screen->error().isEmpty());
    for (int attempt = 1; attempt <= 4; ++attempt) {
        uitest::typeText(_screen.get(), QStringLiteral("0000"));
        QTest::keyClick(_screen.get(), Qt::Key_Enter);
        EXPECT_EQ(_screen->error(), i18n::tr(QStringLiteral("الرقم السري غلط"))) << attempt;
        EXPECT_TRUE(_screen->pin().isEmpty());
        EXPECT_TRUE(_screen->selected());  // the user stays chosen
    }
    // Backspace keeps the error; a typed digit clears it.
    QTest::keyClick(_screen.get(), Qt::Key_Backspace);
    EXPECT_EQ(_screen->error(), i18n::tr(QStringLiteral("الرقم السري غلط")));
    uitest::typeText(_screen.get(), QStringLiteral("0"));
    EXPECT_TRUE(_screen->error().isEmpty());
    uitest::typeText(_screen.get(), QStringLiteral("000"));
    QTest::keyClick(_screen.get(), Qt::Key_Return);
    EXPECT_EQ(_screen->error(), i18n::tr(QStringLiteral("اتقفل الحساب 5 دقايق")));
    // Within the lock, even the right PIN answers with the minutes left, rounded up.
    _clock.advance(61 * 1000);
    uitest::typeText(_screen.get(), QStringLiteral("9999"));
    QTest::keyClick(_screen.get(), Qt::Key_Return);
    EXPECT_EQ(_screen->error(), i18n::trf(QStringLiteral("الحساب مقفول {0} دقيقة بعد محاولات خاطئة"), {4}));
    EXPECT_FALSE(auth().current());
    _clock.advance(4 * 60 * 1000);
    uitest::typeText(_screen.get(), QStringLiteral("٩٩٩٩"));
    QTest::keyClick(_screen.get(), Qt::Key_Return);
    ASSERT_TRUE(auth().current());
    EXPECT_EQ(auth().current()->id, owner.id);
}

TEST_F(LoginTest, KeysUnderADialogAreNotTheScreens) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    open();
    QDialog over(_screen.get());
    over.setModal(true);
    over.show();
    QApplication::processEvents();
    QTest::keyClick(&over, Qt::Key_5);
    EXPECT_TRUE(_screen->pin().isEmpty());
    over.close();
    QApplication::processEvents();
    QTest::keyClick(_screen.get(), Qt::Key_5);
    EXPECT_EQ(_screen->pin(), QStringLiteral("5"));
}

// "New user" asks a supervisor only when there is an editor to open: without one it says so
// at once and asks nothing.
TEST_F(LoginTest, NewUserAsksForApprovalOnlyWhenTheEditorIsThere) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    for (const bool editor : {false, true}) {
        _shop->actions.newUserEditor = nullptr;
        if (editor)
            _shop->actions.newUserEditor = [](QWidget*, data::AppUser) -> QCoro::Task<bool> { co_return false; };
        open();
        _screen->findChild<QPushButton*>(QStringLiteral("loginNewUser"))->click();
        QApplication::processEvents();
        QDialog* approval = dialog(QStringLiteral("approvalDialog"));
        EXPECT_EQ(approval != nullptr, editor) << editor;
        const auto bars = _screen->findChildren<QLabel*>(QStringLiteral("toast"));
        EXPECT_EQ(!bars.isEmpty() && bars.last()->text() == QStringLiteral("الشاشة دي لسه مش في النسخة دي"), !editor)
            << editor;
        closeDialogs();
        _screen.reset();
    }
}

// The whole form shows without scrolling on the shop's 1280x720 screen and at the pictures'
// sizes, in both languages, with the demo shop's two users and with one user of each role:
// every chip on one row, the PIN, the pad, "Sign in" and "New user".
TEST_F(LoginTest, TheWholeFormShowsWithoutScrolling) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1280, 720}, {1100, 760}, {700, 760}};
    // The sizes that matter are the shop's: its typeface, buttons and keys.
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    addUser(QStringLiteral("منى"), QStringLiteral("cashier"), QStringLiteral("1111"));
    for (const int users : {2, 4}) {
        if (users == 4) {
            addUser(QStringLiteral("كريم"), QStringLiteral("manager"), QStringLiteral("2222"));
            addUser(QStringLiteral("سارة"), QStringLiteral("stock"), QStringLiteral("3333"));
        }
        for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
            i18n::setAppLang(lang);
            qApp->setLayoutDirection(i18n::appDirection());
            open();
            for (const Size& size : sizes) {
                const std::string where = QStringLiteral("%1 users, %2, %3x%4")
                                              .arg(users)
                                              .arg(lang)
                                              .arg(size.width)
                                              .arg(size.height)
                                              .toStdString();
                _screen->resize(size.width, size.height);
                QApplication::processEvents();
                auto* scroll = _screen->findChild<QScrollArea*>();
                ASSERT_TRUE(scroll);
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << where;
                const QRect viewport = scroll->viewport()->rect();
                const auto shows = [&](const QWidget* w) {
                    return w->isVisible() &&
                           viewport.contains(QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()));
                };
                const auto chips = _screen->findChildren<QPushButton*>(QStringLiteral("userChip"));
                ASSERT_EQ(chips.size(), users) << where;
                // Each on the one row shows at least its user's whole name; a label cut short
                // is whole in the tooltip.
                for (const QPushButton* chip : chips) {
                    const std::string label = where + " " + chip->text().toStdString();
                    const QString shown = static_cast<const ui::UserChip*>(chip)->shownText();
                    EXPECT_TRUE(shows(chip)) << label;
                    EXPECT_EQ(chip->y(), chips.first()->y()) << label;
                    EXPECT_TRUE(shown.startsWith(chip->text().section(QStringLiteral(" · "), 0, 0))) << label;
                    EXPECT_EQ(chip->toolTip(), shown == chip->text() ? QString() : chip->text()) << label;
                }
                for (const char* name : {"loginPin", "loginPad", "loginSubmit", "loginNewUser"})
                    EXPECT_TRUE(shows(_screen->findChild<QWidget*>(QLatin1String(name))))
                        << where << " " << name;
            }
            _screen.reset();
        }
    }
}

// On the shop's 1280x720 screen the owner and a cashier read their chips whole, name and role,
// in both languages and whatever script the owner's name was typed in, and the form still shows
// without scrolling.
TEST_F(LoginTest, AtTheShopsSizeTheOwnersChipShowsNameAndRoleWhole) {
    struct Case {
        const char* name;
        QString owner, cashier;
    } cases[] = {
        {"an Arabic name of three words", QStringLiteral("أحمد عبد الرحمن"), QStringLiteral("منى")},
        {"a Latin name", QStringLiteral("Ahmed Abdelrahman"), QStringLiteral("Mona")},
    };
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
    // The shop's two users, named as the case says: the first case makes them, the next renames.
    const auto named = [this](const QString& role, const QString& name, const QString& pin) {
        for (data::AppUser u : auth().users()) {
            if (u.role != role) continue;
            u.name = name;
            auth().saveUser(u, QString(), auth().users().first().id);
            return;
        }
        addUser(name, role, pin);
    };
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    for (const Case& c : cases) {
        named(QStringLiteral("owner"), c.owner, QStringLiteral("9999"));
        named(QStringLiteral("cashier"), c.cashier, QStringLiteral("1111"));
        for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
            const std::string where = std::string(c.name) + ", " + lang.toStdString();
            i18n::setAppLang(lang);
            qApp->setLayoutDirection(i18n::appDirection());
            open();
            _screen->resize(1280, 720);
            QApplication::processEvents();
            const auto chips = _screen->findChildren<ui::UserChip*>(QStringLiteral("userChip"));
            ASSERT_EQ(chips.size(), 2) << where;
            for (const ui::UserChip* chip : chips) {
                EXPECT_EQ(chip->shownText(), chip->text()) << where;
                EXPECT_TRUE(chip->toolTip().isEmpty()) << where;
            }
            auto* scroll = _screen->findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << where;
            _screen.reset();
        }
    }
}

TEST_F(LoginTest, WideWindowShowsTheBrandPanel) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    open();
    for (const auto& [width, wide] : {std::pair{820, false}, {821, true}, {1200, true}, {500, false}}) {
        _screen->resize(width, 700);
        QApplication::processEvents();
        EXPECT_EQ(_screen->findChild<QWidget*>(QStringLiteral("loginBrand"))->isVisible(), wide) << width;
    }
}

// A start that left a posting pending on a full disk: the login says why sales wait and that
// they are tried again, in both languages, and trying again once there is room clears it.
TEST_F(LoginTest, APostingTheStartCouldNotFinishIsShownAndCanBeTriedAgain) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    data::Product p;
    p.id = QStringLiteral("A");
    p.name = QStringLiteral("أرز");
    // The disk fills between a posting's ledger commit and its effects; the start meets it full.
    engine().setStepHook([this](services::PostingStep step, const QString&) {
        if (step == services::PostingStep::LedgerCommitted) _fs.fillDisk();
    });
    EXPECT_ANY_THROW(engine().adjustStock(services::Actor::system(), p, QStringLiteral("جرد"), 1000));
    engine().setStepHook({});
    engine().init();
    ASSERT_FALSE(engine().recoveryProblem().isEmpty());

    open();
    auto* shown = _screen->findChild<QLabel*>(QStringLiteral("loginRecoveryProblem"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(),
              QStringLiteral("الديسك مليان: فيه عملية محفوظة لسه ما اكتملتش، ومفيش بيع جديد لحد ما تكمل. صلّح ده "
                             "وجرّب تاني. البرنامج هيجرّب يكمّلها تاني لوحده مع أول بيعة"));
    i18n::setAppLang(QStringLiteral("en"));
    open();
    shown = _screen->findChild<QLabel*>(QStringLiteral("loginRecoveryProblem"));
    EXPECT_EQ(shown->text(),
              QStringLiteral("the disk is full: a saved operation is not complete yet, and no new sale can be made "
                             "until it is. Fix this and try again. The program tries to complete it again by itself "
                             "at the first sale"));
    i18n::setAppLang(QStringLiteral("ar"));
    open();
    shown = _screen->findChild<QLabel*>(QStringLiteral("loginRecoveryProblem"));

    // Still full: it stays.
    auto* retry = _screen->findChild<QPushButton*>(QStringLiteral("loginRetryRecovery"));
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(shown->isVisible());
    _fs.clear();
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_FALSE(_screen->findChild<QWidget*>(QStringLiteral("loginRecovery"))->isVisible());
    EXPECT_TRUE(engine().recoveryProblem().isEmpty());
}

TEST_F(LoginTest, NothingPendingShowsNothing) {
    open();
    EXPECT_FALSE(_screen->findChild<QWidget*>(QStringLiteral("loginRecovery"))->isVisible());
}

}  // namespace

namespace {

// After a wrong PIN the field shows its hint again in a plain font: the digits' wide spacing
// would pull the hint's joined Arabic letters apart.
TEST_F(LoginTest, TheHintAfterAWrongPinKeepsItsLettersJoined) {
    addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
    open();
    auto* hint = _screen->findChild<QLabel*>(QStringLiteral("pinText"));
    ASSERT_TRUE(hint);
    const qreal before = hint->font().letterSpacing();
    uitest::typeText(_screen.get(), QStringLiteral("1111"));
    EXPECT_GT(hint->font().letterSpacing(), 0);  // the digits are spaced out
    QTest::keyClick(_screen.get(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(_screen->pin().isEmpty());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("الرقم السري"))) << hint->text().toStdString();
    EXPECT_EQ(hint->font().letterSpacing(), before);
    EXPECT_EQ(hint->font().letterSpacing(), 0);
}

}  // namespace
