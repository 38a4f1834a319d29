#pragma once
// The goods receipt page: the supplier (or none, a cash purchase), the products by scan or
// search, each line's quantity, unit cost and (for products that track expiry) expiry date,
// and what is paid now, from the drawer or not. Saving posts the receipt, prints the goods
// received note by its route and closes the page; an error leaves every line as it was.
//
// The line fields change the line and the total as they are typed, without remaking the line
// (the cursor and text stay); a quantity or unit cost beyond what the engine takes shows no
// amount, and saving refuses it with the engine's message. A quantity above ten thousand units
// asks before saving: it is more likely a barcode typed into the field. Escape only closes the
// suggestions: leaving discards the receipt without asking, so only the back button leaves. The
// page reads the catalogue when it is built and at each search, and listens to nothing.
#include "data/product.h"
#include "data/purchase.h"
#include "data/supplier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace ui {

class MoneyField;
class ShiftState;
struct ShopContext;

class NewPurchase final : public QWidget {
    Q_OBJECT

  public:
    // One line of the receipt and its widgets.
    struct Line {
        data::Product product;
        qint64 qty = 1000;     // thousandths
        qint64 unitCost = 0;   // piasters
        qint64 expiry = 0;     // ms, 0 = none
        QWidget* card = nullptr;
        QLineEdit* qtyField = nullptr;
        QLineEdit* costField = nullptr;
        QPushButton* expiryButton = nullptr;  // null when the product's expiry is not kept
        QLabel* amount = nullptr;
    };

    NewPurchase(ShopContext& shop, ShiftState& shift, QWidget* parent = nullptr);

    const QList<Line>& lines() const { return _lines; }
    const QList<data::Product>& suggestions() const { return _suggestions; }
    // The sum of the lines' amounts, as the engine sums it; none while a line's quantity or
    // unit cost is beyond what the engine takes.
    std::optional<qint64> total() const;
    const std::optional<data::Supplier>& supplier() const { return _supplier; }

    // Adds qty (thousandths) of product: a new line at its cost, or that much more on its line.
    void add(const data::Product& product, qint64 qty = 1000);
    // Enter in the search: a scanned code first (a carton's code adds the carton's pieces, as at
    // the counter; a scale label one unit), then the first suggestion, else nothing.
    void submitSearch();
    // Picks the expiry of line i with the date picker.
    QCoro::Task<> pickExpiry(int i);
    // Posts, prints and closes; see the header's contract. Every failure is shown and gives the
    // save button back, except a receipt stored whose effects could not be applied: the page
    // then closes, saying the posting completes by itself.
    QCoro::Task<> save();

  signals:
    // After a successful save, before the page closes.
    void saved(const data::Purchase& purchase);
    // The page asks to be closed (it closes itself when it is a pushed page).
    void finished();

  private:
    // Says it is finished and leaves the pushed pages.
    void leave();
    // The lines as the engine takes them.
    QList<data::PurchaseLine> purchaseLines() const;
    void onSearchText(const QString& text);
    void showSuggestions();
    void removeLine(QWidget* card);
    void refreshTotal();
    int indexOf(const QWidget* card) const;

    ShopContext& _shop;
    ShiftState& _shift;
    std::optional<data::Supplier> _supplier;
    QList<Line> _lines;
    QList<data::Product> _suggestions;
    bool _saving = false;

    QComboBox* _supplierBox;
    QLineEdit* _search;
    QListWidget* _suggestBox;
    QVBoxLayout* _linesBox;
    QWidget* _empty;
    QLabel* _total;
    MoneyField* _paid;
    QPushButton* _drawer;
    QPushButton* _saveButton;
};

}  // namespace ui
