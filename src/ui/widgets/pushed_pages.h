#pragma once
// A destination's own pages: its root page, and pages pushed over it inside the destination,
// so the shell's rail, header and function keys stay around them. Each pushed page gets a
// title bar with a back button and room for actions; the back button, Escape (unless the page
// takes Escape for itself) and pop() close the top page. A closed page is deleted once the
// event loop runs again, so a QPointer to it tells a late result that its page is gone.
#include <QList>
#include <QStackedWidget>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace ui {

class KeyHandler;

// The title bar of a pushed page: the back button (object name "pageBack"), the title
// ("pageTitle", plain text as given) and the actions after it, at the far end.
class PageBar final : public QWidget {
    Q_OBJECT

  public:
    explicit PageBar(QWidget* parent = nullptr);
    void setTitle(const QString& text);
    QString title() const;
    // Puts w at the end of the bar, after the earlier actions.
    void addAction(QWidget* w);
    QToolButton* backButton() const { return _back; }

  signals:
    void backRequested();

  private:
    QToolButton* _back;
    QLabel* _title;
    QHBoxLayout* _actions;
};

struct PushOptions {
    // Escape closes the page like the back button; off for a page that uses Escape itself and
    // must not lose its work to a stray key (the page then gets the key as any other).
    bool escapeGoesBack = true;
    // Runs once, when the page has left the stack (back, Escape, pop, close), before the page
    // is deleted; not when the stack itself is destroyed.
    std::function<void()> onClosed{};
};

class PushedPages final : public QStackedWidget {
    Q_OBJECT

  public:
    // root is shown while no page is pushed; the stack takes it over.
    explicit PushedPages(QWidget* root, QWidget* parent = nullptr);
    ~PushedPages() override;

    QWidget* root() const { return _root; }
    // Shows page on top, under a title bar with title (plain text), and answers that bar. The
    // stack takes the page over.
    PageBar* push(QWidget* page, const QString& title, PushOptions options = {});
    // Closes the top pushed page (its onClosed runs); nothing while only the root shows.
    void pop();
    // Closes page and every page pushed after it; nothing when page is not pushed here.
    void close(QWidget* page);
    // The number of pushed pages (0: the root shows).
    int depth() const { return int(_entries.size()); }
    // The page given to the last push, or the root.
    QWidget* top() const;
    // The bar of a pushed page, or null.
    PageBar* barOf(QWidget* page) const;
    // The stack that holds w (w itself or an ancestor pushed or rooted there), or null.
    static PushedPages* of(const QWidget* w);

  signals:
    void depthChanged(int depth);

  private:
    struct Entry {
        QWidget* frame;
        QWidget* page;
        PageBar* bar;
        PushOptions options;
    };
    void closeTop();

    QWidget* _root;
    QList<Entry> _entries;
    KeyHandler* _keys;
};

}  // namespace ui
