#pragma once
// A full-window page of the manager face pushed over the home screen: a bar with the back
// button, the title and the page's actions, and the page's body below; or a page widget that
// brings its own bar. Back (or Escape) closes it; co_await openPage(page) resumes when it has
// closed.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace manager::views {

class MgrBar;

class MgrPage : public QDialog {
    Q_OBJECT

  public:
    // The page covers context's window.
    MgrPage(QWidget* context, const QString& title);
    // The page shows content under content's own bar, whose back button closes it.
    MgrPage(QWidget* context, QWidget* content, MgrBar* bar);
    void setTitle(const QString& title);
    // The bar's end, for the page's buttons.
    QHBoxLayout* actions() const { return _actions; }
    // The area under the bar.
    QVBoxLayout* body() const { return _body; }
    QWidget* bar() const { return _bar; }
    // The widget the page was opened from: the page ends with it.
    QWidget* opener() const { return _opener; }

  private:
    QPointer<QWidget> _opener;
    QWidget* _bar;
    QLabel* _title;
    QHBoxLayout* _actions;
    QVBoxLayout* _body;
};

// Shows the page and waits until it closes; the page is deleted afterwards. Not awaited, the
// page simply shows until closed.
QCoro::Task<int> openPage(MgrPage* page);

}  // namespace manager::views
