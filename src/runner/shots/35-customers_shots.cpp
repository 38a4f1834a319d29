// The customers' pictures: the list, the customer form, an account with its ledger and points,
// and its payment dialog, over a demo shop with real services in a temporary folder.
#include "shot_registry.h"
#include "../shot_windows.h"
#include "demo_services.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/customers/customer_detail.h"
#include "ui/customers/customer_editor.h"
#include "ui/customers/customers_screen.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/pushed_pages.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>

namespace {

using shots::closeDialogs;
using shots::DemoServices;
using shots::save;
using shots::visibleTop;

void shootCustomers(const QString& dir) {
    // A single fixed clock serves both languages. The three one-day advances below accumulate, so
    // the English run starts three days later than the Arabic one.
    platform::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 0)).toMSecsSinceEpoch());
    platform::ScopedClock scope(clock);
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const bool ar = lang == u"ar";
        DemoServices demo(lang);
        services::Services& s = *demo;
        // Turns points on before the account and its points are shown.
        s.settings->set(QStringLiteral("pointsEnabled"), true);
        services::Catalog& catalog = *s.catalog;
        const services::Actor actor{QStringLiteral("u1"), ar ? QStringLiteral("سارة") : QStringLiteral("Sara")};
        struct Row {
            const char* id;
            const char16_t* ar;
            const char* en;
            const char* phone;
            qint64 limit, balance;
        };
        // Each row holds a credit limit and an opening balance. k2 starts negative and k4 has
        // neither a limit nor a balance.
        const Row rows[] = {{"k1", u"علي حسن", "Ali Hassan", "01001234567", 500000, 125000},
                            {"k2", u"منى سعيد", "Mona Saeed", "01110000000", 0, -5000},
                            {"k3", u"محمود فتحي", "Mahmoud Fathy", "01223334444", 200000, 38050},
                            {"k4", u"سلمى عادل", "Salma Adel", "01099887766", 0, 0},
                            {"k5", u"خالد يوسف", "Khaled Youssef", "01555000111", 100000, 9000}};
        for (const Row& r : rows) {
            const data::Customer c{.id = QString::fromLatin1(r.id),
                                   .name = ar ? QString::fromUtf16(r.ar) : QString::fromLatin1(r.en),
                                   .phone = QString::fromLatin1(r.phone),
                                   .creditLimit = r.limit};
            catalog.saveCustomer(c);
            // Only non-zero balances post an adjustment, so k4 gets no ledger entry.
            if (r.balance) s.engine->adjustCustomerBalance(c, r.balance, actor);
        }
        // An account with a history: an opening balance, payments and a correction.
        const data::Customer ali = catalog.customers().value(QStringLiteral("k1"));
        // Moves the clock one day (86400000 ms) before each entry, so the correction and the two
        // payments land on separate days.
        clock.advance(86400000);
        s.engine->adjustCustomerBalance(ali, 42000, actor);
        clock.advance(86400000);
        s.engine->customerPayment(actor, ali, 30000, QStringLiteral("card"), std::nullopt);
        clock.advance(86400000);
        s.engine->customerPayment(actor, ali, 15000, QStringLiteral("wallet"), std::nullopt);
        // Posts a change for k1 that carries its current balance, leaving the balance as it is,
        // together with 340.
        catalog.applyPosting(services::PostingChange{
            .customer = services::PostingChange::Party{QStringLiteral("k1"), catalog.balanceOf(QStringLiteral("k1")), 340}});
        {
            ui::FixedSession session(data::AppUser{.id = "u1", .name = actor.name, .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, session);
            // An empty ShiftBook; no shift is opened for these shots.
            ui::ShiftState shift(ui::ShiftBook{});
            ui::CustomersScreen screen(shop, shift);
            screen.resize(1100, 720);
            screen.show();
            save(&screen, dir, QStringLiteral("35-customers-list"));

            // The editor task is held in `edit` while its dialog is found by object name, saved
            // and closed.
            auto edit = ui::editCustomer(&screen, catalog, catalog.customers().value(QStringLiteral("k3")));
            save(visibleTop(QStringLiteral("customerEditor")), dir, QStringLiteral("35-customers-editor"));
            closeDialogs();

            // Opens k1's account page and runs the event queue twice before the shot.
            screen.openAccount(QStringLiteral("k1"));
            QApplication::processEvents();
            QApplication::processEvents();
            save(&screen, dir, QStringLiteral("35-customers-account"));
            // The payment shot is taken only if an account page is open. The dialog starts from
            // k1's current balance.
            if (ui::CustomerDetail* detail = screen.detail()) {
                auto pay = ui::askCustomerPayment(detail, catalog.balanceOf(QStringLiteral("k1")));
                if (QWidget* d = visibleTop(QStringLiteral("customerPaymentDialog"))) {
                    // The amount is typed only if the field is found.
                    if (auto* amount = d->findChild<QLineEdit*>(QStringLiteral("paymentAmount")))
                        amount->setText(QStringLiteral("500"));
                    save(d, dir, QStringLiteral("35-customers-payment"));
                }
                closeDialogs();
            }
        }
    }
}

TOVRA_SHOT_SET("35-customers", shootCustomers);

}  // namespace
