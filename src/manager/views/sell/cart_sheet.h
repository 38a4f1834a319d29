#pragma once
// The selling tab's invoice sheet: one line per cart entry with its amount, minus and plus,
// and a clear button. Every change goes through the tab, which redraws the sheet and itself.
#include <QDialog>
#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace manager::views {

class SellTab;

class CartSheet final : public QDialog {
    Q_OBJECT

  public:
    CartSheet(SellTab& tab, QWidget* parent = nullptr);
    // Shows the sheet and waits until it is dismissed; the sheet then deletes itself.
    QCoro::Task<> run();
    void rebuild();

  private:
    SellTab& _tab;
    QWidget* _lines = nullptr;
    QVBoxLayout* _col;
};

}  // namespace manager::views
