// The promotions pictures: the list with live and stopped promotions, and the editor for buy X
// get Y and for an invoice threshold, over a demo shop with real services in a temporary folder.
#include "shot_registry.h"
#include "../shot_windows.h"
#include "demo_services.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/promos/promos_screen.h"

#include <QApplication>
#include <QDateTime>

namespace {

using shots::closeDialogs;
using shots::DemoServices;
using shots::save;

void shootPromos(const QString& dir) {
    // Builds a timestamp on the given month and day at the given hour, with midnight as the
    // default.
    const auto day = [](int m, int d, int h = 0) { return QDateTime(QDate(2026, m, d), QTime(h, 0)).toMSecsSinceEpoch(); };
    // The clock sits inside promo 2's window and before promo 3's start date.
    platform::FixedClock clock(day(3, 5, 10));
    platform::ScopedClock scope(clock);
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const bool ar = lang == u"ar";
        DemoServices demo(lang);
        services::Services& s = *demo;
        services::Catalog& catalog = *s.catalog;
        auto text = [ar](const char16_t* a, const char* e) { return ar ? QString::fromUtf16(a) : QString::fromLatin1(e); };
        catalog.saveCategory(data::Category{.id = "cat-drinks", .name = text(u"مشروبات", "Drinks")});
        data::Product tea{.id = "p-tea", .name = text(u"شاي العروسة ٢٥٠ جم", "Arousa tea 250 g")};
        tea.price = 3500;
        catalog.saveProduct(tea);
        data::Product cola{.id = "p-cola", .name = text(u"بيبسي كانز", "Pepsi can")};
        cola.price = 1000;
        catalog.saveProduct(cola);
        // Fields left out take their defaults. Promo 1 names no type, and promo 5 is saved with
        // `active` set to false.
        const data::Promo promos[] = {
            {.id = "1", .name = text(u"خصم الشاي", "Tea discount"), .productId = "p-tea", .value = 1000},
            {.id = "2", .name = text(u"بيبسي ٢ + ١", "Pepsi 2 + 1"), .type = "buy_x_get_y", .productId = "p-cola",
             .buyQty = 2000, .getQty = 1000, .from = day(3, 1), .to = day(3, 31) - 1000},
            {.id = "3", .name = text(u"عرض المشروبات", "Drinks offer"), .type = "amount_off", .categoryId = "cat-drinks",
             .value = 150, .from = day(4, 1)},
            {.id = "4", .name = text(u"فاتورة فوق ٥٠٠", "Invoices over 500"), .type = "invoice_threshold", .value = 500,
             .threshold = 50000},
            {.id = "5", .name = text(u"عرض رمضان", "Ramadan offer"), .type = "fixed_price", .productId = "p-tea",
             .value = 3000, .active = false},
        };
        for (const data::Promo& p : promos) catalog.savePromo(p);
        {
            ui::PromosScreen screen(catalog);
            screen.resize(1000, 640);
            screen.show();
            save(&screen, dir, QStringLiteral("37-promos-list"));
            // Opens an editor for promo 2 and then one for promo 4. Each is saved and closed
            // before the next is opened.
            for (const auto& [id, name] : {std::pair{"2", "37-promos-bxgy"}, std::pair{"4", "37-promos-threshold"}}) {
                // The editor is parented to the screen, so Qt deletes it with the screen at the
                // latest.
                auto* editor = new ui::PromoEditor(catalog, catalog.promos().value(QString::fromLatin1(id)), {}, &screen);
                editor->show();
                save(editor, dir, QString::fromLatin1(name));
                closeDialogs();
            }
        }
    }
}

TOVRA_SHOT_SET("37-promos", shootPromos);

}  // namespace
