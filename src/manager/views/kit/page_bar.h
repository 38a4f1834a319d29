#pragma once
// What the manager face's own pages share: a title bar with its actions (and a back button
// when the page is opened over the face, as an MgrPage), the camera scanner they are given,
// and a thin busy bar.
#include "manager/logic/hub/hub.h"

#include <QProgressBar>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace manager::views {

// A page's bar: the title and actions at its end; a back button when the page was opened
// over the face.
class MgrBar final : public QWidget {
    Q_OBJECT

  public:
    MgrBar(const QString& title, bool back, QWidget* parent = nullptr);
    // An icon button with a tooltip at the bar's end.
    QToolButton* addAction(const QString& glyph, const QString& tip, const QString& name);

  signals:
    void backRequested();

  private:
    QHBoxLayout* _row;
};

// The camera scanner a page is given: the code read, or none when the owner backed out. Pages
// without one show no scan buttons.
using ScanFn = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title)>;

// An indeterminate thin bar, shown while a load runs.
QProgressBar* busyBar(QWidget* parent);

}  // namespace manager::views
