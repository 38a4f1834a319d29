#pragma once
// The products tab: one shop computer's catalogue from its stock mirror in the cloud, searched
// and filtered, counted with the camera, and opened in the product editor. Changes are
// commands; the list reloads 2 s after one, once the computer has uploaded its new mirror.
#include "manager/logic/catalog/catalog.h"
#include "manager/views/kit/page_bar.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace manager::views {

class DevicePicker;

class ProductListModel;

class ProductsTab final : public QWidget {
    Q_OBJECT

  public:
    explicit ProductsTab(MgrData& mgr, ScanFn scan = {}, QWidget* parent = nullptr);

    const std::optional<QString>& device() const { return _dev; }
    const QList<MProduct>& products() const { return _products; }
    const QList<MProduct>& visible() const;
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    void setSearch(const QString& text);
    // Picks a device as the picker does; search and filter stay.
    void pick(const QString& dev);
    void setFilter(StockFilter filter);
    // The wait before the reload after a change (2 s; tests shorten it).
    void setReloadDelayMs(int ms) { _reloadDelayMs = ms; }

    QCoro::Task<> load(bool force = false);
    QCoro::Task<> open(MProduct product);
    QCoro::Task<> reloadSoon();
    QCoro::Task<> scanSearch();
    QCoro::Task<> add(QString barcode = {});
    QCoro::Task<> quickCount();

  private:
    void _refresh();
    void _showBody(QWidget* body);

    MgrData& _mgr;
    ScanFn _scan;
    std::optional<QString> _dev;
    QString _search;
    StockFilter _filter = StockFilter::all;
    QList<MProduct> _products;
    bool _loading = false;
    std::optional<QString> _error;
    int _reloadDelayMs = 2000;

    DevicePicker* _choice;
    QLineEdit* _field;
    QList<QPushButton*> _chips;
    QButtonGroup* _chipGroup;
    QProgressBar* _busy;
    QStackedWidget* _body;
    QListView* _list;
    ProductListModel* _model;
    QWidget* _empty = nullptr;
    QToolButton* _count = nullptr;
    QPushButton* _add;
};

}  // namespace manager::views
