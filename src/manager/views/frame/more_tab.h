#pragma once
// The More tab: the shop and the account, the ways to the pages that are not tabs, and the
// account's settings (the shop's name, language, notifications, password, sign-out). It shows
// only what the hub holds: its rows are made once (again only for another language) and their
// texts follow each of the hub's changes in place.
#include "manager/logic/hub/hub.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace manager::views {

class MoreTab : public QWidget {
    Q_OBJECT

  public:
    explicit MoreTab(MgrData& mgr, QWidget* parent = nullptr);
    // Makes the rows anew, in the current language.
    void rebuild();
    // Sets the texts that follow the hub (shop, counts, notification mode); what a change of the
    // hub runs.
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
    QLabel *_shopName = nullptr, *_login = nullptr, *_counts = nullptr, *_devicesSub = nullptr, *_expirySub = nullptr,
           *_notifySub = nullptr;
};

}  // namespace manager::views
