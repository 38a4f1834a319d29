#pragma once
// The scale label tab: the weighing label's size and content, the scale barcodes' prefixes and
// a test label.
#include <QCoro/QCoroTask>

class QWidget;

namespace data {
struct Product;
}
namespace services {
class Catalog;
}

namespace ui {

struct ShopContext;

QWidget* labelTab(ShopContext& shop, QWidget* parent);

// The product a test label is printed for: the catalogue's first active weighed product, else
// a sample cheese that is never stored (240.00 a kilogram, PLU 00123, 30 days' shelf life).
data::Product testLabelProduct(const services::Catalog* catalog);

// Prints one label for 350 g of testLabelProduct, forced, and says how it went in a toast over
// context (red when the printer failed).
QCoro::Task<> printTestLabel(QWidget* context, ShopContext& shop);

}  // namespace ui
