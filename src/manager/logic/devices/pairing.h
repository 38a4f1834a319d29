#pragma once
// Pairing from the phone: the offer a shop computer published under pair/<code> is read and
// checked, then the computer's member record, its device record and the confirmation are
// written, in that order, so the computer is a member before it sees the confirmation. And
// the phone's own registration under each computer, which the computer lists and revokes.
#include "manager/logic/hub/maybe_text.h"

#include <QObject>
#include <QStringList>
#include <QCoro/QCoroTask>

namespace manager {

class MgrData;

// A pairing offer as a shop computer published it.
struct PairInfo {
    QString code;   // the normalised 10 characters
    QString uid;    // the computer's cloud account
    QString dev;    // its device key
    QString name;   // its device name
    QString store;  // its shop name
    bool operator==(const PairInfo&) const = default;
};

// The offer found, or the text that says why not: exactly one is set.
struct PairLookup {
    std::optional<PairInfo> info;
    MaybeText error;
};

class Pairing : public QObject {
    Q_OBJECT

  public:
    explicit Pairing(MgrData& hub);

    // Reads and checks the offer a code names.
    QCoro::Task<PairLookup> lookup(QString text);
    // Makes the offer's computer a member device of the shop; none on success.
    QCoro::Task<MaybeText> confirm(PairInfo info, QString name, QString branch);
    // Registers this phone under each computer's phones in one PATCH, so the computer lists
    // (and can revoke) it; marks the phone unlocked. A failure is only logged.
    QCoro::Task<> registerPhone(QStringList devs);

  private:
    // Why an offer (or a device it names) cannot be linked; none when it can.
    QCoro::Task<MaybeText> _refuseOffer(const PairInfo& info);

    MgrData& _hub;
};

}  // namespace manager
