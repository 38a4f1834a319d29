#pragma once
// The user editor: adds a user or changes one, within the shop's hierarchy (user_editing.h).
//
// The editing user is the approver given (the login screen's add-user action) or the signed-in
// user, who must then hold "users". A refusal before the dialog opens is an error toast. In the
// dialog, a refused save (a missing or taken name, a malformed PIN, a PIN another active user
// already has, a discount out of range, a rule of the users service, a failing disk) is the
// dialog's error and stores nothing; a save stores the user through the users service on behalf
// of the editing user, audits it ("user_add" or "user_edit") and closes the dialog.
#include "data/app_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

class QWidget;

namespace ui {

struct ShopContext;

struct UserEditorOptions {
    bool approved = false;              // the editing user was approved by PIN for "users"
    std::optional<data::AppUser> by{};  // the editing user; the signed-in user when none
};

// Answers true when a user was saved. Without options: by the signed-in user, not approved (an
// overload, not a default argument: GCC 12 destroys an aggregate made in a co_await twice).
QCoro::Task<bool> showUserEditor(QWidget* context, ShopContext& shop, std::optional<data::AppUser> user,
                                 UserEditorOptions options);
QCoro::Task<bool> showUserEditor(QWidget* context, ShopContext& shop, std::optional<data::AppUser> user);

}  // namespace ui
