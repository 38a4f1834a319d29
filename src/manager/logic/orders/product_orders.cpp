/*
 * Sends a product save, a stock count, a sale toggle or a category look to one shop computer.
 * Saves and counts go through the hub's KeptOrders under a sign-in begun once, keyed by the
 * arguments plus the product as the owner saw it. A save sends the product order first and the
 * count only after it. The toggle begins its own order, and the category look bypasses the memory.
 */
#include "manager/logic/orders/product_orders.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/order_documents.h"

#include <QPointer>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

ProductOrders::ProductOrders(MgrData& hub) : _hub(hub) {}

namespace {

// An order is the same when its arguments and the product as the owner saw it are.
ValueMap asSeen(const ValueMap& args, const std::optional<MProduct>& seen) {
    ValueMap same = args;
    // A new product has no "seen" key, so its sameness is its arguments alone; a retried new
    // product keeps its id.
    if (seen) same.insert(QStringLiteral("seen"), Value(seen->doc().toMap()));
    return same;
}

}  // namespace

QCoro::Task<CmdResult> ProductOrders::save(QString dev, std::optional<MProduct> product, ProductForm form) {
    QPointer<ProductOrders> self(this);
    KeptOrders& kept = _hub.keptOrders();
    const QString upsert = QString::fromLatin1(cloud::Cmd::upsertProduct);
    // Both orders go under the sign-in the save began in: the count never follows into another
    // account signed in while the product order waited.
    const KeptOrders::Begun begun = co_await kept.begin();
    // The object was destroyed while the time was read; the caller is told no one is signed in.
    if (!self) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    const ValueMap upsertArgs = form.upsertArgs(product);
    CmdResult r = co_await kept.send(begun, dev, upsert, upsertArgs, asSeen(upsertArgs, product));
    // The count follows only an accepted product order for an existing product; otherwise the
    // product order's answer is returned.
    if (!self || !r.ok || !product) co_return r;
    const std::optional<ValueMap> adjust = form.adjustArgs(*product);
    if (!adjust) co_return r;
    const QString type = QString::fromLatin1(cloud::Cmd::adjustStock);
    const ValueMap adjustArgs = *adjust;
    // The same begun is reused, so this count is refused if the sign-in changed while the product
    // order waited.
    co_return co_await kept.send(begun, dev, type, adjustArgs, asSeen(adjustArgs, product));
}

QCoro::Task<CmdResult> ProductOrders::count(QString dev, MProduct product, qint64 qty) {
    QPointer<ProductOrders> self(this);
    KeptOrders& kept = _hub.keptOrders();
    const QString type = QString::fromLatin1(cloud::Cmd::adjustStock);
    const ValueMap args = cloud::StockCountDoc{product.id(), qty, i18n::tr(QStringLiteral("جرد من الموبايل"))}.toMap();
    const KeptOrders::Begun begun = co_await kept.begin();
    if (!self) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    co_return co_await kept.send(begun, dev, type, args, asSeen(args, product));
}

QCoro::Task<CmdResult> ProductOrders::toggleActive(QString dev, MProduct product) {
    const QString type = QString::fromLatin1(cloud::Cmd::setActive);
    const ValueMap args = cloud::SetActiveOrderDoc{product.id(), !product.active()}.toMap();
    // Keyed by the arguments alone, so a toggle after the product changed elsewhere still retries
    // the earlier id.
    co_return co_await _hub.keptOrders().send(dev, type, args);
}

QCoro::Task<ValueMap> ProductOrders::categories(QString dev) {
    const QString type = QString::fromLatin1(cloud::Cmd::catalogInfo);
    const ValueMap none;
    // A look may run twice, so it goes straight to the channel with a 12 s wait and no kept id.
    const CmdResult r = co_await _hub.commands().send(dev, type, none, 12);
    co_return r.ok ? cloud::CatalogInfoDoc::fromMap(r.data).cats : ValueMap();
}

}  // namespace manager
