// The login screen's add-user action reaches the user editor through the shop's actions, as
// start-up wires them: the approver is the editing user.
#include "../ui_fixture.h"
#include "data/db.h"
#include "services/people/auth.h"
#include "ui/shell/shop_context.h"
#include "ui/start/start.h"
#include "ui_kit/logo.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

class LoginAddUserTest : public uitest::UiTest {};

TEST_F(LoginAddUserTest, StartUpGivesTheLoginScreenTheUserEditorForTheApprover) {
    ui::setReducedMotion(true);
    ui::ShopFront front = ui::startShop(optionsAt(_tmp.path() + "/shop"));
    ASSERT_TRUE(front.started);
    services::Auth& auth = *front.services->auth;
    // The owner is saved with no approver, and its id then approves the manager, so the owner has
    // to exist first.
    const data::AppUser owner = auth.saveUser(auth.newUser("المالك", "owner"), "9999", {});
    const data::AppUser manager = auth.saveUser(auth.newUser("منى", "manager"), "2222", owner.id);
    ASSERT_TRUE(front.shop->actions.newUserEditor);
    // The manager is passed as the editing user; the returned task is read with uitest::answer
    // once OK has been clicked.
    auto task = front.shop->actions.newUserEditor(front.window.get(), manager);
    QApplication::processEvents();
    QDialog* editor = nullptr;
    // The editor is picked out among the visible top-level dialogs by its object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == u"userEditor") editor = d;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<QComboBox*>("userRole")->count(), 2);  // below a manager
    editor->findChild<QLineEdit*>("userName")->setText("ياسر");
    editor->findChild<QLineEdit*>("userPin")->setText("5555");
    editor->findChild<QPushButton*>("okButton")->click();
    EXPECT_TRUE(uitest::answer(task));
    // The owner, the manager and the user just added.
    EXPECT_EQ(auth.users().size(), 3);
    // The services are taken out first, so resetting front drops its window and shop while the
    // database is still open; only then is the database closed.
    std::unique_ptr<services::Services> services = std::move(front.services);
    front = ui::ShopFront();
    services->db->close();
}

}  // namespace
