#pragma once
// A cart sold from the phone on one shop computer, sent as one sale order. An order whose answer
// never came may have made the sale: retried on that computer, the very same cart keeps its id
// (the computer answers a sale it made from its record and makes it once); sent to another
// computer, it is first looked for where it went, and sold there only when that computer says it
// never made it (and so never will under that id), so one cart is never sold on two tills. The unanswered sends are kept on
// disk per account for as long as they may still run by the server's time, read afresh before
// each sale (RetryId, in KeptOrders), so a restart of the phone face forgets none, a second face
// over the same folder none, a sign-out none of the account's, and a phone clock moved, or a
// server's time that cannot be read, none that may still run; and a sale goes only under the
// sign-in it began in. What the phone says of a sale names the till and the invoice, and tells a sale this
// send made from one the till's record of an earlier send answered, with that send's time.
#include "manager/logic/orders/command_channel.h"
#include "manager/logic/orders/kept_orders.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace manager {

class MgrData;

class PhoneSales : public QObject {
    Q_OBJECT

  public:
    // In the face's folder: each account's unanswered sales.
    static constexpr auto kFileName = "tovra_unanswered_sales.json";

    explicit PhoneSales(MgrData& hub);

    // Sells a cart on dev: args are the sale order's lines, pay and who. Never fails; a cart
    // whose earlier send to another till may have sold it (whatever its payment) is not sold,
    // and the outcome says so as an order that may have run; nor is one whose memory cannot be
    // read or kept, or whose sign-in changed meanwhile, and the outcome says why.
    QCoro::Task<CmdResult> sell(QString dev, mireld::ValueMap args);

  private:
    QString _tillName(const QString& dev) const;

    MgrData& _hub;
    KeptOrders _kept;
};

}  // namespace manager
