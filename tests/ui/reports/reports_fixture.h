#pragma once
// A shop with a month of sales for the reports screen: the services built by start-up in a
// temporary folder over a file system that fails on demand, the printing layer faked, a signed-in
// user whose rights a test chooses, and sales, returns, voids, expenses, a stock loss and a closed
// shift written into the month ledgers of February and March 2026 (the clock stands at 5 March
// 2026, 10:00, Cairo time).
#include "../shop_composition.h"
#include "data/category.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "mireld/mireld_database.h"
#include "platform/printing_fake.h"
#include "services/catalog/catalog.h"

namespace reportstest {

class ReportsShopTest : public uitest::ShopComposition<uitest::FakeSession> {
  protected:
    void SetUp() override {
        ShopComposition::SetUp();
        signIn({"viewReports", "viewCost"});
    }

    void signIn(const QStringList& perms) {
        _session.user = data::AppUser{.id = "u1", .name = "سارة", .role = "manager", .perms = perms};
    }

    void put(const QString& store, const QString& id, qint64 ts, const mireld::ValueMap& map) {
        data::dbPut(*S().db->ledgerAtMs(ts), data::st(store), id, map);
    }
    // A cash sale (or a return) of one line of product p at ts.
    void sale(qint64 ts, qint64 amount, const QString& productId = "p-rice", const QString& kind = "sale",
              const QString& method = "cash", const QString& status = "done") {
        const QString id = QStringLiteral("s%1").arg(++_n);
        data::Sale s{.id = id,
                     .no = QStringLiteral("01-P1-%1").arg(_n, 6, 10, QLatin1Char('0')),
                     .kind = kind,
                     .ts = ts,
                     .cashierName = "سارة",
                     .lines = {data::SaleLine{.productId = productId,
                                              .name = productId == "p-rice" ? "رز الضحى" : "جبنة رومي",
                                              .qty = 1000,
                                              .net = amount,
                                              .unitCost = amount * 6 / 10}},
                     .payments = {data::Payment{.method = method, .amount = amount}},
                     .total = amount,
                     .cost = amount * 6 / 10,
                     .status = status};
        put("sales", id, ts, s.toMap());
    }
    void expense(qint64 ts, const QString& category, qint64 amount) {
        const QString id = QStringLiteral("e%1").arg(++_n);
        put("expenses", id, ts, data::Expense{.id = id, .ts = ts, .category = category, .amount = amount}.toMap());
    }
    void loss(qint64 ts, qint64 qty, qint64 unitCost) {
        const QString id = QStringLiteral("m%1").arg(++_n);
        put("stock_moves", id, ts,
            data::StockMove{.id = id, .ts = ts, .productId = "p-rice", .type = "adjust", .qty = -qty,
                            .unitCost = unitCost, .reason = "تالف"}
                .toMap());
    }
    void closedShift(qint64 closedAt, qint64 variance) {
        const QString id = QStringLiteral("sh%1").arg(++_n);
        data::dbPut(S().db->main(), data::st("shifts"), id,
                    data::Shift{.id = id, .openedAt = closedAt - 3600000, .closedAt = closedAt, .variance = variance}
                        .toMap());
    }

    // Products in two categories, and a month of trading up to this morning.
    void seedMonth() {
        services::Catalog& c = *S().catalog;
        c.saveCategory(data::Category{.id = "c-dry", .name = "بقالة"});
        c.saveCategory(data::Category{.id = "c-dairy", .name = "ألبان"});
        c.saveProduct(data::Product{.id = "p-rice", .name = "رز الضحى", .categoryId = "c-dry", .price = 3500});
        c.saveProduct(data::Product{.id = "p-cheese", .name = "جبنة رومي", .categoryId = "c-dairy", .weighted = true,
                                    .price = 24000});
        for (int day = 6; day <= 28; day += 2) sale(uitest::cairo(qPrintable(QStringLiteral("2026-02-%1T12:00:00").arg(day, 2, 10, QLatin1Char('0')))), 10000);
        sale(uitest::cairo("2026-03-02T18:30:00"), 24000, "p-cheese", "sale", "card");
        sale(uitest::cairo("2026-03-04T23:59:59.500"), 5000);  // the last second of yesterday
        sale(uitest::cairo("2026-03-05T08:15:00"), 3500);
        sale(uitest::cairo("2026-03-05T09:40:00"), 7000, "p-cheese");
        sale(uitest::cairo("2026-03-05T09:45:00"), 1000, "p-rice", "return");
        sale(uitest::cairo("2026-03-05T09:50:00"), 2000, "p-rice", "sale", "cash", "void");
        expense(uitest::cairo("2026-03-03T11:00:00"), "كهرباء", 15000);
        loss(uitest::cairo("2026-03-03T12:00:00"), 2000, 2100);
        closedShift(uitest::cairo("2026-03-04T22:00:00"), -250);
        c.load();
    }

    platform::FakePrinting _printing;
    platform::ScopedPrinting _printingScope{_printing};
    int _n = 0;
};

}  // namespace reportstest
