// The purchases destination's pictures: both tabs, a supplier's account with the payment
// dialog, and the goods receipt page with lines, suggestions and an expiry date, in Arabic and
// English, over a demo shop of their own.
#include "../shot_windows.h"
#include "shot_registry.h"
#include "stock_demo.h"

#include "core/i18n.h"
#include "data/db.h"
#include "platform/secret_box.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/purchases/new_purchase.h"
#include "ui/purchases/purchases_screen.h"
#include "ui/purchases/supplier_detail.h"
#include "ui/purchases/supplier_dialogs.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/date_picker.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/pushed_pages.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

void shootPurchases(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const bool arabic = lang == u"ar";
        stockdemo::DemoShop demo(lang);
        services::Services& s = *demo.services;
        {
            ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, owner);
            // An empty ShiftBook; no shift is opened for these shots.
            ui::ShiftState shift(ui::ShiftBook{});
            ui::PurchasesScreen screen(shop, shift);
            screen.resize(1180, 760);
            screen.show();
            shots::save(&screen, dir, QStringLiteral("33-purchases-suppliers"));
            screen.tabs()->setCurrentIndex(ui::PurchasesScreen::Receipts);
            shots::save(&screen, dir, QStringLiteral("33-purchases-receipts"));

            ui::SupplierDetail* account = screen.openSupplier(QStringLiteral("s1"));
            shots::save(&screen, dir, QStringLiteral("33-supplier-account"));
            // The payment task is held in `payment`. Its dialog is found by object name and shows
            // the supplier's current balance.
            auto payment = ui::askSupplierPayment(account, s.catalog->supplierBalance(QStringLiteral("s1")));
            if (QWidget* d = shots::visibleTop(QStringLiteral("supplierPayment"))) {
                d->findChild<ui::MoneyField*>(QStringLiteral("paymentAmount"))->setText(QStringLiteral("500"));
                shots::save(d, dir, QStringLiteral("33-supplier-payment"));
            }
            shots::closeDialogs();
            auto editor = ui::editSupplier(account, shop, *s.catalog->suppliers().find(QStringLiteral("s1")));
            shots::save(shots::visibleTop(QStringLiteral("supplierEditor")), dir, QStringLiteral("33-supplier-editor"));
            shots::closeDialogs();
            screen.pages()->pop();

            ui::NewPurchase* receipt = screen.newPurchase();
            // Index 1 selects an entry in the supplier combo box.
            receipt->findChild<QComboBox*>(QStringLiteral("supplierBox"))->setCurrentIndex(1);
            auto* search = receipt->findChild<QLineEdit*>(QStringLiteral("purchaseSearch"));
            // Scans one barcode twice and then a different one, each submitted through the search
            // field as a scan would be.
            for (const char* code : {"6221000000011", "6221000000011", "6221000000013"}) {
                search->setText(QString::fromLatin1(code));
                receipt->submitSearch();
            }
            // Adds p3 directly rather than through search. The next line then sets a fractional
            // quantity on `lines()[2]`, which needs at least three lines.
            receipt->add(*s.catalog->products().find(QStringLiteral("p3")));
            receipt->lines()[2].qtyField->setText(QStringLiteral("2.5"));
            // Opens the expiry picker for the first line, picks a date 120 days ahead and confirms
            // with OK.
            auto expiry = receipt->pickExpiry(0);
            if (QWidget* d = shots::visibleTop(QStringLiteral("datePicker"))) {
                d->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"))
                    ->setSelectedDate(ui::localToday().addDays(120));
                d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            }
            // Handles the events left by the closed picker before the remaining fields are filled.
            QApplication::processEvents();
            receipt->findChild<ui::MoneyField*>(QStringLiteral("paidField"))->setText(QStringLiteral("500"));
            receipt->findChild<QPushButton*>(QStringLiteral("drawerChip"))->setChecked(true);
            // The text is set but not submitted, so the search box shows its suggestions in the
            // shot.
            search->setText(arabic ? QStringLiteral("زب") : QStringLiteral("yo"));
            shots::save(&screen, dir, QStringLiteral("33-goods-receipt"));
        }
    }
}

}  // namespace

TOVRA_SHOT_SET("33-purchases", shootPurchases);
