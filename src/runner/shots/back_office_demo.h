/*
 * Builds a shop on real services for the back office's screenshots. The constructor installs a
 * fixed clock for the object's lifetime, makes a key-file secret box and the services inside the
 * temporary folder, sets the store name, language, direction and theme, and saves the catalog. The
 * services read the time through the scene clock, so they see the pinned moment. trade() then
 * writes generated sales and expenses straight into the month ledger that each record's timestamp
 * picks, and one closed shift into the main database. Nothing is random: every choice follows from
 * the day and the sale's index.
 */
#pragma once
// A small shop for the back office's pictures: real services in a temporary folder, a dozen
// products in three categories (two weighed, with PLUs), and two months of trading written
// into the month ledgers, the clock standing at 5 March 2026, 18:00. Header-only: each picture
// set compiles alone.
#include "core/i18n.h"
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "runner/shots/scene_clock.h"
#include "services/catalog/catalog.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

namespace shots {

class BackOfficeDemo {
  public:
    // The shop in lang ("ar" or "en"), with the UI language, direction and theme set; empty of
    // sales unless trade() is called.
    explicit BackOfficeDemo(const QString& lang)
        : _clock(QDateTime(QDate(2026, 3, 5), QTime(18, 0)).toMSecsSinceEpoch()), _scope(_clock) {
        // The box is made before the services because its pointer goes into their start options.
        _box = platform::makeKeyFileSecretBox(_tmp.filePath(QStringLiteral("key/secret.key")));
        // sceneOptions gives the services the scene clock, which reads whatever clock is
        // installed; _scope has already installed _clock, so anything saved now is stamped 5 March
        // 2026, 18:00.
        services =
            services::Services::init(shots::sceneOptions(_tmp.filePath(QStringLiteral("shop")), _box.get()));
        arabic = lang == u"ar";
        // The store name stays Arabic in both languages.
        services->settings->setMany({{QStringLiteral("storeName"), QStringLiteral("سوبر ماركت النور")},
                                     {QStringLiteral("lang"), lang}});
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        // Turned back off in the destructor.
        ui::setReducedMotion(true);
        // Runs after arabic is set, because every category and product name comes from text().
        seedCatalog();
    }
    ~BackOfficeDemo() {
        ui::setReducedMotion(false);
        // The destructor body runs before any member is destroyed, so the database closes while
        // the temporary folder still exists.
        services->db->close();
    }

    // Picks the string for the shop's language; the Arabic text is UTF-16, the English UTF-8.
    QString text(const char16_t* ar, const char* en) const {
        return arabic ? QString::fromUtf16(ar) : QString::fromUtf8(en);
    }

    // Two months of sales up to this afternoon, a few returns and voids, expenses, a closed shift.
    void trade() {
        const char* cashiers[] = {"Sara", "Ali"};
        // One counter numbers both sales and expenses, so sale numbers skip the values that
        // expenses take.
        int n = 0;
        // From 10 January through today, 5 March, both included.
        for (QDate day(2026, 1, 10); day <= QDate(2026, 3, 5); day = day.addDays(1)) {
            // Today has 14 sales, other days 8 to 16; for 10 January, (10*7 + 1) % 9 = 71 % 9 = 8,
            // so 16 sales.
            const int count = day == QDate(2026, 3, 5) ? 14 : 8 + (day.day() * 7 + day.month()) % 9;
            for (int i = 0; i < count; ++i) {
                // Today's hours stay in 9..17, so every sale, even at minute 59, falls before the
                // clock's 18:00; other days run from 9 to 21.
                const int hour = 9 + (i * 5 + day.day()) % (day == QDate(2026, 3, 5) ? 9 : 13);
                const qint64 ts = QDateTime(day, QTime(hour, (i * 17) % 60)).toMSecsSinceEpoch();
                // Walks the products by index, shifted by the day, so each day starts on a
                // different product.
                const data::Product& p = _products[(i * 3 + day.day()) % _products.size()];
                // Quantities are in thousandths of a unit: weighed goods get 250 to 750 in steps
                // of 125, pieces get 1000 to 3000, that is one to three.
                const qint64 qty = p.weighted ? 250 + 125 * (i % 5) : 1000 * (1 + i % 3);
                // The divide by 1000 makes the price per whole unit: cheese at 24000 with qty 375
                // gives 9000.
                const qint64 net = p.price * qty / 1000;
                const QString kind = (i + day.day()) % 19 == 0 ? QStringLiteral("return") : QStringLiteral("sale");
                // Card wins over wallet: i = 13 passes both tests and pays by card, while i = 4
                // pays by wallet.
                const QString method = i % 4 == 1 ? QStringLiteral("card") : i % 9 == 4 ? QStringLiteral("wallet")
                                                                                          : QStringLiteral("cash");
                // One line and one payment of the full amount; n = 7 gives "demo-s7" and
                // "01-P1-000007".
                data::Sale s{.id = QStringLiteral("demo-s%1").arg(++n),
                             .no = QStringLiteral("01-P1-%1").arg(n, 6, 10, QLatin1Char('0')),
                             .kind = kind,
                             .ts = ts,
                             .cashierName = QString::fromLatin1(cashiers[i % 2]),
                             .lines = {data::SaleLine{.productId = p.id, .name = p.name, .weighted = p.weighted,
                                                      .qty = qty, .net = net, .unitCost = p.cost}},
                             .payments = {data::Payment{.method = method, .amount = net}},
                             .total = net,
                             .cost = p.cost * qty / 1000,
                             .status = (i * 7 + day.day()) % 53 == 0 ? QStringLiteral("void") : QStringLiteral("done")};
                // ledgerAtMs picks the ledger by the sale's own timestamp, so January's sales land
                // in January's ledger rather than in the clock's month.
                data::dbPut(*services->db->ledgerAtMs(ts), data::st(QStringLiteral("sales")), s.id, s.toMap());
            }
            // Expenses fall on 15 January, 1 and 15 February, and 1 March.
            if (day.day() == 1 || day.day() == 15) {
                const qint64 ts = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
                const QString id = QStringLiteral("demo-e%1").arg(++n);
                data::dbPut(*services->db->ledgerAtMs(ts), data::st(QStringLiteral("expenses")), id,
                            data::Expense{.id = id, .ts = ts, .category = text(u"كهرباء", "Electricity"),
                                          .amount = 45000}
                                .toMap());
            }
        }
        // The shift ran ten hours, 36,000,000 ms, from 12:00 to 22:00 on 4 March, and goes into
        // the main database rather than a ledger.
        const qint64 closed = QDateTime(QDate(2026, 3, 4), QTime(22, 0)).toMSecsSinceEpoch();
        data::dbPut(services->db->main(), data::st(QStringLiteral("shifts")), QStringLiteral("demo-sh"),
                    data::Shift{.id = "demo-sh", .openedAt = closed - 36000000, .closedAt = closed, .variance = 1500}
                        .toMap());
    }

    bool arabic = true;
    std::unique_ptr<services::Services> services;

  private:
    // Keeps each product as saveProduct returns it, for trade() to pick from.
    void seedCatalog() {
        services::Catalog& c = *services->catalog;
        c.saveCategory(data::Category{.id = "c0", .name = text(u"بقالة", "Grocery")});
        c.saveCategory(data::Category{.id = "c1", .name = text(u"ألبان", "Dairy")});
        c.saveCategory(data::Category{.id = "c2", .name = text(u"مشروبات", "Drinks")});
        struct Item {
            const char* id;
            const char16_t* ar;
            const char* en;
            qint64 price;
            int category;
            const char* plu;
        };
        // category is an index into c0..c2; a non-empty PLU makes a product weighed by the kg.
        const Item items[] = {
            {"p1", u"رز الضحى ١ كيلو", "Al Doha rice 1 kg", 3500, 0, ""},
            {"p2", u"سكر كريستال", "Crystal sugar", 3000, 0, ""},
            {"p3", u"زيت عافية ٨٠٠ مل", "Afia oil 800 ml", 8900, 0, ""},
            {"p4", u"لبن جهينة لتر", "Juhayna milk 1 l", 3800, 1, ""},
            {"p5", u"جبنة رومي", "Roumi cheese", 24000, 1, "00042"},
            {"p6", u"زبادي المراعي", "Almarai yoghurt", 900, 1, ""},
            {"p7", u"شاي العروسة ٢٥٠ جم", "El Arosa tea 250 g", 4200, 2, ""},
            {"p8", u"عصير بيتي مانجو", "Beyti mango juice", 1500, 2, ""},
            {"p9", u"زيتون أسود", "Black olives", 9000, 0, "00051"},
            {"p10", u"قهوة بن البرازيلي", "Brazilian coffee", 6500, 2, ""},
        };
        for (const Item& it : items) {
            data::Product p{.id = QString::fromLatin1(it.id), .name = text(it.ar, it.en)};
            p.price = it.price;
            // Cost is three quarters of the price, rounded down: 900 gives 675.
            p.cost = it.price * 3 / 4;
            p.categoryId = QStringLiteral("c%1").arg(it.category);
            p.plu = QString::fromLatin1(it.plu);
            p.weighted = !p.plu.isEmpty();
            p.unit = p.weighted ? QStringLiteral("kg") : QStringLiteral("piece");
            // The product's position plus 10, padded to five digits: the first product gets
            // 6220000000010.
            p.barcode = QStringLiteral("62200000%1").arg(_products.size() + 10, 5, 10, QChar(u'0'));
            _products.append(c.saveProduct(p));
        }
        c.load();
    }

    QTemporaryDir _tmp;
    // Declared before _scope, which is built from it in the initializer list and keeps it
    // installed while the object lives.
    platform::FixedClock _clock;
    platform::ScopedClock _scope;
    std::unique_ptr<platform::SecretBox> _box;
    QList<data::Product> _products;
};

}  // namespace shots
