#include "ui/settings/settings_tabs.h"

#include "ui/settings/calc_tab.h"
#include "ui/settings/label_tab.h"
#include "ui/settings/store_tab.h"
#include "ui/settings/theme_tab.h"
#include "ui/settings/users_tab.h"

namespace ui {

const QList<SettingsTab>& settingsTabs() {
    static const QList<SettingsTab> tabs{
        {QStringLiteral("المحل"), &storeTab},
        {QStringLiteral("شكل الفاتورة"), nullptr},
        {QStringLiteral("الحساب والخصم"), &calcTab},
        {QStringLiteral("الطباعة"), nullptr},
        {QStringLiteral("ليبل الميزان"), &labelTab},
        {QStringLiteral("المستخدمين"), &usersTab},
        {QStringLiteral("الربط بالموبايل"), nullptr},
        {QStringLiteral("النسخ الاحتياطي"), nullptr},
        {QStringLiteral("المظهر"), &themeTab},
    };
    return tabs;
}

}  // namespace ui
