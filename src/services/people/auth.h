#pragma once
// services/people/: people and their rights (users, their PINs and sign-in, the approvals) and the
// audit log of who did what.
//
// The shop's user accounts and who is at the till.
//
// Auth loads every user of the main database's store "users", logs one in by PIN (five wrong
// PINs in a row lock the account for five minutes), answers permission questions and checks a
// supervisor's PIN when the user at the till needs approval. Supervisor approval has its own
// lock on this device: five wrong approval PINs in a row refuse every approval for five minutes,
// so the approval box (reachable from the login screen) cannot be used to guess the owner's PIN
// around the login lock, and no approval of the guesser's own breaks the row; each refused
// approval is written to the audit log. The same lock bounds a row of PIN changes, each of which
// tells whether a PIN is someone's (saveUser). PINs are stored only
// as salted PBKDF2 hashes. One object for the life of the process; changed() follows every
// change of the users or of who is logged in. Time comes from platform::Clock.
#include "core/constants.h"
#include "core/share.h"
#include "data/app_user.h"
#include "services/errors/engine_error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace data {
class Db;
}
namespace platform {
class Clock;
}

namespace services {

// The permissions a user's record holds (its "perms"), named once for every caller: a key
// stored in the users' records must not change. In the order the user editor lists them.
namespace perm {
inline const QString kSell = QStringLiteral("sell");
inline const QString kDiscount = QStringLiteral("discount");
inline const QString kPriceChange = QStringLiteral("priceChange");
inline const QString kVoidLine = QStringLiteral("voidLine");
inline const QString kVoidSale = QStringLiteral("voidSale");
inline const QString kRefund = QStringLiteral("refund");
inline const QString kOpenDrawer = QStringLiteral("openDrawer");
inline const QString kShiftClose = QStringLiteral("shiftClose");
inline const QString kViewReports = QStringLiteral("viewReports");
inline const QString kViewCost = QStringLiteral("viewCost");
inline const QString kProducts = QStringLiteral("products");
inline const QString kStock = QStringLiteral("stock");
inline const QString kCustomers = QStringLiteral("customers");
inline const QString kPurchases = QStringLiteral("purchases");
inline const QString kExpenses = QStringLiteral("expenses");
inline const QString kCredit = QStringLiteral("credit");
inline const QString kSettings = QStringLiteral("settings");
inline const QString kUsers = QStringLiteral("users");
inline const QString kBackup = QStringLiteral("backup");
inline const QString kPromos = QStringLiteral("promos");
inline const QString kManagerFace = QStringLiteral("managerFace");

// Every key with its label in the language of the moment; a new list on each call.
core::LabelMap labels();

// Whether user (null: nobody signed in) may act under right: active, and an owner or holding it.
bool allows(const data::AppUser* user, const QString& right);
// What a refused act under right is told: "مفيش صلاحية لـ «…»" with the right's label.
QString refusalText(const QString& right);
// For what only an active owner may approve (the cloud link, the data maintenance): the refusal's
// text when approver is not one, none when an active owner approves.
std::optional<QString> ownerRefusal(const data::AppUser& approver);

// A discount beyond what the user at the till may give alone, as its approver must cover it.
struct DiscountAsk {
    qint64 shareBps = 0;     // of the sum it is taken from, in basis points: its words
    qint64 shopCapBps = -1;  // the shop's maximum without approval; negative: none
    // The share exactly, as a limit is held to it; none: shareBps is exact.
    std::optional<core::Share> exact{};

    // Whether the share is no more than limitBps, to the piaster.
    bool within(qint64 limitBps) const { return exact ? exact->within(limitBps) : shareBps <= limitBps; }
};
// The largest share a user gives alone: their own maximum, capped by the shop's when one is set.
qint64 discountLimitBps(qint64 ownMaxBps, qint64 shopCapBps);
// Whether approver may approve ask: an active owner always (the owner sets every limit, their
// own included); any other active holder of the discount right only within their own limit,
// so nobody's own PIN lifts their own limit and nobody lends more than they may give.
bool approvesDiscount(const data::AppUser* approver, const DiscountAsk& ask);
// Why giver may not set another user's maximum discount to bps, when they may not: an owner sets
// any; anyone else gives no more than their own, as they give no right they lack, but may keep or
// lower what the user had (had: none for a new user).
std::optional<QString> discountLimitRefusal(const data::AppUser& giver, qint64 bps,
                                            std::optional<qint64> had);
}  // namespace perm

// The outcome of a login: the user now logged in, or the message to show.
struct LoginResult {
    std::optional<data::AppUser> user;
    QString error;  // empty exactly when user is set
};

// The outcome of a supervisor approval: the approving user, or the message to show.
struct ApprovalResult {
    std::optional<data::AppUser> user;
    QString error;  // empty exactly when user is set
};

class Auth : public QObject {
    Q_OBJECT

  public:
    // Wrong PINs in a row before a lock, and how long the lock lasts.
    static constexpr int kMaxFailed = 5;
    static constexpr qint64 kLockMs = 5 * 60 * 1000;

    // No users and nobody logged in until load(). The clock (which must outlive the service)
    // times locks and stamps audit lines.
    Auth(data::Db& db, const platform::Clock& clock);

    // Replaces the users with every record of store "users" (owners made active, in memory
    // only) and this device's approval lock with the stored one, then notifies once. Database
    // errors reach the caller and leave the users as they were.
    void load();

    // Every user, active or not, in load order (new users last).
    const QList<data::AppUser>& users() const { return _users; }
    // The user with the id, or nothing.
    std::optional<data::AppUser> user(const QString& id) const;
    const std::optional<data::AppUser>& current() const { return _current; }
    bool hasUsers() const { return !_users.isEmpty(); }
    // The active users sorted by name (plain text order); a new list on each call.
    QList<data::AppUser> activeUsers() const;
    // The logged-in user, or the system actor when nobody is logged in.
    Actor actor() const;
    // False with nobody logged in; true for an owner; else whether the user holds the key.
    bool can(QStringView permission) const;

    // A new unsaved user of the role with the role's default permissions.
    data::AppUser newUser(const QString& name, const QString& role) const;

    // Stores user on behalf of the user with id byUserId (the logged-in user, or the supervisor
    // who approved the change; empty only for the shop's very first user). The hierarchy of
    // the user editor holds here too, whoever calls: the acting user must be active and hold
    // "users"; on its own account it may change only the name and PIN (an owner, whom nobody
    // ranks above, its maximum discount too); any other account it
    // manages must rank below it before and after the change, and it grants no permission it
    // does not hold itself, nor a maximum discount above its own unless it is an owner
    // (perm::discountLimitRefusal: what the user had may stay or be lowered). A non-empty pin
    // that another active user already has is refused too, without naming that user:
    // approvals take the first user whose PIN matches, so a
    // shared PIN would let one pass as the other. Since a PIN saved or refused tells whether it
    // is someone's, PIN changes are bounded as wrong PINs are, so the editor cannot be used to
    // find out other users' PINs: while this device's approval lock lasts no PIN is saved; a
    // PIN found in use counts as a wrong approval PIN toward it; and a PIN change beyond
    // kMaxFailed in a row (each within kLockMs of the one before, whoever's account) sets it (the
    // shop's first user aside). A refusal throws EngineError before anything changes (only the
    // lock's counts and the audit are written). Then: an
    // owner is made active; a non-empty pin gets a fresh salt and its hash and clears the
    // failed count and the lock; an empty pin keeps the held user's hash, salt, failed count
    // and lock, whatever the caller's copy says. The user is written to store "users", then
    // replaces its entry (and the logged-in user when it is that user), listeners are notified
    // and the stored user is returned. A failing write reaches the caller with memory as it was.
    data::AppUser saveUser(data::AppUser user, const QString& pin, const QString& byUserId);

    // Logs the user in with the PIN. A wrong PIN, an unknown or inactive user and a locked
    // account are answered with a message, never thrown. A failing database write reaches the
    // caller: on a correct PIN nobody is logged in then; on a wrong one the count stays raised
    // in memory, so a disk that refuses writes does not lift the lock.
    LoginResult login(const QString& userId, const QString& pin);

    // The first user, in load order, that is active, is an owner or holds the permission, has a
    // PIN, is not locked and whose PIN matches; for a discount (discount given), one who may
    // approve it (perm::approvesDiscount). The logged-in user is among them: one who holds the
    // permission confirms with its own PIN what only a PIN may confirm (the owner's data
    // maintenance; a discount above the owner's own limit), while one who lacks it, or whose
    // own limit falls short of the discount, needs another's. Refused without comparing any PIN
    // while this device's approval lock lasts. A refusal (the logged-in user's own PIN included,
    // with its own message) raises the device's failed-approval count (the fifth in a row sets
    // the lock and clears the count) and is audited. Only an approval by a user other than the
    // logged-in one clears the count: a wrong PIN is a guess at someone else's, so neither the
    // guesser's own PIN nor any PIN typed while nobody is signed in ends the row. Nobody's
    // login state or failed count changes.
    ApprovalResult approve(QStringView permission, const QString& pin,
                           const std::optional<perm::DiscountAsk>& discount = std::nullopt);

    // Until when this device refuses approvals (ms since the epoch), 0 or past when it does not.
    qint64 approvalsLockedUntil() const { return _approvalLockedUntil; }
    // How long this device still refuses approvals and PIN changes, by this service's clock.
    qint64 approvalsLockedForMs() const;

    // Writes an audit line under the logged-in user (the system when nobody is); the
    // database's error reaches the caller.
    void audit(const QString& action, const QString& detail);

    // Nobody is logged in afterwards; notifies. Writes nothing.
    void logout();

  signals:
    void changed();

  private:
    qsizetype indexOf(const QString& id) const;
    void put(const data::AppUser& user);
    void writeUser(const data::AppUser& user);
    void checkHierarchy(const data::AppUser& user, const QString& byUserId) const;
    void takePinChange(const data::AppUser& user, const QString& pin);
    void writeApprovalLock() noexcept;
    void auditRefusedApproval(QStringView permission) noexcept;

    data::Db& _db;
    const platform::Clock& _clock;
    QList<data::AppUser> _users;
    std::optional<data::AppUser> _current;
    // This device's supervisor-approval lock, kept in the main database beside the users, with
    // the row of PIN changes that also leads to it.
    qint64 _approvalFailed = 0;
    qint64 _approvalLockedUntil = 0;
    qint64 _pinChanges = 0;
    qint64 _pinChangedAt = 0;
};

}  // namespace services
