// The counter inside the shell, over every service of a real shop: a scan reaches the code field
// wherever the keyboard was left, and is added, whether the counter's window is the active one
// or not; no key ever goes round between the counter and its field; a widget over the counter
// that takes typing (the calculator) keeps a person's keys and refuses a scan.
#include "../shop_fixture.h"
#include "../window_keys.h"
#include "services/catalog/catalog.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "ui/calculator/calc_controller.h"
#include "ui/calculator/floating_calc.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/shell.h"
#include "ui/widgets/glow_button.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

// Counts how often one key press is seen on its way: a press handed back and forth between
// widgets and a key handler is seen without end. Past the most a press can honestly take (up its
// parents once, and once more from the field it was sent on to), it is stopped here and counted.
class RoundTrips final : public QObject {
  public:
    RoundTrips() { qApp->installEventFilter(this); }
    ~RoundTrips() override { qApp->removeEventFilter(this); }
    int endless = 0;  // presses stopped going round

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->timestamp() != _time || key->key() != _key) {
            _time = key->timestamp();
            _key = key->key();
            _seen = 0;
        }
        if (++_seen < kMostSightings) return false;
        if (_seen == kMostSightings) ++endless;
        return true;
    }

  private:
    static constexpr int kMostSightings = 200;
    quint64 _time = 0;
    int _key = 0;
    int _seen = 0;
};

class CounterScanTest : public uitest::ShopTest {
  protected:
    void TearDown() override {
        uitest::WindowKeys::queuedFor(nullptr);
        _shell.reset();
        ShopTest::TearDown();
    }
    // Every service: the shell's first page is the counter.
    ui::ShopContext shopContext() override { return ui::shopContextOf(*_services, session()); }

    // The counter in the shell at a counter's screen size, a cashier signed in, milk on sale.
    QLineEdit* openCounter() {
        S().catalog->saveProduct(uitest::product("p-milk", "لبن جهينة لتر", 2500, "6221234567890"));
        const data::AppUser cashier =
            addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"));
        EXPECT_TRUE(auth().login(cashier.id, QStringLiteral("1111")).user);
        _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
        _shell->resize(1280, 720);
        _shell->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(_shell.get()));
        auto* field = _shell->findChild<QLineEdit*>(QStringLiteral("codeField"));
        EXPECT_NE(field, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return field && field->hasFocus(); }, 2000));
        return field;
    }
    QList<QPair<QString, qint64>> lines() const {
        QList<QPair<QString, qint64>> out;
        for (const services::CartLine& l : S().checkout->cart().lines()) out.append({l.product.id, l.qty});
        return out;
    }

    std::unique_ptr<ui::Shell> _shell;
};

TEST_F(CounterScanTest, AScanReachesTheCodeFieldWhereverTheKeyboardIs) {
    S().catalog->saveProduct(uitest::product("p-milk", "لبن جهينة لتر", 2500, "6221234567890"));
    const data::AppUser cashier = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"));
    ASSERT_TRUE(auth().login(cashier.id, QStringLiteral("1111")).user);
    _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
    _shell->resize(1280, 720);
    _shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_shell.get()));
    auto* field = _shell->findChild<QLineEdit*>(QStringLiteral("codeField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    struct Case {
        const char* where;
        std::function<void()> move;
    } cases[] = {
        {"after a click on the counter's own rail entry",
         [this] {
             for (ui::GlowButton* entry : _shell->findChildren<ui::GlowButton*>(QStringLiteral("railButton")))
                 if (entry->property("dest").toInt() == _shell->current()) QTest::mouseClick(entry, Qt::LeftButton);
         }},
        {"on nothing at all",
         [] {
             if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
         }},
    };
    uitest::WindowKeys keys;
    const uitest::ScannerPace pace{"28 ms, Enter", {28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.move();
        QApplication::processEvents();
        keys.scan(QStringLiteral("6221234567890"), pace);
        QApplication::processEvents();
        ASSERT_EQ(S().checkout->cart().lines().size(), 1);
        EXPECT_EQ(S().checkout->cart().lines().first().product.id, "p-milk");
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), field);
        S().checkout->cart().clear();
    }
}

// A key the code field does not take (a scan's Enter, a person's Space or Enter) goes nowhere once
// the field has had it, in whatever state the window is: the active one, or none active (a picker
// or a dialog just closed on a desktop without a window manager) with nothing or the field
// holding the keyboard. Every clean scan is added once.
TEST_F(CounterScanTest, NoKeyGoesRoundBetweenTheCounterAndItsField) {
    QLineEdit* field = openCounter();
    ASSERT_NE(field, nullptr);
    RoundTrips trips;
    struct Window {
        const char* state;
        bool active;
        bool focusOnNothing;
    } const windows[] = {
        {"the counter's window active, the keyboard on nothing", true, true},
        {"no window active, the keyboard on nothing", false, true},
        {"no window active, the keyboard left in the field", false, false},
    };
    struct Keys {
        const char* what;
        std::function<void(uitest::WindowKeys&)> send;
        bool adds;
    };
    const Keys sequences[] = {
        {"a scan at 28 ms a key, Enter",
         [](uitest::WindowKeys& k) { k.scan(QStringLiteral("6221234567890"), uitest::ScannerPace{"", {28}}); }, true},
        {"a scan at 5 ms a key with a 120 ms stall, Tab",
         [](uitest::WindowKeys& k) {
             k.scan(QStringLiteral("6221234567890"), uitest::ScannerPace{"", {5}, 6, 120, Qt::Key_Tab});
         },
         true},
        {"a person's Enter, Space and Enter",
         [](uitest::WindowKeys& k) {
             k.rest(1000);
             k.press(Qt::Key_Return, 300);
             k.press(Qt::Key_Space, 300, QStringLiteral(" "));
             k.press(Qt::Key_Enter, 300);
             k.letGo();
         },
         false},
        {"a scan at 5 ms a key, then a person's Enter twice",
         [](uitest::WindowKeys& k) {
             k.scan(QStringLiteral("6221234567890"), uitest::ScannerPace{"", {5}});
             k.press(Qt::Key_Return, 400);
             k.press(Qt::Key_Return, 400);
             k.letGo();
         },
         true},
    };
    uitest::WindowKeys keys;
    for (const Window& w : windows)
        for (const Keys& seq : sequences) {
            SCOPED_TRACE(std::string(w.state) + "; " + seq.what);
            if (w.active) {
                uitest::WindowKeys::queuedFor(nullptr);
                QApplication::setActiveWindow(_shell.get());
                ASSERT_TRUE(QTest::qWaitForWindowActive(_shell.get()));
            } else {
                QApplication::setActiveWindow(nullptr);
                uitest::WindowKeys::queuedFor(_shell.get());
            }
            if (w.focusOnNothing) {
                if (QWidget* focus = _shell->focusWidget()) focus->clearFocus();
            } else {
                field->setFocus();
            }
            QApplication::processEvents();
            seq.send(keys);
            keys.rest(500);
            QApplication::processEvents();
            EXPECT_EQ(trips.endless, 0) << "a key went round without end";
            trips.endless = 0;
            const QList<QPair<QString, qint64>> milk{{"p-milk", 1000}};
            const QList<QPair<QString, qint64>> none;
            EXPECT_EQ(lines(), seq.adds ? milk : none);
            // A person's Space in the field is typed there, and their Enter submits no blank.
            EXPECT_EQ(field->text().trimmed(), "");
            field->clear();
            S().checkout->cart().clear();
        }
}

// With the calculator open over the counter, a person's sum is typed into the calculator and
// nothing of it reaches the code field (its Enter submits no code); a scan while the calculator
// has the keyboard is refused aloud, types nothing there, and adds nothing.
TEST_F(CounterScanTest, TheCalculatorOverTheCounterKeepsItsKeysAndRefusesAScan) {
    _shop->actions.toggleCalculator = [](QWidget*) { ui::calc().toggle(); };
    QLineEdit* field = openCounter();
    ASSERT_NE(field, nullptr);
    uitest::WindowKeys keys;
    keys.chord(Qt::Key_Control, Qt::Key_K, 500);
    keys.letGo();
    const auto closeCalc = qScopeGuard([] { ui::calc().close(); });
    ui::FloatingCalc* calc = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            calc = _shell->findChild<ui::FloatingCalc*>();
            return calc && calc->hasFocus();
        },
        2000));
    keys.rest(500);
    keys.type(QStringLiteral("12+30"), uitest::WindowKeys::kPerson);
    keys.letGo();
    EXPECT_EQ(calc->expr(), "12+30");
    EXPECT_EQ(field->text(), "");
    keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    keys.letGo();
    EXPECT_EQ(calc->expr(), "42");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(lines().isEmpty());

    for (const uitest::ScannerPace& pace :
         {uitest::ScannerPace{"5 ms, Enter", {5}}, uitest::ScannerPace{"28 ms, a 55 ms stall, Enter", {28}, 5, 55}}) {
        SCOPED_TRACE(pace.name);
        keys.scan(QStringLiteral("6221234567890"), pace);
        keys.rest(500);
        QApplication::processEvents();
        EXPECT_EQ(calc->expr(), "42") << "the scan typed into the calculator";
        EXPECT_TRUE(calc->fresh());
        EXPECT_EQ(field->text(), "");
        EXPECT_TRUE(lines().isEmpty());
    }
    ui::ScanGuard* guard = calc->findChild<ui::ScanGuard*>();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->refused(), 2);
}

}  // namespace
