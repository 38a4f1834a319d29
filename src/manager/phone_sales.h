#pragma once
// A cart sold from the phone on one shop computer, sent as one sale order. An order whose answer
// never came may have made the sale: sent again to that computer, the very same cart keeps its
// id (the computer answers a sale it made from its record and makes it once); sent to another
// computer, it is first looked for where it went, so one cart is never sold on two tills. What
// the phone says of a sale names the till and the invoice.
#include "manager/catalog.h"
#include "manager/command_channel.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace manager {

class MgrData;

class PhoneSales : public QObject {
    Q_OBJECT

  public:
    explicit PhoneSales(MgrData& hub);

    // Sells a cart on dev: args are the sale order's lines, pay and who. Never fails; a cart
    // whose earlier send to another till has no answer yet is not sold, and the outcome says so
    // as an order that may have run.
    QCoro::Task<CmdResult> sell(QString dev, mireld::ValueMap args);

  private:
    QString _tillName(const QString& dev) const;

    MgrData& _hub;
    RetryId _retry;
};

}  // namespace manager
