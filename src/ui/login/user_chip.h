#pragma once
// A user's chip on the sign-in form: "name · role", the whole label as its text. Given less
// room than the label needs, it cuts the role short, then shows the name alone, then the name
// cut short, and keeps the whole label as its tooltip: a person picks their chip by their name.
#include <QPushButton>

namespace ui {

class UserChip final : public QPushButton {
    Q_OBJECT

  public:
    UserChip(const QString& userId, const QString& name, const QString& role, QWidget* parent = nullptr);

    const QString& userId() const { return _userId; }
    // What the chip shows at its present width.
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString _userId;
    QString _name;
};

}  // namespace ui
