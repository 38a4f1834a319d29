#pragma once
// The shift and drawer page: the open shift's figures (expected cash, net sales, returns), the
// drawer's cash by kind and the takings by payment method; deposits, withdrawals and drops to
// the safe with their voucher; the running report (X) and the close with a cash count (Z); and
// the log of closed shifts of every computer, with a reprint of each Z.
//
// The figures are read again on every change of the shift held or of the posting engine. A
// second press of the close while one runs does nothing. Print failures never undo what was
// written: after a close the failure is shown, after a cash move it is not.
#include "data/shift.h"
#include "services/history/shift_summary.h"
#include "ui/shift/shift_docs.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <exception>
#include <optional>

class QVBoxLayout;

namespace ui {

class ShiftState;
struct ShopContext;

class ShiftScreen final : public QWidget {
    Q_OBJECT

  public:
    ShiftScreen(ShopContext& shop, ShiftState& shift, ShiftDocs docs, QWidget* parent = nullptr);

    const std::optional<services::ShiftSummary>& summary() const { return _summary; }
    const QList<data::Shift>& closedShifts() const { return _closed; }
    bool closing() const { return _closing; }

    // Reads the figures and the log again and redraws.
    void load();
    // The actions of the buttons; each answers once done (a dialog cancelled ends it early).
    QCoro::Task<> openShift();
    QCoro::Task<> move(QString type);
    QCoro::Task<> xReport();
    QCoro::Task<> close();
    QCoro::Task<> reprint(data::Shift shift);

  private:
    void rebuild();
    // A storage failure of an action: written to the console, shown as an error toast with the
    // message (its {0} the failure's words), and the shift and figures read again.
    void storageFailed(const QString& message, const std::exception& e);

    ShopContext& _shop;
    ShiftState& _shift;
    ShiftDocs _docs;
    bool _loaded = false;
    bool _closing = false;
    std::optional<services::ShiftSummary> _summary;
    QList<data::Shift> _closed;
    QVBoxLayout* _column;
    QWidget* _body = nullptr;
};

// The close dialog's difference line for counted against expected cash: text and colour.
struct VarianceLine {
    QString text;
    QColor color;  // for pills that paint it
    QString tone;  // the text role (setTone) of the same colour
};
VarianceLine varianceLine(qint64 counted, qint64 expected);

}  // namespace ui
