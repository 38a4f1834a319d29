/*
 * The settings screen's tabs in display order, each a translatable title with the function that
 * builds its page; a local wrapper makes the backup tab fall back to the not-in-this-build page
 * when the shop context holds no database.
 */
#include "ui/settings/settings_tabs.h"

#include "ui/settings/backup_tab.h"
#include "ui/settings/calc_tab.h"
#include "ui/settings/label_tab.h"
#include "ui/settings/link_tab.h"
#include "ui/settings/printing_tab.h"
#include "ui/settings/receipt_tab.h"
#include "ui/settings/store_tab.h"
#include "ui/settings/theme_tab.h"
#include "ui/settings/users_tab.h"
#include "ui/shell/shell_pages.h"
#include "ui/shell/shop_context.h"

namespace ui {

namespace {

// The backup tab works on the data folder's databases; a screen shown without them says so.
QWidget* backupTab(ShopContext& shop, QWidget* parent) {
    if (!shop.db) return notInThisBuildPage(QStringLiteral("النسخ الاحتياطي"), parent);
    return new BackupTab(shop, *shop.db, parent);
}

}  // namespace

const QList<SettingsTab>& settingsTabs() {
    // Built once on the first call and kept for the program's life; positions 1 and 3 must stay
    // the receipt and printing tabs, since kReceiptDesignTab and kPrintingTab switch to those
    // indexes.
    static const QList<SettingsTab> tabs{
        {QStringLiteral("المحل"), &storeTab},
        {QStringLiteral("شكل الفاتورة"), &receiptTab},
        {QStringLiteral("الحساب والخصم"), &calcTab},
        {QStringLiteral("الطباعة"), &printingTab},
        {QStringLiteral("ليبل الميزان"), &labelTab},
        {QStringLiteral("المستخدمين"), &usersTab},
        {QStringLiteral("الربط بالموبايل"), &linkTab},
        {QStringLiteral("النسخ الاحتياطي"), &backupTab},
        {QStringLiteral("المظهر"), &themeTab},
    };
    return tabs;
}

}  // namespace ui
