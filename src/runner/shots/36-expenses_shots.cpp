// The expenses pictures: a month of expenses and the new-expense dialog, over a demo shop with
// real services in a temporary folder.
#include "shot_registry.h"
#include "../shot_windows.h"
#include "demo_services.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "platform/clock.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>

namespace {

using shots::closeDialogs;
using shots::DemoServices;
using shots::save;
using shots::visibleTop;

void shootExpenses(const QString& dir) {
    // Every expense is timed at quarter past the given hour.
    const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 3, day), QTime(hour, 15)).toMSecsSinceEpoch(); };
    platform::FixedClock clock(at(1, 9));
    platform::ScopedClock scope(clock);
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        DemoServices demo(lang);
        services::Services& s = *demo;
        const bool ar = lang == u"ar";
        const services::Actor actor{QStringLiteral("u1"), ar ? QStringLiteral("سارة") : QStringLiteral("Sara")};
        // The owner records the month's expenses and is the one signed in on the screen.
        const data::AppUser owner{.id = actor.userId, .name = actor.name, .role = QStringLiteral("owner")};
        // Resets the clock for each language, since the previous pass left it later in the month.
        clock.set(at(1, 9));
        // Opens a shift with 50000; the drawer expenses below are charged to it.
        const data::Shift shift = s.engine->openShift(actor, 50000);
        // Stored as the expense dialog stores them: in the language shown when recorded.
        const QStringList cats = {i18n::tr(QStringLiteral("إيجار")), i18n::tr(QStringLiteral("كهرباء ومياه")),
                                  i18n::tr(QStringLiteral("مرتبات")), i18n::tr(QStringLiteral("نقل وشحن")),
                                  i18n::tr(QStringLiteral("تنظيف")), i18n::tr(QStringLiteral("صيانة"))};
        struct Row {
            int day, hour, cat;
            qint64 amount;
            bool drawer;
            const char16_t* ar;
            const char* en;
        };
        // Two rows carry empty notes. Each row with `drawer` true is paid from the open shift.
        const Row rows[] = {{1, 10, 0, 450000, false, u"إيجار مارس", "March rent"},
                            {2, 12, 4, 15000, true, u"", ""},
                            {3, 18, 3, 22500, true, u"توصيل طلبية", "Delivery of an order"},
                            {4, 11, 1, 87500, false, u"فاتورة الكهرباء", "Electricity bill"},
                            {5, 9, 2, 300000, false, u"", ""},
                            {5, 9, 5, 12000, true, u"تصليح التلاجة", "Fridge repair"}};
        for (const Row& r : rows) {
            // Sets the clock per row, so each expense is stamped with its own day and hour.
            clock.set(at(r.day, r.hour));
            // The shift is passed only for drawer expenses; all other rows pass `nullopt`.
            s.engine->addExpense(&owner, r.amount, cats[r.cat], r.drawer,
                                 ar ? QString::fromUtf16(r.ar) : QString::fromLatin1(r.en),
                                 r.drawer ? std::optional<data::Shift>(shift) : std::nullopt);
        }
        // Moves the clock past the last expense, which was on day 5 at 9:15, before the screen
        // opens.
        clock.set(at(5, 10));
        {
            ui::FixedSession session(owner);
            ui::ShopContext shop = ui::shopContextOf(s, session);
            // An empty ShiftBook; no shift is opened for the screen itself.
            ui::ShiftState state(ui::ShiftBook{});
            ui::ExpensesScreen screen(shop, state);
            screen.resize(1100, 760);
            screen.show();
            save(&screen, dir, QStringLiteral("36-expenses-month"));
            // The task is held in `add` while the dialog is found by object name, filled and
            // saved.
            auto add = ui::askNewExpense(&screen);
            if (QWidget* d = visibleTop(QStringLiteral("newExpenseDialog"))) {
                // The amount is typed only if the field is found.
                if (auto* amount = d->findChild<QLineEdit*>(QStringLiteral("expenseAmount")))
                    amount->setText(QStringLiteral("120"));
                save(d, dir, QStringLiteral("36-expenses-new"));
            }
            closeDialogs();
        }
    }
}

TOVRA_SHOT_SET("36-expenses", shootExpenses);

}  // namespace
