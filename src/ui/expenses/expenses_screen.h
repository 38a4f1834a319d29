#pragma once
// The expenses page: one calendar month of expenses (its total, its five largest categories
// and every expense, newest first), stepping a month at a time without limit, and the
// recording of a new expense from the drawer of the open shift or from outside it, with its
// voucher. It listens to nothing: it reads the month again when opened, stepped or after a
// new expense.
//
// An amount below one piaster is refused with the engine's own words before any shift is
// asked for, so an empty expense from the drawer never opens a shift.
#include "data/expense.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;
class QLabel;

namespace ui {

class ShiftState;
struct ShopContext;

// What the new-expense dialog answered.
struct NewExpense {
    QString category;
    qint64 amount = 0;  // 0 when the field was empty or unreadable
    QString note;       // trimmed
    bool fromDrawer = true;
};

// The new-expense dialog; none when cancelled or dismissed. The dialog itself checks nothing.
QCoro::Task<std::optional<NewExpense>> askNewExpense(QWidget* context);

class ExpensesScreen final : public QWidget {
    Q_OBJECT

  public:
    ExpensesScreen(ShopContext& shop, ShiftState& shift, QWidget* parent = nullptr);

    QDate month() const { return _month; }
    const QList<data::Expense>& expenses() const { return _list; }

    void nextMonth();
    void previousMonth();
    // Reads the shown month again and redraws.
    void load();
    // Asks for a new expense and records it.
    QCoro::Task<> add();

  private:
    void rebuild();

    ShopContext& _shop;
    ShiftState& _shift;
    QDate _month;
    QList<data::Expense> _list;
    QVBoxLayout* _column;
    QWidget* _body = nullptr;
};

}  // namespace ui
