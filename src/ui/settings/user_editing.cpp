/*
 * Implements the user editor's rules without any widgets. refusal decides who may be opened. The
 * constructor builds a working copy: a copy of the target, or a fresh user from Auth::newUser with
 * a default role and discount. The setters change only that copy. check turns the typed name, PIN
 * and discount into either a Ready user or a single error. Ranks come from core::roleRank, and
 * every permission grant, from a role's defaults or from one checkbox, passes canGive.
 */
#include "ui/settings/user_editing.h"

#include "core/constants.h"
#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/percent.h"
#include "services/people/auth.h"

#include <QRegularExpression>
#include <variant>

namespace ui {

using i18n::tr;

namespace {

// The maximum discount typed, in basis points, or the words that refuse it. An emptied field
// stores fallback; a sign reads, to be refused by the range.
std::variant<qint64, QString> readDiscount(const QString& text, qint64 fallback) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return fallback;
    // The minus is stripped before parsing, so "-5" reads as 500 and meets the range message
    // rather than the unreadable-figure one, while "-0" passes as 0.
    const bool negative = typed.startsWith(u'-');
    const std::optional<qint64> bps = core::parsePercent(QStringView(typed).mid(negative ? 1 : 0));
    if (!bps) return core::unreadFigure(tr(QStringLiteral("أقصى خصم % بدون موافقة")));
    // 10'000 basis points is 100 %, so "100" passes and "100.5" is refused.
    if ((negative && *bps > 0) || *bps > 10'000) return tr(QStringLiteral("أقصى خصم لازم يكون من 0 لـ 100%"));
    return *bps;
}

}  // namespace

const QStringList& roleKeys() {
    // The order here is the order of the role drop-down; assignableRoles filters this list.
    static const QStringList keys{QStringLiteral("owner"), QStringLiteral("manager"), QStringLiteral("cashier"),
                                  QStringLiteral("stock")};
    return keys;
}

QString roleLabel(const QString& role) {
    // Translated at each call, so a label follows a change of language.
    if (role == u"owner") return tr(QStringLiteral("مدير النظام (المالك)"));
    if (role == u"manager") return tr(QStringLiteral("مدير الفرع / المحل"));
    if (role == u"cashier") return tr(QStringLiteral("كاشير"));
    if (role == u"stock") return tr(QStringLiteral("أمين مخزن"));
    // An unknown role is shown as its raw key.
    return role;
}

std::optional<QString> UserEditing::refusal(const data::AppUser& editor, const std::optional<data::AppUser>& target) {
    // Another user of equal or higher rank is refused, so a manager cannot open another manager.
    // Your own account never fails this test.
    if (target && target->id != editor.id && core::roleRank(target->role) >= core::roleRank(editor.role))
        return i18n::trf(QStringLiteral("«{0}» {1} — مش من صلاحيتك تعدّله"), {target->name, roleLabel(target->role)});
    // Creating a user is refused when the editor's rank is 1 or lower.
    if (!target && core::roleRank(editor.role) <= 1)
        return tr(QStringLiteral("الكاشير مايقدرش يعمل مستخدمين — اطلب من مدير الفرع"));
    return std::nullopt;
}

UserEditing::UserEditing(const services::Auth& auth, data::AppUser editor, std::optional<data::AppUser> target)
    : _auth(auth), _editor(std::move(editor)), _target(std::move(target)) {
    // Own account means a target whose id matches the editor's.
    _own = _target && _target->id == _editor.id;
    if (_target) {
        // Edits go to _copy only. _target keeps the stored values that check compares the discount
        // with.
        _copy = data::AppUser::fromMap(_target->toMap());
        return;
    }
    const QStringList roles = assignableRoles();
    // Cashier when it may be given. Otherwise the last assignable role in roleKeys order, and
    // cashier again when nothing is assignable.
    const QString role = roles.contains(u"cashier") ? QStringLiteral("cashier")
                         : roles.isEmpty()          ? QStringLiteral("cashier")
                                                    : roles.last();
    // setRole below replaces whatever permissions newUser gave, keeping only the role defaults the
    // editor may grant.
    _copy = _auth.newUser(QString(), role);
    _copy.maxDiscountBps = defaultDiscount();
    setRole(role);
}

qint64 UserEditing::defaultDiscount() const {
    // Nobody but the owner gives a limit above their own: the default is held to it too.
    const qint64 fallback = data::AppUser().maxDiscountBps;
    // An editor with a 300-basis-point limit gives new users 300 when the fallback is higher. The
    // owner always gives the fallback.
    return _editor.role == u"owner" ? fallback : qMin(fallback, _editor.maxDiscountBps);
}

QStringList UserEditing::assignableRoles() const {
    QStringList out;
    const int rank = core::roleRank(_editor.role);
    for (const QString& role : roleKeys())
        if (core::roleRank(role) < rank) out.append(role);
    return out;
}

QStringList UserEditing::roleChoices() const {
    QStringList out = assignableRoles();
    // Appended so the drop-down can still show a role the editor cannot assign, such as on their
    // own account.
    if (!out.contains(_copy.role)) out.append(_copy.role);
    return out;
}

bool UserEditing::roleEditable() const {
    // Disabled on one's own account and whenever the copy's current role could not have been
    // assigned.
    return !_own && assignableRoles().contains(_copy.role);
}

bool UserEditing::canGive(const QString& permission) const {
    // The owner may grant every permission; anyone else only those they hold.
    return _editor.role == u"owner" || _editor.perms.contains(permission);
}

bool UserEditing::permEditable(const QString& permission) const {
    return !_own && canGive(permission);
}

bool UserEditing::activeShown() const {
    // Hidden for owners and for one's own account, so neither can be deactivated here.
    return _copy.role != u"owner" && !_own;
}

bool UserEditing::discountEditable() const {
    return !_own || _editor.role == u"owner";
}

void UserEditing::setRole(const QString& role) {
    if (role.isEmpty()) return;
    _copy.role = role;
    // Manual ticks are lost on a role change; the defaults replace them wholesale.
    _copy.perms.clear();
    for (const QString& key : data::defaultPermsFor(role))
        if (canGive(key)) _copy.perms.append(key);
}

void UserEditing::setPerm(const QString& permission, bool on) {
    // Turning on never adds a duplicate; turning off removes every copy.
    if (on && !_copy.perms.contains(permission))
        _copy.perms.append(permission);
    else if (!on)
        _copy.perms.removeAll(permission);
}

QString UserEditing::discountText(qint64 bps) {
    return core::percentText(bps);
}

UserEditing::Checked UserEditing::check(const QString& nameText, const QString& pinText,
                                        const QString& discountText) const {
    // Digits are converted first, so Arabic-Indic "١٢٣٤" is checked as "1234".
    const QString pin = core::toWesternDigits(pinText.trimmed());
    const QString name = nameText.trimmed();
    if (name.isEmpty()) return {std::nullopt, tr(QStringLiteral("اكتب اسم المستخدم"))};
    // Names are compared trimmed and case-sensitive. Inactive users' names may be reused.
    for (const data::AppUser& u : _auth.users())
        if (u.active && u.id != _copy.id && u.name.trimmed() == name)
            return {std::nullopt, tr(QStringLiteral("فيه مستخدم بنفس الاسم — اكتب اسم تاني"))};
    static const QRegularExpression pinShape(QStringLiteral("^[0-9]{4,12}$"));
    // A new user needs a PIN. An existing user may leave it empty to keep the stored one. "123"
    // and a 13-digit PIN are both refused.
    if ((isNew() || !pin.isEmpty()) && !pinShape.match(pin).hasMatch())
        return {std::nullopt, tr(QStringLiteral("الرقم السري (PIN) لازم يكون من 4 لـ 12 رقم"))};
    data::AppUser user = _copy;
    user.name = name;
    // When not editable, the user keeps _copy's limit: the stored value, or the new user's
    // default.
    if (discountEditable()) {
        const std::variant<qint64, QString> discount = readDiscount(discountText, defaultDiscount());
        if (const QString* refused = std::get_if<QString>(&discount)) return {std::nullopt, *refused};
        user.maxDiscountBps = std::get<qint64>(discount);
        // The stored limit, if any, lets discountLimitRefusal let through a value the user already
        // had.
        const std::optional<qint64> had = _target ? std::optional(_target->maxDiscountBps) : std::nullopt;
        if (const auto refused = services::perm::discountLimitRefusal(_editor, user.maxDiscountBps, had))
            return {std::nullopt, *refused};
    }
    // The PIN may be empty here only for an existing user, where it keeps the stored one.
    return {Ready{user, pin}, {}};
}

}  // namespace ui
