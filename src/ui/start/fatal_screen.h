#pragma once
// The whole program when start-up failed: the logo, a title that is the same whichever step
// failed, a line saying the data is safe, and the error itself as selectable left-to-right
// text that can be copied for support. In the direction of the UI language in force (right to
// left in Arabic), no navigation.
#include <QWidget>

namespace ui {

class FatalScreen final : public QWidget {
    Q_OBJECT

  public:
    // title: the headline; empty gives the general one (the database could not be opened).
    explicit FatalScreen(const QString& message, const QString& title = {}, QWidget* parent = nullptr);
};

}  // namespace ui
