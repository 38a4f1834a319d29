#pragma once
// The selling tab: a linked shop computer's sellable products as tiles, a cart built by
// tapping, weighing or scanning, cash, card or wallet, and the whole cart sent as one sale
// that the computer records in its open shift.
#include "manager/logic/catalog/catalog.h"
#include "manager/views/kit/page_bar.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace manager::views {

class DevicePicker;

class TileModel;

class SellTab final : public QWidget {
    Q_OBJECT

  public:
    explicit SellTab(MgrData& mgr, ScanFn scan = {}, QWidget* parent = nullptr);

    const std::optional<QString>& device() const { return _dev; }
    const QList<MProduct>& sellable() const { return _sellable; }
    const Cart& cart() const { return _cart; }
    const QString& pay() const { return _pay; }
    bool selling() const { return _selling; }
    qint64 total() const { return _cart.total(_sellable); }
    int count() const { return _cart.count(); }
    void setSearch(const QString& text);
    void setPay(const QString& key);
    // Picks a device as the picker does: the cart empties and its products load.
    void pick(const QString& dev);

    QCoro::Task<> load(bool force = false);
    void add(const MProduct& product, qint64 qty = 1000);
    // A tapped tile or a scanned product: a weighed one asks its weight first.
    QCoro::Task<> tap(MProduct product);
    QCoro::Task<> scan();
    QCoro::Task<> cartSheet();
    QCoro::Task<> sell();
    // Cart changes as the sheet makes them.
    void plus(const QString& id);
    void minus(const QString& id);
    void clearCart();

  signals:
    void cartChanged();

  private:
    void _refresh();
    std::optional<MProduct> _byId(const QString& id) const;

    MgrData& _mgr;
    ScanFn _scan;
    std::optional<QString> _dev;
    QList<MProduct> _sellable;
    Cart _cart;
    QString _pay = QStringLiteral("cash");
    QString _search;
    bool _loading = false;
    bool _selling = false;

    DevicePicker* _choice;
    QLineEdit* _field;
    QProgressBar* _busy;
    QStackedWidget* _body;
    QListView* _grid;
    TileModel* _model;
    QWidget* _empty = nullptr;
    QWidget* _panel;
    QButtonGroup* _payGroup;
    QPushButton* _items;
    QPushButton* _sell;
    QLabel* _where;
};

}  // namespace manager::views
