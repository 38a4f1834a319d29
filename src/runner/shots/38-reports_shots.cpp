// The reports screen: an empty day, a busy year (the day chart) and a day (the hour chart),
// and the range picker, in Arabic and English.
#include "back_office_demo.h"
#include "shot_registry.h"
#include "../shot_windows.h"
#include "ui/checkout/fixed_session.h"
#include "ui/reports/range_picker.h"
#include "ui/reports/reports_screen.h"
#include "ui/shell/shop_context.h"

namespace {

// Runs the event loop six times in a row so that posted events, such as layout and repaint
// requests, are handled before a picture is taken. It waits on no condition, only a fixed number
// of passes.
void settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
}

void shootReports(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shots::BackOfficeDemo shop(lang);
        ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
        ui::ShopContext context = ui::shopContextOf(*shop.services, owner);
        {
            // The empty screen lives in its own block, so it is destroyed before shop.trade() adds
            // sales, and the next screen reads the traded shop.
            ui::ReportsScreen empty(context);
            empty.resize(1180, 1500);
            empty.show();
            settle();
            shots::save(&empty, dir, QStringLiteral("38-reports-empty"));
        }
        shop.trade();
        ui::ReportsScreen screen(context);
        screen.resize(1180, 1700);
        screen.show();
        settle();
        shots::save(&screen, dir, QStringLiteral("38-reports-day"));
        // The same screen switches to the year range, so no second screen is built. The narrow
        // picture that follows shows the year view at 700 wide.
        screen.choose(QStringLiteral("year"));
        settle();
        shots::save(&screen, dir, QStringLiteral("38-reports-year"));
        screen.resize(700, 1400);
        settle();
        shots::save(&screen, dir, QStringLiteral("38-reports-year-narrow"));

        // The picker spans 1 Jan 2020 to 6 Mar 2026, with 10 Feb to 1 Mar 2026 chosen. It has no
        // parent, so it shows as a window of its own, and it is closed before the next language.
        ui::RangePicker picker(QDate(2020, 1, 1), QDate(2026, 3, 6), ui::DayRange{QDate(2026, 2, 10), QDate(2026, 3, 1)},
                               nullptr);
        picker.show();
        settle();
        shots::save(&picker, dir, QStringLiteral("38-reports-range"));
        picker.close();
    }
}

}  // namespace

TOVRA_SHOT_SET("38-reports", shootReports);
