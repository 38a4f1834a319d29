// Pictures of the sales journal and the returns: the journal with a sale, a return and a void;
// the invoice live and voided; the return dialog; the quick return with matches and with its
// message; and the after-sale preview wide and narrow. A shop of real services in a temporary
// folder, in each UI language.
#include "demo_services.h"
#include "shot_registry.h"
#include "../shot_windows.h"

#include "core/i18n.h"
#include "data/customer.h"
#include "data/db.h"
#include "data/product.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/pricing/return_plan.h"
#include "services/print/print_service.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/checkout/receipt_preview.h"
#include "ui/invoices/invoice_dialog.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/invoices/return_dialog.h"
#include "ui/invoices/smart_return.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLineEdit>

namespace {

// Bundles the services, the posting actor, the open shift and the fixed clock, so that each `sell`
// posts through the real engine.
struct Shop {
    services::Services& s;
    services::Actor actor;
    data::Shift shift;
    platform::FixedClock& clock;

    // Builds one cart line per (product id, quantity) pair, with line ids L1, L2 and so on, at the
    // product's own price. It totals the cart and commits a single payment.
    data::Sale sell(std::initializer_list<std::pair<const char*, qint64>> lines, bool customer = false) {
        QList<services::CartLine> cart;
        int n = 0;
        for (const auto& [id, qty] : lines) {
            const data::Product p = s.catalog->products().value(QString::fromLatin1(id));
            cart.append(services::CartLine{QStringLiteral("L%1").arg(++n), p, qty, p.price, 0});
        }
        // `calcCart` derives the totals from the lines and the shop settings, with an empty third
        // argument.
        const services::CartTotals t = services::calcCart(cart, *s.settings, {});
        std::optional<data::Customer> c;
        if (customer) c = s.catalog->customers().value(QStringLiteral("k1"));
        // A customer sale is paid exactly on credit. Otherwise the cash handed over is the next
        // multiple of 5000 strictly above the total: a total of 12000 gives (2+1)*5000 = 15000,
        // and a total of 10000 also gives 15000.
        const qint64 cash = customer ? t.total : (t.total / 5000 + 1) * 5000;
        const data::Sale sale = s.engine->commitSale(actor, t, {{customer ? "credit" : "cash", cash, {}}}, shift, {}, c);
        // The next sale a few minutes later, so the journal reads as a morning at the till.
        clock.advance(7 * 60 * 1000);
        return sale;
    }
};

// Saves five products in one batch, then customer k1 with a credit limit, then reloads the
// catalogue.
void seed(services::Catalog& catalog, bool arabic) {
    struct Item {
        const char* id;
        const char* ar;
        const char* en;
        qint64 price;
        const char* barcode;
        bool weighted;
    } items[] = {
        {"p1", "بيبسي 1 لتر", "Pepsi 1 L", 1500, "6221000000011", false},
        {"p2", "رز الضحى 1 كجم", "Al Doha rice 1 kg", 3500, "6221000000028", false},
        {"p3", "جبنة رومي", "Roumi cheese", 38000, "2900000000042", true},
        {"p4", "شاي العروسة 250 جم", "El Arousa tea 250 g", 3500, "6221000000035", false},
        {"p5", "لبن جهينة لتر", "Juhayna milk 1 L", 4200, "6221000000042", false},
    };
    QList<data::Product> list;
    for (const Item& it : items) {
        data::Product p;
        p.id = QString::fromLatin1(it.id);
        p.name = QString::fromUtf8(arabic ? it.ar : it.en);
        p.price = it.price;
        // Cost is three quarters of the price, truncated. For example, 1500 gives 1125 and 38000
        // gives 28500.
        p.cost = it.price * 3 / 4;
        p.barcode = QString::fromLatin1(it.barcode);
        p.weighted = it.weighted;
        // Weighted products use the kg unit; all others are sold by the piece.
        p.unit = it.weighted ? QStringLiteral("kg") : QStringLiteral("piece");
        list.append(p);
    }
    catalog.saveProducts(list);
    catalog.saveCustomer(data::Customer{.id = "k1",
                                        .name = arabic ? QStringLiteral("علي حسن") : QStringLiteral("Ali Hassan"),
                                        .phone = "01001234567",
                                        .creditLimit = 500000});
    catalog.load();
}

void shootInvoices(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const bool arabic = lang == u"ar";
        shots::DemoServices demo(lang);
        services::Services& s = *demo;
        // No stock levels are set for the seeded products, so negative stock is allowed for the
        // sales below.
        s.settings->setMany({{QStringLiteral("storeName"), QStringLiteral("سوبر ماركت النور")},
                             {QStringLiteral("allowNegativeStock"), true}});
        seed(*s.catalog, arabic);
        const QString cashierName = arabic ? QStringLiteral("سارة") : QStringLiteral("Sara");
        {
            ui::FixedSession cashier(data::AppUser{.id = "u1", .name = cashierName, .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, cashier);
            const services::Actor actor{QStringLiteral("u1"), cashierName};
            // Fixes the clock three hours before the real time. `ScopedClock` makes it current for
            // this block, and each sale then moves it on seven minutes.
            platform::FixedClock clock(platform::Clock::instance().nowMs() - 3 * 3600 * 1000);
            platform::ScopedClock clockScope(clock);
            // Opens a shift with 50000 in the drawer; every sale, void and return below posts to
            // it.
            Shop posting{s, actor, s.engine->openShift(actor, 50000), clock};
            // Looks up the open shift of this device, or opens a new one for the actor, so the
            // screens see the shift posted to above.
            ui::ShiftState shift(ui::ShiftBook{[&s] { return s.engine->openShiftOf(s.settings->deviceId()); },
                                               [&s, actor](qint64 cash) { return s.engine->openShift(actor, cash); }});
            // Loads the shift state before any screen reads it.
            shift.refresh();

            // Four sales are posted: cash, credit to k1, one to be voided, and one more cash sale.
            const data::Sale first = posting.sell({{"p1", 2000}, {"p2", 1000}});
            const data::Sale big = posting.sell({{"p3", 1250}, {"p4", 2000}, {"p5", 1000}}, true);
            data::Sale voided = posting.sell({{"p5", 3000}});
            posting.sell({{"p1", 6000}, {"p4", 1000}});
            // Voids the third sale with a reason, in the same shift.
            s.engine->voidSale(voided, arabic ? QStringLiteral("الزبون غيّر رأيه") : QStringLiteral("Customer changed mind"),
                               actor, posting.shift);
            // Returns 1000 of the credit sale's second line, which is p4. The refund is the return
            // line's net amount, paid back as credit.
            const data::SaleLine back = services::ReturnPlan::part(big.lines[1], 1000);
            s.engine->commitReturn(actor, {back}, {{QStringLiteral("credit"), back.net, {}}}, posting.shift, {}, big);
            (void)first;

            ui::InvoicesScreen page(shop, shift);
            page.resize(1200, 720);
            page.show();
            QApplication::processEvents();
            shots::save(&page, dir, QStringLiteral("34-invoices"));

            {
                // Both dialogs re-read the sale by number, so they show the stored record,
                // including the void posted after `voided` was copied.
                ui::InvoiceDialog live(shop, shift, std::make_shared<data::Sale>(*s.engine->findSaleByNo(big.no)), &page);
                live.show();
                shots::save(&live, dir, QStringLiteral("34-invoice-dialog"));
                ui::InvoiceDialog gone(shop, shift, std::make_shared<data::Sale>(*s.engine->findSaleByNo(voided.no)),
                                       &page);
                gone.show();
                shots::save(&gone, dir, QStringLiteral("34-invoice-voided"));
            }
            {
                const data::Sale stored = *s.engine->findSaleByNo(big.no);
                // The return dialog receives the stored sale, its earlier returns and p3 as an
                // extra argument.
                ui::ReturnDialog ret(shop, stored, s.engine->returnsOf(stored), posting.shift,
                                     QStringLiteral("p3"), &page);
                ret.show();
                shots::save(&ret, dir, QStringLiteral("34-return-dialog"));
            }
            {
                ui::SmartReturnDialog quick(shop, posting.shift, &page);
                quick.show();
                // This is p1's barcode, which is sold in the first and fourth sales.
                quick.queryField()->setText(QStringLiteral("6221000000011"));
                // The task is held in `found`.
                auto found = quick.go();
                // The list inside its scroll area takes its width a turn after the area is laid out.
                QApplication::processEvents();
                shots::save(&quick, dir, QStringLiteral("34-quick-return-matches"));
                // "777" is not the barcode of any seeded product; this gives the message shot.
                quick.queryField()->setText(QStringLiteral("777"));
                auto missing = quick.go();
                shots::save(&quick, dir, QStringLiteral("34-quick-return-message"));
            }
            {
                data::Sale sale = *s.engine->findSaleByNo(first.no);
                // The preview PNG is rendered once and waited for synchronously.
                auto render = s.print->receiptPreview(sale);
                const QByteArray png = QCoro::waitFor(render);
                print::PrintService* service = s.print.get();
                // The share callback captures a raw pointer to the print service, which lives as
                // long as `s`.
                ui::ShareReceipt share = [service](data::Sale x) { return service->shareReceipt(x); };
                // Both dialogs use the same sale and PNG; only the given size differs.
                ui::ReceiptPreviewDialog wide(sale, png, share, nullptr, QSize(1280, 800));
                wide.show();
                shots::save(&wide, dir, QStringLiteral("34-preview-wide"));
                ui::ReceiptPreviewDialog narrow(sale, png, share, nullptr, QSize(480, 800));
                narrow.show();
                shots::save(&narrow, dir, QStringLiteral("34-preview-narrow"));
            }
            shots::closeDialogs();
        }
        // Closes the database before `demo` is destroyed.
        s.db->close();
    }
}

}  // namespace

TOVRA_SHOT_SET("34-invoices", shootInvoices);
