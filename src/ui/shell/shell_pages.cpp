/*
 * Builds the page for each shell destination from the shared PageContext; each builder makes a new
 * widget owned by the given parent. Builders whose screen needs an optional service (the
 * catalogue, checkout, reports or printing) test those pointers first. When any of them is null,
 * the builder returns the placeholder page instead, titled with the destination's source label.
 * The other builders pass the shop and shift straight to their screen. No builder keeps the widget
 * it returns, so the caller decides where it sits and when it is shown.
 */
#include "ui/shell/shell_pages.h"

#include "ui/checkout/checkout_links.h"
#include "ui/checkout/pos_screen.h"
#include "ui/customers/customers_screen.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/labels/labels_screen.h"
#include "ui/products/bulk_add_dialog.h"
#include "ui/products/csv_dialog.h"
#include "ui/products/products_screen.h"
#include "ui/products/smart_arrange_dialog.h"
#include "ui/promos/promos_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/shift/shift_screen.h"
#include "ui/stock/stock_screen.h"
#include "ui/purchases/purchases_screen.h"
#include "ui/shell/shop_context.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"
#include "ui/welcome/welcome_screen.h"

#include <QVBoxLayout>

namespace ui {

// The stretches above and below centre the heading and message vertically. Both labels go through
// trLabel, so they follow the UI language like the rest of the shell.
QWidget* notInThisBuildPage(const QString& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("notInThisBuild"));
    auto* v = new QVBoxLayout(page);
    v->addStretch();
    auto* heading = trLabel(title, page, QStringLiteral("font: 800 22px '%1';").arg(kFontFamily));
    heading->setAlignment(Qt::AlignCenter);
    v->addWidget(heading);
    auto* text = trLabel(QStringLiteral("الشاشة دي لسه مش في النسخة دي"), page,
                         QStringLiteral("color: %1; font-size: 15px;").arg(colors::kGrey.name()));
    // The object names on the page and its message let them be found with findChild without
    // holding a pointer to them.
    text->setObjectName(QStringLiteral("notInThisBuildText"));
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    v->addStretch();
    return page;
}

// The checkout needs all four services, so a single missing one is enough to give the placeholder.
QWidget* salesPage(PageContext& c, QWidget* parent) {
    // The checkout reads the catalogue, the cart and the reports, and prints; a shell shown
    // without them (a test of the shell alone) keeps the plain page.
    if (!c.shop.catalog || !c.shop.checkout || !c.shop.reports || !c.shop.print)
        return notInThisBuildPage(QStringLiteral("البيع"), parent);
    // The shift gate over c.shift goes to the checkout through its links.
    CheckoutLinks links;
    links.shifts = shiftGateOf(c.shift);
    return new PosScreen(c.shop, std::move(links), parent);
}

QWidget* invoicesPage(PageContext& c, QWidget* parent) {
    return new InvoicesScreen(c.shop, c.shift, parent);
}

QWidget* productsPage(PageContext& c, QWidget* parent) {
    if (!c.shop.catalog) return notInThisBuildPage(QStringLiteral("الأصناف"), parent);
    // The tool lambdas capture the ShopContext by reference and run later, from the products
    // screen. The context the caller holds must therefore outlive the ProductsScreen.
    ShopContext& shop = c.shop;
    ProductTools tools{[&shop](QWidget* w) { return showBulkAdd(w, shop); },
                       [&shop](QWidget* w) { return showSmartArrange(w, shop); },
                       [&shop](QWidget* w) { return showProductCsv(w, shop); }};
    return new ProductsScreen(c.shop, std::move(tools), parent);
}

QWidget* stockPage(PageContext& c, QWidget* parent) {
    return new StockScreen(c.shop, parent);
}

QWidget* customersPage(PageContext& c, QWidget* parent) {
    if (!c.shop.catalog) return notInThisBuildPage(QStringLiteral("العملاء"), parent);
    return new CustomersScreen(c.shop, c.shift, parent);
}

QWidget* purchasesPage(PageContext& c, QWidget* parent) {
    return new PurchasesScreen(c.shop, c.shift, parent);
}

QWidget* shiftPage(PageContext& c, QWidget* parent) {
    return new ShiftScreen(c.shop, c.shift, shiftDocs(c.shop.settings), parent);
}

QWidget* expensesPage(PageContext& c, QWidget* parent) {
    return new ExpensesScreen(c.shop, c.shift, parent);
}

QWidget* labelsPage(PageContext& c, QWidget* parent) {
    // Both the catalogue and printing are checked here because the next line dereferences both of
    // them.
    if (!c.shop.catalog || !c.shop.print) return notInThisBuildPage(QStringLiteral("ليبل الميزان"), parent);
    return new LabelsScreen({c.shop.settings, *c.shop.catalog, *c.shop.print}, parent);
}

QWidget* promosPage(PageContext& c, QWidget* parent) {
    if (!c.shop.catalog) return notInThisBuildPage(QStringLiteral("العروض"), parent);
    // The promotions screen gets an empty second argument.
    return new PromosScreen(*c.shop.catalog, {}, parent);
}

QWidget* reportsPage(PageContext& c, QWidget* parent) {
    if (!c.shop.reports) return notInThisBuildPage(QStringLiteral("التقارير"), parent);
    return new ReportsScreen(c.shop, parent);
}

QWidget* settingsPage(PageContext& c, QWidget* parent) {
    return new SettingsScreen(c.shop, parent);
}

QWidget* guidePage(PageContext& c, QWidget* parent) {
    return new GuideScreen(c.shop.settings, parent);
}

}  // namespace ui
