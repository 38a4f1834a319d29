#pragma once
// A product saved or counted from the phone, as orders to one shop computer: a save is the
// product order, then, for a product that existed, the count its quantity text makes; a camera
// count is a count alone. A product order or a count whose answer never came may have been
// carried out: retried within its window, the same order keeps its id (the computer answers a
// carried-out id from its record), so a count is made once and a new product made once, also
// from another sheet or after a restart (the hub's KeptOrders keeps them on disk). A save's count
// goes only under the sign-in its product order went under. An order is the same when its
// arguments and the product as the owner saw it are: a product that changed since is counted or
// edited anew.
#include "manager/logic/catalog/catalog.h"
#include "manager/logic/orders/command_channel.h"
#include "manager/logic/orders/kept_orders.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace manager {

class MgrData;

class ProductOrders : public QObject {
    Q_OBJECT

  public:
    explicit ProductOrders(MgrData& hub);

    // Saves form on dev: product is the product as the editor opened it, none for a new one.
    // Never fails; the answer is the count's when one was sent, else the product order's.
    QCoro::Task<CmdResult> save(QString dev, std::optional<MProduct> product, ProductForm form);
    // Counts product (as the count saw it) on dev at qty thousandths.
    QCoro::Task<CmdResult> count(QString dev, MProduct product, qint64 qty);
    // Stops product's sale on dev, or resumes it when it is stopped.
    QCoro::Task<CmdResult> toggleActive(QString dev, MProduct product);
    // dev's categories, id to name in its order; empty when it did not answer in 12 s.
    QCoro::Task<mireld::ValueMap> categories(QString dev);

  private:
    MgrData& _hub;
};

}  // namespace manager
