#pragma once
// The purchases destination: what the shop owes its suppliers, the goods receipts of the last
// 180 days with their reprint, and the active suppliers with their balances. It opens the
// goods receipt page and a supplier's account as pages pushed inside the destination.
//
// The suppliers and the payables follow the catalogue (a change while hidden marks the page
// stale; it refreshes when shown). The receipts are read when the screen opens and after the
// goods receipt page closes.
#include "data/purchase.h"
#include "data/supplier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QTabWidget;

namespace ui {

class CardList;
class KpiTile;
class NewPurchase;
class PushedPages;
class ShiftState;
class StalePage;
class SupplierDetail;
struct ShopContext;
template <typename Row>
class CardRows;

// The balance pill of a supplier: text and whether it is red (the shop owes them).
struct BalancePill {
    QString text;
    bool owed = false;
};
BalancePill supplierPill(qint64 balance);
// The amber pill of what is left to pay on a receipt ("متبقي {0}"), none when less than a piaster.
std::optional<QString> remainingPill(const data::Purchase& purchase);

class PurchasesScreen final : public QWidget {
    Q_OBJECT

  public:
    enum Tab { Suppliers = 0, Receipts = 1 };

    PurchasesScreen(ShopContext& shop, ShiftState& shift, QWidget* parent = nullptr);

    PushedPages* pages() const { return _pages; }
    QTabWidget* tabs() const { return _tabs; }
    CardList* list(Tab tab) const { return tab == Suppliers ? _supplierList : _receiptList; }
    const QList<data::Supplier>& suppliers() const;
    const QList<data::Purchase>& receipts() const;
    QString figure(int i) const;

    // Reads the receipts of the last 180 days again.
    void loadReceipts();
    // The pushed pages.
    NewPurchase* newPurchase();
    SupplierDetail* openSupplier(const QString& id);
    QCoro::Task<> newSupplier();
    QCoro::Task<> reprint(data::Purchase purchase);

  private:
    void refresh();

    ShopContext& _shop;
    ShiftState& _shift;
    PushedPages* _pages;
    QTabWidget* _tabs;
    KpiTile* _payables;
    KpiTile* _bought;
    CardRows<data::Supplier>* _supplierRows;
    CardRows<data::Purchase>* _receiptRows;
    CardList* _supplierList;
    CardList* _receiptList;
    StalePage* _stale;
};

}  // namespace ui
