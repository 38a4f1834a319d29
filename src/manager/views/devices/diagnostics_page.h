#pragma once
// Whether the phone, the cloud and every linked shop computer are reachable, the response
// times on request, and the cloud traffic this phone has used since it signed in. It writes
// nothing but the pings of a test.
#include "manager/logic/hub/hub.h"
#include "manager/views/kit/pushed_page.h"

#include <QHash>

namespace manager::views {

class DiagnosticsPage : public MgrPage {
    Q_OBJECT

  public:
    DiagnosticsPage(MgrData& mgr, QWidget* context);
    void rebuild();
    // Measures the cloud, then pings every computer at once (15 s each).
    QCoro::Task<> testAll();
    bool busy() const { return _busy; }
    const QHash<QString, CmdResult>& results() const { return _results; }

  private:
    QCoro::Task<> _ping(QString id);

    MgrData& _mgr;
    bool _busy = false;
    int _running = 0;
    QHash<QString, CmdResult> _results;
    QWidget* _content = nullptr;
};

QCoro::Task<> openDiagnosticsPage(MgrData& mgr, QWidget* context);

}  // namespace manager::views
