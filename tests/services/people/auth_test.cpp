#include "services/people/auth.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "services/people/pin_hash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

using data::AppUser;
using mireld::ValueMap;
using services::Auth;

// Known answers computed with Python's hashlib.pbkdf2_hmac("sha256", pin, salt, 20000, 32).
TEST(PinHashTest, MatchesAnIndependentDerivation) {
    const struct {
        QString pin, salt;
        const char* hex;
    } cases[] = {
        {u"1234"_s, u"abcdefghijkm"_s, "e6557c1d4615cd1ec4b3d4f5f49e7257b3ecc9be95fe8266f17e34e47df90897"},
        {u""_s, u"x7kq9mzv2hrt"_s, "fede7648f33f27a2f94329b3b2c4d49a3c3e0e48290170b5086b998afbd4f606"},
        {u"000000000000"_s, u"ZZZZZZZZZZZZ"_s,
         "56a59602404b64695ed8c5250fde1342216de79b07ba2e1de2509a9e0f4498d5"},
        // Non-ASCII text is hashed as its UTF-8 bytes.
        {u"١٢٣٤"_s, u"ملح"_s, "0e47f4f042fd598ed8bfe626b79f5f90b3148de27e5524a6aa8aa017155830c8"},
        {u"2580"_s, u""_s, "b7b441a19a22a9e28a2f2b32c195161a331bcc0783b7ac1f79524d132e53abfa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(services::pbkdf2Pin(c.pin, c.salt), QLatin1String(c.hex)) << c.pin.toStdString();
}

class AuthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::setAppLang(u"ar"_s);
        _db = data::Db::openAt(_tmp.path() + u"/data"_s, mireld::databaseFactoryIo());
        _auth = std::make_unique<Auth>(*_db, platform::Clock::instance());
        _auth->load();
        _owner = _auth->saveUser(_auth->newUser(u"Owner"_s, u"owner"_s), u"9999"_s, {});
    }
    void TearDown() override {
        i18n::setAppLang(u"ar"_s);
        if (_db->main().isOpen()) _db->close();
    }

    // A user saved by the owner.
    AppUser add(const QString& name, const QString& role, const QString& pin,
                std::optional<QStringList> perms = std::nullopt, std::optional<qint64> maxDiscountBps = std::nullopt) {
        _clock.advance(1);  // ids of later users sort later, as they load
        AppUser u = _auth->newUser(name, role);
        if (perms) u.perms = *perms;
        if (maxDiscountBps) u.maxDiscountBps = *maxDiscountBps;
        return _auth->saveUser(u, pin, _owner.id);
    }
    // The user as stored in the database.
    AppUser stored(const QString& id) const {
        return AppUser::fromMap(data::dbGet(_db->main(), data::st(u"users"_s), id).value_or(ValueMap()));
    }
    // A fresh Auth over the same database, as after a restart.
    std::unique_ptr<Auth> reloaded() const {
        auto a = std::make_unique<Auth>(*_db, platform::Clock::instance());
        a->load();
        return a;
    }
    QList<ValueMap> audits() const { return data::dbAll(*_db->currentLedger(), data::st(u"audit"_s)); }
    // This device's count of wrong approval PINs in a row, as stored.
    qint64 approvalFailed() const {
        const auto lock = data::dbGet(_db->main(), data::st(u"auth"_s), u"approvalLock"_s);
        return data::_i(lock.value_or(ValueMap()).value(u"failed"));
    }

    QTemporaryDir _tmp;
    platform::FixedClock _clock{
        QDateTime::fromString(u"2026-03-05T09:00:00"_s, Qt::ISODate).toMSecsSinceEpoch()};
    platform::ScopedClock _pin{_clock};
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<Auth> _auth;
    AppUser _owner;
};

TEST_F(AuthTest, LoginLocksAfterFiveWrongPinsAndCountsDownInWholeMinutes) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    int changed = 0;
    QObject::connect(_auth.get(), &Auth::changed, [&changed] { ++changed; });
    for (int i = 1; i <= 4; ++i) {
        const auto r = _auth->login(cashier.id, u"0000"_s);
        EXPECT_FALSE(r.user);
        EXPECT_EQ(r.error, u"الرقم السري غلط"_s);
        EXPECT_EQ(stored(cashier.id).failed, i);
    }
    const qint64 t0 = _clock.nowMs();
    auto r = _auth->login(cashier.id, u"0000"_s);
    EXPECT_EQ(r.error, u"اتقفل الحساب 5 دقايق"_s);
    EXPECT_EQ(stored(cashier.id).failed, 0);
    EXPECT_EQ(stored(cashier.id).lockedUntil, t0 + 300000);
    EXPECT_EQ(changed, 0);  // a refusal notifies nobody

    // While locked even the right PIN is refused, with the minutes left rounded up, and
    // nothing is counted or written.
    const struct {
        qint64 left;
        int minutes;
    } waits[] = {{299000, 5}, {61000, 2}, {60000, 1}, {1, 1}};
    for (const auto& w : waits) {
        _clock.set(t0 + 300000 - w.left);
        r = _auth->login(cashier.id, u"1234"_s);
        EXPECT_FALSE(r.user);
        EXPECT_EQ(r.error, i18n::trf(u"الحساب مقفول {0} دقيقة بعد محاولات خاطئة"_s, {w.minutes})) << w.left;
        EXPECT_EQ(stored(cashier.id).failed, 0);
    }
    // The lock survives a restart.
    EXPECT_FALSE(reloaded()->login(cashier.id, u"1234"_s).user);

    // Once passed, a wrong PIN counts from 1 again and the right one logs in and clears it.
    _clock.set(t0 + 300000);
    EXPECT_EQ(_auth->login(cashier.id, u"1111"_s).error, u"الرقم السري غلط"_s);
    EXPECT_EQ(stored(cashier.id).failed, 1);
    r = _auth->login(cashier.id, u"1234"_s);
    ASSERT_TRUE(r.user);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.user->id, cashier.id);
    EXPECT_EQ(_auth->current()->id, cashier.id);
    EXPECT_EQ(stored(cashier.id).failed, 0);
    EXPECT_EQ(stored(cashier.id).lockedUntil, 0);
    EXPECT_EQ(changed, 1);

    _auth->logout();
    EXPECT_FALSE(_auth->current());
    EXPECT_EQ(changed, 2);
}

TEST_F(AuthTest, LoginRefusesUnknownInactiveAndPinlessUsers) {
    AppUser off = add(u"Off"_s, u"cashier"_s, u"1234"_s);
    off.active = false;
    off = _auth->saveUser(off, {}, _owner.id);
    const AppUser noPin = add(u"NoPin"_s, u"cashier"_s, {});

    const ValueMap before = data::dbGet(_db->main(), data::st(u"users"_s), off.id).value();
    EXPECT_EQ(_auth->login(u"nobody"_s, u"1234"_s).error, u"المستخدم غير موجود"_s);
    EXPECT_EQ(_auth->login(off.id, u"1234"_s).error, u"المستخدم غير موجود"_s);
    EXPECT_EQ(data::dbGet(_db->main(), data::st(u"users"_s), off.id).value(), before);  // nothing written

    EXPECT_EQ(_auth->login(noPin.id, {}).error, u"الرقم السري غلط"_s);
    EXPECT_EQ(_auth->login(noPin.id, u"1234"_s).error, u"الرقم السري غلط"_s);
    EXPECT_FALSE(_auth->current());

    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(_auth->login(u"nobody"_s, u"1234"_s).error, u"User not found"_s);
}

TEST_F(AuthTest, ApprovalTakesTheFirstEligibleUserWithThatPin) {
    add(u"Manager"_s, u"manager"_s, u"5555"_s);
    AppUser narrow = add(u"Narrow"_s, u"manager"_s, u"6666"_s, QStringList{u"sell"_s});
    AppUser off = add(u"Off"_s, u"manager"_s, u"7777"_s);
    off.active = false;
    _auth->saveUser(off, {}, _owner.id);
    add(u"NoPin"_s, u"manager"_s, {});
    add(u"Cashier"_s, u"cashier"_s, u"4444"_s);
    _clock.advance(Auth::kLockMs);  // the next PINs a row of their own
    const AppUser locked = add(u"Locked"_s, u"manager"_s, u"8888"_s);
    for (int i = 0; i < 5; ++i) _auth->login(locked.id, u"0000"_s);
    // Two users sharing a PIN, as data stored before shared PINs were refused: the first in
    // load order answers.
    _clock.advance(1);
    AppUser second = _auth->newUser(u"Second"_s, u"manager"_s);
    second.pinSalt = u"salt"_s;
    second.pinHash = services::pbkdf2Pin(u"5555"_s, second.pinSalt);
    data::dbPut(_db->main(), data::st(u"users"_s), second.id, second.toMap());
    _auth->load();
    const AppUser till = add(u"Till"_s, u"cashier"_s, u"3333"_s, QStringList{u"sell"_s});
    ASSERT_TRUE(_auth->login(till.id, u"3333"_s).user);

    const struct {
        const char16_t* perm;
        const char16_t* pin;
        const char16_t* approver;  // nullptr: refused
    } cases[] = {
        // Approvals by others than the one at the till in between keep the refusals from
        // locking approval on this device.
        {u"voidSale", u"6666", nullptr},     // a manager without the permission
        {u"voidSale", u"9999", u"Owner"},    // the owner approves anything
        {u"voidSale", u"7777", nullptr},     // inactive
        {u"voidSale", u"8888", nullptr},     // locked out of login
        {u"settings", u"9999", u"Owner"},    //
        {u"voidSale", u"", nullptr},         // no PIN set
        {u"voidSale", u"4444", nullptr},     // a cashier lacks voidSale
        {u"voidSale", u"5555", u"Manager"},  // a manager holding it, first of two with that PIN
        {u"sell", u"6666", u"Narrow"},       //
        {u"sell", u"4444", u"Cashier"},      // a cashier holds sell
    };
    for (const auto& c : cases) {
        const services::ApprovalResult r = _auth->approve(QStringView(c.perm), QString::fromUtf16(c.pin));
        SCOPED_TRACE(QString::fromUtf16(c.perm).toStdString() + " " +
                     QString::fromUtf16(c.pin).toStdString());
        if (c.approver) {
            ASSERT_TRUE(r.user);
            EXPECT_EQ(r.user->name, QString::fromUtf16(c.approver));
            EXPECT_TRUE(r.error.isEmpty());
        } else {
            EXPECT_FALSE(r.user);
            EXPECT_EQ(r.error, u"الرقم السري غلط أو مفيش صلاحية"_s);
        }
    }
    // Approval changes nobody's login state or count.
    EXPECT_EQ(_auth->current()->id, till.id);
    for (const AppUser& u : _auth->users()) EXPECT_EQ(stored(u.id).failed, 0) << u.name.toStdString();
    EXPECT_GT(stored(locked.id).lockedUntil, _clock.nowMs());
}

TEST_F(AuthTest, WrongApprovalsLockApprovalOnThisDeviceAndAreAudited) {
    add(u"Manager"_s, u"manager"_s, u"5555"_s);
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    ASSERT_TRUE(_auth->login(cashier.id, u"1234"_s).user);
    // Another user's approval breaks the row: four wrong, one right, four wrong is no lock.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(_auth->approve(u"voidSale", u"0000"_s).user);
    ASSERT_TRUE(_auth->approve(u"voidSale", u"5555"_s).user);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(_auth->approve(u"voidSale", u"0000"_s).error, u"الرقم السري غلط أو مفيش صلاحية"_s);

    // The fifth in a row locks approval for five minutes, even for the owner's right PIN.
    const qint64 t0 = _clock.nowMs();
    EXPECT_EQ(_auth->approve(u"voidSale", u"0000"_s).error, u"محاولات كتير — جرّب بعد شوية"_s);
    _clock.set(t0 + 299999);
    const auto during = _auth->approve(u"voidSale", u"9999"_s);
    EXPECT_FALSE(during.user);
    EXPECT_EQ(during.error, u"محاولات كتير — جرّب بعد شوية"_s);
    // A restart does not lift it.
    EXPECT_FALSE(reloaded()->approve(u"voidSale", u"9999"_s).user);
    // Login keeps its own rules: the owner can still log in.
    EXPECT_TRUE(_auth->login(_owner.id, u"9999"_s).user);

    // Every refusal is in the audit log with who was at the till and what was asked.
    const QList<ValueMap> log = audits();
    ASSERT_EQ(log.size(), 11);  // 4 + 4 + 1 wrong, 2 while locked
    EXPECT_EQ(log.first().value(u"action"), u"approval_refused"_s);
    EXPECT_EQ(log.first().value(u"detail"), u"voidSale"_s);
    EXPECT_EQ(log.first().value(u"userId"), cashier.id);
    EXPECT_EQ(log.first().value(u"ts"), t0);

    _clock.set(t0 + 300000);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(_auth->approve(u"voidSale", u"0000"_s).error, u"Wrong PIN or no permission"_s);
    const auto after = _auth->approve(u"voidSale", u"5555"_s);
    ASSERT_TRUE(after.user);
    EXPECT_EQ(after.user->name, u"Manager"_s);
    EXPECT_EQ(audits().last().value(u"userId"), _owner.id);  // the owner is logged in now
}

// The signed-in user's own PIN approves a right that user holds (confirmed by PIN; a shop run by
// its owner alone); for a right it lacks, the approval is someone else's, and its own PIN is
// refused as such and counts, so it cannot break a row of wrong guesses at the owner's PIN.
TEST_F(AuthTest, TheSignedInUsersOwnPinApprovesOnlyWhatThatUserHolds) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s, QStringList{u"sell"_s, u"discount"_s});
    add(u"Manager"_s, u"manager"_s, u"5555"_s);
    const QString another = u"الموافقة لازم تكون من مستخدم تاني"_s;
    const QString wrong = u"الرقم السري غلط أو مفيش صلاحية"_s;

    const struct {
        const char* who;
        const char16_t* perm;
        const char16_t* pin;
        const char16_t* approver;  // nullptr: refused with error
        const QString error;
    } cases[] = {
        {"owner", u"discount", u"9999", u"Owner", {}},      // the owner alone
        {"owner", u"users", u"9999", u"Owner", {}},         // its data maintenance
        {"owner", u"discount", u"5555", u"Manager", {}},    // another holder still does
        {"cashier", u"discount", u"1234", u"Cashier", {}},  // the right, asked without an amount
        {"cashier", u"voidSale", u"1234", nullptr, another},
        {"cashier", u"users", u"1234", nullptr, another},
        {"cashier", u"voidSale", u"5555", u"Manager", {}},
        {"cashier", u"voidSale", u"0000", nullptr, wrong},
        {"nobody", u"discount", u"1234", u"Cashier", {}},  // the sign-in screen's approval
        {"nobody", u"voidSale", u"1234", nullptr, wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + QString::fromUtf16(c.perm).toStdString() + " " +
                     QString::fromUtf16(c.pin).toStdString());
        const std::string who = c.who;
        if (who == "nobody") {
            _auth->logout();
        } else {
            const bool owner = who == "owner";
            ASSERT_TRUE(_auth->login(owner ? _owner.id : cashier.id, owner ? u"9999"_s : u"1234"_s).user);
        }
        const services::ApprovalResult r = _auth->approve(QStringView(c.perm), QString::fromUtf16(c.pin));
        if (c.approver) {
            ASSERT_TRUE(r.user);
            EXPECT_EQ(r.user->name, QString::fromUtf16(c.approver));
            EXPECT_TRUE(r.error.isEmpty());
        } else {
            EXPECT_FALSE(r.user);
            EXPECT_EQ(r.error, c.error);
        }
    }

    // Four wrong guesses, the own PIN for a right not held, and the next try is locked out.
    ASSERT_TRUE(_auth->login(cashier.id, u"1234"_s).user);
    ASSERT_TRUE(_auth->approve(u"voidSale", u"5555"_s).user);  // a success ends the row above
    const auto refusedUnderCashier = [&] {
        qsizetype n = 0;
        for (const ValueMap& line : audits())
            n +=
                line.value(u"action") == u"approval_refused"_s && line.value(u"userId") == cashier.id ? 1 : 0;
        return n;
    };
    const qsizetype before = refusedUnderCashier();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(_auth->approve(u"voidSale", u"0000"_s).user);
    EXPECT_FALSE(_auth->approve(u"voidSale", u"1234"_s).user);
    EXPECT_EQ(_auth->approve(u"voidSale", u"5555"_s).error, u"محاولات كتير — جرّب بعد شوية"_s);
    EXPECT_EQ(_auth->approvalsLockedUntil(), _clock.nowMs() + Auth::kLockMs);
    EXPECT_EQ(refusedUnderCashier() - before, 6);  // 4 wrong, own (the fifth: the lock), one while locked
}

// The approval box takes, for a discount, only a PIN of one who may approve it: a cashier's or a
// manager's own PIN never lifts their own limit; another's PIN whose limit falls short is refused
// as a wrong one (it tells nothing of whose PIN it is) and counts.
TEST_F(AuthTest, ADiscountBeyondTheLimitTakesOnlyAnApproverWhoCoversIt) {
    AppUser cashier = _auth->newUser(u"Cashier"_s, u"cashier"_s);
    cashier.perms = {u"sell"_s, u"discount"_s};
    cashier = _auth->saveUser(cashier, u"1234"_s, _owner.id);
    AppUser narrow = _auth->newUser(u"Narrow"_s, u"manager"_s);
    narrow.maxDiscountBps = 500;
    narrow = _auth->saveUser(narrow, u"5555"_s, _owner.id);
    AppUser wide = _auth->newUser(u"Wide"_s, u"manager"_s);
    wide.maxDiscountBps = 6000;
    wide = _auth->saveUser(wide, u"6666"_s, _owner.id);
    const QString another = u"الموافقة لازم تكون من مستخدم تاني"_s;
    const QString wrong = u"الرقم السري غلط أو مفيش صلاحية"_s;
    const struct {
        const char* name;
        const AppUser* atTill;
        const char16_t* pin;
        qint64 shareBps;
        const char16_t* approver;  // nullptr: refused with error
        QString error;
    } cases[] = {
        {"the cashier's own PIN for 50 %", &cashier, u"1234", 5000, nullptr, another},
        {"a manager at 5 % for 50 %", &cashier, u"5555", 5000, nullptr, wrong},
        {"a manager at 60 % for 50 %", &cashier, u"6666", 5000, u"Wide", {}},
        {"the manager at 5 % for their own 10 %", &narrow, u"5555", 1000, nullptr, another},
        {"the owner for the manager", &narrow, u"9999", 1000, u"Owner", {}},
        {"the owner above the owner's own limit", &_owner, u"9999", 10000, u"Owner", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(_auth
                        ->login(c.atTill->id, c.atTill == &_owner   ? u"9999"_s
                                              : c.atTill == &narrow ? u"5555"_s
                                                                    : u"1234"_s)
                        .user);
        const qint64 failedBefore = approvalFailed();
        const services::ApprovalResult r = _auth->approve(u"discount", QString::fromUtf16(c.pin),
                                                          services::perm::DiscountAsk{c.shareBps, -1});
        if (c.approver) {
            ASSERT_TRUE(r.user);
            EXPECT_EQ(r.user->name, QString::fromUtf16(c.approver));
        } else {
            EXPECT_FALSE(r.user);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(approvalFailed(), failedBefore + 1);
        }
    }
    // The same PINs still approve the right itself, asked without a discount.
    ASSERT_TRUE(_auth->login(cashier.id, u"1234"_s).user);
    EXPECT_TRUE(_auth->approve(u"discount", u"1234"_s).user);
    EXPECT_TRUE(_auth->approve(u"discount", u"5555"_s).user);
}

// Wrong approval PINs are guesses at someone else's PIN: only that someone typing theirs ends the
// row. The one at the till approving with their own PIN, or anyone approving while nobody is
// signed in (who typed is unknown), leaves the count as it was, so no run of approvals lets a
// sixth guess in before the lock.
TEST_F(AuthTest, OnlyAnotherUsersApprovalEndsARowOfWrongApprovalPins) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s, QStringList{u"sell"_s, u"discount"_s});
    const AppUser manager = add(u"Manager"_s, u"manager"_s, u"5555"_s);
    const struct {
        const char* name;
        // In order: c the cashier signs in, m the manager signs in, x signs out; w a wrong PIN,
        // o the signed-in user's own PIN, s the manager's PIN; each approves "discount".
        const char* steps;
        // The step (from 0) whose PIN is the last one tried before approvals are refused.
        int lockedAt;
    } cases[] = {
        {"own approvals between guesses", "cwwwwowwwwowwww", 6},
        {"nobody signed in", "xwwwwswwww", 6},
        {"signed out to approve", "cwwwwxswcw", 7},
        {"the manager's own approvals", "mwwwwowwww", 6},
        {"the manager between the cashier's guesses", "cwwwwswwwww", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no lock and no count.
        _clock.advance(Auth::kLockMs);
        ASSERT_TRUE(_auth->login(_owner.id, u"9999"_s).user);
        ASSERT_TRUE(_auth->approve(u"discount", u"5555"_s).user);
        const std::string steps = c.steps;
        int locked = -1;
        for (int i = 0; i < int(steps.size()); ++i) {
            const char step = steps[size_t(i)];
            if (step == 'c' || step == 'm') {
                const bool isCashier = step == 'c';
                ASSERT_TRUE(
                    _auth->login(isCashier ? cashier.id : manager.id, isCashier ? u"1234"_s : u"5555"_s)
                        .user);
                continue;
            }
            if (step == 'x') {
                _auth->logout();
                continue;
            }
            const bool cashierAtTill = _auth->current() && _auth->current()->id == cashier.id;
            const QString pin = step == 'w'                    ? u"0000"_s
                                : step == 'o' && cashierAtTill ? u"1234"_s
                                                               : u"5555"_s;
            const services::ApprovalResult r = _auth->approve(u"discount", pin);
            if (step != 'w') {
                EXPECT_TRUE(r.user) << i;
            }
            if (_auth->approvalsLockedUntil() > _clock.nowMs()) {
                locked = i;
                break;
            }
        }
        EXPECT_EQ(locked, c.lockedAt);
    }
}

TEST_F(AuthTest, CanFollowsTheLoggedInUser) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    for (const QString& key : data::allPermKeys()) EXPECT_FALSE(_auth->can(key)) << key.toStdString();
    ASSERT_TRUE(_auth->login(cashier.id, u"1234"_s).user);
    for (const QString& key : data::allPermKeys())
        EXPECT_EQ(_auth->can(key), cashier.perms.contains(key)) << key.toStdString();
    EXPECT_TRUE(_auth->can(services::perm::kSell));
    EXPECT_FALSE(_auth->can(services::perm::kVoidSale));
    ASSERT_TRUE(_auth->login(_owner.id, u"9999"_s).user);
    for (const QString& key : data::allPermKeys()) EXPECT_TRUE(_auth->can(key)) << key.toStdString();
}

TEST_F(AuthTest, ActorNamesTheUserOrTheSystem) {
    EXPECT_EQ(_auth->actor().userId, u"system"_s);
    EXPECT_EQ(_auth->actor().name, u"النظام"_s);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(_auth->actor().name, u"System"_s);
    ASSERT_TRUE(_auth->login(_owner.id, u"9999"_s).user);
    EXPECT_EQ(_auth->actor(), (services::Actor{_owner.id, u"Owner"_s}));
}

TEST_F(AuthTest, NewUserHasTheRoleDefaultsAndNoPin) {
    const AppUser u = _auth->newUser(u"Sara"_s, u"stock"_s);
    EXPECT_EQ(u.id.size(), 36);
    EXPECT_NE(u.id, _auth->newUser(u"Sara"_s, u"stock"_s).id);
    EXPECT_EQ(u.name, u"Sara"_s);
    EXPECT_EQ(u.perms, (QStringList{u"products"_s, u"stock"_s, u"purchases"_s}));
    EXPECT_TRUE(u.pinHash.isEmpty());
    EXPECT_TRUE(u.pinSalt.isEmpty());
    EXPECT_EQ(u.maxDiscountBps, 500);
    EXPECT_TRUE(u.active);
    EXPECT_FALSE(_auth->user(u.id));  // not saved
}

TEST_F(AuthTest, SavingKeepsOrRenewsThePinAndForcesOwnersActive) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    EXPECT_EQ(cashier.pinSalt.size(), 12);
    EXPECT_EQ(cashier.pinHash, services::pbkdf2Pin(u"1234"_s, cashier.pinSalt));
    EXPECT_EQ(stored(cashier.id), cashier);
    for (int i = 0; i < 5; ++i) _auth->login(cashier.id, u"0000"_s);
    const qint64 lock = stored(cashier.id).lockedUntil;
    ASSERT_GT(lock, _clock.nowMs());

    // An empty PIN keeps hash and salt and does not unlock.
    AppUser renamed = *_auth->user(cashier.id);
    renamed.name = u"Cashier 2"_s;
    const AppUser kept = _auth->saveUser(renamed, {}, _owner.id);
    EXPECT_EQ(kept.pinHash, cashier.pinHash);
    EXPECT_EQ(kept.pinSalt, cashier.pinSalt);
    EXPECT_EQ(stored(cashier.id).lockedUntil, lock);
    EXPECT_EQ(stored(cashier.id).name, u"Cashier 2"_s);

    // The same PIN again gets a new salt, and unlocks.
    const AppUser again = _auth->saveUser(kept, u"1234"_s, _owner.id);
    EXPECT_NE(again.pinSalt, cashier.pinSalt);
    EXPECT_EQ(again.lockedUntil, 0);
    EXPECT_TRUE(_auth->login(cashier.id, u"1234"_s).user);

    // Saving the logged-in user replaces the current user.
    AppUser me = *_auth->current();
    me.name = u"Cashier 3"_s;
    _auth->saveUser(me, {}, _owner.id);
    EXPECT_EQ(_auth->current()->name, u"Cashier 3"_s);

    // An owner is always active: saved so, and loaded so even when stored otherwise.
    AppUser owner = _owner;
    owner.active = false;
    EXPECT_TRUE(_auth->saveUser(owner, {}, _owner.id).active);
    owner.active = false;
    data::dbPut(_db->main(), data::st(u"users"_s), owner.id, owner.toMap());
    const auto fresh = reloaded();
    EXPECT_TRUE(fresh->user(owner.id)->active);
    EXPECT_FALSE(stored(owner.id).active);  // in memory only
    EXPECT_EQ(fresh->users().size(), 2);
    EXPECT_EQ(fresh->users().first().id, owner.id);  // load order
}

// A user editor left open holds an old copy: saving it without a new PIN must neither bring back
// the PIN changed meanwhile nor lift a lockout set meanwhile.
TEST_F(AuthTest, SavingAnOldCopyKeepsThePinAndLockHeldNow) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    AppUser editorCopy = *_auth->user(cashier.id);
    const AppUser changed = _auth->saveUser(*_auth->user(cashier.id), u"4321"_s, _owner.id);
    for (int i = 0; i < 5; ++i) _auth->login(cashier.id, u"0000"_s);
    const qint64 lock = _auth->user(cashier.id)->lockedUntil;
    ASSERT_GT(lock, _clock.nowMs());

    editorCopy.name = u"Cashier 2"_s;
    const AppUser saved = _auth->saveUser(editorCopy, {}, _owner.id);
    for (const AppUser& u : {saved, *_auth->user(cashier.id), stored(cashier.id)}) {
        EXPECT_EQ(u.name, u"Cashier 2"_s);
        EXPECT_EQ(u.pinHash, changed.pinHash);
        EXPECT_EQ(u.pinSalt, changed.pinSalt);
        EXPECT_EQ(u.lockedUntil, lock);
    }
    _clock.set(lock);
    EXPECT_FALSE(_auth->login(cashier.id, u"1234"_s).user);
    EXPECT_TRUE(_auth->login(cashier.id, u"4321"_s).user);
}

TEST_F(AuthTest, InactiveOnlyUserStillCountsAsAUser) {
    const AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    data::dbDel(_db->main(), data::st(u"users"_s), _owner.id);
    AppUser off = cashier;
    off.active = false;
    data::dbPut(_db->main(), data::st(u"users"_s), off.id, off.toMap());
    const auto fresh = reloaded();
    EXPECT_TRUE(fresh->hasUsers());
    EXPECT_TRUE(fresh->activeUsers().isEmpty());

    auto empty = std::make_unique<Auth>(*_db, platform::Clock::instance());
    EXPECT_FALSE(empty->hasUsers());
}

TEST_F(AuthTest, ActiveUsersAreSortedByName) {
    add(u"b"_s, u"cashier"_s, {});
    add(u"B"_s, u"cashier"_s, {});
    AppUser off = add(u"A"_s, u"cashier"_s, {});
    off.active = false;
    _auth->saveUser(off, {}, _owner.id);
    QStringList names;
    for (const AppUser& u : _auth->activeUsers()) names.append(u.name);
    EXPECT_EQ(names, (QStringList{u"B"_s, u"Owner"_s, u"b"_s}));
}

// The user editor's hierarchy, held by saveUser whoever calls it.
TEST_F(AuthTest, SavingFollowsTheHierarchyOfTheActingUser) {
    const AppUser manager = add(u"Manager"_s, u"manager"_s, u"5555"_s);
    QStringList noDrawer = data::allPermKeys();
    noDrawer.removeAll(u"openDrawer"_s);
    const AppUser narrow = add(u"Narrow"_s, u"manager"_s, u"6666"_s, noDrawer);
    const AppUser holder = add(u"Holder"_s, u"cashier"_s, u"1234"_s);  // holds openDrawer
    const AppUser clerk = add(u"Clerk"_s, u"cashier"_s, u"1235"_s, QStringList{u"sell"_s, u"users"_s});
    AppUser gone = add(u"Gone"_s, u"manager"_s, u"7777"_s);
    gone.active = false;
    gone = _auth->saveUser(gone, {}, _owner.id);
    // A manager of 10 %, and a cashier the owner gave 50 %, saved apart from the PINs above so
    // the row of PIN changes does not lock the device.
    _clock.advance(Auth::kLockMs);
    const AppUser tenPercent = add(u"Ten"_s, u"manager"_s, u"5556"_s, std::nullopt, 1000);
    const AppUser fifty = add(u"Fifty"_s, u"cashier"_s, u"1236"_s, std::nullopt, 5000);

    const QString noRight = u"مفيش صلاحية لإدارة المستخدمين"_s;
    const QString notYours = u"مش عندك الصلاحية دي عشان تديها"_s;
    const QString ownOnly = u"ده حسابك — تقدر تغيّر الاسم والرقم السري بس"_s;
    const QString aboveOwn = u"مش من صلاحيتك تدي أقصى خصم أكبر من بتاعك (10%)"_s;
    const auto outranks = [](const QString& name, const QString& role) {
        return i18n::trf(u"«{0}» {1} — مش من صلاحيتك تعدّله"_s, {name, core::kRoleNames().value(role)});
    };
    const auto with = [this](const AppUser& base, auto change) {
        AppUser u = _auth->user(base.id).value_or(base);
        change(u);
        return u;
    };
    const auto newOf = [this](const QString& role, auto change) {
        AppUser u = _auth->newUser(u"New"_s, role);
        change(u);
        return u;
    };
    const auto same = [](AppUser&) {};
    const auto limit = [](qint64 bps) { return [bps](AppUser& u) { u.maxDiscountBps = bps; }; };

    const struct {
        const char* what;
        AppUser user;
        QString by;
        QString error;  // empty: saved
    } cases[] = {
        {"nobody acting once users exist", newOf(u"owner"_s, same), {}, noRight},
        {"an unknown acting user", newOf(u"cashier"_s, same), u"ghost"_s, noRight},
        {"an inactive acting user", newOf(u"cashier"_s, same), gone.id, noRight},
        {"an acting user without users", newOf(u"stock"_s, same), holder.id, noRight},
        {"a manager adds a cashier", newOf(u"cashier"_s, same), manager.id, {}},
        {"a manager adds a manager", newOf(u"manager"_s, same), manager.id, outranks(u"New"_s, u"manager"_s)},
        {"the owner adds an owner", newOf(u"owner"_s, same), _owner.id, outranks(u"New"_s, u"owner"_s)},
        {"a manager edits the owner", with(_owner, [](AppUser& u) { u.name = u"X"_s; }), manager.id,
         outranks(u"Owner"_s, u"owner"_s)},
        {"a manager edits another manager", with(narrow, [](AppUser& u) { u.name = u"X"_s; }), manager.id,
         outranks(u"Narrow"_s, u"manager"_s)},
        {"a manager promotes a cashier", with(holder, [](AppUser& u) { u.role = u"manager"_s; }), manager.id,
         outranks(u"Holder"_s, u"manager"_s)},
        {"a grant the acting user lacks", newOf(u"cashier"_s, same), narrow.id, notYours},
        {"a grant it holds",
         newOf(u"cashier"_s, [](AppUser& u) { u.perms.removeAll(u"openDrawer"_s); }),
         narrow.id,
         {}},
        {"a permission the user had stays",
         with(holder, [](AppUser& u) { u.name = u"Holder 2"_s; }),
         narrow.id,
         {}},
        {"a cashier with users edits itself",
         with(clerk, [](AppUser& u) { u.name = u"Clerk 2"_s; }),
         clerk.id,
         {}},
        {"a cashier with users adds a user", newOf(u"stock"_s, same), clerk.id,
         outranks(u"New"_s, u"stock"_s)},
        {"own role", with(manager, [](AppUser& u) { u.role = u"owner"_s; }), manager.id, ownOnly},
        {"own permissions", with(clerk, [](AppUser& u) { u.perms.append(u"voidSale"_s); }), clerk.id,
         ownOnly},
        {"own discount", with(manager, [](AppUser& u) { u.maxDiscountBps = 9000; }), manager.id, ownOnly},
        {"own active flag", with(manager, [](AppUser& u) { u.active = false; }), manager.id, ownOnly},
        {"the owner renames itself", with(_owner, [](AppUser& u) { u.name = u"Boss"_s; }), _owner.id, {}},
        // Nobody ranks above the owner to set its limit: it sets its own.
        {"the owner's own discount",
         with(_owner, [](AppUser& u) { u.maxDiscountBps = 2000; }),
         _owner.id,
         {}},
        // Nobody but the owner gives a limit above their own, as nobody gives a right they lack;
        // what the owner gave may be kept or lowered.
        {"a new cashier at 100 %", newOf(u"cashier"_s, limit(10000)), tenPercent.id, aboveOwn},
        {"a new cashier at 10.01 %", newOf(u"cashier"_s, limit(1001)), tenPercent.id, aboveOwn},
        {"a new cashier at the manager's 10 %", newOf(u"cashier"_s, limit(1000)), tenPercent.id, {}},
        {"a cashier raised from 5 % to 100 %", with(holder, limit(10000)), tenPercent.id, aboveOwn},
        {"a cashier raised from 5 % to 10 %", with(holder, limit(1000)), tenPercent.id, {}},
        {"the owner's 50 % kept", with(fifty, [](AppUser& u) { u.name = u"Fifty 2"_s; }), tenPercent.id, {}},
        {"the owner's 50 % raised to 60 %", with(fifty, limit(6000)), tenPercent.id, aboveOwn},
        {"the owner's 50 % lowered to 30 %", with(fifty, limit(3000)), tenPercent.id, {}},
        {"the owner gives 100 %", newOf(u"cashier"_s, limit(10000)), _owner.id, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _clock.advance(Auth::kLockMs);  // each PIN change apart from the last: no row of them
        const ValueMap before =
            data::dbGet(_db->main(), data::st(u"users"_s), c.user.id).value_or(ValueMap());
        const qsizetype count = _auth->users().size();
        const QString pin = QString::number(2468 + n++);  // no two active users share a PIN
        if (c.error.isEmpty()) {
            EXPECT_NO_THROW(_auth->saveUser(c.user, pin, c.by));
            EXPECT_EQ(stored(c.user.id).name, c.user.name);
            EXPECT_EQ(stored(c.user.id).maxDiscountBps, c.user.maxDiscountBps);
            continue;
        }
        try {
            _auth->saveUser(c.user, pin, c.by);
            ADD_FAILURE() << "saved";
        } catch (const services::EngineError& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        EXPECT_EQ(data::dbGet(_db->main(), data::st(u"users"_s), c.user.id).value_or(ValueMap()), before);
        EXPECT_EQ(_auth->users().size(), count);
    }
}

TEST_F(AuthTest, TheFirstUserNeedsNoActingUser) {
    QTemporaryDir other;
    auto db = data::Db::openAt(other.path(), mireld::databaseFactoryIo());
    Auth fresh(*db, platform::Clock::instance());
    fresh.load();
    const AppUser first = fresh.saveUser(fresh.newUser(u"Boss"_s, u"owner"_s), u"1234"_s, {});
    EXPECT_TRUE(fresh.login(first.id, u"1234"_s).user);
    db->close();
}

// Users over a disk that can refuse writes on demand, with the owner saved.
class AuthDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _db = data::Db::openAt(_tmp.path(), _factory);
        _auth = std::make_unique<Auth>(*_db, platform::Clock::instance());
        _auth->load();
        _owner = _auth->saveUser(_auth->newUser(u"Owner"_s, u"owner"_s), u"9999"_s, {});
    }
    void TearDown() override { _db->close(); }
    // Every append to the main database fails from now on.
    void fillTheDisk() {
        platform::Fault full;
        full.op = platform::FileOp::Append;
        full.always = true;
        full.pathEndsWith = u"main.db"_s;
        _fs.add(full);
    }

    QTemporaryDir _tmp;
    platform::FaultInjectingFileSystem _fs;
    mireld::DatabaseFactoryIo _factory{_fs};
    platform::FixedClock _clock{1772697600000};
    platform::ScopedClock _pinned{_clock};
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<Auth> _auth;
    AppUser _owner;
};

// A disk that refuses the write of a wrong PIN's count must not lift the lock it sets.
TEST_F(AuthDiskTest, AFailedWriteKeepsTheLoginLockInMemory) {
    for (int i = 0; i < 4; ++i) _auth->login(_owner.id, u"0000"_s);
    fillTheDisk();
    EXPECT_ANY_THROW(_auth->login(_owner.id, u"0000"_s));  // the fifth: the error reaches the caller
    _fs.clear();
    const auto r = _auth->login(_owner.id, u"9999"_s);
    EXPECT_FALSE(r.user);
    EXPECT_EQ(r.error, i18n::trf(u"الحساب مقفول {0} دقيقة بعد محاولات خاطئة"_s, {5}));
}

// Memory follows the disk: a save the disk refused leaves the user as it was.
TEST_F(AuthDiskTest, AFailedSaveLeavesTheUserAsItWas) {
    ASSERT_TRUE(_auth->login(_owner.id, u"9999"_s).user);
    fillTheDisk();
    AppUser renamed = _owner;
    renamed.name = u"Boss"_s;
    EXPECT_ANY_THROW(_auth->saveUser(renamed, u"1111"_s, _owner.id));
    EXPECT_ANY_THROW(_auth->saveUser(_auth->newUser(u"New"_s, u"cashier"_s), {}, _owner.id));
    _fs.clear();
    EXPECT_EQ(_auth->user(_owner.id)->name, u"Owner"_s);
    EXPECT_EQ(_auth->current()->name, u"Owner"_s);
    EXPECT_EQ(_auth->users().size(), 1);
    _auth->logout();
    EXPECT_TRUE(_auth->login(_owner.id, u"9999"_s).user);
}

// Approvals take the first user whose PIN matches: a PIN two active users share would let the
// one pass as the other, so a PIN another active user holds is not saved, whoever asks.
TEST_F(AuthTest, APinAnotherActiveUserHoldsIsRefusedWithoutNamingThem) {
    const AppUser manager = add(u"Manager"_s, u"manager"_s, u"5555"_s);
    AppUser off = add(u"Off"_s, u"cashier"_s, u"7777"_s);
    off.active = false;
    _auth->saveUser(off, {}, _owner.id);
    AppUser cashier = add(u"Cashier"_s, u"cashier"_s, u"1234"_s);
    const QString taken = u"الرقم السري ده مستخدم — اختار رقم تاني"_s;
    _clock.advance(Auth::kLockMs);  // the cases' PIN changes a row of their own

    const struct {
        const char* what;
        AppUser user;
        const char16_t* pin;
        bool saved;
    } cases[] = {
        {"a new user with the owner's PIN", _auth->newUser(u"New"_s, u"cashier"_s), u"9999", false},
        {"a cashier taking a manager's PIN", cashier, u"5555", false},
        {"a user keeping its own PIN", cashier, u"1234", true},
        {"an inactive user's PIN", _auth->newUser(u"New"_s, u"stock"_s), u"7777", true},
        {"a PIN nobody holds", _auth->newUser(u"Other"_s, u"stock"_s), u"2468", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ValueMap before = data::dbGet(_db->main(), data::st(u"users"_s), c.user.id).value_or(ValueMap());
        try {
            _auth->saveUser(c.user, QString::fromUtf16(c.pin), _owner.id);
            EXPECT_TRUE(c.saved);
        } catch (const services::EngineError& e) {
            EXPECT_FALSE(c.saved);
            EXPECT_EQ(e.message(), taken);  // nobody's name in it
            EXPECT_EQ(data::dbGet(_db->main(), data::st(u"users"_s), c.user.id).value_or(ValueMap()), before);
        }
    }
    EXPECT_TRUE(_auth->login(cashier.id, u"1234"_s).user);
    _auth->logout();
    EXPECT_EQ(_auth->approve(u"voidSale", u"5555"_s).user->id, manager.id);
    ASSERT_FALSE(audits().isEmpty());
    EXPECT_EQ(audits().last().value(u"action"), u"pin_in_use"_s);
}

// The refusal tells whether a PIN belongs to someone: it counts toward the device's approval
// lock, so the editor cannot be used to try every PIN.
TEST_F(AuthTest, RepeatedPinClashesLockApprovalsAndPinSaving) {
    add(u"Manager"_s, u"manager"_s, u"5555"_s);
    _clock.advance(Auth::kLockMs);  // the clashes a row of their own
    for (int i = 0; i < Auth::kMaxFailed; ++i)
        EXPECT_THAT([&] { _auth->saveUser(_auth->newUser(u"New"_s, u"cashier"_s), u"5555"_s, _owner.id); },
                    testing::ThrowsMessage<services::EngineError>(
                        testing::StrEq("الرقم السري ده مستخدم — اختار رقم تاني")));
    EXPECT_GT(_auth->approvalsLockedUntil(), _clock.nowMs());
    // While the lock lasts no PIN is compared: a free one is refused as well, an approval too.
    try {
        _auth->saveUser(_auth->newUser(u"New"_s, u"cashier"_s), u"2468"_s, _owner.id);
        ADD_FAILURE() << "saved";
    } catch (const services::EngineError& e) {
        EXPECT_EQ(e.message(), u"محاولات كتير — جرّب بعد شوية"_s);
    }
    EXPECT_FALSE(_auth->approve(u"voidSale", u"5555"_s).user);
    // Saving without a PIN goes on.
    EXPECT_NO_THROW(_auth->saveUser(_auth->newUser(u"Later"_s, u"cashier"_s), {}, _owner.id));
    _clock.advance(Auth::kLockMs);
    EXPECT_NO_THROW(_auth->saveUser(_auth->newUser(u"New"_s, u"cashier"_s), u"2468"_s, _owner.id));
}

// A PIN saved or refused as taken tells whether it belongs to someone: a row of PIN changes in a
// short time is bounded like a row of wrong PINs, whoever's account they are made on.
TEST_F(AuthTest, ARowOfPinChangesMeetsTheDevicesLock) {
    const AppUser manager = add(u"Manager"_s, u"manager"_s, u"5555"_s);
    ASSERT_TRUE(_auth->login(manager.id, u"5555"_s).user);
    _clock.advance(Auth::kLockMs);  // the owner's set-up and the manager's first PIN are long past
    const auto saveOwnPin = [&](const QString& pin) {
        try {
            _auth->saveUser(*_auth->user(manager.id), pin, manager.id);
            return u"<saved>"_s;
        } catch (const services::EngineError& e) {
            return e.message();
        }
    };
    const QString taken = u"الرقم السري ده مستخدم — اختار رقم تاني"_s;
    const QString tooMany = u"محاولات كتير — جرّب بعد شوية"_s;
    // The manager changes their own PIN again and again, a minute apart: free PINs are saved and
    // the owner's is said taken, each one a try of the row.
    const struct {
        const char16_t* pin;
        QString answer;
    } row[] = {
        {u"1001", u"<saved>"_s},
        {u"1002", u"<saved>"_s},
        {u"9999", taken},
        {u"1003", u"<saved>"_s},
        {u"1004", u"<saved>"_s},
        // Beyond the allowed tries the lock meets every PIN: nothing says which is taken.
        {u"9999", tooMany},
        {u"1005", tooMany},
    };
    for (const auto& r : row) {
        SCOPED_TRACE(QString::fromUtf16(r.pin).toStdString());
        _clock.advance(60000);
        EXPECT_EQ(saveOwnPin(QString::fromUtf16(r.pin)), r.answer);
    }
    EXPECT_EQ(_auth->approvalsLockedUntil(), _clock.nowMs() - 60000 + Auth::kLockMs);
    EXPECT_FALSE(_auth->approve(u"voidSale"_s, u"9999"_s).user);  // the device's one lock
    // As stored across a restart, the last PIN saved holds.
    EXPECT_EQ(reloaded()->approvalsLockedUntil(), _auth->approvalsLockedUntil());
    _auth->logout();
    EXPECT_TRUE(_auth->login(manager.id, u"1004"_s).user);
    // A new user's PIN meets the lock too; once the lock is over a new row begins.
    EXPECT_THAT([&] { _auth->saveUser(_auth->newUser(u"New"_s, u"cashier"_s), u"2468"_s, _owner.id); },
                testing::ThrowsMessage<services::EngineError>(testing::StrEq(tooMany.toStdString())));
    _clock.set(_auth->approvalsLockedUntil());
    EXPECT_EQ(saveOwnPin(u"1006"_s), u"<saved>"_s);
    EXPECT_NO_THROW(_auth->saveUser(_auth->newUser(u"New"_s, u"cashier"_s), u"2468"_s, _owner.id));
    // Changes further apart than the lock's time are no row: a patient shop is never locked.
    for (int i = 0; i < 2 * Auth::kMaxFailed; ++i) {
        _clock.advance(Auth::kLockMs);
        EXPECT_EQ(saveOwnPin(QString::number(3000 + i)), u"<saved>"_s) << i;
    }
}

// A discount beyond the asker's limit is lent only by the owner, who sets every limit (their own
// included), or by a holder of the discount right whose own limit covers it.
TEST(PermTest, ADiscountIsApprovedByTheOwnerOrWithinTheApproversOwnLimit) {
    const auto user = [](const char* role, qint64 limit, bool discount = true, bool active = true) {
        AppUser u{.id = u"u"_s, .role = QString::fromLatin1(role), .maxDiscountBps = limit, .active = active};
        if (!discount) u.perms.removeAll(u"discount"_s);
        return u;
    };
    const struct {
        const char* name;
        AppUser approver;
        qint64 shareBps, shopCapBps;
        bool approves;
        std::optional<core::Share> exact =
            std::nullopt;  // the share as taken, when it is not whole basis points
    } cases[] = {
        {"a cashier at 5 % for 50 %", user("cashier", 500), 5000, -1, false},
        {"a manager at 5 % for 10 %", user("manager", 500), 1000, -1, false},
        {"a manager at 60 % for 50 %", user("manager", 6000), 5000, -1, true},
        {"a manager at 60 % for 60 %", user("manager", 6000), 6000, -1, true},
        {"a manager at 60 % for 60.01 %", user("manager", 6000), 6001, -1, false},
        {"a manager at 60 % under a shop maximum of 10 %", user("manager", 6000), 5000, 1000, false},
        {"a manager without the discount right", user("manager", 6000, false), 100, -1, false},
        {"an inactive manager", user("manager", 6000, true, false), 100, -1, false},
        {"the owner at 5 % for 100 %", user("owner", 500), 10000, -1, true},
        {"the owner under a shop maximum of 10 %", user("owner", 500), 5000, 1000, true},
        // A limit holds to the piaster, whatever the share reads rounded.
        {"a manager at 10 % for 100.04 off 1,000.00", user("manager", 1000), 1000, -1, false,
         core::Share{10004, 100000}},
        {"a manager at 10 % for 100.00 off 1,000.00", user("manager", 1000), 1000, -1, true,
         core::Share{10000, 100000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(services::perm::approvesDiscount(&c.approver, {c.shareBps, c.shopCapBps, c.exact}),
                  c.approves)
            << c.name;
    EXPECT_FALSE(services::perm::approvesDiscount(nullptr, {0, -1}));
}

TEST(PermTest, LabelsFollowTheLanguageInKeyOrder) {
    i18n::setAppLang(u"ar"_s);
    const core::LabelMap ar = services::perm::labels();
    EXPECT_EQ(ar.keys(), data::allPermKeys());
    EXPECT_EQ(ar.value(u"voidSale"), u"إلغاء فاتورة"_s);
    EXPECT_EQ(ar.value(u"managerFace"), u"واجهة المدير على الموبايل"_s);
    i18n::setAppLang(u"en"_s);
    EXPECT_EQ(services::perm::labels().value(u"sell"), i18n::tr(u"البيع"_s));
    EXPECT_NE(services::perm::labels().value(u"sell"), u"البيع"_s);
    i18n::setAppLang(u"ar"_s);
    EXPECT_EQ(services::perm::kUsers, u"users"_s);
}

// The names are the keys the users' records hold: renaming one would take the right away from
// every user who has it.
TEST(PermTest, NamesAreTheStoredKeys) {
    namespace perm = services::perm;
    const QStringList named{perm::kSell,      perm::kDiscount,  perm::kPriceChange, perm::kVoidLine,
                            perm::kVoidSale,  perm::kRefund,    perm::kOpenDrawer,  perm::kShiftClose,
                            perm::kViewReports, perm::kViewCost, perm::kProducts,   perm::kStock,
                            perm::kCustomers, perm::kPurchases, perm::kExpenses,    perm::kCredit,
                            perm::kSettings,  perm::kUsers,     perm::kBackup,      perm::kPromos,
                            perm::kManagerFace};
    const QStringList stored{u"sell"_s,      u"discount"_s,  u"priceChange"_s, u"voidLine"_s,   u"voidSale"_s,
                             u"refund"_s,    u"openDrawer"_s, u"shiftClose"_s, u"viewReports"_s, u"viewCost"_s,
                             u"products"_s,  u"stock"_s,     u"customers"_s,   u"purchases"_s,  u"expenses"_s,
                             u"credit"_s,    u"settings"_s,  u"users"_s,       u"backup"_s,     u"promos"_s,
                             u"managerFace"_s};
    EXPECT_EQ(named, stored);
    EXPECT_EQ(named, data::allPermKeys());
}

}  // namespace
