#include "ui/checkout/checkout_links.h"

#include "ui/checkout/receipt_preview.h"
#include "ui/customers/customer_editor.h"

#include "core/i18n.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/dialogs.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/toast.h"

#include <QDebug>
#include <QPointer>

namespace ui {
namespace {

using i18n::tr;

// The receipt through the print service: its preview, its print with the drawer after a cash
// sale, the drawer alone after a sale not printed, and sharing from the after-sale dialog.
class ServicePrinting final : public ReceiptPrinting {
  public:
    explicit ServicePrinting(print::PrintService& service) : _service(service) {}

    QCoro::Task<QByteArray> receiptPreview(data::Sale sale, std::optional<qint64> balance) override {
        QByteArray png;
        try {
            png = co_await _service.receiptPreview(sale, balance);
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Receipt preview failed: ") + QString::fromUtf8(e.what());
            png.clear();
        }
        co_return png;
    }
    QCoro::Task<PrintOutcome> printReceipt(data::Sale sale, std::optional<qint64> balance, bool force,
                                           bool reprint) override {
        const print::ReceiptPrint printed = co_await _service.printSaleReceipt(sale, balance, force, reprint);
        PrintOutcome outcome = outcomeOf(printed.result);
        outcome.drawerFailure = printed.drawerFailure;
        co_return outcome;
    }
    std::optional<QString> drawerAfterSale(const data::Sale& sale) override {
        return _service.drawerAfterSale(sale);
    }
    QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray png) override {
        print::PrintService* service = &_service;
        ShareReceipt share = [service](data::Sale s) { return service->shareReceipt(std::move(s)); };
        co_return co_await ui::showReceiptPreview(context, std::move(sale), std::move(png), std::move(share));
    }

  private:
    print::PrintService& _service;
};

// The open shift of this till, or one opened with the opening cash asked of the cashier.
class EngineShiftGate final : public ShiftGate {
  public:
    EngineShiftGate(Session& session, services::Engine& engine, services::AppSettings& settings)
        : _session(session), _engine(engine), _settings(settings) {}
    QCoro::Task<std::optional<data::Shift>> ensureOpen(QWidget* context) override {
        if (auto open = _engine.openShiftOf(_settings.deviceId())) co_return open;
        // The engine outlives every screen; this link may not outlive the wait.
        services::Engine& engine = _engine;
        PromptMoneyOptions options;
        options.hint = QStringLiteral("رصيد الدرج الافتتاحي (جنيه)");
        options.initial = 0;
        options.ok = QStringLiteral("افتح الوردية");
        // The screen that asked, and this link with it, may be gone when the cashier answers:
        // nothing of this object is touched after the wait, and a screen gone opens nothing.
        QPointer<QWidget> asker = context;
        QPointer<Session> session = &_session;
        const auto cash = co_await promptMoney(context, i18n::tr(QStringLiteral("فتح وردية جديدة")), options);
        if (!cash || !asker || !session) co_return std::nullopt;
        const data::AppUser* u = session->current();
        const services::Actor actor = u ? services::Actor{u->id, u->name} : services::Actor::system();
        co_return engine.openShift(actor, *cash);
    }

  private:
    Session& _session;
    services::Engine& _engine;
    services::AppSettings& _settings;
};

// A new customer through the customers page's own form.
class FormCustomerEditor final : public CustomerEditor {
  public:
    explicit FormCustomerEditor(services::Catalog& catalog) : _catalog(catalog) {}
    QCoro::Task<std::optional<data::Customer>> newCustomer(QWidget* context) override {
        // The catalogue outlives every screen; this link may not outlive the wait.
        services::Catalog& catalog = _catalog;
        co_return co_await editCustomer(context, catalog, std::nullopt);
    }

  private:
    services::Catalog& _catalog;
};

}  // namespace

namespace {

class StateShiftGate final : public ShiftGate {
  public:
    explicit StateShiftGate(ShiftState& state) : _state(&state) {}
    QCoro::Task<std::optional<data::Shift>> ensureOpen(QWidget* context) override {
        if (!_state) co_return std::nullopt;
        co_return co_await _state->ensureOpen(context);
    }

  private:
    QPointer<ShiftState> _state;
};

}  // namespace

PrintOutcome outcomeOf(const print::PrintResult& result) {
    switch (result.outcome) {
        case print::PrintOutcome::printed:
            return {PrintOutcome::Printed, {}};
        case print::PrintOutcome::skipped:
            return {PrintOutcome::Skipped, result.message};
        case print::PrintOutcome::failed:
        case print::PrintOutcome::noAnswer:
            break;
    }
    return {PrintOutcome::Failed, result.message};
}

std::shared_ptr<ReceiptPrinting> printingOf(print::PrintService& service) {
    return std::make_shared<ServicePrinting>(service);
}

std::shared_ptr<ShiftGate> shiftGateOf(ShiftState& state) {
    return std::make_shared<StateShiftGate>(state);
}

CheckoutLinks CheckoutLinks::standard(ShopContext& shop, CheckoutLinks given) {
    if (!given.printing) given.printing = printingOf(*shop.print);
    if (!given.shifts)
        given.shifts = std::make_shared<EngineShiftGate>(shop.session, shop.engine, shop.settings);
    if (!given.customers) given.customers = std::make_shared<FormCustomerEditor>(*shop.catalog);
    return given;
}

}  // namespace ui
