#pragma once
// The rules of the user editor, apart from its dialog: who may open whom, which roles and
// permissions the editing user may hand out, and what a save is made of.
//
// The shop's hierarchy: the owner above branch or store managers, managers above cashiers and
// storekeepers. A user creates and edits only users below their own rank, and their own
// account (name and PIN only), and grants only permissions they hold. Auth::saveUser holds the
// same rules and has the last word; these decide what the dialog offers.
#include "data/app_user.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace services {
class Auth;
}

namespace ui {

// The roles in the order they are listed; their labels in the language of the moment.
const QStringList& roleKeys();
QString roleLabel(const QString& role);

class UserEditing {
  public:
    // Why editor may not open target (none: a new user), or none when it may.
    static std::optional<QString> refusal(const data::AppUser& editor, const std::optional<data::AppUser>& target);

    // For an editor that may open target. A new user starts as a cashier when that role may
    // be given (else the last role that may), with that role's permissions that may be given.
    UserEditing(const services::Auth& auth, data::AppUser editor, std::optional<data::AppUser> target);

    bool isNew() const { return !_target; }
    bool ownAccount() const { return _own; }
    const data::AppUser& editor() const { return _editor; }
    // The working copy: nothing of it is stored before a save.
    const data::AppUser& copy() const { return _copy; }

    // The roles ranked below the editor's, in list order; never "owner".
    QStringList assignableRoles() const;
    // What the role drop-down lists: the assignable roles, then the copy's role when it is not
    // among them.
    QStringList roleChoices() const;
    bool roleEditable() const;
    bool canGive(const QString& permission) const;
    bool permEditable(const QString& permission) const;
    bool activeShown() const;
    // Whether the maximum discount may be changed: on any account the editor may open but its
    // own, and on an owner's own account (nobody ranks above an owner to set it).
    bool discountEditable() const;

    // Sets the role (empty: kept) and replaces the permissions by its defaults that may be given.
    void setRole(const QString& role);
    void setPerm(const QString& permission, bool on);
    void setActive(bool on) { _copy.active = on; }

    // The maximum-discount field's first text: basis points / 100 with at least one decimal.
    static QString discountText(qint64 bps);

    struct Ready {
        data::AppUser user;
        QString pin;  // ASCII digits; empty keeps the stored PIN
    };
    struct Checked {
        std::optional<Ready> ready;
        QString error;  // set exactly when ready is not
    };
    // The save's checks on the typed texts: a name, unique among the other active users; a PIN
    // of 4 to 12 digits (Arabic-Indic digits taken), required for a new user; a maximum
    // discount from 0 to 100 % read by core's percent reader (an emptied field stores
    // defaultDiscount(); a text that does not read is refused in words), no more than the
    // editor's own unless the editor is the owner or the user had it already, kept as stored
    // where it may not be changed.
    Checked check(const QString& nameText, const QString& pinText, const QString& discountText) const;

  private:
    // A new user's maximum discount: 5 %, held to the editor's own unless the editor is the owner.
    qint64 defaultDiscount() const;

    const services::Auth& _auth;
    data::AppUser _editor;
    std::optional<data::AppUser> _target;
    bool _own = false;
    data::AppUser _copy;
};

}  // namespace ui
