#pragma once
// The More tab: the shop and the account, the ways to the pages that are not tabs, and the
// account's settings (the shop's name, language, notifications, password, sign-out). It shows
// only what the hub holds and rebuilds on each of its changes.
#include "manager/mgr_data.h"

#include <QWidget>

class QVBoxLayout;

namespace manager {

class MoreTab : public QWidget {
    Q_OBJECT

  public:
    explicit MoreTab(MgrData& mgr, QWidget* parent = nullptr);
    void rebuild();
    // Rebuilds only when something the tab shows has changed (a live heartbeat changes nothing
    // here); what a change of the hub runs.
    void refresh();

    QCoro::Task<> rename();
    QCoro::Task<> signOut();
    QCoro::Task<> notifications();
    QCoro::Task<> password();
    void openPairing();

  private:
    MgrData& _mgr;
    QWidget* _list = nullptr;
    QVBoxLayout* _outer;
    bool _queued = false;
    QString _shown;  // what the list was last built from
};

}  // namespace manager
