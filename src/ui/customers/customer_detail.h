#pragma once
// A customer's account page, pushed over the customers list (its title bar, with the edit and
// statement actions, is the pushed page's): the balance (and the points when the shop keeps
// points), the account's entries newest first, a payment from the customer with its voucher,
// a balance adjustment and the printed statement.
//
// The figures follow every catalogue change; the entries are read again only when the page
// opens, after each payment and adjustment, and before a statement is printed, so a printed
// statement's lines always add up to the due it prints. An adjustment writes money off or on
// the account: it always takes a supervisor's PIN, whoever is signed in, and is audited.
#include "data/customer.h"
#include "data/ledger_entry.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace ui {

class LedgerView;
class StalePage;
class ShiftState;
struct ShopContext;

// The payment dialog: the amount (above 0) and the method key, or none when cancelled.
QCoro::Task<std::optional<std::pair<qint64, QString>>> askCustomerPayment(QWidget* context, qint64 balance);

class CustomerDetail final : public QWidget {
    Q_OBJECT

  public:
    CustomerDetail(ShopContext& shop, ShiftState& shift, QString customerId, QWidget* parent = nullptr);

    const QString& customerId() const { return _id; }
    bool loading() const { return _loading; }
    const QList<data::LedgerEntry>& entries() const { return _entries; }

    // Reads the account's entries again.
    void load();
    QCoro::Task<> pay();
    QCoro::Task<> adjust();
    QCoro::Task<> edit();
    QCoro::Task<> printStatement();

  private:
    void rebuild();
    std::optional<data::Customer> customer() const;

    ShopContext& _shop;
    ShiftState& _shift;
    QString _id;
    bool _loading = true;
    StalePage* _follower;
    QList<data::LedgerEntry> _entries;
    QVBoxLayout* _column;
    QWidget* _body = nullptr;
    LedgerView* _ledger = nullptr;
};

}  // namespace ui
