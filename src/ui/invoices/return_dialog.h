#pragma once
// Takes goods back from one posted sale: for each line what was sold and what is left to return,
// a field for the quantity and "All", the refund method (cash, card, wallet, the customer's account
// when the sale has a customer, points when it was paid in them), the refund total, and the button
// that posts the return.
//
// The refund goes back where the sale's money came from (services/pricing/refund_sources.h): the
// account's part to the account and the points' part to the points, the method chosen takes the
// rest. It starts at the method the sale took the most in, and money is offered only while the
// sale's money is not all given back.
//
// The amounts are the return plan's (services/pricing/return_plan.h). The commit button is enabled only
// while the total is above 0 and is disabled from the press until the engine answers, so a
// second press never posts a second return. A refusal or a storage failure is shown as an error
// toast and the dialog stays with its quantities; a return stored whose effects could not be
// applied closes the dialog with the return as the ledger holds it, and with the words that say
// it completes by itself. The callers have the supervisor's approval and an open shift, and say
// the return and print its receipt themselves (announceReturn).
#include "data/sale.h"
#include "data/shift.h"
#include "services/pricing/refund_sources.h"
#include "services/pricing/return_plan.h"
#include "ui/dialogs/posting_failure.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

struct ShopContext;

// A return posted, as the ledger holds it. waiting: when the disk refused its effects, the words
// that say it is stored and completes by itself (said in place of the word that it is done);
// empty when it completed at once. Its receipt is printed either way: the customer is refunded.
struct PostedReturn {
    data::Sale sale;
    QString waiting{};
};

// What posting a return answered: the return posted (also one stored whose completion waits), or
// else the failure to say.
struct ReturnPosting {
    std::optional<PostedReturn> posted;
    std::optional<PostingFailure> failure;
};
// Runs post (the engine's commitReturn) and answers it as above; only a refusal or a failure that
// stored nothing leaves the return to be entered again.
ReturnPosting postReturn(const std::function<data::Sale()>& post);

// Says posted over where (done, or that its completion waits) and prints its receipt, a refused
// print said after it; done: the words of a return completed at once.
QCoro::Task<> announceReturn(QWidget* where, ShopContext& shop, PostedReturn posted, QString done);

class ReturnDialog final : public QDialog {
    Q_OBJECT

  public:
    // returned: what earlier returns took back (Engine::returnsOf); preselect: a product whose
    // first line with something left gets one unit (a weighed one all that is left), or empty.
    ReturnDialog(ShopContext& shop, data::Sale sale, services::SaleReturns returned, data::Shift shift,
                 const QString& preselect, QWidget* parent = nullptr);

    const services::ReturnPlan& plan() const { return _plan; }
    QString method() const { return _method; }
    // The return posted, once the dialog accepted; waiting() as PostedReturn's.
    const std::optional<data::Sale>& posted() const { return _posted; }
    const QString& waiting() const { return _waiting; }

    // Posts the return (the commit button's action); nothing while posting or with a total of 0.
    void commit();

  private:
    void chooseMethod(const QString& method);
    void refresh();

    ShopContext& _shop;
    // Worked out before the plan takes the sale.
    services::RefundSources _sources;
    services::ReturnPlan _plan;
    data::Shift _shift;
    QString _method;
    bool _posting = false;
    std::optional<data::Sale> _posted;
    QString _waiting;
    QList<QLineEdit*> _fields;
    QList<QPushButton*> _methods;
    QLabel* _total = nullptr;
    QPushButton* _commit = nullptr;
};

// Shows the dialog over the context's window; the posted return, or none when cancelled.
QCoro::Task<std::optional<PostedReturn>> showReturnDialog(QWidget* context, ShopContext& shop,
                                                          data::Sale sale, services::SaleReturns returned,
                                                          data::Shift shift, QString preselect = {});

}  // namespace ui
