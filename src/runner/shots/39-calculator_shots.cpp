// The floating calculator over the checkout in the shell, in Arabic and English.
#include "back_office_demo.h"
#include "shot_registry.h"
#include "../shot_windows.h"
#include "ui/calculator/calc_controller.h"
#include "ui/calculator/calc_layer.h"
#include "ui/checkout/fixed_session.h"
#include "ui/shell/shell.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"

namespace {

void shootCalculator(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shots::BackOfficeDemo shop(lang);
        ui::FixedSession cashier(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
        ui::ShopActions actions;
        // The action ignores its widget argument and toggles the one calculator returned by
        // ui::calc().
        actions.toggleCalculator = [](QWidget*) { ui::calc().toggle(); };
        ui::ShopContext context = ui::shopContextOf(*shop.services, cashier, actions);
        ui::ShiftState shift(ui::ShiftBook{});
        ui::Shell shell(context, shift);
        shell.resize(1280, 760);
        shell.show();
        QApplication::processEvents();
        ui::calc().setPos({-1, -1});
        context.actions.toggleCalculator(&shell);
        QApplication::processEvents();
        // The result of findChild is dereferenced without a check. If panel() is null, no keys are
        // pressed and the picture shows the shell with no typed sum.
        if (ui::FloatingCalc* panel = shell.findChild<ui::CalcLayer*>()->panel()) {
            // Keys are pressed one at a time as strings: 2450 + 10 %, then =. After that, a minus
            // sign (U+2212, not ASCII '-') and 500 start a new entry.
            for (const char* key : {"2", "4", "5", "0", "+", "1", "0", "%", "="})
                panel->press(QString::fromUtf8(key));
            for (const char* key : {"−", "5", "0", "0"}) panel->press(QString::fromUtf8(key));
        }
        shots::save(&shell, dir, QStringLiteral("39-calculator"));
        // The shared calculator is closed so that it does not carry over into the next language's
        // shell.
        ui::calc().close();
    }
}

}  // namespace

TOVRA_SHOT_SET("39-calculator", shootCalculator);
