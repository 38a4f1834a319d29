#include "services/people/auth.h"

#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "services/people/audit_log.h"
#include "services/people/pin_hash.h"
#include "services/store_names.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

namespace services {

namespace {

using data::AppUser;
using mireld::ValueMap;

using stores::kUsers;
using stores::kAuth;
const QString kApprovalLockKey = QStringLiteral("approvalLock");

bool isOwner(const AppUser& u) {
    return u.role == u"owner";
}

// Whole minutes left of a lock, rounded up: 61 seconds left shows as 2.
qint64 minutesLeft(qint64 lockedUntil, qint64 now) {
    return (lockedUntil - now + 59999) / 60000;
}

QString roleLabel(const QString& role) {
    return core::kRoleNames().value(role, role);
}

}  // namespace

core::LabelMap perm::labels() {
    return {
        {perm::kSell, i18n::tr(QStringLiteral("البيع"))},
        {perm::kDiscount, i18n::tr(QStringLiteral("خصم على الفاتورة"))},
        {perm::kPriceChange, i18n::tr(QStringLiteral("تعديل السعر"))},
        {perm::kVoidLine, i18n::tr(QStringLiteral("حذف صنف من الفاتورة"))},
        {perm::kVoidSale, i18n::tr(QStringLiteral("إلغاء فاتورة"))},
        {perm::kRefund, i18n::tr(QStringLiteral("المرتجعات"))},
        {perm::kOpenDrawer, i18n::tr(QStringLiteral("فتح الدرج"))},
        {perm::kShiftClose, i18n::tr(QStringLiteral("إغلاق الوردية"))},
        {perm::kViewReports, i18n::tr(QStringLiteral("التقارير"))},
        {perm::kViewCost, i18n::tr(QStringLiteral("رؤية التكلفة والربح"))},
        {perm::kProducts, i18n::tr(QStringLiteral("إدارة الأصناف"))},
        {perm::kStock, i18n::tr(QStringLiteral("المخزون والجرد"))},
        {perm::kCustomers, i18n::tr(QStringLiteral("العملاء"))},
        {perm::kPurchases, i18n::tr(QStringLiteral("المشتريات والموردين"))},
        {perm::kExpenses, i18n::tr(QStringLiteral("المصروفات"))},
        {perm::kCredit, i18n::tr(QStringLiteral("البيع الآجل"))},
        {perm::kSettings, i18n::tr(QStringLiteral("الإعدادات"))},
        {perm::kUsers, i18n::tr(QStringLiteral("المستخدمين"))},
        {perm::kBackup, i18n::tr(QStringLiteral("النسخ الاحتياطي"))},
        {perm::kPromos, i18n::tr(QStringLiteral("العروض"))},
        {perm::kManagerFace, i18n::tr(QStringLiteral("واجهة المدير على الموبايل"))},
    };
}

bool perm::allows(const data::AppUser* user, const QString& right) {
    return user && user->active && user->can(right);
}

QString perm::refusalText(const QString& right) {
    return i18n::trf(QStringLiteral("مفيش صلاحية لـ «{0}»"), {labels().value(right)});
}

std::optional<QString> perm::ownerRefusal(const data::AppUser& approver) {
    if (!isOwner(approver) || !approver.active) return i18n::tr("دي لمدير النظام (المالك) بس");
    return std::nullopt;
}

qint64 perm::discountLimitBps(qint64 ownMaxBps, qint64 shopCapBps) {
    return shopCapBps < 0 ? ownMaxBps : qMin(ownMaxBps, shopCapBps);
}

bool perm::approvesDiscount(const data::AppUser* approver, const DiscountAsk& ask) {
    if (!allows(approver, kDiscount)) return false;
    return isOwner(*approver) || ask.within(discountLimitBps(approver->maxDiscountBps, ask.shopCapBps));
}

std::optional<QString> perm::discountLimitRefusal(const data::AppUser& giver, qint64 bps,
                                                  std::optional<qint64> had) {
    if (isOwner(giver) || bps <= giver.maxDiscountBps || (had && bps <= *had)) return std::nullopt;
    return i18n::trf(QStringLiteral("مش من صلاحيتك تدي أقصى خصم أكبر من بتاعك ({0})"),
                     {core::fmtBps(giver.maxDiscountBps)});
}

Auth::Auth(data::Db& db, const platform::Clock& clock) : _db(db), _clock(clock) {}

qint64 Auth::approvalsLockedForMs() const {
    return std::max<qint64>(0, _approvalLockedUntil - _clock.nowMs());
}

void Auth::load() {
    QList<AppUser> loaded;
    for (const ValueMap& record : data::dbAll(_db.main(), data::st(kUsers))) {
        AppUser u = AppUser::fromMap(record);
        if (isOwner(u)) u.active = true;
        // Keyed by id: a second record naming the same id replaces the first in its place.
        const auto same =
            std::find_if(loaded.begin(), loaded.end(), [&](const AppUser& o) { return o.id == u.id; });
        if (same != loaded.end())
            *same = std::move(u);
        else
            loaded.append(std::move(u));
    }
    const ValueMap lock =
        data::dbGet(_db.main(), data::st(kAuth), kApprovalLockKey).value_or(ValueMap());
    _users = std::move(loaded);
    _approvalFailed = data::_i(lock.value(u"failed"));
    _approvalLockedUntil = data::_i(lock.value(u"lockedUntil"));
    _pinChanges = data::_i(lock.value(u"pinChanges"));
    _pinChangedAt = data::_i(lock.value(u"pinChangedAt"));
    emit changed();
}

qsizetype Auth::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < _users.size(); ++i)
        if (_users[i].id == id) return i;
    return -1;
}

std::optional<AppUser> Auth::user(const QString& id) const {
    const qsizetype i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<AppUser>(_users[i]);
}

QList<AppUser> Auth::activeUsers() const {
    QList<AppUser> out;
    for (const AppUser& u : _users)
        if (u.active) out.append(u);
    std::stable_sort(out.begin(), out.end(),
                     [](const AppUser& a, const AppUser& b) { return a.name < b.name; });
    return out;
}

Actor Auth::actor() const {
    if (!_current) return Actor{QStringLiteral("system"), i18n::tr(QStringLiteral("النظام"))};
    return Actor{_current->id, _current->name};
}

bool Auth::can(QStringView permission) const {
    return _current && _current->can(permission.toString());
}

AppUser Auth::newUser(const QString& name, const QString& role) const {
    return AppUser{
        .id = core::uuidV7(_clock.nowMs()), .name = name, .role = role, .perms = data::defaultPermsFor(role)};
}

void Auth::checkHierarchy(const AppUser& user, const QString& byUserId) const {
    const QString noRight = i18n::tr(QStringLiteral("مفيش صلاحية لإدارة المستخدمين"));
    if (byUserId.isEmpty()) {
        // The first-user setup: nobody exists yet who could act.
        if (!_users.isEmpty()) throw EngineError(noRight);
        return;
    }
    const std::optional<AppUser> by = this->user(byUserId);
    if (!by || !by->active || !by->can(perm::kUsers)) throw EngineError(noRight);
    const std::optional<AppUser> stored = this->user(user.id);

    if (user.id == by->id) {
        // One's own account: the name and the PIN only.
        const bool sameRights =
            user.role == by->role && QSet<QString>(user.perms.cbegin(), user.perms.cend()) ==
                                         QSet<QString>(by->perms.cbegin(), by->perms.cend());
        const bool sameActive = isOwner(user) || user.active == by->active;
        // Nobody ranks above an owner to set its limit: it sets its own.
        const bool sameLimit = isOwner(*by) || user.maxDiscountBps == by->maxDiscountBps;
        if (!sameRights || !sameActive || !sameLimit)
            throw EngineError(i18n::tr(QStringLiteral("ده حسابك — تقدر تغيّر الاسم والرقم السري بس")));
        return;
    }

    const int rank = core::roleRank(by->role);
    const auto refuse = [](const AppUser& u) {
        return EngineError(
            i18n::trf(QStringLiteral("«{0}» {1} — مش من صلاحيتك تعدّله"), {u.name, roleLabel(u.role)}));
    };
    if (stored && core::roleRank(stored->role) >= rank) throw refuse(*stored);
    if (core::roleRank(user.role) >= rank) throw refuse(user);

    // Only what the acting user holds may be added; what the user had before may stay.
    for (const QString& key : user.perms)
        if (!by->can(key) && !(stored && stored->perms.contains(key)))
            throw EngineError(i18n::tr(QStringLiteral("مش عندك الصلاحية دي عشان تديها")));
    // A limit too: nobody gives more than they may give themselves.
    const std::optional<qint64> had = stored ? std::optional(stored->maxDiscountBps) : std::nullopt;
    if (const auto refused = perm::discountLimitRefusal(*by, user.maxDiscountBps, had))
        throw EngineError(*refused);
}

void Auth::takePinChange(const AppUser& user, const QString& pin) {
    const qint64 now = _clock.nowMs();
    const QString tooMany = i18n::tr(QStringLiteral("محاولات كتير — جرّب بعد شوية"));
    if (now < _approvalLockedUntil) throw EngineError(tooMany);
    // The shop's very first PIN has no other to be told apart from.
    if (_users.isEmpty()) return;
    // Each PIN saved or refused tells whether it is someone's: a row of them, each within the
    // lock's time of the one before, is bounded as a row of wrong PINs is.
    if (now - _pinChangedAt >= kLockMs) _pinChanges = 0;
    _pinChangedAt = now;
    if (++_pinChanges > kMaxFailed) {
        _pinChanges = 0;
        _approvalLockedUntil = now + kLockMs;
        writeApprovalLock();
        throw EngineError(tooMany);
    }
    bool taken = false;
    for (const AppUser& u : std::as_const(_users)) {
        if (u.id == user.id || !u.active || u.pinHash.isEmpty()) continue;
        if (pbkdf2Pin(pin, u.pinSalt) != u.pinHash) continue;
        taken = true;
        if (++_approvalFailed >= kMaxFailed) {
            _approvalFailed = 0;
            _approvalLockedUntil = now + kLockMs;
        }
        break;
    }
    writeApprovalLock();
    if (!taken) return;
    tryWriteAudit(_db, actor(), QStringLiteral("pin_in_use"), user.name, _clock.nowMs());
    throw EngineError(i18n::tr(QStringLiteral("الرقم السري ده مستخدم — اختار رقم تاني")));
}

AppUser Auth::saveUser(AppUser user, const QString& pin, const QString& byUserId) {
    checkHierarchy(user, byUserId);
    if (!pin.isEmpty()) takePinChange(user, pin);
    if (isOwner(user)) user.active = true;
    if (!pin.isEmpty()) {
        user.pinSalt = core::shortId();
        user.pinHash = pbkdf2Pin(pin, user.pinSalt);
        user.failed = 0;
        user.lockedUntil = 0;
    } else if (const std::optional<AppUser> held = this->user(user.id)) {
        // An editor's copy may be older than a PIN change or a lockout made meanwhile: the PIN
        // and its lock are this service's, never the editor's.
        user.pinSalt = held->pinSalt;
        user.pinHash = held->pinHash;
        user.failed = held->failed;
        user.lockedUntil = held->lockedUntil;
    }
    writeUser(user);
    put(user);
    emit changed();
    return user;
}

void Auth::put(const AppUser& user) {
    const qsizetype i = indexOf(user.id);
    if (i < 0)
        _users.append(user);
    else
        _users[i] = user;
    if (_current && _current->id == user.id) _current = user;
}

void Auth::writeUser(const AppUser& user) {
    data::dbPut(_db.main(), data::st(kUsers), user.id, user.toMap());
}

LoginResult Auth::login(const QString& userId, const QString& pin) {
    const qsizetype i = indexOf(userId);
    if (i < 0 || !_users[i].active) return {std::nullopt, i18n::tr(QStringLiteral("المستخدم غير موجود"))};
    AppUser u = _users[i];
    const qint64 now = _clock.nowMs();
    if (now < u.lockedUntil)
        return {std::nullopt, i18n::trf(QStringLiteral("الحساب مقفول {0} دقيقة بعد محاولات خاطئة"),
                                        {minutesLeft(u.lockedUntil, now)})};

    if (!u.pinHash.isEmpty() && pbkdf2Pin(pin, u.pinSalt) == u.pinHash) {
        u.failed = 0;
        u.lockedUntil = 0;
        writeUser(u);
        _users[i] = u;
        _current = u;
        emit changed();
        return {u, {}};
    }

    bool lockedNow = false;
    if (++u.failed >= kMaxFailed) {
        u.failed = 0;
        u.lockedUntil = now + kLockMs;
        lockedNow = true;
    }
    // Raised in memory before the write: a failing disk must not reset the count.
    _users[i] = u;
    if (_current && _current->id == u.id) _current = u;
    writeUser(u);
    return {std::nullopt, lockedNow ? i18n::tr(QStringLiteral("اتقفل الحساب 5 دقايق"))
                                    : i18n::tr(QStringLiteral("الرقم السري غلط"))};
}

ApprovalResult Auth::approve(QStringView permission, const QString& pin,
                             const std::optional<perm::DiscountAsk>& discount) {
    const qint64 now = _clock.nowMs();
    const QString tooMany = i18n::tr(QStringLiteral("محاولات كتير — جرّب بعد شوية"));
    if (now < _approvalLockedUntil) {
        auditRefusedApproval(permission);
        return {std::nullopt, tooMany};
    }

    const QString key = permission.toString();
    for (const AppUser& u : std::as_const(_users)) {
        if (!perm::allows(&u, key) || u.pinHash.isEmpty() || now < u.lockedUntil) continue;
        if (discount && !perm::approvesDiscount(&u, *discount)) continue;
        if (pbkdf2Pin(pin, u.pinSalt) != u.pinHash) continue;
        // Wrong approval PINs are guesses at someone else's PIN, as wrong login PINs are at the
        // account's: only that someone typing theirs ends the row. The one at the till proves
        // nothing by typing their own, nor does anyone while nobody is signed in.
        if (_approvalFailed != 0 && _current && u.id != _current->id) {
            _approvalFailed = 0;
            writeApprovalLock();
        }
        return {u, {}};
    }
    // The own PIN of a user lacking the permission, or whose own limit falls short of the
    // discount, is refused like a wrong one and counts like one.
    const bool ownPin =
        _current && !_current->pinHash.isEmpty() && pbkdf2Pin(pin, _current->pinSalt) == _current->pinHash;

    bool lockedNow = false;
    if (++_approvalFailed >= kMaxFailed) {
        _approvalFailed = 0;
        _approvalLockedUntil = now + kLockMs;
        lockedNow = true;
    }
    writeApprovalLock();
    auditRefusedApproval(permission);
    if (lockedNow) return {std::nullopt, tooMany};
    return {std::nullopt, ownPin ? i18n::tr(QStringLiteral("الموافقة لازم تكون من مستخدم تاني"))
                                 : i18n::tr(QStringLiteral("الرقم السري غلط أو مفيش صلاحية"))};
}

void Auth::writeApprovalLock() noexcept {
    // Kept in memory whatever happens: the lock holds for this run even when the disk refuses.
    try {
        data::dbPut(_db.main(), data::st(kAuth), kApprovalLockKey,
                    ValueMap{{"failed", _approvalFailed},
                             {"lockedUntil", _approvalLockedUntil},
                             {"pinChanges", _pinChanges},
                             {"pinChangedAt", _pinChangedAt}});
    } catch (const std::exception& e) {
        qWarning().noquote() << "auth: cannot store the approval lock -" << e.what();
    }
}

void Auth::auditRefusedApproval(QStringView permission) noexcept {
    // An audit never fails the refusal it records.
    tryWriteAudit(_db, actor(), QStringLiteral("approval_refused"), permission.toString(), _clock.nowMs());
}

void Auth::audit(const QString& action, const QString& detail) {
    writeAudit(_db, actor(), action, detail, _clock.nowMs());
}

void Auth::logout() {
    _current.reset();
    emit changed();
}

}  // namespace services
