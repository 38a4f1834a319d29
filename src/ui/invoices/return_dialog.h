#pragma once
// Takes goods back from one posted sale: for each line what was sold and what is left to return,
// a field for the quantity and "All", the refund method (cash, card, wallet, or the customer's
// account when the sale has a customer), the refund total, and the button that posts the return.
//
// The amounts are the return plan's (services/pricing/return_plan.h). The commit button is enabled only
// while the total is above 0 and is disabled from the press until the engine answers, so a
// second press never posts a second return. A refusal or a storage failure is shown as an error
// toast and the dialog stays with its quantities; a return stored whose effects could not be
// applied closes the dialog, saying it completes by itself. The callers have the supervisor's approval and an
// open shift, and print the return's receipt themselves.
#include "data/sale.h"
#include "data/shift.h"
#include "services/pricing/return_plan.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

struct ShopContext;

class ReturnDialog final : public QDialog {
    Q_OBJECT

  public:
    // returned: what earlier returns took back (Engine::returnsOf); preselect: a product whose
    // first line with something left gets one unit (a weighed one all that is left), or empty.
    ReturnDialog(ShopContext& shop, data::Sale sale, services::SaleReturns returned, data::Shift shift,
                 const QString& preselect, QWidget* parent = nullptr);

    const services::ReturnPlan& plan() const { return _plan; }
    QString method() const { return _method; }
    // The return posted, once the dialog accepted.
    const std::optional<data::Sale>& posted() const { return _posted; }

    // Posts the return (the commit button's action); nothing while posting or with a total of 0.
    void commit();

  private:
    void chooseMethod(const QString& method);
    void refresh();

    ShopContext& _shop;
    services::ReturnPlan _plan;
    data::Shift _shift;
    QString _method = QStringLiteral("cash");
    bool _posting = false;
    std::optional<data::Sale> _posted;
    QList<QLineEdit*> _fields;
    QList<QPushButton*> _methods;
    QLabel* _total = nullptr;
    QPushButton* _commit = nullptr;
};

// Shows the dialog over the context's window; the posted return, or none when cancelled.
QCoro::Task<std::optional<data::Sale>> showReturnDialog(QWidget* context, ShopContext& shop, data::Sale sale,
                                                        services::SaleReturns returned, data::Shift shift,
                                                        QString preselect = {});

}  // namespace ui
