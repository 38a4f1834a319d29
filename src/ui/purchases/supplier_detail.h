#pragma once
// A supplier's account, pushed inside the purchases destination: what the shop owes them, the
// payment button, and their ledger, newest first. The title bar carries the supplier's name and
// the edit button. The balance and the name follow the catalogue; the ledger is read when the
// page opens and after each payment.
#include "data/ledger_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace ui {

class CardList;
class KpiTile;
class PageBar;
class ShiftState;
class StalePage;
struct ShopContext;
template <typename Row>
class CardRows;

class SupplierDetail final : public QWidget {
    Q_OBJECT

  public:
    SupplierDetail(ShopContext& shop, ShiftState& shift, QString supplierId, QWidget* parent = nullptr);

    // Takes the title bar the page was pushed under: the name and the edit button go there.
    void attachBar(PageBar* bar);
    const QString& supplierId() const { return _id; }
    // The ledger as read (oldest first).
    const QList<data::LedgerEntry>& ledger() const { return _ledger; }
    // The ledger's rows as shown (newest first).
    const QList<data::LedgerEntry>& shown() const;
    QString balanceText() const;

    void load();
    // The payment: dialog, checks, shift when from the drawer, posting, voucher, reload.
    QCoro::Task<> pay();
    QCoro::Task<> edit();

  private:
    void refresh();

    ShopContext& _shop;
    ShiftState& _shift;
    QString _id;
    QList<data::LedgerEntry> _ledger;
    PageBar* _bar = nullptr;
    QStackedWidget* _stack;
    KpiTile* _balance;
    CardRows<data::LedgerEntry>* _rows;
    CardList* _list;
    StalePage* _stale;
};

// The title of a ledger entry: "مشتريات" for a purchase, else "دفعة", a blank and its ref.
QString ledgerTitle(const data::LedgerEntry& entry);

}  // namespace ui
