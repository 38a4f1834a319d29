/*
 * Builds the store settings page and returns the page from makePad. The page holds a heading, an
 * outlined button that moves the settings screen to the receipt design tab, a row of three setting
 * fields, a country picker and a currency field. Every field reads and writes the shop's settings.
 */
#include "ui/settings/store_tab.h"

#include "core/i18n.h"
#include "ui/settings/country_picker.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/setting_write.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_tabs.h"
#include "ui/shell/shop_context.h"
#include "ui_kit/theme.h"
#include "ui_kit/glyph_icons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace setting = services::setting;

QWidget* storeTab(ShopContext& shop, QWidget* parent) {
    using i18n::tr;
    Pad pad = makePad(parent, QStringLiteral("storeTab"));
    QVBoxLayout* c = pad.column;
    addHeading(c, QStringLiteral("بيانات المحل"));
    auto* design = new QPushButton(
        tr(QStringLiteral("اسم المحل واللوجو والباركود والـ QR وشكل الفاتورة ← افتح «شكل الفاتورة»")));
    design->setIcon(salesIcon(TovraTheme::current().colors.primary));
    design->setObjectName(QStringLiteral("openReceiptDesign"));
    setButtonKind(design, QStringLiteral("outlined"));
    // The button itself is the connection's context, so the connection ends with the button. The
    // lambda passes the button to selectTabFrom and needs no other pointer to the screen.
    QObject::connect(design, &QPushButton::clicked, design,
                     [design] { SettingsScreen::selectTabFrom(design, kReceiptDesignTab); });
    c->addWidget(design, 0, Qt::AlignLeading);
    addGap(c);
    auto* row = new QHBoxLayout();
    // Stretch 1 on each of the three fields gives them equal shares of the row. AlignTop keeps
    // their tops level when the device-code field grows taller with its note.
    row->addWidget(new SettingField(shop.settings, {setting::kBranch, QStringLiteral("كود الفرع")}),
                   1, Qt::AlignTop);
    row->addWidget(new SettingField(shop.settings,
                                    {setting::kDeviceId, QStringLiteral("كود الجهاز"),
                                     QStringLiteral("حروف إنجليزي كبيرة وأرقام — بيدخل في رقم الفاتورة")}),
                   1, Qt::AlignTop);
    row->addWidget(new SettingField(shop.settings, {setting::kDeviceName, QStringLiteral("اسم الجهاز")}),
                   1, Qt::AlignTop);
    c->addLayout(row);
    // The country picker is given the whole shop, while the other fields get only its settings.
    c->addWidget(new CountryPicker(shop));
    c->addWidget(new SettingField(shop.settings, {setting::kCurrency, QStringLiteral("رمز العملة")}));
    return pad.page;
}

}  // namespace ui
