#pragma once
// The checkout's cart panel: the code entry at its top, the customer, held-carts and catalogue
// keys, the cart's lines with their keys and menu, and the totals with the discount, hold, clear
// and pay keys and the last invoice. It shows the checkout service's cart and held carts as they
// are now, redrawing on every change, and sends each key the cashier presses to the screen as a
// signal: what a key does (a dialog, an approval, a payment) is the screen's.
//
// Rows are kept while what they show is unchanged: a scan builds one new row, not the whole
// cart again, so the counter keeps up with a scanner on a long cart.
//
// On a short screen (1280 x 720, 1366 x 768) the panel is compact: lower line rows, the totals'
// figures two to a row and the pay key beside the discount, hold and clear keys, so a basket
// being scanned shows four lines or more with nothing of the totals left out.
#include "data/sale.h"
#include "services/pricing/cart.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace services {
class AppSettings;
class Catalog;
class Checkout;
}  // namespace services

namespace ui {

class CartPanel final : public QWidget {
    Q_OBJECT

  public:
    // The checkout, catalogue and settings outlive the panel; entry (the code entry) is placed
    // at its top and becomes its child; canQuickEdit says whether a line's menu offers the
    // product's own edit.
    CartPanel(services::Checkout& checkout, const services::Catalog& catalog, const services::AppSettings& settings,
              QWidget* entry, std::function<bool()> canQuickEdit, QWidget* parent = nullptr);

    // Draws the cart, the customer, the held count and the totals as the checkout holds them.
    void refresh();
    // While a payment runs, the pay key is off.
    void setPaying(bool paying);
    // The last posted sale, shown under the pay key with its reprint key.
    void setLastSale(const std::optional<data::Sale>& sale);
    // Narrow: the panel fills the screen and shows the key that opens the catalogue.
    void setNarrow(bool narrow);

  signals:
    void pickCustomerPressed();
    void heldPressed();
    void catalogPressed();
    void invoiceDiscountPressed();
    void holdPressed();
    void clearPressed();
    void payPressed();
    void reprintPressed(const data::Sale& sale);
    // A line's keys, by the line's uid.
    void removeLinePressed(const QString& uid);
    void pricePressed(const QString& uid);
    void lineDiscountPressed(const QString& uid);
    void qtyPressed(const QString& uid);     // the amount key of a counted line
    void weightPressed(const QString& uid);  // the amount key of a weighed line
    void qtyStepped(const QString& uid, qint64 qty);
    void quickEditPressed(const QString& productId);

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* lineRow(const services::CartLine& line, const data::SaleLine* calc);
    QWidget* totalsBox(const services::CartTotals& totals);

    services::Checkout& _checkout;
    const services::Catalog& _catalog;
    const services::AppSettings& _settings;
    std::function<bool()> _canQuickEdit;
    QPushButton* _customerButton = nullptr;
    QPushButton* _heldButton = nullptr;
    QPushButton* _catalogButton = nullptr;
    QScrollArea* _linesScroll = nullptr;
    QVBoxLayout* _linesLayout = nullptr;
    QWidget* _cartEmpty = nullptr;
    QVBoxLayout* _totalsHost = nullptr;
    // The row shown for each line uid, with what it shows, reused while that is unchanged.
    struct ShownRow {
        QString sig;
        QPointer<QWidget> widget;
    };
    QHash<QString, ShownRow> _rows;
    // The row of the line last added or changed: kept in view once the list is laid out.
    QPointer<QWidget> _lastTouched;
    void showLastTouched();
    std::optional<data::Sale> _lastSale;
    bool _paying = false;
    bool _compact = false;
};

}  // namespace ui
