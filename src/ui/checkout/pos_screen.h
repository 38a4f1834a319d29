#pragma once
// The checkout: the page where the cashier builds the cart from scanned and typed codes, name
// searches and taps on the product catalogue, changes its lines, holds and resumes carts, picks
// the customer and pays. The cart, the held carts and the rules of a sale are the checkout
// service's (it outlives the screen); everything stored goes through the catalogue and the engine.
//
// The screen composes its widgets and runs what they ask: a CodeEntry (the code field and its
// live search) at the top of a CartPanel (the cart, its keys and totals), and a CatalogPanel
// (quick rows, category chips, the product grid). At 1000 px and wider the cart panel (520 wide,
// at the reading start) sits beside the catalogue; narrower, the cart panel is alone with a key
// that opens the catalogue as a full page. The shell's function keys reach the screen as its
// sales page (PosKeys). The rules of each change (limits, audits, paying) are the checkout
// service's; the screen asks the person (dialogs, approvals) and shows the answers.
//
// The operations that wait for a person (dialogs, approvals, the payment) are coroutines. Each
// re-reads the cart after its wait and touches the view only while the screen is still shown.
// Paying is guarded: while one payment runs, the pay key and F12 do nothing, and a posting that
// failed half way is looked up in the ledger before the cart can be paid again.
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "services/errors/engine_error.h"
#include "services/pricing/cart.h"
#include "ui/checkout/checkout_links.h"
#include "ui/checkout/function_keys.h"
#include "ui/checkout/pos_tiles.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QDialog;
class QLineEdit;
class QVBoxLayout;

namespace services {
class Catalog;
class Checkout;
struct Cashier;
enum class CartAction;
struct EditResult;
}  // namespace services

namespace ui {

class CartPanel;
class CodeEntry;
class Session;
struct ShopContext;

class PosScreen final : public QWidget, public PosKeys {
    Q_OBJECT

  public:
    // shop: the services and the signed-in session (its catalogue, checkout and reports must be
    // set, and it outlives the screen); links: the shift, printing and customer editor (the
    // program's own for any not given).
    explicit PosScreen(ShopContext& shop, CheckoutLinks links = {}, QWidget* parent = nullptr);
    ~PosScreen() override;

    QLineEdit* codeField() const;
    const std::optional<QList<data::Product>>& results() const;
    const std::optional<data::Sale>& lastSale() const { return _lastSale; }
    const QStringList& topIds() const { return _topIds; }
    bool paying() const { return _paying; }
    bool narrow() const { return _narrow; }
    const QString& categoryId() const { return _categoryId; }
    void setCategory(const QString& id);

    // Code entry
    QCoro::Task<> _submit(QString text, bool scanned = false);
    QCoro::Task<> _addProduct(data::Product product, std::optional<qint64> qty = std::nullopt);
    // Catalogue
    QCoro::Task<> _tapProduct(data::Product product);
    QCoro::Task<> _undoProduct(data::Product product);
    QCoro::Task<> _openCatalogSheet();
    // The products the catalogue shows and the best sellers, as the panels draw them.
    QList<data::Product> catalogList() const;
    QList<data::Product> _trendList() const;
    // The quick product edit (a tile's pencil, a line's menu), then the screen rebuilt.
    bool _canQuickEdit() const;
    QCoro::Task<> _quickEdit(QString productId, bool refocus);
    // The cashier for action, carrying the supervisor who approved it (asked over over, else
    // this screen, for reason) when the checkout asks for one; none when no approval was given.
    QCoro::Task<std::optional<services::Cashier>> _approved(services::CartAction action, QString reason,
                                                            QWidget* over = nullptr);
    // Runs edit as cashier; when the checkout answers that it lifts a discount beyond what the
    // cashier and the discount's approver cover, asks for the PIN of a supervisor who covers it
    // and runs it again carrying them (cashier keeps them). The last answer; none when no
    // supervisor approved or the screen is gone meanwhile.
    QCoro::Task<std::optional<services::EditResult>> _coveringDiscounts(
        services::Cashier& cashier, std::function<services::EditResult(const services::Cashier&)> edit);
    // Line actions (by the line's uid: a line gone meanwhile is left alone)
    QCoro::Task<> _removeLine(QString uid);
    QCoro::Task<> _editPrice(QString uid);
    QCoro::Task<> _lineDiscount(QString uid);
    QCoro::Task<> _setLineQty(QString uid, qint64 qty);
    QCoro::Task<> _askLineQty(QString uid);
    // Cart actions
    // Runs what a key, a click or a dialog does to the cart once the code the scanner sent for
    // this cart without an end key, if one still waits to submit itself, has gone into it (or
    // been refused aloud). Every action on the cart comes through here.
    void cartAction(std::function<QCoro::Task<>()> action);
    QCoro::Task<> _invoiceDiscount();
    void _hold();
    QCoro::Task<> _resume();
    QCoro::Task<> _holdOrResume();
    QCoro::Task<> _clear();
    QCoro::Task<> _pickCustomer();
    // Paying
    QCoro::Task<> _pay();
    QCoro::Task<> _afterSale(data::Sale sale);
    QCoro::Task<> _print(data::Sale sale, bool force = false, bool reprint = false);

    // The shell's function keys (F2 to F12) on this checkout.
    void posFocusSearch() override;
    void posPickCustomer() override;
    void posInvoiceDiscount() override;
    void posOpenCatalog() override;
    void posHoldOrResume() override;
    void posClear() override;
    void posPay() override;
    // F9's two halves: offer the held carts, hold this one.
    void posResume();
    void posHold();

    void focusCode();
    // Rebuilds the cart side now and the catalogue at the next turn of the event loop (the
    // catalogue's products, prices or stock may have changed).
    void _rebuild();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct PayGuard;
    void buildFrame();
    void connectCartKeys();
    void rebuildCart();
    void rebuildCatalog();
    // Rebuilds the catalogue at the next turn of the event loop; unless always, only when what
    // it shows (search, category, last tap, best sellers) differs from what it was built with.
    void scheduleCatalog(bool always = false);
    QString catalogSig() const;
    void applyLayout();
    QCoro::Task<> _afterPendingCode(std::function<QCoro::Task<>()> action);
    // What the catalogue's tiles and chips do on this screen.
    CatalogTaps catalogTaps();
    void _loadTop();
    bool shown() const;
    services::Actor actor() const;
    std::optional<services::CartLine> lineOf(const QString& uid) const;
    // Shows an edit's refusal or failure; true when the edit was done.
    bool showEdit(const services::EditResult& result);
    // The drop key of a held cart: approved, then dropped, and the dialog closed.
    QCoro::Task<> _dropHeld(QPointer<QDialog> dialog, qint64 seq);

    ShopContext& _shop;
    Session& _session;
    services::Checkout& _checkout;
    services::Catalog& _catalog;
    CheckoutLinks _links;
    CodeEntry* _codeEntry = nullptr;
    CartPanel* _cartPanel = nullptr;
    QWidget* _divider = nullptr;
    QWidget* _catalogHost = nullptr;
    QVBoxLayout* _catalogHostLayout = nullptr;
    QPointer<QWidget> _catalogPage;      // the full-page catalogue while open
    QPointer<QWidget> _catalogPageBody;  // where its catalogue panel goes, under its title

    QString _categoryId;
    std::optional<data::Sale> _lastSale;
    QStringList _topIds;
    std::optional<data::Product> _lastTapped;
    int _quickRoom = 0;  // the most quick rows the catalogue has shown
    bool _catalogOpen = false;
    bool _catalogDirty = false;
    bool _catalogForced = false;
    QString _catalogShown;  // what the catalogue panel was last built with
    bool _narrow = false;
    bool _paying = false;
    bool _topLoaded = false;
};

}  // namespace ui
