#pragma once
// The memory of the orders whose answer never came (RetryId), kept on disk in a file of the face's
// folder per account, and the one way an order that needs it is sent. Neither a restart of the
// face nor a sign-out forgets an order that may still run, and no screen holds it: an order sent
// from a sheet that was closed is the same order sent from the next one. Two faces over one folder
// share it: every change reads the file again under its lock, changes this account's orders and
// writes the whole back in one step, so neither writes the other's orders away. When the memory
// cannot be read or kept, nothing is sent and the owner is told why: an order sent without it
// could run twice.
#include "manager/logic/orders/command_channel.h"
#include "manager/logic/orders/retry_id.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace manager {

class MgrData;

class KeptOrders : public QObject {
    Q_OBJECT

  public:
    // In the face's folder: each account's unanswered orders of every kind but sales.
    static constexpr auto kFileName = "tovra_unanswered_orders.json";

    // fileName: in the face's folder; without a folder the memory lives as long as this object.
    KeptOrders(MgrData& hub, QString fileName);

    // What the owner is told of an order a computer says was cut short: once checked, sending
    // it again runs it as a new order.
    static QString checkedThenNewText();

    // Whether an order of kind type is sent through a memory: every kind that acts on the shop
    // or its counter. A look (a ping, the categories), a sync and a backup may run twice.
    static bool remembers(QStringView type);

    // An order begun: the sign-in and the account it goes under, and the server's time read for
    // it (none: not read, and nothing is judged by it).
    struct Begun {
        quint64 session = 0;
        QString shop;
        std::optional<qint64> now;
        // Not begun: what the owner is told (no one signed in, or the sign-in changed meanwhile).
        std::optional<CmdResult> refused;
    };
    // Begins an order under the sign-in now, with the server's time read afresh.
    QCoro::Task<Begun> begin();
    // None while the sign-in begun under is still the one signed in; else the words of a refusal:
    // an order begun in one account never goes on in another.
    std::optional<CmdResult> signInChanged(const Begun& begun) const;

    // Reads shop's memory judged at the server's time now (none: nothing is forgotten), lets
    // act change it and keeps it, all under the file's lock, with the other accounts' orders
    // still remembered. Words for the owner when it could not be read or kept: nothing changed.
    // A lock another face holds is waited for on the event loop, a short while.
    QCoro::Task<std::optional<QString>> change(QString shop, std::optional<qint64> now,
                                               std::function<void(RetryId&)> act);

    // The one way an order that needs a memory goes: type with args to dev under the sign-in
    // begun; as a retry under the id of an unanswered earlier send of the same order still
    // remembered (same: what makes it the same; args when empty), else under a new id. Nothing
    // is sent when the sign-in changed or the memory cannot be kept. After the send the memory
    // of the account it began in is settled: any answer of the computer ends the retry (and
    // those of earlier orders of the kind for the same product, invoice or till), and so does a
    // write that never left the phone or that the service refused, unless an earlier send under
    // that id may still run; any other outcome keeps it, dated by its write's answer. An answer
    // read from the computer's record of an earlier send says so with that send's time; one cut
    // short there says the next send after a check runs anew. Never fails.
    QCoro::Task<CmdResult> send(const Begun& begun, QString dev, QString type, mireld::ValueMap args,
                                mireld::ValueMap same = {});
    // Begins an order and sends it as above; a kind that needs no memory goes straight.
    QCoro::Task<CmdResult> send(QString dev, QString type, mireld::ValueMap args);

  private:
    // change, with the file's lock held (path empty: no file).
    std::optional<QString> _changeHeld(const QString& path, const QString& shop, std::optional<qint64> now,
                                       const std::function<void(RetryId&)>& act);

    MgrData& _hub;
    QString _fileName;
    mireld::Value _unsaved;  // the memory while the face keeps no files
};

}  // namespace manager
