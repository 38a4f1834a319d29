#pragma once
// The memory of the orders whose answer never came (RetryId), kept on disk in a file of the face's
// folder per account, so that neither a restart of the face nor a sign-out forgets an order that
// may still run, and no screen holds it: an order sent from a sheet that was closed is the same
// order sent from the next one.
#include "manager/logic/orders/retry_id.h"

#include <QString>

#include <optional>

namespace manager {

class MgrData;

class KeptOrders {
  public:
    // fileName: in the face's folder; without a folder the memory lives as long as this object.
    KeptOrders(MgrData& hub, QString fileName);

    // The signed-in account's memory, read from the file once per account and judged at the
    // server's time now (none: not known, and nothing is forgotten).
    RetryId& recall(std::optional<qint64> now);
    // The memory as last recalled: its account's, whoever is signed in now.
    RetryId& memory() { return _retry; }
    // Writes that memory under its account, beside the other accounts' still remembered, judged
    // the same way at now.
    void keep(std::optional<qint64> now);

  private:
    MgrData& _hub;
    QString _fileName;
    RetryId _retry;
    QString _shop;  // the account whose orders _retry holds
    bool _recalled = false;
};

}  // namespace manager
