#pragma once
// The owner's edits of the linked computers in the cloud: a computer's name and branch, its
// lock (one or all of them) and its unlinking. Each answers none on success, else the text the
// owner is shown; the mirror is read again after a change it shows.
#include "manager/logic/hub/maybe_text.h"
#include "mireld/value.h"

#include <QObject>
#include <QCoro/QCoroTask>

namespace manager {

class MgrData;

class DeviceEdits : public QObject {
    Q_OBJECT

  public:
    explicit DeviceEdits(MgrData& hub);

    QCoro::Task<MaybeText> rename(QString dev, QString name, QString branch);
    QCoro::Task<MaybeText> setLock(QString dev, bool on, QString msg);
    QCoro::Task<MaybeText> lockAll(bool on, QString msg);
    QCoro::Task<MaybeText> unlink(QString dev);

  private:
    mireld::ValueMap _lockRecord(const QString& msg) const;

    MgrData& _hub;
};

}  // namespace manager
