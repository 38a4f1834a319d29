#pragma once
// The shop face after the gate, over real services in a temporary data folder (settings,
// users, posting engine), a sync the test drives, and the shift book of the test's choice.
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "platform/fault_injecting_file_system.h"
#include "services/app_settings.h"
#include "services/auth.h"
#include "services/engine.h"
#include "ui/login/auth_session.h"
#include "ui/shift/shift_state.h"
#include "ui/shell/shop_context.h"
#include "ui_fixture.h"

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

class ShopTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _services = services::Services::init({_tmp.path() + "/data", &_factory, _box.get()});
        _session = std::make_unique<ui::AuthSession>(*_services->auth, *_services->db);
        _shop = std::make_unique<ui::ShopContext>(
            ui::ShopContext{settings(), auth(), *_session, *_services->engine, _sync, {}});
        _shift = std::make_unique<ui::ShiftState>(ui::ShiftBook{});
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QApplication::processEvents();
        _shift.reset();
        _shop.reset();
        _session.reset();
        _fs.clear();
        _services->db->close();
        _services.reset();
        UiTest::TearDown();
    }

    services::AppSettings& settings() { return *_services->settings; }
    services::Auth& auth() { return *_services->auth; }
    services::Engine& engine() { return *_services->engine; }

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

    platform::FaultInjectingFileSystem _fs;
    mireld::DatabaseFactoryIo _factory{_fs};
    std::unique_ptr<services::Services> _services;
    std::unique_ptr<ui::AuthSession> _session;
    ShopSync _sync;
    std::unique_ptr<ui::ShopContext> _shop;
    std::unique_ptr<ui::ShiftState> _shift;
};

}  // namespace uitest
