#pragma once
// The users tab: a button for a new user, the hierarchy's note, and one card per user (active
// or not) sorted by name, each opening the user editor. The list is read again whenever the
// users change.
#include <QWidget>

class QVBoxLayout;

namespace ui {

struct ShopContext;

QWidget* usersTab(ShopContext& shop, QWidget* parent);

class UsersTab final : public QWidget {
    Q_OBJECT

  public:
    UsersTab(ShopContext& shop, QWidget* parent = nullptr);
    // Opens the editor for the user with that id (empty: a new user).
    void edit(const QString& userId);

  private:
    void rebuild();

    ShopContext& _shop;
    QVBoxLayout* _list;
};

}  // namespace ui
