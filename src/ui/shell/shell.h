#pragma once
// The frame of the shop face for a signed-in user: the destinations the user may see (a rail
// on wide windows, a drawer on narrow ones), every page opened kept alive with its state, a
// header (title, store, shift, calculator, cloud link, user, lock), the manager's message
// banner, the function-key bar, the idle auto-lock and the manager's close-shift request.
//
// The destinations are those whose permission the signed-in user holds now: they are worked
// out again on every change of the users, so a right taken away closes its destination at once
// (the pages already built stay, unseen). Keys F1 to F12 run their action while the shell is
// the current screen, once per press (held keys repeat nothing); Ctrl+K toggles the calculator
// also over a dialog.
#include "ui/checkout/function_keys.h"
#include "ui/shell/shell_pages.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QKeyEvent;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace print {
enum class NoPrinterChoice;
}

namespace ui {

class FKeyBar;
class GlowButton;
class ShiftState;
struct ShopContext;

struct Dest {
    QString label;  // Arabic source text; destinations are looked up by it
    QString icon;   // a glyph
    QString perm;   // empty: everyone
    QWidget* (*page)(PageContext&, QWidget*);
};

// The 13 destinations in rail order.
const QList<Dest>& kDests();

class Shell final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWideFrom = 900;
    static constexpr int kExtendedFrom = 1250;
    static constexpr int kCompactHeaderBelow = 600;

    Shell(ShopContext& shop, ShiftState& shift, QWidget* parent = nullptr);
    ~Shell() override;

    // Indexes into kDests() of the destinations the signed-in user may see, in table order.
    const QList<int>& visible() const { return _visible; }
    // The destination shown (an index into kDests()).
    int current() const;
    // The page built for a destination, or null.
    QWidget* page(int dest) const { return _pages.value(dest); }

    // Selects the visible destination with that source label; otherwise the "no permission"
    // toast and false.
    bool goTo(const QString& label);
    // What the checkout's function keys act on: the sales page once built, when it is a checkout.
    PosKeys* posKeys() const;
    // Keys that act in place of the sales page's own (a recording checkout); null for the page's.
    void setPosKeys(PosKeys* keys) { _posKeys = keys; }
    // Runs the action of function key n (1 to 12); any other number does nothing.
    void runHotkey(int n);
    // Restarts the idle auto-lock from the setting autoLockMinutes (0 or less: none).
    void resetIdle();
    // Signs the user out when the idle time has run out by the clock; else waits on.
    void checkIdle();
    // Milliseconds since the epoch at which the idle lock falls, 0 when none runs.
    qint64 idleDeadline() const { return _idleDeadline; }

    // Shows the settings' printing tab, where printers are chosen; the "no permission" toast
    // for a user who may not change settings.
    void openPrintingSettings();

    bool railShown() const;
    bool railExtended() const;
    bool headerCompact() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void computeVisible();
    void select(int visibleIndex);
    void showCurrent();
    void rebuildRail();
    // Gives the rail's entries the height that lets every one of them show at the shell's
    // height, between a least and their natural height.
    void fitRail();
    void rebuildDrawer();
    void refreshHeader();
    void refreshBanner();
    void refreshBar();
    void layoutMode();
    void onSync();
    bool onKey(QKeyEvent* event, QWidget* target);
    void pos(void (PosKeys::*hook)());
    void openDrawer();
    // The no-printer question over the shell, opening the printing settings when asked; a shell
    // gone asks nothing.
    static QCoro::Task<print::NoPrinterChoice> askNoPrinterOver(QPointer<Shell> shell, QString kind);

    ShopContext& _shop;
    ShiftState& _shift;
    PageContext _pageContext;
    QList<int> _visible;
    int _selectedDest = -1;
    QMap<int, QWidget*> _pages;
    PosKeys* _posKeys = nullptr;

    QWidget* _rail;
    QVBoxLayout* _railButtons;
    QWidget* _railLogoBox;
    QList<GlowButton*> _railEntries;
    int _railEntryHeight = 0;  // an entry's natural height, taken when the rail is built
    QWidget* _drawer;
    QVBoxLayout* _drawerEntries;
    QWidget* _header;
    QToolButton* _menu;
    QLabel* _title;
    QLabel* _store;
    QWidget* _shiftPillBox;
    QToolButton* _calc;
    QToolButton* _cloud;
    QLabel* _user;
    QToolButton* _lock;
    QWidget* _banner;
    QLabel* _bannerText;
    QStackedWidget* _stack;
    FKeyBar* _bar;
    bool _extended = false;
    bool _wide = false;

    QTimer _idleTimer;
    qint64 _idleDeadline = 0;
};

}  // namespace ui
