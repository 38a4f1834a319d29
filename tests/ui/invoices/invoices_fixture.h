#pragma once
// The back office's sales over a real shop in a temporary folder: the services built by
// start-up, the real print service over a scripted printing layer, a shift state over the
// engine, products (one whose name holds a number, one weighed, one taxed), a customer, and
// sales posted through the engine a second apart.
#include "../dialog_answers.h"
#include "../shop_composition.h"
#include "core/i18n.h"
#include "data/customer.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/printing_fake.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/shift/shift_state.h"

#include <QLineEdit>
#include <QPushButton>

namespace invoicestest {

class InvoicesTest : public uitest::ShopComposition<uitest::FakeSession> {
  protected:
    void SetUp() override {
        _printer.printerList = {{"Counter", "usb://counter", "Thermal 80", true}};
        ShopComposition::SetUp();
        _shiftState = std::make_unique<ui::ShiftState>(ui::ShiftBook{
            [this] { return S().engine->openShiftOf(S().settings->deviceId()); },
            [this](qint64 cash) { return S().engine->openShift(actor(), cash); }});
        S().settings->setMany({{"roundingEnabled", false}});
        seed();
        signIn(QStringLiteral("cashier"), {"sell", "refund"});
    }
    void TearDown() override {
        closeWindows();
        delete _page;
        _shiftState.reset();
        ShopComposition::TearDown();
    }
    services::Actor actor() const { return {QStringLiteral("u1"), QStringLiteral("سارة")}; }
    void signIn(const QString& role, QStringList perms) {
        _session.user = data::AppUser{.id = "u1", .name = "سارة", .role = role, .perms = std::move(perms)};
    }

    void seed() {
        services::Catalog& c = *S().catalog;
        data::Product cheese = uitest::product("p-cheese", "جبنة رومي", 24000, "2900000000042");
        cheese.weighted = true;
        cheese.unit = "kg";
        data::Product soap = uitest::product("p-soap", "صابون لوكس", 1000, "6220000000055");
        soap.taxRateBps = 1400;
        for (const data::Product& p : {uitest::product("p-pepsi", "بيبسي 1 لتر", 1500, "6221000000011"),
                                       uitest::product("p-rice", "رز الضحى", 3500, "6220000000017"), cheese, soap,
                                       uitest::product("p-tea", "شاي العروسة", 1800, "6220000000024")})
            c.saveProduct(p);
        // Stock as a count at the shelf sets it, through the engine.
        for (const char* id : {"p-pepsi", "p-rice", "p-cheese", "p-soap", "p-tea"})
            S().engine->adjustStock(actor(), c.products().value(QString::fromLatin1(id)), QStringLiteral("count"),
                                    std::nullopt, 900000);
        c.saveCustomer(data::Customer{.id = "c-ali", .name = "Ali Hassan", .phone = "01001234567", .creditLimit = 500000});
        c.load();
    }
    // The shift of this till, opened when none is.
    data::Shift openShift() {
        const data::Shift s = S().engine->openShift(actor(), 0);
        _shiftState->refresh();
        return s;
    }
    // A sale of (product id, qty) lines paid in cash (or for a customer, cash of it in cash and the
    // rest on credit).
    data::Sale sell(std::initializer_list<std::pair<const char*, qint64>> lines, bool customer = false,
                    qint64 cash = 0) {
        const services::CartTotals t = totalsOf(lines);
        const QList<data::Payment> paid = customer
                                              ? QList<data::Payment>{{"cash", cash, {}}, {"credit", t.total - cash, {}}}
                                              : QList<data::Payment>{{"cash", t.total, {}}};
        return post(t, paid, customer);
    }
    // A sale of (product id, qty) lines paid as given, for the customer or none.
    data::Sale sellPaid(std::initializer_list<std::pair<const char*, qint64>> lines, const QList<data::Payment>& paid,
                        bool customer) {
        return post(totalsOf(lines), paid, customer);
    }
    services::CartTotals totalsOf(std::initializer_list<std::pair<const char*, qint64>> lines) {
        QList<services::CartLine> cart;
        int n = 0;
        for (const auto& [id, qty] : lines) {
            const data::Product p = S().catalog->products().value(QString::fromLatin1(id));
            cart.append(services::CartLine{QStringLiteral("L%1").arg(++n), p, qty, p.price, 0});
        }
        return services::calcCart(cart, *S().settings, {});
    }
    data::Sale post(const services::CartTotals& t, const QList<data::Payment>& paid, bool customer) {
        std::optional<data::Customer> c;
        if (customer) c = S().catalog->customers().value(QStringLiteral("c-ali"));
        const data::Shift shift = _shiftState->shift() ? *_shiftState->shift() : openShift();
        const data::Sale sale = S().engine->commitSale(actor(), t, paid, shift, {}, c);
        // Each sale a second after the one before: the journal lists the newest first.
        _clock.advance(1000);
        return sale;
    }
    QList<data::Sale> stored() { return S().engine->salesBetween(0, 4102444800000LL); }
    qint64 drawerCash() {
        const data::Shift shift = *_shiftState->shift();
        return S().engine->shiftSummary(shift).expectedCash;
    }
    QString toastText(QWidget* over, bool* error = nullptr) const {
        auto* t = over ? over->window()->findChild<QLabel*>("toast") : nullptr;
        if (error) *error = t && t->property("error").toBool();
        return t ? t->text() : QString();
    }
    // Types the supervisor's PIN into the approval dialog and confirms it.
    static void approve(const QString& pin = QStringLiteral("4321")) {
        ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("approvalDialog") != nullptr; }, 5000));
        QWidget* d = uitest::topLevel("approvalDialog");
        uitest::typeText(d, pin);
        QTest::keyClick(d, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Answers the visible prompt with text (none: cancels it).
    static void prompt(const std::optional<QString>& text) {
        ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("promptDialog") != nullptr; }, 5000));
        ASSERT_TRUE(uitest::answerPrompt(text));
    }

    platform::FakePrinting _printer;
    platform::ScopedPrinting _printerScope{_printer};
    std::unique_ptr<ui::ShiftState> _shiftState;
    QWidget* _page = nullptr;
};

}  // namespace invoicestest
