// The users tab and the user editor: who may open whom, what the dialog lets them change, and
// what a save stores.
#include "settings_fixture.h"

#include "../window_keys.h"

#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "ui/settings/user_editor.h"
#include "ui/settings/users_tab.h"
#include "ui/widgets/views.h"

namespace settingstest {
namespace {

class UserEditorTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        _host.resize(900, 700);
        _host.show();
    }
    void TearDown() override {
        closeDialogs();
        SettingsTest::TearDown();
    }
    // A second owner, stored as an older set-up would have: no editor may make one.
    data::AppUser storeOwner(const QString& name) {
        data::AppUser u = auth().newUser(name, QStringLiteral("owner"));
        data::dbPut(_services->db->main(), data::st(QStringLiteral("users")), u.id, u.toMap());
        auth().load();
        return u;
    }
    void signIn(const data::AppUser& u, const QString& pin) {
        auth().logout();
        ASSERT_TRUE(auth().login(u.id, pin).user) << u.name.toStdString();
    }
    // Opens the editor; the dialog, or null when it was refused (the toast then says why).
    QDialog* edit(std::optional<data::AppUser> target, ui::UserEditorOptions options = {}) {
        for (QLabel* t : _host.findChildren<QLabel*>(QStringLiteral("toast"))) delete t;
        _task.emplace(ui::showUserEditor(&_host, *_shop, std::move(target), std::move(options)));
        QApplication::processEvents();
        return dialog(QStringLiteral("userEditor"));
    }
    QString hostToast() const {
        const auto bars = _host.findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    template <typename T>
    static T* in(QDialog* d, const QString& name) {
        return d ? d->findChild<T*>(name) : nullptr;
    }
    static QStringList ticked(QDialog* d) {
        QStringList out;
        for (const QString& key : data::allPermKeys())
            if (auto* box = in<QCheckBox>(d, QStringLiteral("perm_") + key); box && box->isChecked()) out.append(key);
        return out;
    }
    // Fills the dialog's fields (none: left as they are) and presses Save; answers the error shown.
    QString save(QDialog* d, std::optional<QString> name, std::optional<QString> pin, std::optional<QString> discount) {
        if (name) in<QLineEdit>(d, QStringLiteral("userName"))->setText(*name);
        if (pin) in<QLineEdit>(d, QStringLiteral("userPin"))->setText(*pin);
        if (discount) in<QLineEdit>(d, QStringLiteral("userMaxDiscount"))->setText(*discount);
        QPointer<QDialog> open(d);
        in<QPushButton>(d, QStringLiteral("okButton"))->click();
        QApplication::processEvents();
        if (!open || !open->isVisible()) return {};  // saved: the dialog closed
        auto* error = in<QLabel>(open, QStringLiteral("userEditorError"));
        return error && error->isVisible() ? error->text() : QString();
    }
    bool answered() {
        return _task && uitest::answer(*_task);
    }
    // Types each text into its field key by key as a person does, replacing what it held, then
    // presses Return. The error shown, the dialog then cancelled, when it stays open; empty once
    // it saved and closed.
    QString typeAndSave(QPointer<QDialog> d, const QList<std::pair<const char*, QString>>& fields) {
        uitest::WindowKeys keys;
        for (const auto& [name, text] : fields) {
            in<QLineEdit>(d, QString::fromLatin1(name))->setFocus();
            keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
            keys.type(text, uitest::WindowKeys::kPerson);
        }
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        keys.letGo();
        QApplication::processEvents();
        if (!d || !d->isVisible()) return {};
        auto* error = in<QLabel>(d, QStringLiteral("userEditorError"));
        const QString shown = error ? error->text() : QStringLiteral("<no error shown>");
        d->reject();
        return shown;
    }

    QWidget _host;
    std::optional<QCoro::Task<bool>> _task;
};

// Each editing user against each kind of account: the editor opens or says why not, and on
// one's own account only the name and the PIN can change.
TEST_F(UserEditorTest, WhoMayOpenWhomAndWhatIsLocked) {
    const data::AppUser owner2 = storeOwner(QStringLiteral("شريك"));
    const data::AppUser manager = addUser(QStringLiteral("منى"), QStringLiteral("manager"), QStringLiteral("2222"));
    const data::AppUser manager2 = addUser(QStringLiteral("هالة"), QStringLiteral("manager"), QStringLiteral("2223"));
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    const data::AppUser clerk = addUser(QStringLiteral("كريم"), QStringLiteral("cashier"), QStringLiteral("4444"),
                                        QStringList{QStringLiteral("sell"), QStringLiteral("users")});
    const QString notYours = QStringLiteral("مش من صلاحيتك تعدّله");
    const struct {
        const char* what;
        data::AppUser editor;
        QString pin;
        std::optional<data::AppUser> target;
        QString refusal;  // a part of the toast; empty: the editor opens
        bool own;
    } cases[] = {
        {"owner, own account", _owner, "9999", _owner, {}, true},
        {"owner, another owner", _owner, "9999", owner2, notYours, false},
        {"owner, a manager", _owner, "9999", manager, {}, false},
        {"owner, a cashier", _owner, "9999", cashier, {}, false},
        {"manager, own account", manager, "2222", manager, {}, true},
        {"manager, the owner", manager, "2222", _owner, notYours, false},
        {"manager, another manager", manager, "2222", manager2, notYours, false},
        {"manager, a cashier", manager, "2222", cashier, {}, false},
        {"cashier holding users, own account", clerk, "4444", clerk, {}, true},
        {"cashier holding users, the owner", clerk, "4444", _owner, notYours, false},
        {"cashier holding users, a manager", clerk, "4444", manager, notYours, false},
        {"cashier holding users, another cashier", clerk, "4444", cashier, notYours, false},
        {"cashier holding users, a new user", clerk, "4444", std::nullopt, QStringLiteral("الكاشير مايقدرش يعمل مستخدمين"),
         false},
        {"cashier without users, own account", cashier, "3333", cashier, QStringLiteral("مفيش صلاحية لإدارة المستخدمين"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(c.editor, c.pin);
        QDialog* d = edit(c.target);
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(d);
            EXPECT_TRUE(hostToast().contains(c.refusal)) << hostToast().toStdString();
            if (c.refusal == notYours) {
                EXPECT_TRUE(hostToast().contains(c.target->name));
            }
            EXPECT_FALSE(answered());
            continue;
        }
        ASSERT_TRUE(d);
        auto* role = in<QComboBox>(d, QStringLiteral("userRole"));
        for (int i = 0; i < role->count(); ++i)
            if (role->itemData(i).toString() == u"owner") {
                EXPECT_EQ(c.target->role, QStringLiteral("owner"));
            }
        EXPECT_EQ(role->isEnabled(), !c.own);
        // Nobody ranks above an owner to set its limit: it sets its own.
        EXPECT_EQ(in<QLineEdit>(d, QStringLiteral("userMaxDiscount"))->isReadOnly(),
                  c.own && c.target->role != u"owner");
        EXPECT_EQ(in<QAbstractButton>(d, QStringLiteral("userActive")) != nullptr, !c.own && c.target->role != u"owner");
        if (c.own) {
            for (const QString& key : data::allPermKeys())
                EXPECT_FALSE(in<QCheckBox>(d, QStringLiteral("perm_") + key)->isEnabled()) << key.toStdString();
            EXPECT_TRUE(in<QLabel>(d, QStringLiteral("userNote"))->text().startsWith(QStringLiteral("ده حسابك")));
        }
        d->reject();
        EXPECT_FALSE(answered());
    }
}

TEST_F(UserEditorTest, ANewUsersRoleAndTicksAreLimitedToWhatTheEditorMayGive) {
    QDialog* d = edit(std::nullopt);
    ASSERT_TRUE(d);
    auto* role = in<QComboBox>(d, QStringLiteral("userRole"));
    QStringList roles;
    for (int i = 0; i < role->count(); ++i) roles.append(role->itemData(i).toString());
    EXPECT_EQ(roles, (QStringList{"manager", "cashier", "stock"}));
    EXPECT_EQ(role->currentData().toString(), QStringLiteral("cashier"));
    EXPECT_EQ(ticked(d), (QStringList{"sell", "openDrawer", "customers"}));
    d->reject();
    answered();

    QStringList noDrawer = data::allPermKeys();
    noDrawer.removeAll(QStringLiteral("openDrawer"));
    const data::AppUser manager = addUser(QStringLiteral("منى"), QStringLiteral("manager"), QStringLiteral("2222"), noDrawer);
    signIn(manager, QStringLiteral("2222"));
    d = edit(std::nullopt);
    ASSERT_TRUE(d);
    role = in<QComboBox>(d, QStringLiteral("userRole"));
    EXPECT_EQ(role->count(), 2);
    EXPECT_EQ(ticked(d), (QStringList{"sell", "customers"}));
    EXPECT_FALSE(in<QCheckBox>(d, QStringLiteral("perm_openDrawer"))->isEnabled());
    EXPECT_TRUE(in<QCheckBox>(d, QStringLiteral("perm_voidSale"))->isEnabled());
    // A tick made before a role change is lost: the new role's defaults replace the ticks.
    in<QCheckBox>(d, QStringLiteral("perm_voidSale"))->click();
    role->activated(role->findData(QStringLiteral("stock")));
    EXPECT_EQ(ticked(d), (QStringList{"products", "stock", "purchases"}));
    EXPECT_EQ(save(d, QStringLiteral("أمين"), QStringLiteral("5678"), {}), QString());
    EXPECT_TRUE(answered());
    const data::AppUser made = auth().activeUsers().first();
    EXPECT_EQ(made.name, QStringLiteral("أمين"));
    EXPECT_EQ(made.role, QStringLiteral("stock"));
    EXPECT_EQ(made.perms, (QStringList{"products", "stock", "purchases"}));
}

// The save's texts: the PIN's shape and digits, the discount's forms and range.
TEST_F(UserEditorTest, PinAndDiscountAreReadAsTypedOrRefused) {
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    const QString badPin = QStringLiteral("الرقم السري (PIN) لازم يكون من 4 لـ 12 رقم");
    const QString unread = QStringLiteral("الرقم في «أقصى خصم % بدون موافقة» مش مقروء — اكتبه تاني");
    const struct {
        const char* what;
        QString pin;
        QString discount;
        QString error;      // empty: saved
        QString loginPin;   // the PIN that logs the user in afterwards
        qint64 discountBps;
    } cases[] = {
        {"an empty PIN keeps the old one", {}, QStringLiteral("5.0"), {}, QStringLiteral("3333"), 500},
        {"three digits", QStringLiteral("123"), QStringLiteral("5.0"), badPin, QStringLiteral("3333"), 500},
        {"thirteen digits", QStringLiteral("1234567890123"), QStringLiteral("5.0"), badPin, QStringLiteral("3333"), 500},
        {"letters", QStringLiteral("12ab"), QStringLiteral("5.0"), badPin, QStringLiteral("3333"), 500},
        {"Arabic-Indic digits", QStringLiteral("٤٥٦٧"), QStringLiteral("7,5"), {}, QStringLiteral("4567"), 750},
        {"an empty discount", {}, QString(), {}, QStringLiteral("4567"), 500},
        {"a discount that is not a number", {}, QStringLiteral("abc"), unread, QStringLiteral("4567"), 500},
        {"a discount above 100 %", {}, QStringLiteral("100.5"), QStringLiteral("أقصى خصم لازم يكون من 0 لـ 100%"),
         QStringLiteral("4567"), 500},
        {"a negative discount", {}, QStringLiteral("-1"), QStringLiteral("أقصى خصم لازم يكون من 0 لـ 100%"),
         QStringLiteral("4567"), 500},
        {"twelve digits and 100 %", QStringLiteral("123456789012"), QStringLiteral("100"), {},
         QStringLiteral("123456789012"), 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog* d = edit(auth().user(cashier.id));
        ASSERT_TRUE(d);
        EXPECT_EQ(save(d, {}, c.pin, c.discount), c.error);
        if (!c.error.isEmpty()) {
            ASSERT_TRUE(dialog(QStringLiteral("userEditor")));  // stays open
            d->reject();
        }
        EXPECT_EQ(answered(), c.error.isEmpty());
        EXPECT_EQ(auth().user(cashier.id)->maxDiscountBps, c.discountBps);
        services::Auth check(*_services->db, *_services->clock);
        check.load();
        EXPECT_TRUE(check.login(cashier.id, c.loginPin).user);
    }
    // The field shows basis points as a percent with one decimal at least.
    QDialog* d = edit(auth().user(cashier.id));
    EXPECT_EQ(in<QLineEdit>(d, QStringLiteral("userMaxDiscount"))->text(), QStringLiteral("100.0"));
}

// The PIN's label reads from where the language starts reading: the Arabic label of an existing
// user opens on the Latin "PIN", which must not turn the sentence round.
TEST_F(UserEditorTest, ThePinLabelReadsInTheLanguagesDirection) {
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(lang) + (existing ? " existing user" : " new user"));
            QDialog* d = edit(existing ? auth().user(cashier.id) : std::nullopt);
            ASSERT_TRUE(d);
            const QLabel* label = nullptr;
            for (const QLabel* l : d->findChildren<QLabel*>())
                if (l->text().contains(QStringLiteral("PIN"))) label = l;
            ASSERT_TRUE(label);
            EXPECT_EQ(label->objectName(), "userPinLabel");
            EXPECT_EQ(label->text().isRightToLeft(), QString::fromLatin1(lang) == u"ar")
                << label->text().toStdString();
            d->reject();
            answered();
        }
    }
    i18n::setAppLang(QStringLiteral("ar"));
}

// The maximum discount typed key by key as a person types it: core's percent reader takes the
// Arabic-Indic digits and decimal separator; a percent sign, a power of ten or letters are refused
// in words, the dialog stays open and the stored limit stays as it was.
TEST_F(UserEditorTest, AMaximumDiscountTypedIsReadByThePercentReaderOrRefused) {
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    const QString unread = QStringLiteral("الرقم في «أقصى خصم % بدون موافقة» مش مقروء — اكتبه تاني");
    const struct {
        const char* what;
        QString typed;
        QString error;  // empty: saved
        qint64 stored;
    } cases[] = {
        {"a percent sign", QStringLiteral("20%"), unread, 500},
        {"letters", QStringLiteral("abc"), unread, 500},
        {"a power of ten", QStringLiteral("1e1"), unread, 500},
        {"Arabic-Indic digits and separator", QStringLiteral("١٢٫٥"), {}, 1250},
        {"above 100 %", QStringLiteral("150"), QStringLiteral("أقصى خصم لازم يكون من 0 لـ 100%"), 1250},
        {"a whole percent", QStringLiteral("20"), {}, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QDialog> d = edit(auth().user(cashier.id));
        ASSERT_TRUE(d);
        EXPECT_EQ(typeAndSave(d, {{"userMaxDiscount", c.typed}}), c.error);  // a refusal keeps it open
        EXPECT_EQ(answered(), c.error.isEmpty());
        EXPECT_EQ(auth().user(cashier.id)->maxDiscountBps, c.stored);
    }
}

// Nobody but the owner gives a maximum discount above their own, as nobody gives a right they
// lack: a manager of 10 % types 100 for a new cashier, or for a cashier of 5 %, key by key, and is
// refused in words with nothing stored; their own 10 % is saved.
TEST_F(UserEditorTest, AManagerGivesNoMaximumDiscountAboveTheirOwn) {
    data::AppUser manager = auth().newUser(QStringLiteral("منى"), QStringLiteral("manager"));
    manager.maxDiscountBps = 1000;
    manager = auth().saveUser(manager, QStringLiteral("2222"), _owner.id);
    const data::AppUser cashier =
        addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    signIn(manager, QStringLiteral("2222"));
    const QString aboveOwn = QStringLiteral("مش من صلاحيتك تدي أقصى خصم أكبر من بتاعك (10%)");
    const struct {
        const char* what;
        std::optional<data::AppUser> target;  // none: a new cashier, named and given a PIN
        QString typed;
        QString error;  // empty: saved
    } cases[] = {
        {"a new cashier at 100 %", std::nullopt, QStringLiteral("100"), aboveOwn},
        {"a new cashier at 10 %", std::nullopt, QStringLiteral("10"), {}},
        {"a cashier of 5 % raised to 100 %", cashier, QStringLiteral("100"), aboveOwn},
        {"a cashier of 5 % raised to 10 %", cashier, QStringLiteral("10"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype users = auth().users().size();
        QPointer<QDialog> d = edit(c.target ? auth().user(c.target->id) : std::nullopt);
        ASSERT_TRUE(d);
        QList<std::pair<const char*, QString>> typed;
        if (!c.target) typed = {{"userName", QStringLiteral("نادر")}, {"userPin", QStringLiteral("4680")}};
        typed.append({"userMaxDiscount", c.typed});
        EXPECT_EQ(typeAndSave(d, typed), c.error);
        EXPECT_EQ(answered(), c.error.isEmpty());
        EXPECT_EQ(auth().users().size(), users + (!c.target && c.error.isEmpty() ? 1 : 0));
        qint64 stored = -1;
        for (const data::AppUser& u : auth().users())
            if (c.target ? u.id == c.target->id : u.name == u"نادر") stored = u.maxDiscountBps;
        EXPECT_EQ(stored, c.error.isEmpty() ? 1000 : c.target ? 500 : -1);
    }
}

// The owner made at set-up starts with the default 5 %; in its own editor it types its own limit
// and the limit is kept, shown again as typed.
TEST_F(UserEditorTest, TheOwnerSetsItsOwnMaximumDiscount) {
    for (const QString& typed : {QStringLiteral("20"), QStringLiteral("12,5")}) {
        SCOPED_TRACE(typed.toStdString());
        QDialog* d = edit(auth().user(_owner.id));
        ASSERT_TRUE(d);
        EXPECT_TRUE(in<QLabel>(d, QStringLiteral("userNote"))->text().contains(QStringLiteral("أقصى خصم")));
        auto* field = in<QLineEdit>(d, QStringLiteral("userMaxDiscount"));
        field->setFocus();
        field->selectAll();
        uitest::typeText(field, typed);
        EXPECT_EQ(save(d, {}, {}, {}), QString());
        EXPECT_TRUE(answered());
        const qint64 bps = typed == u"20" ? 2000 : 1250;
        EXPECT_EQ(auth().user(_owner.id)->maxDiscountBps, bps);
        EXPECT_EQ(auth().current()->maxDiscountBps, bps);
        d = edit(auth().user(_owner.id));
        ASSERT_TRUE(d);
        EXPECT_EQ(in<QLineEdit>(d, QStringLiteral("userMaxDiscount"))->text(),
                  typed == u"20" ? "20.0" : "12.5");
        d->reject();
        answered();
    }
}

TEST_F(UserEditorTest, NamesAndPinsOfOtherActiveUsersAreRefused) {
    addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    data::AppUser off = addUser(QStringLiteral("قديم"), QStringLiteral("cashier"), QStringLiteral("7777"));
    off.active = false;
    auth().saveUser(off, {}, _owner.id);
    const qsizetype before = auth().users().size();
    QDialog* d = edit(std::nullopt);
    ASSERT_TRUE(d);
    EXPECT_EQ(save(d, QString(), QStringLiteral("1234"), {}), QStringLiteral("اكتب اسم المستخدم"));
    EXPECT_EQ(save(d, QStringLiteral(" سارة "), QStringLiteral("1234"), {}),
              QStringLiteral("فيه مستخدم بنفس الاسم — اكتب اسم تاني"));
    // Another active user's PIN (the owner's): refused without naming anyone.
    const QString error = save(d, QStringLiteral("قديم"), QStringLiteral("9999"), {});
    EXPECT_EQ(error, QStringLiteral("الرقم السري ده مستخدم — اختار رقم تاني"));
    EXPECT_FALSE(error.contains(_owner.name));
    EXPECT_EQ(auth().users().size(), before);
    // An inactive user's name and PIN are free.
    EXPECT_EQ(save(d, QStringLiteral("قديم"), QStringLiteral("7777"), {}), QString());
    EXPECT_TRUE(answered());
    EXPECT_EQ(auth().users().size(), before + 1);
    const QList<QString> actions = [&] {
        QList<QString> out;
        for (const mireld::ValueMap& line :
             data::dbAll(*_services->db->currentLedger(), data::st(QStringLiteral("audit"))))
            out.append(line.value(u"action").toString());
        return out;
    }();
    EXPECT_TRUE(actions.contains(QStringLiteral("user_add")));
}

// From the login screen nobody is signed in: the approver is the editing user, and the
// hierarchy applies to them.
TEST_F(UserEditorTest, TheLoginPathEditsOnBehalfOfTheApprover) {
    const data::AppUser manager = addUser(QStringLiteral("منى"), QStringLiteral("manager"), QStringLiteral("2222"));
    auth().logout();
    EXPECT_FALSE(edit(std::nullopt, {}));  // no approval, nobody signed in
    EXPECT_EQ(hostToast(), QStringLiteral("مفيش صلاحية لإدارة المستخدمين"));
    QDialog* d = edit(std::nullopt, {.approved = true, .by = manager});
    ASSERT_TRUE(d);
    EXPECT_EQ(in<QComboBox>(d, QStringLiteral("userRole"))->count(), 2);  // cashier, storekeeper
    EXPECT_EQ(save(d, QStringLiteral("ياسر"), QStringLiteral("٥٥٥٥"), {}), QString());
    EXPECT_TRUE(answered());
    const auto made = std::find_if(auth().users().cbegin(), auth().users().cend(),
                                   [](const data::AppUser& u) { return u.name == u"ياسر"; });
    ASSERT_NE(made, auth().users().cend());
    EXPECT_EQ(made->role, QStringLiteral("cashier"));
    EXPECT_TRUE(auth().login(made->id, QStringLiteral("5555")).user);
}

// The editor waits out the device's lock as the approval box does: while it lasts the PIN field
// is shut with the minutes left, and it opens again by itself when the time is up; a save that
// meets the lock (a row of PIN changes) shuts it at once.
TEST_F(UserEditorTest, ThePinFieldWaitsOutTheDevicesLock) {
    const auto lockedFor = [](int minutes) {
        return i18n::trf(QStringLiteral("الرقم السري مايتغيرش دلوقتي — محاولات كتير، جرّب بعد {0} دقيقة"),
                         {minutes});
    };
    for (int i = 0; i < services::Auth::kMaxFailed; ++i)
        auth().approve(services::perm::kVoidSale, QStringLiteral("0000"));
    const qint64 until = auth().approvalsLockedUntil();
    ASSERT_EQ(until, _clock.nowMs() + services::Auth::kLockMs);
    _clock.advance(61000);
    QDialog* d = edit(std::nullopt);
    ASSERT_TRUE(d);
    auto* pin = in<QLineEdit>(d, QStringLiteral("userPin"));
    auto* locked = in<QLabel>(d, QStringLiteral("userPinLocked"));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(pin->isEnabled());
    EXPECT_TRUE(locked->isVisible());
    EXPECT_EQ(locked->text(), lockedFor(4));
    _clock.set(until);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pin->isEnabled(); }, 5000));
    EXPECT_FALSE(locked->isVisible());
    EXPECT_EQ(save(d, QStringLiteral("كاشير 1"), QStringLiteral("2001"), {}), QString());
    EXPECT_TRUE(answered());

    // Four more PINs in a row are taken; the next meets the lock, and the field shuts.
    for (int i = 2; i <= services::Auth::kMaxFailed; ++i) {
        _clock.advance(30000);
        d = edit(std::nullopt);
        ASSERT_TRUE(d);
        EXPECT_EQ(save(d, QStringLiteral("كاشير %1").arg(i), QStringLiteral("200%1").arg(i), {}), QString());
        EXPECT_TRUE(answered());
    }
    _clock.advance(30000);
    d = edit(std::nullopt);
    ASSERT_TRUE(d);
    EXPECT_EQ(save(d, QStringLiteral("كاشير 6"), QStringLiteral("2006"), {}),
              QStringLiteral("محاولات كتير — جرّب بعد شوية"));
    EXPECT_FALSE(in<QLineEdit>(d, QStringLiteral("userPin"))->isEnabled());
    EXPECT_EQ(in<QLabel>(d, QStringLiteral("userPinLocked"))->text(), lockedFor(5));
    d->reject();
    answered();
}

TEST_F(UserEditorTest, ASaveTheDiskRefusesIsTheDialogsErrorAndStoresNothing) {
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("3333"));
    QDialog* d = edit(auth().user(cashier.id));
    ASSERT_TRUE(d);
    _fs.fillDisk();
    const QString error = save(d, QStringLiteral("سارة علي"), {}, {});
    _fs.clear();
    EXPECT_TRUE(error.contains(QStringLiteral("الديسك مليان"))) << error.toStdString();
    EXPECT_EQ(auth().user(cashier.id)->name, QStringLiteral("سارة"));
    EXPECT_EQ(save(d, {}, {}, {}), QString());  // the disk has room again
    EXPECT_TRUE(answered());
    EXPECT_EQ(auth().user(cashier.id)->name, QStringLiteral("سارة علي"));
}

TEST_F(UserEditorTest, TheUsersTabListsEveryoneByNameAndOpensTheEditor) {
    addUser(QStringLiteral("ياسر"), QStringLiteral("cashier"), QStringLiteral("3333"));
    data::AppUser off = addUser(QStringLiteral("باسم"), QStringLiteral("stock"), QStringLiteral("4444"));
    off.active = false;
    auth().saveUser(off, {}, _owner.id);
    open(5);
    auto* tab = qobject_cast<ui::UsersTab*>(_screen->page());
    ASSERT_TRUE(tab);
    QStringList names;
    for (QLabel* l : tab->findChildren<QLabel*>(QStringLiteral("userCardName"))) names.append(l->text());
    EXPECT_EQ(names, (QStringList{"المالك", "باسم", "ياسر"}));
    auto* card = tab->findChild<ui::TovraCard*>(QStringLiteral("userCard_") + off.id);
    ASSERT_TRUE(card);
    bool suspended = false;
    for (QLabel* l : card->findChildren<QLabel*>()) suspended |= l->text() == u"موقوف";
    EXPECT_TRUE(suspended);
    QApplication::processEvents();  // the list's layout gives the card its height
    QTest::mouseClick(card, Qt::LeftButton);
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("userEditor"));
    ASSERT_TRUE(d);
    EXPECT_FALSE(in<QAbstractButton>(d, QStringLiteral("userActive"))->isChecked());
    in<QAbstractButton>(d, QStringLiteral("userActive"))->click();
    in<QPushButton>(d, QStringLiteral("okButton"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(auth().user(off.id)->active);
    card = tab->findChild<ui::TovraCard*>(QStringLiteral("userCard_") + off.id);
    suspended = false;
    for (QLabel* l : card->findChildren<QLabel*>()) suspended |= l->text() == u"موقوف";
    EXPECT_FALSE(suspended);
}

}  // namespace
}  // namespace settingstest
