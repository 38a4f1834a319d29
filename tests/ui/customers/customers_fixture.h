#pragma once
// The customers' and expenses pages over the back office's seeded shop: the print service over
// the fake printing layer, the shift state over the engine, a cashier signed in who holds
// `customers` and `expenses` (the owner, PIN 9999, approves), and customers whose balances were
// posted by the engine.
#include "../backoffice_fixture.h"
#include "../dialog_answers.h"
#include "core/money.h"
#include "platform/printing_fake.h"
#include "services/catalog/catalog.h"
#include "services/print/print_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace customerstest {

class CustomersTest : public uitest::BackOfficeTest {
  protected:
    void SetUp() override {
        BackOfficeTest::SetUp();
        _printing.printerList = {platform::PrinterInfo{.name = "Receipt", .url = {}, .model = {}, .isDefault = true}};
        settings().set(QStringLiteral("receiptPrinter"), QStringLiteral("Receipt"));
        _print = std::make_unique<print::PrintService>(settings());
        _shop->print = _print.get();
        _shift = std::make_unique<ui::ShiftState>(ui::ShiftBook{
            [this] { return engine().openShiftOf(settings().deviceId()); },
            [this](qint64 cash) { return engine().openShift(auth().actor(), cash); }});
        QObject::connect(&engine(), &services::Engine::changed, _shift.get(), &ui::ShiftState::refreshQuietly);
        _cashier = signInWith({"sell", "customers", "credit", "expenses"});
    }
    void TearDown() override {
        closeDialogs();
        BackOfficeTest::TearDown();
        _print.reset();
    }
    // A customer with the balance posted by the engine as an adjustment.
    data::Customer customer(const QString& id, const QString& name, qint64 balance, qint64 limit = 0,
                            bool active = true) {
        data::Customer c{.id = id, .name = name, .phone = QStringLiteral("0100") + id, .creditLimit = limit,
                         .active = active};
        catalog().saveCustomer(c);
        if (balance) engine().adjustCustomerBalance(c, balance, auth().actor());
        return c;
    }
    // Answers the supervisor's PIN dialog that must be open now (none: cancel).
    void approve(const std::optional<QString>& pin) {
        QApplication::processEvents();
        QDialog* d = dialog(QStringLiteral("approvalDialog"));
        ASSERT_TRUE(d);
        if (!pin) {
            d->reject();
        } else {
            uitest::typeText(d, *pin);
            QTest::keyClick(d, Qt::Key_Return);
        }
        QApplication::processEvents();
    }
    QString toastText(QWidget* w) const {
        const auto bars = w->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    static QString plain(QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); }

    platform::FakePrinting _printing;
    platform::ScopedPrinting _scope{_printing};
    std::unique_ptr<print::PrintService> _print;
    data::AppUser _cashier;
};

}  // namespace customerstest
