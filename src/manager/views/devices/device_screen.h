#pragma once
// One shop computer in detail: presence, open shift and today's figures, with its controls
// (ping, message, lock, close the shift, sync, backup; rename, quit, unlink) and a log of the
// command answers of this visit. It looks the computer up again on every rebuild, so a
// computer unlinked elsewhere turns into the not-linked view.
#include "manager/logic/hub/hub.h"
#include "manager/views/kit/pushed_page.h"

#include <QList>

namespace manager::views {

class DeviceScreen : public MgrPage {
    Q_OBJECT

  public:
    struct LogEntry {
        qint64 at;  // the phone's clock when the answer came
        CmdResult result;
        QString type;
    };

    DeviceScreen(MgrData& mgr, QWidget* context, QString id);
    void rebuild();
    const QList<LogEntry>& log() const { return _log; }
    const QString& deviceId() const { return _id; }

    QCoro::Task<> ping();
    QCoro::Task<> message();
    QCoro::Task<> lock();
    QCoro::Task<> unlock();
    QCoro::Task<> closeShift();
    QCoro::Task<> sync();
    QCoro::Task<> backup();
    QCoro::Task<> edit();
    QCoro::Task<> quit();
    QCoro::Task<> unlinkDevice();

  private:
    QCoro::Task<> _cmd(QString type, mireld::ValueMap args = {});
    void _done(const MaybeText& error, const QString& okText);
    QWidget* _presence(const DeviceView& d, qint64 now, QWidget* parent);
    QWidget* _shift(const DeviceView& d, QWidget* parent);
    QWidget* _controls(const DeviceView& d, QWidget* parent);
    QWidget* _logCard(QWidget* parent);

    MgrData& _mgr;
    QString _id;
    QList<LogEntry> _log;
    QWidget* _content = nullptr;
    QWidget* _menu = nullptr;
};

// Opens the screen of computer id over context's window.
QCoro::Task<> openDeviceScreen(MgrData& mgr, QWidget* context, QString id);

}  // namespace manager::views
