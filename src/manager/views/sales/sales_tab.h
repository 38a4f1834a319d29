#pragma once
// The recent invoices of every linked shop computer (or one), newest first, searched by number,
// cashier or customer, with their count and net; one opens in a details sheet that can void it
// on the computer that made it.
#include "manager/logic/reports/reports.h"
#include "manager/views/kit/page_bar.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace manager::views {

class DevicePicker;

class SaleDetails;
class SaleListModel;

class SalesTab final : public QWidget {
    Q_OBJECT

  public:
    explicit SalesTab(MgrData& mgr, QWidget* parent = nullptr);
    MgrBar* bar() const { return _bar; }

    const std::optional<QString>& device() const { return _dev; }
    const QList<SaleRecord>& sales() const { return _sales; }
    const QList<SaleRecord>& shown() const;
    bool busy() const { return _busy; }
    const std::optional<QString>& error() const { return _error; }
    void setQuery(const QString& text);
    void pick(const std::optional<QString>& dev);

    QCoro::Task<> load(bool force = false);
    // Opens the details sheet of a sale.
    SaleDetails* details(const SaleRecord& record);
    // Asks the reason over the sheet; a blank one or a cancel leaves the sheet open. Then the
    // sheet closes and the computer that made the sale voids it.
    QCoro::Task<> voidSale(SaleRecord record, QPointer<QDialog> sheet);

  private:
    void _refresh();

    MgrData& _mgr;
    std::optional<QString> _dev;
    QString _query;
    bool _busy = false;
    std::optional<QString> _error;
    QList<SaleRecord> _sales;

    MgrBar* _bar;
    DevicePicker* _choice;
    QLineEdit* _field;
    QLabel* _count;
    QLabel* _net;
    QProgressBar* _busyBar;
    QStackedWidget* _body;
    QListView* _list;
    SaleListModel* _model;
    QWidget* _empty = nullptr;
};

}  // namespace manager::views
