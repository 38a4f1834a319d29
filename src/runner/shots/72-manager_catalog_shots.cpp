// The manager face's catalogue, selling and reading pages on a phone-sized window (412 x 892),
// Arabic and English: the products tab (states, empty, unreadable, no device), the product
// editor (new, existing), the selling tab with its panel, cart sheet and weight question, the
// invoices page and the details of a sale, a return and a voided sale, the 30 days and the
// four lists. Beside them, the sale notifications worded for a fixture day. The pictures read
// the loopback cloud of the tests on this machine only.
#include "../shot_windows.h"
#include "manager_demo.h"
#include "shot_registry.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "manager/logic/notify/sales_watcher_core.h"
#include "manager/views/lists/days_page.h"
#include "manager/views/lists/list_page.h"
#include "manager/views/products/product_editor.h"
#include "manager/views/products/products_tab.h"
#include "manager/views/sales/sale_details.h"
#include "manager/views/sales/sales_tab.h"
#include "manager/views/sell/cart_sheet.h"
#include "manager/views/sell/sell_tab.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

using mireld::Value;
using mireld::ValueMap;

// Wraps QString::fromUtf8 for the UTF-8 literals used as names, keys and file names.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

using shots::run;
using shots::waitTop;

// Builds one stock entry. The cost c is 80% of the price in integer arithmetic, so a price of 2750
// gives 2200. A "kg" unit adds w true, and an inactive product adds a set to false. Without the
// optional arguments the unit is "piece" and the product is active.
ValueMap product(const char* name, const char* barcode, qint64 q, qint64 m, qint64 p, const char* unit = "piece",
                 bool active = true) {
    ValueMap r{{"n", S(name)}, {"b", S(barcode)}, {"q", q}, {"m", m}, {"p", p}, {"c", p * 8 / 10}, {"u", S(unit)}};
    if (QString::fromLatin1(unit) == u"kg") r.insert(S("w"), Value(true));
    if (!active) r.insert(S("a"), Value(false));
    return r;
}

// The seven entries cover the states the products tab shows. p2's quantity 3000 is under its 5000
// minimum, p4 has zero stock, p5 and p6 have a zero minimum, p6 is inactive, and p3 is sold by
// weight with an empty barcode.
ValueMap stock() {
    return ValueMap{{"p1", product("شاي العروسة ٢٥٠ جم", "6221234500012", 24000, 5000, 2750)},
                    {"p2", product("سكر الأسرة ١ كيلو", "6221234500029", 3000, 5000, 3500)},
                    {"p3", product("جبنة رومي", "", 1750, 500, 32000, "kg")},
                    {"p4", product("زيت عباد الشمس", "6221234500043", 0, 2000, 8900)},
                    {"p5", product("مكرونة ريجاتوني", "6221234500050", 40000, 0, 1500, "pack")},
                    {"p6", product("بسكويت قديم", "6221234500067", 12000, 0, 500, "piece", false)},
                    {"p7", product("أرز مصري ٥ كيلو", "6221234500074", 9000, 3000, 17500, "carton")}};
}

// Each line is keyed l0, l1 and so on, with nt = q * p / 1000: 2000 x 2750 gives 5500, and 250 x
// 32000 gives 8000. The sale's cost is 70% of t, and it has a single payment of the full total
// under key "0".
ValueMap sale(qint64 ts, const char* no, qint64 t, const char* cs, const char* kind, const char* status, const char* pay,
              QList<std::tuple<const char*, qint64, qint64, bool>> lines, const char* cu = "") {
    ValueMap l;
    qint64 i = 0;
    for (const auto& [n, q, p, w] : lines)
        l.insert(QStringLiteral("l%1").arg(i++), ValueMap{{"n", S(n)}, {"q", q}, {"p", p}, {"nt", q * p / 1000}, {"w", w}});
    ValueMap s{{"no", S(no)}, {"ts", ts}, {"t", t}, {"cs", S(cs)}, {"c", t * 7 / 10}, {"cu", S(cu)}, {"l", l},
               {"pm", ValueMap{{"0", ValueMap{{"m", S(pay)}, {"a", t}}}}}};
    // *kind and *status test the first character, so an empty string leaves out k, and leaves out
    // both st and the fixed vr text.
    if (*kind) s.insert(S("k"), Value(S(kind)));
    if (*status) {
        s.insert(S("st"), Value(S(status)));
        s.insert(S("vr"), Value(S("فاتورة متكررة")));
    }
    return s;
}

Value shopTree(qint64 now) {
    // Builds the whole loopback tree around now. D1 gets every collection, while D2 gets only
    // days, sales and shifts, plus a device entry.
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    ValueMap days1, days2;
    // D1 gets 30 day entries and D2 gets the first 20. For D1, day 0 nets 180000 and day 1 nets
    // 180000 + (37 % 11) x 21000 = 264000, and every third day carries x 15000. For D2, day 1 nets
    // 90000 + (13 % 7) x 9000 = 144000.
    for (int i = 0; i < 30; ++i) {
        const QString key = today.addDays(-i).toString(S("yyyy-MM-dd"));
        days1.insert(key, ValueMap{{"net", 180000 + (i * 37 % 11) * 21000}, {"n", 60 + i % 7}, {"gp", 36000 + i * 900}, {"x", i % 3 == 0 ? 15000 : 0}});
        if (i < 20) days2.insert(key, ValueMap{{"net", 90000 + (i * 13 % 7) * 9000}, {"n", 30 + i % 5}, {"gp", 18000}, {"x", 0}});
    }
    const qint64 h = 3'600'000;
    // Four D1 sales one to four hours back: an ordinary sale, a return, a voided sale, and one
    // with a customer name in cu. Keys a, b and c are the ones opened later for details.
    ValueMap sales1{{"a", sale(now - 1 * h, "10452", 14250, "منى", "", "", "cash",
                               {{"شاي العروسة ٢٥٠ جم", 2000, 2750, false}, {"جبنة رومي", 250, 32000, true}, {"سكر الأسرة ١ كيلو", 1000, 3500, false}})},
                    {"b", sale(now - 2 * h, "10451", 5500, "منى", "return", "", "cash", {{"شاي العروسة ٢٥٠ جم", 2000, 2750, false}})},
                    {"c", sale(now - 3 * h, "10450", 8900, "علي", "", "void", "card", {{"زيت عباد الشمس", 1000, 8900, false}})},
                    {"d", sale(now - 4 * h, "10449", 35000, "علي", "", "", "wallet", {{"أرز مصري ٥ كيلو", 2000, 17500, false}}, "أم أحمد")}};
    ValueMap sales2{{"e", sale(now - 90 * 60000, "20311", 3000, "سارة", "", "", "card", {{"مكرونة ريجاتوني", 2000, 1500, false}})}};
    // Shift a has x 0, while b and c have a closing time, an ec and a va. D2's single shift is
    // closed in the same way.
    ValueMap shifts{{"a", ValueMap{{"c", "منى"}, {"o", now - 5 * h}, {"x", 0}}},
                    {"b", ValueMap{{"c", "علي"}, {"o", now - 30 * h}, {"x", now - 22 * h}, {"ec", 452000}, {"va", -2500}, {"nt", "ناقص فكة"}}},
                    {"c", ValueMap{{"c", "منى"}, {"o", now - 54 * h}, {"x", now - 46 * h}, {"ec", 380000}, {"va", 0}}}};
    ValueMap shifts2{{"d", ValueMap{{"c", "سارة"}, {"o", now - 28 * h}, {"x", now - 20 * h}, {"ec", 120000}, {"va", 1000}}}};
    ValueMap debtors{{"a", ValueMap{{"n", "أم أحمد"}, {"ph", "01001234567"}, {"b", 125000}, {"l", 100000}}},
                     {"b", ValueMap{{"n", "الحاج محمود"}, {"ph", "01111111111"}, {"b", 50000}, {"l", 50000}}},
                     {"c", ValueMap{{"n", "مدام سعاد"}, {"ph", "01222222222"}, {"b", 8000}, {"l", 0}}}};
    // at gives the milliseconds at a whole hour of the day d days from today. The expiry dates
    // fall yesterday at 20:00, today at 22:00, two days ahead and six days ahead.
    auto at = [&today](int d, int hour) { return QDateTime(today.addDays(d), QTime(hour, 0)).toMSecsSinceEpoch(); };
    ValueMap expiry{{"a", ValueMap{{"n", "زبادي جهينة"}, {"q", 12000}, {"e", at(-1, 20)}}},
                    {"b", ValueMap{{"n", "لبن كامل الدسم"}, {"q", 6000}, {"e", at(0, 22)}}},
                    {"c", ValueMap{{"n", "جبنة رومي"}, {"q", 1750}, {"w", true}, {"e", at(2, 12)}}},
                    {"d", ValueMap{{"n", "عيش توست"}, {"q", 20000}, {"e", at(6, 9)}}}};
    ValueMap expenses{{"a", ValueMap{{"ts", now - 2 * h}, {"a", 15000}, {"c", "كهربا"}, {"u", "منى"}, {"nt", "فاتورة الشهر"}}},
                      {"b", ValueMap{{"ts", now - 50 * h}, {"a", 4000}, {"c", "نظافة"}, {"u", "علي"}}}};
    ValueMap d1{{"days", days1}, {"sales", sales1}, {"stock", stock()}, {"shifts", shifts}, {"debtors", debtors},
                {"expiry", expiry}, {"expenses", expenses}};
    ValueMap shop{
        {"meta", ValueMap{{"name", "سوبر ماركت النور"}}},
        {"devices", ValueMap{{"D1", ValueMap{{"name", "كاشير ١"}, {"branch", "المعادي"}}},
                             {"D2", ValueMap{{"name", "كاشير ٢"}, {"branch", "مدينة نصر"}}}}},
        {"live", ValueMap{{"D1", ValueMap{{"n", "كاشير ١"}, {"ls", now}}}}},
        {"days", ValueMap{{"D1", days1}, {"D2", days2}}},
        {"sales", ValueMap{{"D1", sales1}, {"D2", sales2}}},
        {"stock", ValueMap{{"D1", stock()}}},
        {"shifts", ValueMap{{"D1", shifts}, {"D2", shifts2}}},
        {"debtors", ValueMap{{"D1", debtors}}},
        {"expiry", ValueMap{{"D1", expiry}}},
        {"expenses", ValueMap{{"D1", expenses}}},
    };
    return ValueMap{{"shops", ValueMap{{"S", shop}}}};
}

// A fixture day of one shop computer as the watcher sees it, pass by pass.
void writeNotices(const QString& dir) {
    // Two watcher cores, instant and batch, get the same device name and are fed the same six
    // snapshots. Their notices go to manager-notices-<lang>.txt, so each language writes its own
    // file.
    manager::SalesWatcherCore instant(S("instant"), i18n::appLang());
    manager::SalesWatcherCore batch(S("batch"), i18n::appLang());
    instant.setNames({{S("D1"), S("كاشير ١ · المعادي")}});
    batch.setNames({{S("D1"), S("كاشير ١ · المعادي")}});
    // Builds D1's document for one pass: the day's totals under td, the recent sales keyed s0 and
    // on, a low-stock map where every item has q 2000 and m 5000, and sh only when a shift is
    // open.
    auto doc = [](qint64 n, qint64 net, qint64 r, QList<ValueMap> ls, bool shift, QList<const char*> low) {
        ValueMap recent;
        for (qsizetype i = 0; i < ls.size(); ++i) recent.insert(QStringLiteral("s%1").arg(i), ls[i]);
        ValueMap lw;
        for (const char* name : low) lw.insert(S(name), ValueMap{{"n", S(name)}, {"q", 2000}, {"m", 5000}});
        ValueMap d{{"n", "كاشير ١"}, {"td", ValueMap{{"d", "2026-12-15"}, {"n", n}, {"net", net}, {"r", r}}}, {"ls", recent}, {"lw", lw}};
        if (shift) d.insert(S("sh"), ValueMap{{"id", "sh1"}, {"c", "منى"}});
        return Value(ValueMap{{"D1", d}});
    };
    auto line = [](const char* n, qint64 q, qint64 nt, bool w = false) { return ValueMap{{"n", S(n)}, {"q", q}, {"nt", nt}, {"w", w}}; };
    const ValueMap s1{{"ts", 1}, {"no", "10450"}, {"t", 8900}, {"cs", "منى"}, {"l", ValueMap{{"l0", line("زيت عباد الشمس", 1000, 8900)}}}};
    const ValueMap s2{{"ts", 2}, {"no", "10451"}, {"t", 14250}, {"cs", "منى"},
                      {"l", ValueMap{{"l0", line("شاي العروسة", 2000, 5500)}, {"l1", line("جبنة رومي", 250, 8000, true)}, {"l2", line("سكر", 1000, 750)}}}};
    const ValueMap r1{{"ts", 3}, {"no", "10452"}, {"t", 2750}, {"k", "return"}, {"l", ValueMap{{"l0", line("شاي العروسة", 1000, 2750)}}}};
    // The six passes go: nothing, a shift opens, the first sale (net 8900), a second sale with one
    // low item (8900 + 14250 = 23150), a return of 2750 with a second low item (23150 - 2750 =
    // 20400), and finally the shift closes with the totals unchanged.
    const QList<Value> day{doc(0, 0, 0, {}, false, {}), doc(0, 0, 0, {}, true, {}), doc(1, 8900, 0, {s1}, true, {}),
                           doc(2, 23150, 0, {s1, s2}, true, {"سكر"}), doc(2, 20400, 2750, {s1, s2, r1}, true, {"سكر", "زيت"}),
                           doc(2, 20400, 2750, {s1, s2, r1}, false, {"سكر", "زيت"})};
    QFile file(QDir(dir).filePath(S("manager-notices-") + i18n::appLang() + S(".txt")));
    // If the file cannot be opened, nothing is written and the function returns quietly.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&file);
    auto write = [&out](const manager::Notice& n) {
        out << "[" << n.id << " " << n.kind << "] " << n.title << "\n" << n.body << "\n\n";
    };
    out << "== instant ==\n\n";
    for (const Value& tree : day) {
        for (const manager::Notice& n : instant.pass(tree)) write(n);
    }
    // After its passes, the instant core's ongoing value is written out. The batch core then gets
    // the same passes, and whatever notice flush returns is written last.
    out << "ongoing: " << instant.ongoing() << "\n\n== batch ==\n\n";
    for (const Value& tree : day) {
        for (const manager::Notice& n : batch.pass(tree)) write(n);
    }
    if (const std::optional<manager::Notice> n = batch.flush()) write(*n);
    // The file's path goes to standard output.
    QTextStream(stdout) << file.fileName() << "\n";
}

void show(QWidget& w) {
    w.resize(412, 892);
    w.show();
}

// Runs once per language. The notices are written first because writeNotices reads the current
// language.
void shootCatalog(const QString& dir) {
    for (const QString& lang : {S("ar"), S("en")}) {
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::MTheme::build(false));
        writeNotices(dir);

        shots::ManagerDemo demo;
        cloudtest::CloudServer& server = demo.server;
        manager::MgrData& mgr = *demo.mgr;
        // The tree is built from the manager's own clock and installed before signIn, so the first
        // reads after sign-in see it. If signIn fails, this language is skipped.
        const qint64 now = mgr.nowMs();
        server.setTree(shopTree(now));
        if (!demo.signIn()) continue;
        (void)QTest::qWaitFor([&] { return mgr.mirror().devices().size() == 2; }, 8000);

        {
            // The products tab is saved loaded, with the low filter, and with a search that
            // matches nothing. It is then saved on D2, which has no stock, and on D2 again after
            // the server is told to answer the next stock GET for D2 with status 500, with run
            // driving the reload to its end.
            manager::views::ProductsTab tab(mgr);
            show(tab);
            (void)QTest::qWaitFor([&] { return !tab.products().isEmpty() && !tab.loading(); }, 5000);
            shots::save(&tab, dir, S("manager-products"));
            tab.setFilter(manager::StockFilter::low);
            shots::save(&tab, dir, S("manager-products-low"));
            tab.setFilter(manager::StockFilter::all);
            tab.setSearch(S("xyz"));
            shots::save(&tab, dir, S("manager-products-no-results"));
            tab.setSearch({});
            tab.pick(S("D2"));
            (void)QTest::qWaitFor([&] { return tab.products().isEmpty() && !tab.loading(); }, 5000);
            shots::save(&tab, dir, S("manager-products-empty"));
            server.addFault(cloudtest::Fault{S("GET"), S("shops/S/stock/D2"), cloudtest::FaultKind::Answer, 500, {}, 1});
            run(tab.load(true));
            shots::save(&tab, dir, S("manager-products-error"));
        }
        {
            QWidget host;
            show(host);
            // The new-product editor gets std::nullopt for the product and a barcode. The existing
            // one gets list[2], taken from the same stock map.
            const QList<manager::MProduct> list = manager::_products(stock());
            manager::views::showProductEditor(mgr, &host, S("D1"), std::nullopt, S("6221234500999"));
            shots::save(waitTop("productEditor"), dir, S("manager-editor-new"));
            shots::closeDialogs();
            manager::views::showProductEditor(mgr, &host, S("D1"), list[2]);
            shots::save(waitTop("productEditor"), dir, S("manager-editor-existing"));
            shots::closeDialogs();
        }
        {
            manager::views::SellTab tab(mgr);
            show(tab);
            (void)QTest::qWaitFor([&] { return !tab.sellable().isEmpty(); }, 5000);
            shots::save(&tab, dir, S("manager-sell"));
            // Up to three unweighted products go into the cart, packs with 3000 and the rest with
            // 1000. The count check runs before each add.
            for (const manager::MProduct& p : tab.sellable())
                if (!p.weighted() && tab.count() < 3) tab.add(p, p.unit() == u"pack" ? 3000 : 1000);
            tab.setPay(S("card"));
            shots::save(&tab, dir, S("manager-sell-cart"));
            tab.cartSheet();
            shots::save(waitTop("cartSheet"), dir, S("manager-cart-sheet"));
            shots::closeDialogs();
            // Tapping the first weighted product brings up the weight question as an
            // askTextDialog.
            for (const manager::MProduct& p : tab.sellable())
                if (p.weighted()) {
                    tab.tap(p);
                    break;
                }
            shots::save(waitTop("askTextDialog"), dir, S("manager-weight"));
            shots::closeDialogs();
        }
        {
            manager::views::SalesTab tab(mgr);
            show(tab);
            (void)QTest::qWaitFor([&] { return !tab.busy() && !tab.sales().isEmpty(); }, 5000);
            shots::save(&tab, dir, S("manager-sales"));
            // For each key, the loaded sales are searched for that record and its details are
            // opened. Keys a, b and c are the ordinary sale, the return and the voided sale.
            for (const auto& [key, name] : {std::pair{"a", "manager-sale-details"}, std::pair{"b", "manager-return-details"},
                                            std::pair{"c", "manager-void-details"}}) {
                for (const manager::SaleRecord& r : tab.sales())
                    if (r.key == S(key)) tab.details(r);
                shots::save(waitTop("saleDetails"), dir, S(name));
                shots::closeDialogs();
            }
        }
        {
            manager::views::DaysReportPage page(mgr);
            show(page);
            (void)QTest::qWaitFor([&] { return !page.busy(); }, 5000);
            QTest::qWait(800);  // the bars grow into place
            shots::save(&page, dir, S("manager-days"));
        }
        // One list page per kind, each saved as manager-list-<kind> once busy clears.
        for (const char* kind : {"shifts", "debtors", "expiry", "expenses"}) {
            manager::views::ListPage page(mgr, S(kind));
            show(page);
            (void)QTest::qWaitFor([&] { return !page.busy(); }, 5000);
            shots::save(&page, dir, S("manager-list-") + S(kind));
        }
        // Signing out ends this language's session before the next pass builds a new demo.
        run(mgr.logout());
        QApplication::processEvents();
    }
}

}  // namespace

TOVRA_SHOT_SET("72-manager-catalog", shootCatalog);
