#pragma once
// The shop face's one settings screen: a scrolling tab bar over the page of the tab chosen.
//
// The tabs are listed in settings_tabs.cpp, one line each. A tab's page is built when the tab
// is shown and dropped when another is chosen, when the screen is hidden and when the language
// changes, so a page's fields show what another control stored meanwhile and a page's own
// state (timers, listeners, a waiting offer) ends with it. Before a page is dropped the field
// being edited is left, so what was typed there is stored as leaving it would store it.
#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace ui {

struct ShopContext;

class SettingsScreen final : public QWidget {
    Q_OBJECT

  public:
    SettingsScreen(ShopContext& shop, QWidget* parent = nullptr);

    int currentTab() const;
    // Shows the tab of that index (out of range: nothing happens).
    void selectTab(int index);
    QTabBar* tabBar() const { return _tabs; }
    // The built page of the current tab; null while none is built.
    QWidget* page() const { return _page; }

    // Shows that tab in the settings screen that holds inside; answers false (and does nothing)
    // when inside is not within one.
    static bool selectTabFrom(QWidget* inside, int index);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void build();
    void drop();
    void retitle();

    ShopContext& _shop;
    QTabBar* _tabs;
    QVBoxLayout* _body;
    QWidget* _page = nullptr;
};

}  // namespace ui
