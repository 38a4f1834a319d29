#pragma once
// The pages of the shell's destinations, one builder per destination. A destination whose
// screen is not in this build shows a plain page that says so, in the UI language.
#include <QString>
#include <QWidget>

namespace ui {

struct ShopContext;
class ShiftState;

// What a page builder gets.
struct PageContext {
    ShopContext& shop;
    ShiftState& shift;
};

QWidget* salesPage(PageContext& c, QWidget* parent);
QWidget* invoicesPage(PageContext& c, QWidget* parent);
QWidget* productsPage(PageContext& c, QWidget* parent);
QWidget* stockPage(PageContext& c, QWidget* parent);
QWidget* customersPage(PageContext& c, QWidget* parent);
QWidget* purchasesPage(PageContext& c, QWidget* parent);
QWidget* shiftPage(PageContext& c, QWidget* parent);
QWidget* expensesPage(PageContext& c, QWidget* parent);
QWidget* labelsPage(PageContext& c, QWidget* parent);
QWidget* promosPage(PageContext& c, QWidget* parent);
QWidget* reportsPage(PageContext& c, QWidget* parent);
QWidget* settingsPage(PageContext& c, QWidget* parent);
QWidget* guidePage(PageContext& c, QWidget* parent);

// The page of a screen that is not in this build; title is the destination's source label.
QWidget* notInThisBuildPage(const QString& title, QWidget* parent);

}  // namespace ui
