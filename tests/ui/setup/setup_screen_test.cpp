// The first-run setup: the checks of what is typed, the owner it makes, and its failures.
#include "ui/setup/setup_screen.h"
#include "../shop_fixture.h"
#include "services/people/pin_hash.h"
#include "ui/retranslate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ui::SetupScreen;
using uitest::ShopTest;

// The cases are ordered so each row fails one rule past the earlier ones: check returns only the
// first failure, so a blank store name wins over a bad PIN, and a mismatch is reported only once
// the PIN itself has 4 to 12 digits.
TEST(SetupChecks, FirstFailingCheckIsReported) {
    const QString names = QStringLiteral("اكتب اسم المحل واسمك");
    const QString pinRule = QStringLiteral("الرقم السري لازم يكون من 4 لـ 12 رقم");
    const QString mismatch = QStringLiteral("الـ PIN مش متطابق");
    struct Case {
        const char* name;
        QString store, owner, pin, repeat;
        // nullopt means every check passed; since std::optional compares its engaged state too, an
        // empty QString returned by check would not equal nullopt.
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"blank store name, even with a bad PIN", "   ", "Ali", "12", "1", names},
        {"blank owner", "Shop", " ", "1234", "1234", names},
        {"three digits", "Shop", "Ali", "123", "123", pinRule},
        {"thirteen digits", "Shop", "Ali", "1234567890123", "1234567890123", pinRule},
        {"a blank inside", "Shop", "Ali", "12 34", "12 34", pinRule},
        {"a letter inside", "Shop", "Ali", "12a4", "12a4", pinRule},
        {"mismatch only after a valid PIN", "Shop", "Ali", "1234", "1235", mismatch},
        {"empty repeat", "Shop", "Ali", "1234", "", mismatch},
        {"four digits", "Shop", "Ali", "1234", "1234", std::nullopt},
        {"twelve digits", "Shop", "Ali", "123456789012", "123456789012", std::nullopt},
        {"blanks around", "Shop", "Ali", " 1234 ", "1234  ", std::nullopt},
        {"arabic-indic against western", "Shop", "Ali", "١٢٣٤", "1234", std::nullopt},
        {"persian digits", "Shop", "Ali", "۱۲۳۴۵", "12345", std::nullopt},
    };
    // The passing rows with blanks and other digit forms show that the PIN and its repeat are
    // compared after normalising, so "١٢٣٤" against "1234" is a match.
    for (const Case& c : cases)
        EXPECT_EQ(SetupScreen::check(c.store, c.owner, c.pin, c.repeat), c.error) << c.name;
    // One input mixes Arabic-Indic, Persian and Western digits with blanks around; normalPin trims
    // them and maps every digit to Western, giving "1234".
    EXPECT_EQ(SetupScreen::normalPin(QStringLiteral(" ١٢۳4 ")), QStringLiteral("1234"));
}

class SetupTest : public ShopTest {
  protected:
    // Each call builds a new screen over the fixture's settings and auth and replaces any earlier
    // one, which is destroyed.
    SetupScreen& open() {
        _screen = std::make_unique<SetupScreen>(settings(), auth());
        _screen->resize(800, 900);
        _screen->show();
        return *_screen;
    }
    // The screen is reset first, so it is gone before the fixture it was built on is torn down.
    void TearDown() override {
        _screen.reset();
        ShopTest::TearDown();
    }
    // A null store leaves the prefilled store name as it is, while an empty but non-null QString
    // would clear it; the other three fields are always overwritten.
    void fill(const QString& store, const QString& owner, const QString& pin, const QString& repeat) {
        if (!store.isNull()) field("setupStore")->setText(store);
        field("setupOwner")->setText(owner);
        field("setupPin")->setText(pin);
        field("setupRepeat")->setText(repeat);
    }
    // Answers null when no line edit has that object name, so a renamed field fails at the call
    // that uses it.
    QLineEdit* field(const char* name) { return _screen->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    std::unique_ptr<SetupScreen> _screen;
};

TEST_F(SetupTest, StartMakesTheOwnerWithEveryPermissionAndSignsIn) {
    open();
    // The prefilled store name, left as it is, is stored trimmed.
    EXPECT_EQ(field("setupStore")->text(), QStringLiteral("سوبر ماركت "));
    // {} keeps the prefilled store name; the PIN is in Arabic-Indic digits and the repeat in
    // Western ones, which the checks accept as equal.
    fill({}, QStringLiteral("  أحمد "), QStringLiteral("١٢٣٤"), QStringLiteral("1234"));
    // Return in the repeat field starts the setup, as the later asserts on stored settings and the
    // signed-in owner show.
    QTest::keyClick(field("setupRepeat"), Qt::Key_Return);
    EXPECT_EQ(settings().str(u"storeName"), QStringLiteral("سوبر ماركت"));
    EXPECT_EQ(settings().str(u"deviceName"), QStringLiteral("كاشير ١"));
    EXPECT_FALSE(settings().values().contains(QStringLiteral("welcomeSeen")));
    EXPECT_FALSE(settings().values().contains(QStringLiteral("deviceId")));
    ASSERT_EQ(auth().users().size(), 1);
    const data::AppUser owner = auth().users().first();
    EXPECT_EQ(owner.name, QStringLiteral("أحمد"));
    EXPECT_EQ(owner.role, QStringLiteral("owner"));
    EXPECT_TRUE(owner.active);
    EXPECT_EQ(owner.perms, data::allPermKeys());
    // This count is tied to allPermKeys: adding or removing a permission key means changing it
    // here too.
    EXPECT_EQ(owner.perms.size(), 21);
    // Kept as its salted hash, never as typed (a random hash holds any four digits now and then).
    EXPECT_NE(owner.pinHash, QStringLiteral("1234"));
    EXPECT_EQ(owner.pinHash, services::pbkdf2Pin(QStringLiteral("1234"), owner.pinSalt));
    ASSERT_TRUE(auth().current());
    EXPECT_EQ(auth().current()->id, owner.id);
    // A second press while busy makes no second owner.
    _screen->go();
    _screen->findChild<QPushButton*>(QStringLiteral("setupStart"))->click();
    EXPECT_EQ(auth().users().size(), 1);
    // The PIN, stored as Western digits, signs in from either form.
    auth().logout();
    EXPECT_TRUE(auth().login(owner.id, QStringLiteral("1234")).user);
}

TEST_F(SetupTest, AFailingCheckWritesNothingAndKeepsTheFields) {
    open();
    fill(QStringLiteral("محل"), QStringLiteral("أحمد"), QStringLiteral("1234"), QStringLiteral("4321"));
    // go() runs its checks at once: by the next line the error is set and busy() is already false.
    _screen->go();
    EXPECT_EQ(_screen->error(), QStringLiteral("الـ PIN مش متطابق"));
    EXPECT_FALSE(_screen->busy());
    EXPECT_FALSE(auth().hasUsers());
    EXPECT_FALSE(settings().values().contains(QStringLiteral("storeName")));
    EXPECT_EQ(field("setupRepeat")->text(), QStringLiteral("4321"));
}

TEST_F(SetupTest, TheEyeShowsBothPins) {
    open();
    fill(QStringLiteral("محل"), QStringLiteral("أحمد"), QStringLiteral("1234"), QStringLiteral("1234"));
    EXPECT_EQ(field("setupPin")->echoMode(), QLineEdit::Password);
    auto* eye = field("setupPin")->findChild<QAction*>(QStringLiteral("setupEye"));
    ASSERT_TRUE(eye);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("إظهار الأرقام"));
    // The single action on the PIN field switches the echo of both PIN fields and flips its own
    // tooltip from show to hide.
    eye->trigger();
    EXPECT_EQ(field("setupPin")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field("setupRepeat")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("إخفاء الأرقام"));
}

// A failed write is said on the form, the form is usable again, and the retry makes one owner.
class SetupFailureTest : public SetupTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override { SetupTest::SetUp(); }
    void TearDown() override { SetupTest::TearDown(); }
};

TEST_P(SetupFailureTest, EachFailingStepIsShownAndRetried) {
    open();
    fill(QStringLiteral("محل"), QStringLiteral("أحمد"), QStringLiteral("1234"), QStringLiteral("1234"));
    platform::Fault fault;
    fault.op = platform::FileOp::Append;
    fault.nth = GetParam();
    // Only the shop's own database: a backup copy of it may be written meanwhile.
    fault.pathEndsWith = dataDir() + QStringLiteral("/main.db");
    _fs.add(fault);
    // Whichever step fails, go() ends not busy, with the disk error on the form, the start button
    // enabled and nobody signed in, even when an earlier step's write already went through.
    _screen->go();
    EXPECT_FALSE(_screen->busy());
    EXPECT_EQ(_screen->error(), QStringLiteral("الديسك رجّع خطأ"));
    EXPECT_TRUE(_screen->findChild<QPushButton*>(QStringLiteral("setupStart"))->isEnabled());
    EXPECT_FALSE(auth().current());
    _fs.clear();
    // After clearing the fault, the retry must not duplicate an owner that the failed run already
    // saved at step 2 or 3; both the live Auth and a fresh one see exactly one user.
    _screen->go();
    EXPECT_TRUE(_screen->error().isEmpty());
    ASSERT_TRUE(auth().current());
    EXPECT_EQ(auth().users().size(), 1);
    // A second Auth loaded from the same database checks what was stored, not only the first
    // Auth's in-memory list.
    services::Auth fresh(*_services->db, *_services->clock);
    fresh.load();
    EXPECT_EQ(fresh.users().size(), 1);
    EXPECT_EQ(settings().str(u"storeName"), QStringLiteral("محل"));
}

// 1: the settings write; 2: the owner's save; 3: the login's write of the cleared count.
INSTANTIATE_TEST_SUITE_P(Steps, SetupFailureTest, ::testing::Values(1, 2, 3));

}  // namespace

namespace {

// The footer points to the cloud icon where the owner will meet it, after signing in: the
// set-up screen itself has none.
TEST_F(SetupTest, TheFooterSaysWhereTheCloudIconIs) {
    open();
    auto* note = _screen->findChild<QLabel*>(QStringLiteral("setupNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().contains(QStringLiteral("بعد ما تدخل البرنامج"))) << note->text().toStdString();
    // The language change is broadcast to the already open screen, which retranslates the note in
    // place; Arabic is set back at the end so the change does not outlast this test.
    i18n::setAppLang(QStringLiteral("en"));
    ui::broadcastLanguageChange();
    EXPECT_TRUE(note->text().contains(QStringLiteral("Once you are in the app")))
        << note->text().toStdString();
    i18n::setAppLang(QStringLiteral("ar"));
}

}  // namespace
