/*
 * Fills a fresh shop for the stock and purchases screenshots. seed saves eight products and three
 * suppliers. It then installs a fixed clock and moves it while it posts purchase receipts,
 * supplier payments and stock adjustments through the engine, so each record carries its own day
 * relative to the moment seed began. DemoShop builds the services in its temporary folder, sets
 * language, direction and theme, and then calls seed with the language's Arabic flag.
 */
#pragma once
// The demo shop of the stock and purchases pictures: products with their levels, reorder
// limits and expiry batches, two suppliers, receipts and payments, all posted through the
// engine on a clock that walks back over the last weeks, in the language of the pictures.
#include "core/i18n.h"
#include "data/app_user.h"
#include "data/db.h"
#include "data/product.h"
#include "data/purchase.h"
#include "data/supplier.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "runner/shots/scene_clock.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace stockdemo {

// Milliseconds in one day.
inline constexpr qint64 kDay = 86'400'000;

// The Arabic text is UTF-16, the English UTF-8.
inline QString pick(bool arabic, const char16_t* ar, const char* en) {
    return arabic ? QString::fromUtf16(ar) : QString::fromUtf8(en);
}

// Fills the empty shop; the clock is put back to now when done.
inline void seed(services::Catalog& catalog, services::Engine& engine, bool arabic) {
    struct Item {
        const char* id;
        const char16_t* ar;
        const char* en;
        // min becomes the product's minStock; 0 sets none.
        qint64 price, cost, min;
        bool weighed, expiry;
    };
    const Item items[] = {
        {"p1", u"رز الضحى ١ كيلو", "Al Doha rice 1 kg", 3500, 2900, 10000, false, false},
        {"p2", u"لبن جهينة لتر", "Juhayna milk 1 l", 3800, 3200, 12000, false, true},
        {"p3", u"جبنة رومي", "Roumi cheese", 24000, 19000, 2000, true, true},
        {"p4", u"زبادي المراعي", "Almarai yoghurt", 900, 700, 24000, false, true},
        {"p5", u"شاي العروسة ٢٥٠ جم", "El Arosa tea 250 g", 4200, 3500, 6000, false, false},
        {"p6", u"زيت عافية ٨٠٠ مل", "Afia oil 800 ml", 8900, 7600, 0, false, false},
        {"p7", u"صابون لوكس", "Lux soap", 1800, 1300, 5000, false, false},
        {"p8", u"عصير بيتي مانجو", "Beyti mango juice", 1500, 1100, 0, false, true},
    };
    QList<data::Product> list;
    for (const Item& it : items) {
        // The id is replaced after newProduct so the lookups below can name products p1..p8.
        data::Product p = catalog.newProduct(pick(arabic, it.ar, it.en));
        p.id = QString::fromLatin1(it.id);
        p.price = it.price;
        p.cost = it.cost;
        p.minStock = it.min;
        p.weighted = it.weighed;
        p.unit = it.weighed ? QStringLiteral("kg") : QStringLiteral("piece");
        p.trackExpiry = it.expiry;
        // Weighed goods get no barcode, but the index still counts them: p4 sits at index 3 and
        // gets 6221000000013.
        p.barcode = it.weighed ? QString() : QStringLiteral("622100000%1").arg(list.size() + 10, 4, 10, QChar(u'0'));
        list.append(p);
    }
    catalog.saveProducts(list);
    // Loaded before the lookups in line(), which read the saved products.
    catalog.load();
    const data::Supplier juhayna{.id = "s1", .name = pick(arabic, u"شركة جهينة", "Juhayna Co."), .phone = "01001112223"};
    const data::Supplier pepsi{.id = "s2", .name = pick(arabic, u"بيبسيكو مصر", "PepsiCo Egypt"), .phone = "01223334445"};
    const data::Supplier old{.id = "s3", .name = pick(arabic, u"مورد الجملة", "Wholesale trader"), .phone = "0225556667"};
    catalog.saveSupplier(juhayna);
    catalog.saveSupplier(pepsi);
    catalog.saveSupplier(old);

    platform::Clock& real = platform::Clock::instance();
    // "now" is whatever the installed clock reads when seed starts; every date below hangs on it.
    const qint64 now = real.nowMs();
    platform::FixedClock walk(now - 20 * kDay);
    // From here until seed returns, the engine stamps its records with walk's time, which each
    // set() below moves.
    platform::ScopedClock scope(walk);
    const services::Actor actor{QStringLiteral("u1"), pick(arabic, u"سارة", "Sara")};
    // Goods are received by someone allowed to: the owner, under the same name.
    const data::AppUser owner{.id = actor.userId, .name = actor.name, .role = QStringLiteral("owner")};
    // Builds a receipt line from a saved product. The id must be one of p1..p8, because the found
    // pointer is used without a check; expiry 0 is passed for goods without dated batches.
    const auto line = [&](const char* id, qint64 qty, qint64 cost, qint64 exp) {
        const data::Product* p = catalog.products().find(QString::fromLatin1(id));
        return data::PurchaseLine{.productId = p->id, .name = p->name, .qty = qty, .unitCost = cost, .expiry = exp};
    };
    // Twenty days ago, from the wholesale trader.
    engine.receivePurchase(&owner,
                           {line("p1", 40000, 2900, 0), line("p5", 24000, 3500, 0),
                            line("p6", 12000, 7600, 0), line("p7", 3000, 1300, 0)},
                           100000, false, std::nullopt, old);
    walk.set(now - 12 * kDay);
    // Twelve days ago, from Juhayna. Milk expires in five days and cheese in two, while the
    // yoghurt expired two days ago, so the pictures show both near and past expiries.
    engine.receivePurchase(&owner,
                           {line("p2", 30000, 3200, now + 5 * kDay), line("p3", 6500, 19000, now + 2 * kDay),
                            line("p4", 48000, 700, now - 2 * kDay)},
                           0, false, std::nullopt, juhayna);
    // Six days ago, with the juice due to expire in eleven days.
    walk.set(now - 6 * kDay);
    engine.receivePurchase(&owner, {line("p8", 24000, 1100, now + 11 * kDay)}, 26399, false, std::nullopt,
                           pepsi);
    walk.set(now - 3 * kDay);
    // Three days ago, both suppliers that delivered earlier are paid.
    engine.supplierPayment(actor, juhayna, 150000, false, std::nullopt);
    engine.supplierPayment(actor, pepsi, 30000, false, std::nullopt);
    walk.set(now - 2 * kDay);
    const data::Product* milk = catalog.products().find(QStringLiteral("p2"));
    engine.adjustStock(actor, *milk, pick(arabic, u"تالف", "Damaged"), -2000);
    const data::Product* soap = catalog.products().find(QStringLiteral("p7"));
    engine.adjustStock(actor, *soap, pick(arabic, u"جرد", "Stock count"), std::nullopt, 0);
    // Two hours before now: 2 * 3,600,000 ms.
    walk.set(now - 2 * 3600'000);
    const data::Product* yoghurt = catalog.products().find(QStringLiteral("p4"));
    // Takes 26000 of the 48000 yoghurt received twelve days earlier.
    engine.adjustStock(actor, *yoghurt, pick(arabic, u"منتهي الصلاحية", "Expired"), -26000);
}

// The demo shop of one language's pictures, in a temporary folder of its own; the UI language,
// direction and theme are set to that language's.
struct DemoShop {
    QTemporaryDir tmp;
    std::unique_ptr<platform::SecretBox> box;
    // Declared after tmp and box, so the services are destroyed before them.
    std::unique_ptr<services::Services> services;

    explicit DemoShop(const QString& lang) {
        box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("key/secret.key")));
        // No clock is pinned here: the services follow whichever clock is installed, the same one
        // seed reads its "now" from.
        services =
            services::Services::init(shots::sceneOptions(tmp.filePath(QStringLiteral("shop")), box.get()));
        services->settings->setMany({{QStringLiteral("storeName"), QStringLiteral("سوبر ماركت النور")},
                                     {QStringLiteral("lang"), lang}});
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        seed(*services->catalog, *services->engine, lang == u"ar");
    }
    // Closes the database before the temporary folder is removed.
    ~DemoShop() { services->db->close(); }
};

}  // namespace stockdemo
