#pragma once
// The shop face after the gate, over real services in a temporary data folder (settings,
// users, posting engine) with the real sign-in, a sync the test drives, and the shift book of
// the test's choice.
#include "shop_composition.h"
#include "ui/shift/shift_state.h"

#include <QDialog>

namespace uitest {

class ShopSync final : public services::SyncService {
  public:
    void start() override {}
    void syncNow() override { ++syncs; }
    void message(const QString& text, qint64 at) { setManagerMessage(text, at); }
    void requestClose() { setCloseRequested(); }
    void connection(bool on, const QString& status, int pending) { setConnection(on, status, pending); }
    int syncs = 0;
};

class ShopTest : public ShopComposition<ui::AuthSession> {
  protected:
    void SetUp() override {
        ShopComposition::SetUp();
        _shift = std::make_unique<ui::ShiftState>(ui::ShiftBook{});
    }
    void TearDown() override {
        closeWindows();
        _shift.reset();
        ShopComposition::TearDown();
    }
    // The shell and the screens alone, over the sync the test drives: a test hands its screen
    // the services it reaches.
    ui::ShopContext shopContext() override {
        return ui::ShopContext{settings(), auth(), session(), engine(), _sync, {}};
    }

    // A stored user of the role with the permissions given (the role's own when none).
    data::AppUser addUser(const QString& name, const QString& role, const QString& pin,
                          std::optional<QStringList> perms = std::nullopt) {
        if (!auth().hasUsers())
            auth().saveUser(auth().newUser(QStringLiteral("المالك"), QStringLiteral("owner")),
                            QStringLiteral("9999"), {});
        const QString ownerId = auth().users().first().id;
        if (role == QStringLiteral("owner") && name == QStringLiteral("المالك"))
            return auth().users().first();
        data::AppUser u = auth().newUser(name, role);
        if (perms) u.perms = *perms;
        return auth().saveUser(u, pin, ownerId);
    }

    // The visible modal dialog with that object name, or null.
    static QDialog* dialog(const QString& objectName) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == objectName)
                return d;
        return nullptr;
    }
    static void closeDialogs() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        QApplication::processEvents();
    }

    ShopSync _sync;
    std::unique_ptr<ui::ShiftState> _shift;
};

}  // namespace uitest
