#pragma once
// The sales journal (the invoices destination): the sales, returns and voids of a period,
// filtered by type and by a search text, with their count and net amount; a row opens the
// invoice; Enter in the search field opens the invoice its text names (digits alone by their
// last digits).
//
// Unnarrowed, the page reads only the newest rows it shows and takes its figures from the
// period's month summaries (services/back_office/invoice_list.h): a year opens without decoding a hundred
// thousand sales. A type or a search text narrows the list from every entry of the period,
// read once when first needed and kept until the next reload: a month at a time between the
// window's turns, under a progress line whose stop button takes the narrowing back.
//
// The list follows the posting engine only while it is shown. Hidden, a posting marks it stale
// and it reloads once when shown again, so a sale at the counter never re-reads the history
// behind it. Shown, postings reload it once per turn of the event loop. Reloaded sales keep the
// objects of the rows they replace, so an invoice dialog open over the list and the list show
// the same sale.
#include "ui/invoices/invoice_filter.h"

#include "services/back_office/invoice_list.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace ui {

struct ShopContext;
class ShiftState;
class CardList;
template <typename Row>
class CardRows;
class KpiTile;
class StalePage;

class InvoicesScreen final : public QWidget {
    Q_OBJECT

  public:
    InvoicesScreen(ShopContext& shop, ShiftState& shift, QWidget* parent = nullptr);

    const QString& period() const { return _period; }
    const QString& type() const { return _type; }
    void setPeriod(const QString& key);
    void setType(const QString& key);
    QLineEdit* searchField() const { return _search; }
    // At most this many rows are built, the newest; the figures count every row kept.
    static constexpr int kMaxRows = 400;
    // Rows made, and filtered, per turn of the window while every entry of the period is read.
    static constexpr qsizetype kRowsPerTurn = 2000;

    CardList* list() const { return _list; }
    CardRows<SaleRef>* rows() const { return _rows; }

    // The loaded sales, newest first (every one of the period once a type or a search narrowed
    // the list, else the newest kMaxRows), and what the filters keep of them.
    const QList<SaleRef>& sales() const { return _sales; }
    QList<SaleRef> filtered() const;
    // Whether the type or the search text narrows the list.
    bool narrowed() const;
    bool isStale() const;
    // How many times the sales were read (for tests and the benchmark).
    int loads() const { return _loads; }

    // Reads the period's sales: the newest rows now, every entry a month per turn.
    void load();
    // Whether every entry of the period is being read.
    bool reading() const { return _reading != nullptr; }
    // Stops the read of every entry and shows the period's newest rows, unnarrowed.
    void stopReading();
    // Opens the invoice the search text names; nothing when none does.
    QCoro::Task<> openTyped();
    QCoro::Task<> open(SaleRef sale);

  private:
    // Reads every entry of the period when the list is narrowed and only the newest were read.
    void filterChanged();
    void refreshView();
    // refreshView with what the filters keep already worked out.
    void showKept(const QList<SaleRef>& kept);
    // One month of the read under way; shows the rows once it is done.
    void readStep();
    // Shows what was read: every entry when whole, else the newest with the period's figures.
    void showRead(QList<data::Sale> read, bool whole, const services::InvoiceFigures& figures);
    // The row of a sale read again: the object of the row it had, else a new one.
    SaleRef rowOf(data::Sale&& read) const;
    // Shows these rows; kept, when given, is what the filters keep of them.
    void showSales(QList<SaleRef> sales, bool whole, const services::InvoiceFigures& figures,
                   const std::optional<QList<SaleRef>>& kept);

    ShopContext& _shop;
    ShiftState& _shift;
    QString _period = QStringLiteral("today");
    QString _type = QStringLiteral("all");
    services::InvoiceList _invoices;
    QList<SaleRef> _sales;
    bool _whole = false;                // _sales holds every entry of the period
    services::InvoiceFigures _figures;  // of the period, read with the newest rows
    bool _loading = true;
    int _loads = 0;
    StalePage* _follower = nullptr;
    std::unique_ptr<services::InvoiceReading> _reading;
    QTimer _stepper;  // the read's next month, after the window's turn
    // The rows of the read under way, made a month per turn, and what its type and search keep of them.
    QHash<QString, SaleRef> _rowsById;  // the rows shown when it began
    QList<data::Sale> _arrived;         // the entries taken last, made into rows from _arrivedAt on
    qsizetype _arrivedAt = 0;
    bool _allTaken = false;  // _arrived holds the read's last entries
    QList<SaleRef> _readRows;
    QList<SaleRef> _readKept;
    QString _readType;
    QString _readQuery;
    QWidget* _readingLine = nullptr;
    QLabel* _readingText = nullptr;
    QProgressBar* _progress = nullptr;
    QLineEdit* _search = nullptr;
    QHash<QString, QPushButton*> _periodButtons;
    QHash<QString, QPushButton*> _typeButtons;
    KpiTile* _count = nullptr;
    KpiTile* _net = nullptr;
    QStackedWidget* _body = nullptr;
    CardRows<SaleRef>* _rows = nullptr;
    CardList* _list = nullptr;
};

}  // namespace ui
