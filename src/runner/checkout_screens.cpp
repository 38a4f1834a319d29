// The checkout's pictures for tovra_screens: the checkout with a full cart (wide and narrow),
// the payment dialog, the receipt preview after a sale, the customer picker and the weight
// dialog, over a demo shop of their own (one per language, so the products carry names in that
// language).
#include "checkout_screens.h"
#include "shot_windows.h"
#include "shots/demo_services.h"

#include "core/i18n.h"
#include "data/category.h"
#include "data/customer.h"
#include "data/db.h"
#include "data/product.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/checkout/customer_picker.h"
#include "ui/checkout/fixed_session.h"
#include "ui/checkout/function_keys.h"
#include "ui/checkout/payment_dialog.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/receipt_preview.h"
#include "ui/checkout/weight_dialog.h"
#include "ui/shell/shell.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/money_field.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextStream>

namespace {

using shots::closeDialogs;
using shots::visibleTop;

// One demo product: its names in both languages, its price, the index of one of the four seeded
// categories, and whether it is sold by weight and flagged as trend.
struct Item {
    const char* id;
    const char16_t* ar;
    const char* en;
    qint64 price;
    int category;
    bool weighted = false;
    bool trend = false;
};

// Fills a fresh demo catalog with four categories c0 to c3, sixteen products with fixed ids and
// barcodes, stock for each product, and two customers. Only k1 has a credit limit and a posted
// party amount.
void seed(services::Catalog& catalog, bool arabic) {
    const std::pair<const char16_t*, const char*> cats[] = {
        {u"بقالة", "Grocery"}, {u"ألبان", "Dairy"}, {u"مشروبات", "Drinks"}, {u"منظفات", "Cleaning"}};
    const qint64 colours[] = {0xFF0F766E, 0xFF2563EB, 0xFFF59E0B, 0xFFDC2626};
    for (int i = 0; i < 4; ++i)
        catalog.saveCategory(data::Category{
            .id = QStringLiteral("c%1").arg(i),
            .name = arabic ? QString::fromUtf16(cats[i].first) : QString::fromUtf8(cats[i].second),
            .color = colours[i],
            .sort = i});
    const Item items[] = {
        {"p1", u"رز الضحى ١ كيلو", "Al Doha rice 1 kg", 3500, 0, false, true},
        {"p2", u"سكر كريستال", "Crystal sugar", 3000, 0, false, true},
        {"p3", u"مكرونة ريحانة", "Rihana pasta", 1250, 0},
        {"p4", u"زيت عافية ٨٠٠ مل", "Afia oil 800 ml", 8900, 0},
        {"p5", u"لبن جهينة لتر", "Juhayna milk 1 l", 3800, 1, false, true},
        {"p6", u"جبنة رومي", "Roumi cheese", 24000, 1, true},
        {"p7", u"زبادي المراعي", "Almarai yoghurt", 900, 1},
        {"p8", u"شاي العروسة ٢٥٠ جم", "El Arosa tea 250 g", 4200, 2, false, true},
        {"p9", u"عصير بيتي مانجو", "Beyti mango juice", 1500, 2},
        {"p10", u"مياه نستله ١.٥ لتر", "Nestle water 1.5 l", 700, 2},
        {"p11", u"صابون لوكس", "Lux soap", 1800, 3},
        {"p12", u"مسحوق برسيل ١ كيلو", "Persil powder 1 kg", 9500, 3},
        {"p13", u"بسكويت الشمعدان", "Shamadan biscuits", 500, 0},
        {"p14", u"فول الرشيدي", "Rashidi beans", 1600, 0},
        {"p15", u"قهوة بن البرازيلي", "Brazilian coffee", 6500, 2},
        {"p16", u"كلور كلوركس", "Clorox bleach", 2200, 3},
    };
    QList<data::Product> list;
    for (const Item& it : items) {
        data::Product p = catalog.newProduct(arabic ? QString::fromUtf16(it.ar) : QString::fromUtf8(it.en));
        p.id = QString::fromLatin1(it.id);
        p.price = it.price;
        // Cost is three quarters of the price, rounded down: 1250 gives 937.
        p.cost = it.price * 3 / 4;
        p.categoryId = QStringLiteral("c%1").arg(it.category);
        p.weighted = it.weighted;
        p.unit = it.weighted ? QStringLiteral("kg") : QStringLiteral("piece");
        p.trend = it.trend;
        // The fixed prefix plus the product's position plus 10, padded to five digits. The first
        // product gets 6220000000010 and the sixteenth 6220000000025.
        p.barcode = QStringLiteral("62200000%1").arg(list.size() + 10, 5, 10, QChar(u'0'));
        list.append(p);
    }
    catalog.saveProducts(list);
    catalog.load();  // saveProducts stores new products without adding them to the maps
    services::PostingChange stock;
    // Every product gets 40000 on hand except p7, which gets -2000 and so starts below zero.
    for (const data::Product& p : list) stock.levels.append({p.id, p.id == u"p7" ? -2000 : 40000});
    catalog.applyPosting(stock);
    catalog.saveCustomer(
        data::Customer{.id = "k1",
                       .name = arabic ? QStringLiteral("علي حسن") : QStringLiteral("Ali Hassan"),
                       .phone = "01001234567",
                       .creditLimit = 100000});
    catalog.saveCustomer(
        data::Customer{.id = "k2",
                       .name = arabic ? QStringLiteral("منى سعيد") : QStringLiteral("Mona Saeed"),
                       .phone = "01110000000"});
    // Gives k1 a posted party amount on top of the credit limit above, so the payment screens have
    // a customer with both.
    catalog.applyPosting(services::PostingChange{.customer = services::PostingChange::Party{"k1", 35000, 0}});
}

}  // namespace

void shootCheckout(const QString& dir) {
    // Shoots every picture twice, Arabic first and English second. Each pass has its own demo
    // services, so the product and category names match that pass's language.
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const bool arabic = lang == u"ar";
        shots::DemoServices demo(lang);
        services::Services& s = *demo;
        // The same Arabic store name is used in both passes.
        s.settings->setMany({{QStringLiteral("storeName"), QStringLiteral("سوبر ماركت النور")}});
        s.settings->set(QStringLiteral("scanBeep"), false);
        seed(*s.catalog, arabic);
        {
            ui::FixedSession cashier(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, cashier);
            ui::PosScreen screen(shop);
            screen.resize(1280, 800);
            screen.show();
            services::CartState& cart = s.checkout->cart();
            // The checkout's cart belongs to the services, not the screen, so it is emptied before
            // being filled.
            cart.clear();
            const services::Catalog& c = *s.catalog;
            auto tap = screen._tapProduct(*c.products().find("p8"));  // also fills the similar row
            cart.add(*c.products().find("p1"), 2000);
            cart.add(*c.products().find("p5"), 3000);
            cart.add(*c.products().find("p6"), 350);
            cart.add(*c.products().find("p7"), 4000);
            cart.add(*c.products().find("p12"), 1000);
            cart.setPrice(cart.lines()[0].uid, 3900);
            cart.setCustomer(*c.customers().find("k1"));
            cart.setInvoiceDiscountPercent(500);
            shots::save(&screen, dir, QStringLiteral("40-checkout"));
            // Narrowed for the second shot, then widened back so the dialogs below open over the
            // wide screen.
            screen.resize(900, 800);
            shots::save(&screen, dir, QStringLiteral("41-checkout-narrow"));
            screen.resize(1280, 800);
            {
                // The same cart on the shell's sales page, with the rail and the function keys.
                ui::ShiftState shift(ui::ShiftBook{});
                // Destroyed at the end of this scope, before the dialogs open over the screen.
                ui::Shell shell(shop, shift);
                shell.resize(1400, 860);
                shell.show();
                shots::save(&shell, dir, QStringLiteral("42-checkout-in-shell"));
            }

            // Taken once the cart is complete; the payment dialogs below get it as the amount due.
            const qint64 total = s.checkout->totals().total;
            auto pay = ui::showPaymentDialog(&screen, shop, cart.customer(), total);
            // Found by its object name among the visible windows. If none is found, both payment
            // shots are skipped.
            if (auto* d = qobject_cast<ui::PaymentDialog*>(visibleTop(QStringLiteral("paymentDialog")))) {
                // As tall as the counter's 1280x720 screen lets it open, under a window's title bar.
                d->setMaximumHeight(720 - 40);
                // The smaller of the dialog's preferred height and 680: a hint of 760 gives 680,
                // and a hint of 600 stays 600.
                d->resize(d->width(), qMin(d->sizeHint().height(), d->maximumHeight()));
                d->field(QStringLiteral("cash"))->setText(QStringLiteral("300"));
                d->field(QStringLiteral("card"))->setText(QStringLiteral("150"));
                shots::save(d, dir, QStringLiteral("43-payment"));
                // The same dialog again, with less cash and no card, for the second shot.
                d->field(QStringLiteral("cash"))->setText(QStringLiteral("100"));
                d->field(QStringLiteral("card"))->clear();
                shots::save(d, dir, QStringLiteral("44-payment-missing"));
            }
            // Closes what is still open, so the next dialog is the only one on top.
            closeDialogs();
            {
                // The same customer paid by a cashier without the credit right: credit greyed, and why.
                services::PaymentTerms terms = ui::paymentTerms(shop, cart.customer(), total);
                // Only the credit right is taken away; every other term stays as computed for this
                // customer and total.
                terms.canCredit = false;
                ui::PaymentDialog d(std::move(terms), &screen);
                d.setMaximumHeight(720 - 40);
                d.resize(d.width(), qMin(d.sizeHint().height(), d.maximumHeight()));
                d.show();
                shots::save(&d, dir, QStringLiteral("44-payment-no-credit-right"));
            }
            // The dialog after the sale, over the receipt the print service draws for it.
            {
                // The sale is assembled by hand from the live totals, with fixed ids and numbers,
                // instead of going through a checkout.
                const services::CartTotals totals = s.checkout->totals();
                data::Sale sale;
                sale.id = QStringLiteral("shot-sale");
                sale.no = QStringLiteral("01-P1-000128");
                sale.ts = s.clock->nowMs();
                sale.deviceId = QStringLiteral("P1");
                sale.cashierId = QStringLiteral("u1");
                sale.cashierName = QStringLiteral("Sara");
                sale.customerId = QStringLiteral("k1");
                sale.customerName = c.customers().find("k1")->name;
                sale.lines = totals.lines;
                sale.subtotal = totals.subtotal;
                sale.invoiceDiscount = totals.invoiceDiscount;
                sale.tax = totals.tax;
                sale.rounding = totals.rounding;
                sale.total = totals.total;
                // The total rounded up to the next multiple of 10000, always strictly above it:
                // 23450 gives 30000, and an exact 20000 also gives 30000. The change is the
                // difference.
                const qint64 cash = (totals.total / 10000 + 1) * 10000;
                sale.payments = {data::Payment{QStringLiteral("cash"), cash, {}}};
                sale.paid = totals.total;
                sale.change = cash - totals.total;
                auto render = s.print->receiptPreview(sale, c.balanceOf(QStringLiteral("k1")));
                // Blocks until the receipt image is drawn, because the preview takes the finished
                // bytes.
                const QByteArray png = QCoro::waitFor(render);
                print::PrintService* service = s.print.get();
                auto shown = ui::showReceiptPreview(
                    &screen, sale, png, [service](data::Sale x) { return service->shareReceipt(x); });
                shots::save(visibleTop(QStringLiteral("receiptPreview")), dir, QStringLiteral("47-receipt-preview"));
                closeDialogs();
            }
            auto picker =
                ui::showCustomerPicker(&screen, *s.catalog, ui::CheckoutLinks::standard(shop).customers);
            // Each dialog is shot and then closed before the next one opens, so visibleTop finds
            // only the one wanted.
            shots::save(visibleTop(QStringLiteral("customerPicker")), dir, QStringLiteral("45-customer-picker"));
            closeDialogs();
            // p6 is the only weighted demo product.
            auto weight = ui::askWeight(&screen, *c.products().find("p6"), 250);
            shots::save(visibleTop(QStringLiteral("weightDialog")), dir, QStringLiteral("46-weight"));
            closeDialogs();
            // Two carts held, and the held carts asked for: the keyboard starts on the oldest.
            cart.clear();
            cart.add(*c.products().find("p1"), 1000);
            // Holds a one-line cart, then a second cart with a customer. Resuming then asks which
            // held cart to bring back.
            screen.posHold();
            cart.add(*c.products().find("p5"), 2000);
            cart.setCustomer(*c.customers().find("k1"));
            screen.posHold();
            screen.posResume();
            shots::save(visibleTop(QStringLiteral("heldDialog")), dir, QStringLiteral("48-held-carts"));
            closeDialogs();
            // Emptied so the search shot shows an empty cart beside the grid.
            cart.clear();
            // A name typed by hand that matches nothing: the grid says so in a shop full of
            // products. Each key held 50 ms and the next pressed 50 ms later, as a person types.
            QLineEdit* code = screen.codeField();
            code->setFocus();
            quint64 at = 0;
            // Sent as press and release pairs instead of setting the text, so the field's own key
            // handling runs. The eight events carry timestamps 50, 100 and so on up to 400.
            for (const QChar ch : QStringLiteral("zzqq")) {
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    // Qt's letter key codes are the upper-case characters, so 'z' is sent as Key_Z
                    // with the text "z".
                    QKeyEvent key(type, Qt::Key(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
                    key.setTimestamp(at += 50);
                    QApplication::sendEvent(code, &key);
                }
            }
            shots::save(&screen, dir, QStringLiteral("49-checkout-search-none"));
        }
        // Closed after the inner scope, once no widget can still reach the database.
        s.db->close();
    }
}
