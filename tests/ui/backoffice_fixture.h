#pragma once
// The back office over a real shop in a temporary folder: ShopTest's services with the
// catalogue, checkout, reports and printing reachable from the ShopContext, a small seeded
// catalogue every back-office screen test shares, signed-in users of chosen rights, and sales
// posted through the engine as the counter posts them.
//
// The seed (ids are stable, so tests name rows by id):
//   categories, in sort order: cat-drinks "مشروبات", cat-dairy "ألبان", cat-grocery "بقالة",
//   cat-clean "منظفات" (colours and sorts as the products screen gives them: 0..3).
//   products (level in thousandths after the seed):
//     p-tea     شاي العروسة ٢٥٠ جم   drinks   35.00 (cost 28.00)  barcode 6221000000011   level 20 000, min 5
//     000 p-cola    بيبسي كانز           drinks   10.00 (cost 8.00)   barcode 6221000000028, alt
//     5449000000996,
//                                                                carton 16221000000025 (24 pieces)
//                                                                level 12 000, min 12 000 (at its reorder
//                                                                level)
//     p-milk    لبن جهينة ١ لتر      dairy    42.00 (cost 36.00)  barcode 6221000000035, unit liter, level 0
//     p-cheese  جبنة رومي            dairy    380.00/kg (cost 300.00) weighed, PLU 00012, level 2 500 (2.5
//     kg) p-sugar   سكر الأسرة ١ كجم     grocery  30.00 (cost 26.00)  barcode 6221000000073, level 5 000, min
//     0 p-soap    صابون لوكس           clean    15.00 (cost 11.00)  barcode 6221000000042, level -2 000
//     p-bread   عيش فينو             none     2.50 (cost 1.50)    no barcode, level 30 000
//     p-oil     زيت كريستال ١ لتر    grocery  stopped, barcode 6221000000059
//     p-rice    رز الضحى ١ كجم       grocery  stopped, barcode 6221000000066
//   customers: c-ahmed "أحمد سعيد" (01001234567, credit limit 5,000.00), c-mona "منى علي" (no
//   credit), c-old "عميل قديم" (inactive).
//   suppliers: s-juhayna "شركة جهينة", s-pepsi "بيبسيكو مصر".
// After SetUp the owner "المالك" (PIN 9999) is signed in; nothing was sold and no shift is open.
#include "data/category.h"
#include "data/customer.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/supplier.h"
#include "services/catalog/catalog.h"
#include "services/checkout/checkout.h"
#include "services/history/reports.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/print/print_service.h"
#include "shop_fixture.h"

#include <initializer_list>
#include <utility>

namespace uitest {

class BackOfficeTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        _shop->catalog = _services->catalog.get();
        _shop->checkout = _services->checkout.get();
        _shop->reports = _services->reports.get();
        _shop->print = _services->print.get();
        seedCatalogue();
        signInOwner();
    }

    services::Catalog& catalog() { return *_services->catalog; }
    data::Product product(const QString& id) { return catalog().products().value(id); }

    // The owner (made with PIN 9999 on first use), signed in.
    data::AppUser signInOwner() {
        const data::AppUser owner =
            addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
        login(owner.id, QStringLiteral("9999"));
        return owner;
    }
    // A cashier holding exactly perms, signed in (a new user on every call).
    data::AppUser signInWith(const QStringList& perms, const QString& name = QStringLiteral("كاشير")) {
        const QString pin = QString::number(2000 + ++_users);
        const data::AppUser u =
            addUser(name + QString::number(_users), QStringLiteral("cashier"), pin, perms);
        login(u.id, pin);
        return u;
    }
    void login(const QString& userId, const QString& pin) {
        auth().logout();
        const services::LoginResult r = auth().login(userId, pin);
        ASSERT_TRUE(r.user.has_value()) << r.error.toStdString();
    }

    // The open shift of this device, opened with no cash when there is none.
    data::Shift openShift() { return engine().openShift(auth().actor(), 0); }

    // Posts a sale of (product id, thousandths) lines at the catalogue's prices, paid in cash
    // exactly (or by the payments given), under the signed-in user, in the open shift.
    data::Sale sell(std::initializer_list<std::pair<const char*, qint64>> lines,
                    std::optional<QList<data::Payment>> payments = std::nullopt,
                    const std::optional<data::Customer>& customer = std::nullopt) {
        QList<services::CartLine> cart;
        int n = 0;
        for (const auto& [id, qty] : lines) {
            const data::Product p = product(QString::fromLatin1(id));
            cart.append(services::CartLine{QStringLiteral("L%1").arg(++n), p, qty, p.price, 0});
        }
        const services::CartTotals totals = services::calcCart(cart, settings(), {});
        const QList<data::Payment> paid =
            payments.value_or(QList<data::Payment>{{QStringLiteral("cash"), totals.total}});
        return engine().commitSale(auth().actor(), totals, paid, openShift(), {}, customer);
    }

    // Sets a product's stock level through a stock adjustment.
    void setLevel(const QString& productId, qint64 level) {
        engine().adjustStock(services::Actor::system(), product(productId), QStringLiteral("جرد"),
                             std::nullopt, level);
    }

    // This month's audit lines as "action: detail", oldest first.
    QStringList auditLines() {
        QStringList out;
        for (const mireld::ValueMap& a :
             data::dbAll(*_services->db->currentLedger(), data::st(QStringLiteral("audit"))))
            out.append(a.value(u"action").asText() + QStringLiteral(": ") + a.value(u"detail").asText());
        return out;
    }

    static QString colourName(qint64 argb) { return QColor::fromRgba(QRgb(argb)).name(); }

  private:
    void seedCatalogue() {
        const struct {
            const char* id;
            const char16_t* name;
        } cats[] = {{"cat-drinks", u"مشروبات"},
                    {"cat-dairy", u"ألبان"},
                    {"cat-grocery", u"بقالة"},
                    {"cat-clean", u"منظفات"}};
        static const qint64 palette[] = {0xFF0F766E, 0xFF2563EB, 0xFFF59E0B, 0xFFDC2626};
        int sort = 0;
        for (const auto& c : cats) {
            catalog().saveCategory(data::Category{.id = QString::fromLatin1(c.id),
                                                  .name = QString::fromUtf16(c.name),
                                                  .color = palette[sort],
                                                  .sort = sort});
            ++sort;
        }
        auto make = [](const char* id, const char16_t* name, const char* cat, qint64 price, qint64 cost,
                       const char* barcode) {
            return data::Product{.id = QString::fromLatin1(id),
                                 .name = QString::fromUtf16(name),
                                 .barcode = QString::fromLatin1(barcode),
                                 .categoryId = QString::fromLatin1(cat),
                                 .price = price,
                                 .cost = cost};
        };
        data::Product tea = make("p-tea", u"شاي العروسة ٢٥٠ جم", "cat-drinks", 3500, 2800, "6221000000011");
        tea.minStock = 5000;
        data::Product cola = make("p-cola", u"بيبسي كانز", "cat-drinks", 1000, 800, "6221000000028");
        cola.altBarcodes = {QStringLiteral("5449000000996")};
        cola.cartonBarcode = QStringLiteral("16221000000025");
        cola.packSize = 24000;
        cola.minStock = 12000;
        data::Product milk = make("p-milk", u"لبن جهينة ١ لتر", "cat-dairy", 4200, 3600, "6221000000035");
        milk.unit = QStringLiteral("liter");
        data::Product cheese = make("p-cheese", u"جبنة رومي", "cat-dairy", 38000, 30000, "");
        cheese.weighted = true;
        cheese.unit = QStringLiteral("kg");
        cheese.plu = QStringLiteral("00012");
        data::Product sugar =
            make("p-sugar", u"سكر الأسرة ١ كجم", "cat-grocery", 3000, 2600, "6221000000073");
        data::Product soap = make("p-soap", u"صابون لوكس", "cat-clean", 1500, 1100, "6221000000042");
        data::Product bread = make("p-bread", u"عيش فينو", "", 250, 150, "");
        data::Product oil = make("p-oil", u"زيت كريستال ١ لتر", "cat-grocery", 9500, 8000, "6221000000059");
        oil.active = false;
        data::Product rice = make("p-rice", u"رز الضحى ١ كجم", "cat-grocery", 4000, 3300, "6221000000066");
        rice.active = false;
        for (const data::Product& p : {tea, cola, milk, cheese, sugar, soap, bread, oil, rice})
            catalog().saveProduct(p);
        const std::pair<const char*, qint64> levels[] = {{"p-tea", 20000},   {"p-cola", 12000},
                                                         {"p-cheese", 2500}, {"p-sugar", 5000},
                                                         {"p-soap", -2000},  {"p-bread", 30000}};
        for (const auto& [id, level] : levels) setLevel(QString::fromLatin1(id), level);

        catalog().saveCustomer(data::Customer{.id = QStringLiteral("c-ahmed"),
                                              .name = QStringLiteral("أحمد سعيد"),
                                              .phone = QStringLiteral("01001234567"),
                                              .creditLimit = 500000});
        catalog().saveCustomer(
            data::Customer{.id = QStringLiteral("c-mona"), .name = QStringLiteral("منى علي")});
        catalog().saveCustomer(data::Customer{
            .id = QStringLiteral("c-old"), .name = QStringLiteral("عميل قديم"), .active = false});
        catalog().saveSupplier(
            data::Supplier{.id = QStringLiteral("s-juhayna"), .name = QStringLiteral("شركة جهينة")});
        catalog().saveSupplier(
            data::Supplier{.id = QStringLiteral("s-pepsi"), .name = QStringLiteral("بيبسيكو مصر")});
    }

    int _users = 0;
};

}  // namespace uitest
