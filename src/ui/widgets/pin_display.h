#pragma once
// The masked PIN: one "•" per digit (the digits themselves after the eye button), always left
// to right, the placeholder "الرقم السري" while empty. The eye button never takes the focus.
#include <QWidget>

class QLabel;
class QToolButton;

namespace ui {

class PinDisplay final : public QWidget {
    Q_OBJECT

  public:
    explicit PinDisplay(int size = 28, QWidget* parent = nullptr);
    void setPin(const QString& pin);
    const QString& pin() const { return _pin; }
    bool digitsShown() const { return _show; }
    // What the box shows now.
    QString shownText() const;

  private:
    void refresh();

    QString _pin;
    bool _show = false;
    int _size;
    QLabel* _text;
    QToolButton* _eye;
};

}  // namespace ui
