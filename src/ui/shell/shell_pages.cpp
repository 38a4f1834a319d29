#include "ui/shell/shell_pages.h"

#include "ui/checkout/checkout_links.h"
#include "ui/checkout/pos_screen.h"
#include "ui/labels/labels_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/shift/shift_screen.h"
#include "ui/shell/shop_context.h"
#include "ui/theme.h"
#include "ui/widgets/tr_label.h"
#include "ui/welcome/welcome_screen.h"

#include <QVBoxLayout>

namespace ui {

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
    text->setObjectName(QStringLiteral("notInThisBuildText"));
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    v->addStretch();
    return page;
}

QWidget* salesPage(PageContext& c, QWidget* parent) {
    // The checkout reads the catalogue, the cart and the reports, and prints; a shell shown
    // without them (a test of the shell alone) keeps the plain page.
    if (!c.shop.catalog || !c.shop.checkout || !c.shop.reports || !c.shop.print)
        return notInThisBuildPage(QStringLiteral("البيع"), parent);
    CheckoutLinks links;
    links.shifts = shiftGateOf(c.shift);
    return new PosScreen(c.shop, std::move(links), {}, parent);
}

QWidget* invoicesPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("الفواتير"), parent);
}

QWidget* productsPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("الأصناف"), parent);
}

QWidget* stockPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("المخزون"), parent);
}

QWidget* customersPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("العملاء"), parent);
}

QWidget* purchasesPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("المشتريات"), parent);
}

QWidget* shiftPage(PageContext& c, QWidget* parent) {
    return new ShiftScreen(c.shop, c.shift, shiftDocs(c.shop.settings), parent);
}

QWidget* expensesPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("المصروفات"), parent);
}

QWidget* labelsPage(PageContext& c, QWidget* parent) {
    if (!c.shop.catalog || !c.shop.print) return notInThisBuildPage(QStringLiteral("ليبل الميزان"), parent);
    return new LabelsScreen({c.shop.settings, *c.shop.catalog, *c.shop.print}, parent);
}

QWidget* promosPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("العروض"), parent);
}

QWidget* reportsPage(PageContext& c, QWidget* parent) {
    if (!c.shop.reports) return notInThisBuildPage(QStringLiteral("التقارير"), parent);
    return new ReportsScreen(c.shop, parent);
}

QWidget* settingsPage(PageContext&, QWidget* parent) {
    return notInThisBuildPage(QStringLiteral("الإعدادات"), parent);
}

QWidget* guidePage(PageContext& c, QWidget* parent) {
    return new GuideScreen(c.shop.settings, parent);
}

}  // namespace ui
