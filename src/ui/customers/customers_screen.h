#pragma once
// The customers page: the active customers found by name or phone (only the debtors when
// asked), the largest balance first, each with what it owes or is owed; the total of every
// debt (inactive customers' too) and the number of active customers, whatever the search; the
// form for a new customer; and a customer's account page, pushed over the list.
//
// Refreshed on every catalogue change while shown; hidden, it marks itself stale and refreshes
// when shown again. The list is painted, so a shop of thousands of customers scrolls lightly.
#include "data/customer.h"
#include "ui/customers/customer_detail.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

class CardList;
class PushedPages;
struct CardPaint;
class StalePage;
class ShiftState;
template <typename Row>
class CardRows;
struct ShopContext;

// How a balance shows in its pill: owes (red), credit without its sign (blue) or settled (green).
struct BalanceLook {
    QString text;
    QColor color;
};
BalanceLook balanceLook(qint64 balance);

class CustomersScreen final : public QWidget {
    Q_OBJECT

  public:
    CustomersScreen(ShopContext& shop, ShiftState& shift, QWidget* parent = nullptr);

    // The customers listed now, in their order.
    const QList<data::Customer>& shown() const;
    CardList* list() const { return _list; }
    // The account page open over the list, or null.
    CustomerDetail* detail() const { return _detail; }
    PushedPages* pages() const { return _pages; }

    void setDebtorsOnly(bool on);
    void openAccount(const QString& customerId);
    void closeAccount();
    void rebuild();

  private:
    void fill();
    void paintRow(const CardPaint& card) const;
    QString catalogName(const QString& customerId) const;

    ShopContext& _shop;
    ShiftState& _shift;
    bool _debtorsOnly = false;
    PushedPages* _pages;
    QWidget* _listPage;
    QLineEdit* _search;
    QPushButton* _debtors;
    QVBoxLayout* _figures;
    CardRows<data::Customer>* _rows;
    CardList* _list;
    StalePage* _follower;
    QPointer<CustomerDetail> _detail;
};

}  // namespace ui
