#pragma once
// The quick product edit of the checkout: a cashier corrects a product without leaving the
// sale. The checkout says what the cashier may change: with "priceChange" only its permanent
// price; with "products" also its name, barcode, category and active flag. Opened from a
// catalogue tile's pencil and a cart line's menu.
//
// The dialog works on a copy of the catalogue's product: the catalogue changes only when the
// save succeeded. A barcode another product rings up is refused, as the product editor does;
// a failed write is shown in the dialog, which stays open, and the product stays as stored.
#include "data/product.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace ui {

struct ShopContext;

// Shows the dialog over context for the catalogue's product of that id. Without the right: the
// error toast "مفيش صلاحية لتعديل الأصناف" and false. Answers true when the product was saved;
// false for a cancel, a dismiss, or a product the catalogue no longer holds.
QCoro::Task<bool> showQuickEditProduct(QWidget* context, ShopContext& shop, QString productId);

}  // namespace ui
