// The stock destination's pictures: each of its four tabs, the count dialog and the date
// picker, in Arabic and English, over a demo shop of their own.
#include "../shot_windows.h"
#include "shot_registry.h"
#include "stock_demo.h"

#include "core/i18n.h"
#include "data/db.h"
#include "platform/secret_box.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/guarded.h"
#include "ui/shell/shop_context.h"
#include "ui/stock/adjust_dialog.h"
#include "ui/stock/stock_screen.h"
#include "ui/widgets/date_picker.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

void shootStock(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // Each language builds its own stock demo shop.
        stockdemo::DemoShop demo(lang);
        services::Services& s = *demo.services;
        {
            ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, owner);
            ui::StockScreen screen(shop);
            screen.resize(1180, 760);
            screen.show();
            // Taken before any tab change, giving the balances shot.
            shots::save(&screen, dir, QStringLiteral("32-stock-balances"));
            screen.tabs()->setCurrentIndex(ui::StockScreen::Shortages);
            shots::save(&screen, dir, QStringLiteral("32-stock-shortages"));
            screen.tabs()->setCurrentIndex(ui::StockScreen::Expiring);
            shots::save(&screen, dir, QStringLiteral("32-stock-expiry"));
            screen.tabs()->setCurrentIndex(ui::StockScreen::Moves);
            shots::save(&screen, dir, QStringLiteral("32-stock-moves"));
            // Expiry is switched off only for the next shot of the Expiring tab. It is then
            // switched back on and the screen returned to Balances before the dialogs.
            s.settings->set(QStringLiteral("expiryEnabled"), false);
            screen.tabs()->setCurrentIndex(ui::StockScreen::Expiring);
            shots::save(&screen, dir, QStringLiteral("32-stock-expiry-off"));
            s.settings->set(QStringLiteral("expiryEnabled"), true);
            screen.tabs()->setCurrentIndex(ui::StockScreen::Balances);

            // Dereferences the `find` result, so product p5 must exist in the demo shop.
            const data::Product tea = *s.catalog->products().find(QStringLiteral("p5"));
            // The returned task is held in `count` while its dialog is looked up by object name
            // and filled. The count is typed with a comma decimal separator.
            auto count = ui::askCount(&screen, tea, s.catalog->levelOf(tea.id));
            if (QWidget* d = shots::visibleTop(QStringLiteral("adjustDialog"))) {
                d->findChild<QLineEdit*>(QStringLiteral("countField"))->setText(QStringLiteral("21,5"));
                shots::save(d, dir, QStringLiteral("32-stock-count"));
            }
            // Closes the count dialog so that `visibleTop` finds the date picker next.
            shots::closeDialogs();
            const QDate today = ui::localToday();
            // The picker opens 90 days ahead and allows dates from today through 3650 days ahead.
            auto picker = ui::pickDate(&screen, {.initial = today.addDays(90), .first = today, .last = today.addDays(3650)});
            shots::save(shots::visibleTop(QStringLiteral("datePicker")), dir, QStringLiteral("32-date-picker"));
            shots::closeDialogs();
        }
    }
}

}  // namespace

TOVRA_SHOT_SET("32-stock", shootStock);
