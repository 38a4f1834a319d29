#pragma once
// The products destination: the catalogue's products with a live search, a category filter and
// a chip that brings stopped products into the list; each row the category's colour, name,
// barcode and PLU, price, the cost for users who may see it, and the stock level as a pill. A
// row opens the product editor; the tool row opens the editor for a new product, the
// categories, and the product tools (bulk add, smart arrange, CSV) when the build has them.
//
// The list reads the catalogue on every refresh and changes nothing itself. It follows the
// catalogue's changes once per turn of the event loop, and not at all while the shell keeps
// the page hidden (it refreshes when shown), so a sale at the counter costs it nothing. A
// refresh keeps the search text, focus and scroll position.
#include "data/product.h"
#include "ui/widgets/card_list.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {

struct ShopContext;

// The tools of the products screen that live in other feature folders. An empty one answers
// the tap with the "not in this build yet" toast.
struct ProductTools {
    // Each runs over context and finishes when its dialog closes; the screen refreshes then.
    std::function<QCoro::Task<>(QWidget* context)> bulkAdd;
    std::function<QCoro::Task<>(QWidget* context)> smartArrange;
    std::function<QCoro::Task<>(QWidget* context)> importExport;
};

// One row of the list, as read at the refresh.
struct ProductRow {
    data::Product product;
    QColor bar;        // the category's colour; slate grey without a known category
    qint64 level = 0;  // thousandths
};

// The pill of a stock level: red at 0 or below; amber above 0 up to a reorder level of at
// least one thousandth; green otherwise.
QColor stockPillColor(qint64 level, qint64 minStock);
// The level in the product's form, a blank and its unit's label (nothing for an unknown unit).
QString stockPillText(const data::Product& product, qint64 level);

// How a row's name is drawn: a stopped product in grey and struck through.
struct NameLook {
    QColor color;
    bool struck = false;
};
NameLook nameLook(const data::Product& product);

class ProductsScreen final : public QWidget {
    Q_OBJECT

  public:
    // shop's catalogue must be set; shop outlives the screen.
    explicit ProductsScreen(ShopContext& shop, ProductTools tools = {}, QWidget* parent = nullptr);

    static constexpr int kLimit = 500;

    const CardRows<ProductRow>& rows() const { return *_rows; }
    CardList* list() const { return _list; }
    QLineEdit* searchField() const { return _search; }
    const QString& categoryId() const { return _categoryId; }
    bool showStopped() const { return _showStopped; }
    StalePage& follower() const { return *_follower; }
    // Whether the rows show the cost (the signed-in user may see it).
    bool showsCost() const { return _viewCost; }

    void setCategory(const QString& id);
    void setShowStopped(bool on);
    // Reads the catalogue again now.
    void refresh();

    // The actions of the tool row and of a row's tap; each finishes when its dialog closes.
    QCoro::Task<> openEditor(std::optional<data::Product> product);
    QCoro::Task<> openCategories();

  private:
    void buildCategoryChoices();
    void paintRow(const CardPaint& card) const;
    void runTool(const std::function<QCoro::Task<>(QWidget*)>& tool);
    QCoro::Task<> awaitTool(std::function<QCoro::Task<>(QWidget*)> tool);

    ShopContext& _shop;
    ProductTools _tools;
    CardRows<ProductRow>* _rows;
    CardList* _list;
    QLineEdit* _search;
    QComboBox* _category;
    QPushButton* _stopped;
    StalePage* _follower;
    QString _categoryId;
    bool _showStopped = false;
    bool _viewCost = false;
};

}  // namespace ui
