#pragma once
// The store tab: the branch and device codes, the device's name, the country and the currency
// symbol, with a shortcut to the receipt design tab.
class QWidget;

namespace ui {

struct ShopContext;

QWidget* storeTab(ShopContext& shop, QWidget* parent);

}  // namespace ui
