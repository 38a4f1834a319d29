#include "manager/logic/orders/product_orders.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QPointer>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

ProductOrders::ProductOrders(MgrData& hub) : _hub(hub), _kept(hub, QString::fromLatin1(kFileName)) {}

QCoro::Task<CmdResult> ProductOrders::_send(QString dev, QString type, ValueMap args, std::optional<MProduct> seen) {
    if (!_hub.client()) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    QPointer<ProductOrders> self(this);
    ValueMap same = args;
    if (seen) same.insert(QStringLiteral("seen"), Value(seen->doc().toMap()));
    const QString shop = _hub.shop();
    // A product order or count is kept at any age, so no time is needed to judge the memory;
    // its send is dated by its write's answer.
    const QString id = _kept.recall(std::nullopt).idFor(dev, type, same, std::nullopt);
    _kept.keep(std::nullopt);
    const CmdResult r = co_await _hub.commands().send(dev, type, args, 25, id);
    // Signed in as another account meanwhile: the order stays remembered in its own account's.
    if (!self || _hub.shop() != shop) co_return r;
    if (r.definite()) _kept.recall(std::nullopt).answered(id, true);
    else _kept.recall(std::nullopt).stamped(id, r.writtenAt);
    _kept.keep(std::nullopt);
    co_return r;
}

QCoro::Task<CmdResult> ProductOrders::save(QString dev, std::optional<MProduct> product, ProductForm form) {
    QPointer<ProductOrders> self(this);
    const QString upsert = QString::fromLatin1(cloud::Cmd::upsertProduct);
    const ValueMap upsertArgs = form.upsertArgs(product);
    CmdResult r = co_await _send(dev, upsert, upsertArgs, product);
    if (!self || !r.ok || !product) co_return r;
    const std::optional<ValueMap> adjust = form.adjustArgs(*product);
    if (!adjust) co_return r;
    const QString type = QString::fromLatin1(cloud::Cmd::adjustStock);
    const ValueMap adjustArgs = *adjust;
    co_return co_await _send(dev, type, adjustArgs, product);
}

QCoro::Task<CmdResult> ProductOrders::count(QString dev, MProduct product, qint64 qty) {
    const QString type = QString::fromLatin1(cloud::Cmd::adjustStock);
    const ValueMap args = cloud::StockCountDoc{product.id(), qty, i18n::tr(QStringLiteral("جرد من الموبايل"))}.toMap();
    const std::optional<MProduct> seen = product;
    co_return co_await _send(dev, type, args, seen);
}

QCoro::Task<CmdResult> ProductOrders::toggleActive(QString dev, MProduct product) {
    const QString type = QString::fromLatin1(cloud::Cmd::setActive);
    const ValueMap args{{"productId", product.id()}, {"active", !product.active()}};
    co_return co_await _hub.commands().send(dev, type, args);
}

QCoro::Task<ValueMap> ProductOrders::categories(QString dev) {
    const QString type = QString::fromLatin1(cloud::Cmd::catalogInfo);
    const ValueMap none;
    const CmdResult r = co_await _hub.commands().send(dev, type, none, 12);
    co_return r.ok ? cloud::CatalogInfoDoc::fromMap(r.data).cats : ValueMap();
}

}  // namespace manager
