// What a code means at the checkout: resolving a submitted code (a scan, a PLU, a name), and the
// one road by which a product joins the cart.
#include "core/i18n.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/checkout/code_grammar.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/code_entry.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/weight_dialog.h"
#include "ui/guarded.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"

#include <QLineEdit>

namespace ui {

using i18n::tr;
using i18n::trf;

QCoro::Task<> PosScreen::_submit(QString text, bool scanned) {
    QPointer<PosScreen> self = this;
    const QString t = text.trimmed();
    if (t.isEmpty()) co_return;
    services::Catalog& catalog = _catalog;
    const services::CodeParts entry = services::splitCode(t);
    auto refuse = [this](const QString& message) {
        _checkout.beep(false);
        toast(this, message, true);
        _codeEntry->refused();
    };
    auto accept = [this] {
        _checkout.beep(true);
        _codeEntry->accepted();
    };

    if (entry.badQty) {
        refuse(entry.qtyRefusal);
    } else if (const auto scan = catalog.scan(entry.code)) {
        const services::ScanQty q = services::qtyForScan(*scan, entry.qty);
        // A product the counter cannot sell is refused before the accepting beep.
        if (const services::AddResult sold = _checkout.canSell(scan->product); sold.kind != services::AddResult::Added)
            refuse(sold.message);
        else if (q.tooLarge)
            refuse(q.refusal);
        else {
            accept();
            co_await _addProduct(scan->product, q.qty);
        }
    } else if (scanned) {
        // A scanner's code the catalogue does not know (or the half of one): never a name to
        // search, whose one hit would be added for it.
        refuse(i18n::tr(QStringLiteral("مش لاقي صنف بالكود/الاسم ده")));
    } else {
        const QList<data::Product> found = catalog.search(entry.code);
        if (found.size() == 1) {
            const data::Product p = found.first();
            if (const services::AddResult sold = _checkout.canSell(p); sold.kind != services::AddResult::Added) {
                refuse(sold.message);
            } else {
                accept();
                co_await _addProduct(p, p.weighted ? std::nullopt : std::optional<qint64>(entry.qty));
            }
        } else if (found.size() > 1) {
            _codeEntry->showResults(found);
            toast(this, trf(QStringLiteral("{0} صنف — اختار من القايمة"), {found.size()}));
        } else {
            refuse(i18n::tr(QStringLiteral("مش لاقي صنف بالكود/الاسم ده")));
        }
    }
    if (self) self->focusCode();
}

QCoro::Task<> PosScreen::_addProduct(data::Product product, std::optional<qint64> qty) {
    QPointer<PosScreen> self = this;
    QWidget* context = this;
    if (const services::AddResult sold = _checkout.canSell(product); sold.kind != services::AddResult::Added) {
        toast(context, sold.message, true);
        co_return;
    }
    qint64 quantity = qty.value_or(1000);
    if (!qty && product.weighted) {
        const auto weight = co_await askWeight(context, product);
        if (!weight || !self) co_return;
        quantity = *weight;
    }
    const services::AddResult added = _checkout.add(product, quantity);
    // A refusal, or the stock warning: the sale goes on, paying refuses what stock cannot cover.
    if (!added.message.isEmpty()) toast(context, added.message, true);
}

}  // namespace ui
