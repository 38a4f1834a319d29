#pragma once
// The shop's composition as start-up builds it, over real services in a temporary folder whose
// file system fails on demand, and the context the screens after the gate take over it.
//
// SessionKind is who is signed in: uitest::FakeSession, which the test drives by hand (its
// user, approvals and audits), or ui::AuthSession, the real sign-in over the stored users (made
// over the services, so it lives inside the composition).
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "month_ledger_fault.h"
#include "platform/fault_injecting_file_system.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/login/auth_session.h"
#include "ui/shell/shop_context.h"
#include "ui_fixture.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace uitest {

template <typename SessionKind>
class ShopComposition : public UiTest {
  protected:
    static constexpr bool kRealSignIn = std::is_same_v<SessionKind, ui::AuthSession>;

    void SetUp() override {
        UiTest::SetUp();
        _services = services::Services::init({dataDir(), &_factory, _box.get()});
        if constexpr (kRealSignIn) _session.emplace(*_services->auth, *_services->db);
        _shop = std::make_unique<ui::ShopContext>(shopContext());
    }
    void TearDown() override {
        closeWindows();
        _shop.reset();
        if constexpr (kRealSignIn) _session.reset();
        _fs.clear();
        if (_services) _services->db->close();
        _services.reset();
        UiTest::TearDown();
    }

    // Closes what the test left open, before the services its windows show go.
    static void closeWindows() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QApplication::processEvents();
    }
    // The context the screens take: by default every service of the composition.
    virtual ui::ShopContext shopContext() { return ui::shopContextOf(*_services, session()); }

    QString dataDir() const { return _tmp.path() + "/shop"; }
    SessionKind& session() {
        if constexpr (kRealSignIn)
            return *_session;
        else
            return _session;
    }
    services::Services& S() const { return *_services; }
    services::AppSettings& settings() { return *_services->settings; }
    services::Auth& auth() { return *_services->auth; }
    services::Engine& engine() { return *_services->engine; }

    // The next posting's documents reach the ledger, then the disk fills before its effects are
    // applied: a posting stored but not applied. The test clears _fs once it has seen the answer.
    void failApplyOfNextPosting() {
        auto armed = std::make_shared<bool>(true);
        engine().setStepHook([this, armed](services::PostingStep step, const QString&) {
            if (step != services::PostingStep::LedgerCommitted || !*armed) return;
            *armed = false;
            _fs.fillDisk();
        });
    }
    // The next posting's effects are applied, then the disk refuses the removal of its pending
    // record: a posting done, whose tidying waits for the next start.
    void failTidyingOfNextPosting() {
        auto armed = std::make_shared<bool>(true);
        engine().setStepHook([this, armed](services::PostingStep step, const QString&) {
            if (step != services::PostingStep::Applied || !*armed) return;
            *armed = false;
            platform::Fault full = tovra::testing::monthLedgerFault(engine().clock().nowMs());
            full.osError = 28;  // ENOSPC
            _fs.add(full);
        });
    }
    // What every screen says of a posting stored but not applied.
    static QString storedNotApplied() {
        return QStringLiteral(
            "اتسجلت ولسه ما اكتملتش (الديسك مليان): هتكمل لوحدها مع العملية الجاية لما الديسك يشتغل، متدخلهاش تاني");
    }
    // The same of a sale, a return or a void: naming the invoice the ledger holds.
    static QString storedNotApplied(const QString& no,
                                    const QString& trouble = QStringLiteral("الديسك مليان")) {
        return QStringLiteral("الفاتورة \u2068") + no + QStringLiteral("\u2069 اتسجلت ولسه ما اكتملتش (") +
               trouble + QStringLiteral("): هتكمل لوحدها مع العملية الجاية لما الديسك يشتغل، متدخلهاش تاني");
    }

    platform::FaultInjectingFileSystem _fs;
    mireld::DatabaseFactoryIo _factory{_fs};
    std::unique_ptr<services::Services> _services;
    std::conditional_t<kRealSignIn, std::optional<ui::AuthSession>, SessionKind> _session;
    std::unique_ptr<ui::ShopContext> _shop;
};

}  // namespace uitest
