#pragma once
// A checkout over a real shop in a temporary folder: the services built by start-up over a
// file system that fails on demand, a handful of products (piece, carton, weighed, zero price,
// two teas), two customers, an open shift, fakes of the printing, shift and customer-editor
// links that record what they were asked, and keys into the code field timed by the test.
#include "../shop_composition.h"
#include "data/customer.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/recording_sound.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/checkout_links.h"
#include "ui/checkout/function_keys.h"
#include "ui/checkout/pos_screen.h"

#include <QCoro/QCoroTimer>
#include <functional>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>

namespace checkouttest {

class FakePrinting final : public ui::ReceiptPrinting {
  public:
    QCoro::Task<QByteArray> receiptPreview(data::Sale sale, std::optional<qint64> balance) override {
        previews.append(sale.no);
        previewBalance = balance;
        co_return previewFails ? QByteArray() : QByteArray("PNG");
    }
    QCoro::Task<ui::PrintOutcome> printReceipt(data::Sale sale, std::optional<qint64>, bool force,
                                               bool reprint) override {
        prints.append(QStringLiteral("%1 force=%2 reprint=%3").arg(sale.no).arg(force).arg(reprint));
        // A print held in the queue until the test lets it go (starts the timer at 0).
        if (holdPrints->isActive()) co_await *holdPrints;
        ++printed;
        // As the print service does: a sale with cash opens the drawer after its print.
        ui::PrintOutcome answer = outcome;
        if (!reprint) answer.drawerFailure = drawerAfterSale(sale);
        co_return answer;
    }
    std::optional<QString> drawerAfterSale(const data::Sale& sale) override {
        if (sale.amountBy(QStringLiteral("cash")) <= 0) return std::nullopt;
        ++drawer;
        return drawerFails;
    }
    QCoro::Task<bool> showReceiptPreview(QWidget*, data::Sale sale, QByteArray) override {
        shown.append(sale.no);
        if (duringPreview) duringPreview();
        co_return printFromPreview;
    }
    QStringList previews, prints, shown;
    std::optional<qint64> previewBalance;
    bool previewFails = false;
    bool printFromPreview = false;
    int drawer = 0;
    std::optional<QString> drawerFails;  // why the drawer stays shut, when it should
    int printed = 0;  // prints that came back
    std::function<void()> duringPreview;  // what happens while the cashier looks at the preview
    std::shared_ptr<QTimer> holdPrints = std::make_shared<QTimer>();
    ui::PrintOutcome outcome{ui::PrintOutcome::Printed, {}};
};

class FakeShifts final : public ui::ShiftGate {
  public:
    QCoro::Task<std::optional<data::Shift>> ensureOpen(QWidget*) override {
        ++asked;
        co_return open ? std::optional<data::Shift>(shift) : std::nullopt;
    }
    data::Shift shift{.id = "shift-1", .deviceId = "P1", .cashierId = "u1", .cashierName = "سارة"};
    bool open = true;
    int asked = 0;
};

class FakeEditor final : public ui::CustomerEditor {
  public:
    QCoro::Task<std::optional<data::Customer>> newCustomer(QWidget*) override {
        ++asked;
        co_return made;
    }
    std::optional<data::Customer> made;
    int asked = 0;
};

class CheckoutTest : public uitest::ShopComposition<uitest::FakeSession> {
  protected:
    void SetUp() override {
        QDir().mkpath(_tmp.path() + "/beeps");
        services::Beep::_useFolder(_tmp.path() + "/beeps");
        ShopComposition::SetUp();
        seed();
        _session.user = data::AppUser{.id = "u1",
                                      .name = "سارة",
                                      .role = "cashier",
                                      .perms = {"sell", "discount", "priceChange", "voidLine", "credit"}};
    }
    void TearDown() override {
        delete _screen;
        ShopComposition::TearDown();
    }

    void seed() {
        services::Catalog& c = *S().catalog;
        data::Product milk = uitest::product("p-milk", "لبن جهينة لتر", 2500, "6221234567890");
        milk.packSize = 12000;
        milk.cartonBarcode = "6221234567999";
        data::Product rice = uitest::product("p-rice", "رز الضحى", 3500, "6220000000017");
        rice.plu = "00077";
        data::Product cheese = uitest::product("p-cheese", "جبنة رومي", 24000, "2900000000042");
        cheese.weighted = true;
        cheese.unit = "kg";
        cheese.plu = "00042";
        for (const data::Product& p :
             {milk, rice, cheese, uitest::product("p-bag", "كيس بلاستيك", 0, "6220000000099"),
              uitest::product("p-tea1", "شاي العروسة", 1800, "6220000000024"),
              uitest::product("p-tea2", "شاي ليبتون", 2200, "6220000000031")})
            c.saveProduct(p);
        // Stock as the posting engine keeps it: stored, then read by the catalogue.
        S().db->main().transaction([&](mireld::MireldTransaction& txn) {
            for (const char* id : {"p-milk", "p-rice", "p-cheese", "p-tea1", "p-tea2"})
                data::dbPut(txn, data::st("levels"), id,
                            mireld::ValueMap{{"id", id}, {"qty", qint64(50000)}});
            // The engine takes money only against a stored open shift: the one the fake gate
            // hands out is stored open, under another till, so this till's own shift link
            // still finds none of its own.
            data::Shift stored = _shifts->shift;
            stored.deviceId = "fake-till";
            data::dbPut(txn, data::st("shifts"), stored.id, stored.toMap());
        });
        c.saveCustomer(
            data::Customer{.id = "c-ali", .name = "علي حسن", .phone = "01001234567", .creditLimit = 50000});
        c.saveCustomer(data::Customer{.id = "c-mona", .name = "منى سعيد", .phone = "01110000000"});
        c.load();
    }

    ui::PosScreen* open(int width = 1280) {
        ui::CheckoutLinks links{_printing, _shifts, _editor};
        _screen = new ui::PosScreen(*_shop, links);
        _screen->resize(width, 800);
        _screen->show();
        QApplication::processEvents();
        return _screen;
    }
    QLineEdit* field() { return _screen->codeField(); }

    // Types text into the code field key by key, each pressed gapMs after the one before,
    // stamped with the keyboard's time: at a machine's pace (under 50 ms) let go at once, at a
    // person's held 80 ms.
    void typeAt(const QString& text, qint64 gapMs) {
        const quint64 hold = gapMs < 50 ? 1 : 80;
        for (QChar ch : text) {
            _keyTime += quint64(gapMs);
            const Qt::Key key = ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode())) : Qt::Key_unknown;
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier, QString(ch));
                event.setTimestamp(_keyTime + (type == QEvent::KeyRelease ? hold : 0));
                QApplication::sendEvent(field(), &event);
            }
        }
    }
    void scan(const QString& code) {
        field()->setFocus();
        typeAt(code, 10);
        QTest::keyClick(field(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // (product id, qty) of every cart line, in order.
    QList<QPair<QString, qint64>> lines() const {
        QList<QPair<QString, qint64>> out;
        for (const auto& l : S().checkout->cart().lines()) out.append({l.product.id, l.qty});
        return out;
    }
    QString toastText(bool* error = nullptr) const {
        auto* t = _screen ? _screen->window()->findChild<QLabel*>("toast") : nullptr;
        if (error) *error = t && t->property("error").toBool();
        return t ? t->text() : QString();
    }
    void clearToast() {
        if (auto* t = _screen->window()->findChild<QLabel*>("toast")) delete t;
    }
    // Names of the sounds played, "ok" or "err".
    QStringList beeps() const {
        QStringList out;
        for (const auto& p : _sound.plays())
            out.append(QFileInfo(p.path).completeBaseName().section(u'_', -1));
        return out;
    }
    QList<data::Sale> sales() { return S().engine->salesBetween(0, 4102444800000LL); }

    platform::RecordingSound _sound;
    platform::ScopedSound _soundScope{_sound};
    std::shared_ptr<FakePrinting> _printing = std::make_shared<FakePrinting>();
    std::shared_ptr<FakeShifts> _shifts = std::make_shared<FakeShifts>();
    std::shared_ptr<FakeEditor> _editor = std::make_shared<FakeEditor>();
    quint64 _keyTime = 1000;  // the keyboard's clock, in ms
    ui::PosScreen* _screen = nullptr;
};

}  // namespace checkouttest
