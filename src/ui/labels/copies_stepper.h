#pragma once
// How many copies to print: a minus button (only from 2 up), the number, a plus button (up to
// the print service's cap of 99, the most one print request makes).
#include <QWidget>

class QLabel;
class QToolButton;

namespace ui {

class CopiesStepper final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMax = 99;
    explicit CopiesStepper(QWidget* parent = nullptr);

    int value() const { return _value; }
    void setValue(int value);
    QToolButton* minus() const { return _minus; }
    QToolButton* plus() const { return _plus; }

  signals:
    void changed(int value);

  private:
    int _value = 1;
    QToolButton* _minus;
    QLabel* _number;
    QToolButton* _plus;
};

}  // namespace ui
