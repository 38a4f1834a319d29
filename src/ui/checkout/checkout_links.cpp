#include "ui/checkout/checkout_links.h"

#include "core/i18n.h"
#include "core/ids.h"
#include "platform/clock.h"
#include "services/app_settings.h"
#include "services/catalog.h"
#include "services/engine.h"
#include "services/print/block_renderer.h"
#include "services/print/doc_builder.h"
#include "services/services.h"
#include "ui/dialogs.h"
#include "ui/session.h"
#include "ui/shift_state.h"
#include "ui/toast.h"

#include <QDebug>
#include <QPointer>

namespace ui {
namespace {

using i18n::tr;

QString kindOf(const data::Sale& sale) {
    return sale.kind == u"return" ? QStringLiteral("returnReceipt") : QStringLiteral("receipt");
}

// The receipt drawn by the document builder on the route's paper. The print service takes
// over the printing itself as soon as it is part of the program; until then this till has no
// printer to send to, and says so instead of pretending to have printed.
class BuilderPrinting final : public ReceiptPrinting {
  public:
    QCoro::Task<QByteArray> receiptPreview(data::Sale sale, std::optional<qint64> balance) override {
        try {
            const services::AppSettings& settings = *services::S().settings;
            const bool narrow = settings.route(kindOf(sale)).paper == u"t58";
            const print::Blocks blocks = print::DocBuilder(settings).receipt(sale, balance);
            co_return print::BlockRenderer::renderOne(blocks, narrow ? 384 : 576, narrow ? 2.0 / 3.0 : 1.0);
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Receipt preview failed: ") + QString::fromUtf8(e.what());
            co_return QByteArray();
        }
    }
    QCoro::Task<PrintOutcome> printReceipt(data::Sale sale, std::optional<qint64>, bool force,
                                           bool) override {
        const services::AppSettings& settings = *services::S().settings;
        if (!settings.route(kindOf(sale)).enabled && !force)
            co_return PrintOutcome{PrintOutcome::Skipped,
                                   i18n::tr(QStringLiteral("الطباعة متوقفة لهذا النوع"))};
        co_return PrintOutcome{
            PrintOutcome::Failed,
            i18n::trf(QStringLiteral("فشلت الطباعة: {0}"), {i18n::tr(QStringLiteral("مفيش طابعة متوصلة"))})};
    }
    void drawerAfterSale(const data::Sale&) override {}
    QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray) override {
        // Built before the wait: GCC 12 cannot keep a braced list alive across co_await.
        const QString body = i18n::trf(QStringLiteral("فاتورة رقم {0}"), {sale.no});
        ConfirmOptions options;
        options.no = QStringLiteral("من غير طباعة  (Esc)");
        co_return co_await confirmDialog(context, i18n::tr(QStringLiteral("تم البيع")), body,
                                         QStringLiteral("طباعة  (Enter)"), options);
    }
};

// The open shift of this till, or one opened with the opening cash asked of the cashier.
class EngineShiftGate final : public ShiftGate {
  public:
    explicit EngineShiftGate(Session& session) : _session(session) {}
    QCoro::Task<std::optional<data::Shift>> ensureOpen(QWidget* context) override {
        services::Services& s = services::S();
        if (auto open = s.engine->openShiftOf(s.settings->deviceId())) co_return open;
        PromptMoneyOptions options;
        options.hint = QStringLiteral("رصيد الدرج الافتتاحي (جنيه)");
        options.initial = 0;
        options.ok = QStringLiteral("افتح الوردية");
        const auto cash = co_await promptMoney(context, i18n::tr(QStringLiteral("فتح وردية جديدة")), options);
        if (!cash) co_return std::nullopt;
        const data::AppUser* u = _session.current();
        const services::Actor actor = u ? services::Actor{u->id, u->name} : services::Actor::system();
        co_return services::S().engine->openShift(actor, *cash);
    }

  private:
    Session& _session;
};

// A new customer by name; the full customer form lives on the customers page.
class NameOnlyCustomerEditor final : public CustomerEditor {
  public:
    QCoro::Task<std::optional<data::Customer>> newCustomer(QWidget* context) override {
        PromptTextOptions options;
        options.hint = i18n::tr(QStringLiteral("الاسم"));
        const auto name = co_await promptText(context, i18n::tr(QStringLiteral("عميل جديد")), options);
        if (!name) co_return std::nullopt;
        if (name->trimmed().isEmpty()) {
            toast(context, i18n::tr(QStringLiteral("اكتب اسم العميل")), true);
            co_return std::nullopt;
        }
        data::Customer c;
        const qint64 now = platform::Clock::instance().nowMs();
        c.id = core::uuidV7(now);
        c.name = name->trimmed();
        c.createdAt = now;
        services::S().catalog->saveCustomer(c);
        co_return c;
    }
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

std::shared_ptr<ShiftGate> shiftGateOf(ShiftState& state) {
    return std::make_shared<StateShiftGate>(state);
}

CheckoutLinks CheckoutLinks::standard(Session& session, CheckoutLinks given) {
    if (!given.printing) given.printing = std::make_shared<BuilderPrinting>();
    if (!given.shifts) given.shifts = std::make_shared<EngineShiftGate>(session);
    if (!given.customers) given.customers = std::make_shared<NameOnlyCustomerEditor>();
    return given;
}

}  // namespace ui
