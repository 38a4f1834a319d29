/*
 * Builds the weigh-label settings page and its test print. labelTab binds each field and switch to
 * one AppSettings key. Its test button starts printTestLabel, which picks a product with
 * testLabelProduct, sends it to the print service as a weigh label and reports the result as a
 * toast. The page keeps no state of its own, but shop must outlive it, since the button's handler
 * holds shop by reference.
 */
#include "ui/settings/label_tab.h"

#include "core/i18n.h"
#include "data/product.h"
#include "services/catalog/catalog.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/guarded.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace setting = services::setting;

// Uses the first weighted, active product in the catalogue's order, so the test shows real data.
// Without a catalogue or such a product, it builds a sample weighted product sold by the kilogram
// with the id "test".
data::Product testLabelProduct(const services::Catalog* catalog) {
    if (catalog)
        for (const auto& slot : catalog->products())
            if (slot.value.weighted && slot.value.active) return slot.value;
    data::Product p;
    p.id = QStringLiteral("test");
    p.name = i18n::tr(QStringLiteral("جبنة رومي (تجربة)"));
    p.weighted = true;
    p.unit = QStringLiteral("kg");
    p.price = 24000;
    p.plu = QStringLiteral("00123");
    p.shelfLifeDays = 30;
    return p;
}

QCoro::Task<> printTestLabel(QWidget* context, ShopContext& shop) {
    QPointer<QWidget> alive(context);
    // Without a print service nothing is printed and nothing is shown.
    if (!shop.print) co_return;
    // 350 is the weight to print, in grams, as the toast below says.
    const print::WeighLabelPrint printed = co_await shop.print->printWeighLabel(testLabelProduct(shop.catalog), 350);
    // The context may be gone once the print finishes, and then no toast is shown.
    if (!alive) co_return;
    const print::PrintResult& r = printed.result;
    // A failure that is not an error is shown as a plain toast; only isError makes it an error
    // toast.
    if (r.ok())
        toast(context, i18n::tr(QStringLiteral("اتطبع ليبل تجربة (350 جم)")));
    else
        toast(context, r.message, r.isError());
}

QWidget* labelTab(ShopContext& shop, QWidget* parent) {
    services::AppSettings& s = shop.settings;
    Pad pad = makePad(parent, QStringLiteral("labelTab"));
    QVBoxLayout* c = pad.column;
    addHeading(c, QStringLiteral("مقاس الليبل"));
    auto* size = new QHBoxLayout();
    // A label outside these sizes prints nothing useful (a 0 mm label has no raster at all).
    size->addWidget(new SettingField(s, {setting::kLabelWidthMm, QStringLiteral("العرض (مم)"), {}, 10, 200}),
                    1, Qt::AlignTop);
    size->addWidget(new SettingField(s, {setting::kLabelHeightMm, QStringLiteral("الارتفاع (مم)"), {}, 10, 200}),
                    1, Qt::AlignTop);
    c->addLayout(size);
    addDivider(c);
    c->addWidget(new SettingSwitch(s, setting::kLabelShowWeight, QStringLiteral("اطبع الوزن")));
    c->addWidget(new SettingSwitch(s, setting::kLabelShowPrice,
                                   QStringLiteral("اطبع إجمالي السعر (الوزن × سعر الكيلو)")));
    c->addWidget(new SettingSwitch(s, setting::kLabelShowDates, QStringLiteral("اطبع تاريخ التعبئة والانتهاء")));
    c->addWidget(new SettingSwitch(s, setting::kLabelShowBarcode, QStringLiteral("اطبع الباركود")));
    c->addWidget(new SettingSwitch(
        s, setting::kLabelBarcodeByPrice, QStringLiteral("الباركود يحمل السعر بدل الوزن"),
        QStringLiteral("بالوزن: الكاشير يحسب السعر من سعر الكيلو الحالي. بالسعر: السعر مثبّت على الليبل")));
    addDivider(c);
    auto* prefixes = new QHBoxLayout();
    prefixes->addWidget(new SettingField(s, {setting::kScaleWeightPrefix, QStringLiteral("بادئة باركود الوزن")}),
                        1, Qt::AlignTop);
    prefixes->addWidget(new SettingField(s, {setting::kScalePricePrefix, QStringLiteral("بادئة باركود السعر")}),
                        1, Qt::AlignTop);
    c->addLayout(prefixes);
    // The format has 2 + 5 + 5 + 1 = 13 characters, and the two prefix fields above are its PP
    // part.
    addNote(c, QStringLiteral("الصيغة: PP IIIII VVVVV C — PP البادئة، IIIII كود الصنف (PLU)، VVVVV الوزن بالجرام أو "
                              "السعر بالقرش. لازم تكون نفس إعدادات ميزان الباركود لو بتستخدم ميزان بيطبع ليبل."));
    addGap(c);
    // Created without a parent; adding it to the column gives it one.
    auto* test = new QPushButton(i18n::tr(QStringLiteral("طباعة ليبل تجربة")));
    test->setObjectName(QStringLiteral("testLabel"));
    test->setIcon(printerIcon(TovraTheme::current().colors.primary));
    setButtonKind(test, QStringLiteral("outlined"));
    // The handler's context is the button, so the connection goes away with the page. The handler
    // passes the print coroutine to runGuarded without awaiting it.
    QObject::connect(test, &QPushButton::clicked, test, [test, &shop] { runGuarded(printTestLabel(test, shop)); });
    c->addWidget(test, 0, Qt::AlignLeading);
    return pad.page;
}

}  // namespace ui
