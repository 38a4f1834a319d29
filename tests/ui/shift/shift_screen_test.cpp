// The shift page over the real posting engine: opening, drawer moves, X, the close with its
// count, the log, and the reports captured by the fake printer layer.
#include "ui/shift/shift_screen.h"
#include "../dialog_answers.h"
#include "../shop_fixture.h"
#include "../window_keys.h"
#include "core/money.h"
#include "platform/printing_fake.h"
#include "services/catalog/catalog.h"
#include "services/pricing/cart.h"
#include "services/print/print_service.h"
#include "ui/retranslate.h"
#include "ui/widgets/views.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <tuple>

namespace {

using uitest::ShopTest;
using uitest::WindowKeys;

class ShiftScreenTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        _printing.printerList = {
            platform::PrinterInfo{.name = "Receipt", .url = {}, .model = {}, .isDefault = true}};
        settings().set(QStringLiteral("receiptPrinter"), QStringLiteral("Receipt"));
        _print = std::make_unique<print::PrintService>(settings());
        _shop->print = _print.get();
        _shift = std::make_unique<ui::ShiftState>(ui::ShiftBook{
            [this] { return engine().openShiftOf(settings().str(u"deviceId", QStringLiteral("P1"))); },
            [this](qint64 cash) { return engine().openShift(auth().actor(), cash); }});
        QObject::connect(&engine(), &services::Engine::changed, _shift.get(),
                         &ui::ShiftState::refreshQuietly);
    }
    void TearDown() override {
        _screen.reset();
        ShopTest::TearDown();
        _print.reset();
    }
    ui::ShiftScreen& open(const QStringList& perms = {"sell", "shiftClose"}) {
        _user = addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1111"), perms);
        EXPECT_TRUE(auth().login(_user.id, QStringLiteral("1111")).user);
        _shift->refresh();
        _screen = std::make_unique<ui::ShiftScreen>(*_shop, *_shift, ui::shiftDocs(settings()));
        _screen->resize(1000, 900);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    QPushButton* button(const char* name) {
        return _screen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString kv(const QString& name) {
        auto* row = _screen->findChild<QWidget*>(name);
        if (!row) return QStringLiteral("<none>");
        const auto labels = row->findChildren<QLabel*>();
        if (labels.isEmpty()) return QString();
        // The value is shown isolated left to right; the marks are not part of the figure.
        QString text = labels.last()->text();
        text.remove(QChar(0x2066)).remove(QChar(0x2069));
        return text;
    }
    QString toastText() const {
        const auto bars = _screen->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    // A drawer move typed in its two prompts (none: that prompt cancelled).
    void cashMove(const QString& type, const std::optional<QString>& amount,
                  const std::optional<QString>& note) {
        auto task = _screen->move(type);
        EXPECT_TRUE(uitest::answerPrompt(amount));
        if (amount && dialog(QStringLiteral("promptDialog"))) {
            EXPECT_TRUE(uitest::answerPrompt(note));
        }
        uitest::answer(task);
    }
    int jobsNamed(const QString& part) const {
        int n = 0;
        for (const auto& j : _printing.jobs) n += j.jobName.contains(part, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }

    platform::FakePrinting _printing;
    platform::ScopedPrinting _scope{_printing};
    std::unique_ptr<print::PrintService> _print;
    data::AppUser _user;
    std::unique_ptr<ui::ShiftScreen> _screen;
};

TEST_F(ShiftScreenTest, NoShiftCardOpensWithZeroAndCancelOpensNothing) {
    open();
    EXPECT_TRUE(_screen->findChild<QWidget*>(QStringLiteral("noShiftCard")));
    auto cancelled = _screen->openShift();
    EXPECT_TRUE(uitest::answerPrompt(std::nullopt));
    uitest::answer(cancelled);
    EXPECT_FALSE(_shift->shift());
    EXPECT_FALSE(engine().openShiftOf(QStringLiteral("P1")));
    auto opened = _screen->openShift();
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("0.00")));
    uitest::answer(opened);
    ASSERT_TRUE(_shift->shift());
    EXPECT_EQ(_shift->shift()->openingCash, 0);
    EXPECT_FALSE(_screen->findChild<QWidget*>(QStringLiteral("noShiftCard")));
    EXPECT_EQ(kv(QStringLiteral("cash_opening")), QStringLiteral("0.00"));
}

// The worked day: 500.00 opening, a deposit of 100.00, a withdrawal of 50.00 and 70.00 to the
// safe leave 480.00 expected; 470.00 counted closes 10.00 short.
TEST_F(ShiftScreenTest, WorkedShiftFromDepositToTheZReport) {
    open();
    engine().openShift(auth().actor(), 50000);
    ASSERT_TRUE(_shift->shift());
    cashMove(QStringLiteral("deposit"), QStringLiteral("100"), QStringLiteral("فكة"));
    EXPECT_EQ(toastText(), QStringLiteral("تم التسجيل"));
    cashMove(QStringLiteral("withdraw"), QStringLiteral("50"), std::nullopt);  // no note: still recorded
    cashMove(QStringLiteral("drop"), QStringLiteral("70"), QString());
    // A withdrawal of 0 records nothing and says nothing.
    cashMove(QStringLiteral("withdraw"), QStringLiteral("0"), std::nullopt);
    EXPECT_EQ(kv(QStringLiteral("cash_opening")), QStringLiteral("500.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_deposit")), QStringLiteral("100.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_withdraw")), QStringLiteral("-50.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_drop")), QStringLiteral("-70.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_expected")), QStringLiteral("480.00"));
    EXPECT_EQ(_screen->summary()->expectedCash, 48000);
    EXPECT_EQ(_printing.jobs.size(), 3);  // one voucher per recorded move

    // X prints even with its route switched off.
    settings().setRoute(QStringLiteral("xReport"),
                        services::PrintRoute(false, QString(), 1, QStringLiteral("t80")));
    auto x = _screen->xReport();
    uitest::answer(x);
    EXPECT_EQ(_printing.jobs.size(), 4);
    EXPECT_EQ(toastText(), QStringLiteral("اتطبع تقرير X"));

    // The close: approval at once (the user holds shiftClose), then the count.
    auto closing = _screen->close();
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("closeShiftDialog"));
    ASSERT_TRUE(d);
    auto* counted = d->findChild<QLineEdit*>(QStringLiteral("countedField"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* line = d->findChild<QLabel*>(QStringLiteral("varianceLine"));
    EXPECT_FALSE(ok->isEnabled());  // empty: not an amount
    counted->setText(QStringLiteral("0"));
    EXPECT_TRUE(ok->isEnabled());
    counted->setText(QStringLiteral("480"));
    EXPECT_EQ(line->text(), QStringLiteral("مضبوط ✓ 0.00"));
    counted->setText(QStringLiteral("470"));
    EXPECT_EQ(line->text(), QStringLiteral("عجز 10.00"));
    EXPECT_EQ(line->property("tone").toString(), QStringLiteral("error"));
    // A second press while this close waits does nothing.
    auto second = _screen->close();
    uitest::answer(second);
    d->findChild<QLineEdit*>(QStringLiteral("closeNote"))->setText(QStringLiteral("  عدّيت مرتين "));
    ok->click();
    uitest::answer(closing);

    EXPECT_FALSE(_shift->shift());
    EXPECT_FALSE(engine().openShiftOf(QStringLiteral("P1")));
    const data::Shift closed = engine().allShifts().first();
    EXPECT_EQ(closed.countedCash, 47000);
    EXPECT_EQ(closed.expectedCash, 48000);
    EXPECT_EQ(closed.variance, -1000);
    EXPECT_EQ(closed.closeNote, QStringLiteral("عدّيت مرتين"));
    EXPECT_EQ(_printing.jobs.size(), 5);  // the Z report
    EXPECT_EQ(toastText(), QStringLiteral("اتقفلت الوردية"));
    EXPECT_EQ(_sync.syncs, 1);
    EXPECT_TRUE(_screen->findChild<QWidget*>(QStringLiteral("noShiftCard")));
    const auto log = _screen->findChildren<QWidget*>(QStringLiteral("closedShift"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first()
                  ->findChild<QWidget*>(QStringLiteral("variancePill"))
                  ->findChildren<QLabel*>()
                  .last()
                  ->text(),
              QStringLiteral("عجز 10.00"));

    // Reprint of the Z past a switched-off route.
    settings().setRoute(QStringLiteral("shiftClose"),
                        services::PrintRoute(false, QString(), 1, QStringLiteral("t80")));
    auto again = _screen->reprint(closed);
    uitest::answer(again);
    EXPECT_EQ(_printing.jobs.size(), 6);
    EXPECT_EQ(toastText(), QStringLiteral("اتطبع"));
}

TEST_F(ShiftScreenTest, ClosingWithTheRouteOffStillClosesAndACashierNeedsApprovalToTakeCashOut) {
    open({"sell"});
    engine().openShift(auth().actor(), 10000);
    // A deposit needs no approval.
    cashMove(QStringLiteral("deposit"), QStringLiteral("5"), QString());
    EXPECT_EQ(_screen->summary()->cashOf(QStringLiteral("deposit")), 500);
    // A withdrawal asks for a supervisor; refused, nothing is recorded.
    auto out = _screen->move(QStringLiteral("withdraw"));
    QApplication::processEvents();
    QDialog* approval = dialog(QStringLiteral("approvalDialog"));
    ASSERT_TRUE(approval);
    approval->reject();
    uitest::answer(out);
    EXPECT_EQ(_screen->summary()->cashOf(QStringLiteral("withdraw")), 0);

    // The owner closes with the Z route off: closed, no print, the usual toast.
    _shift->refresh();
    ASSERT_TRUE(auth().login(auth().users().first().id, QStringLiteral("9999")).user);
    settings().setRoute(QStringLiteral("shiftClose"),
                        services::PrintRoute(false, QString(), 1, QStringLiteral("t80")));
    const int before = int(_printing.jobs.size());
    auto closing = _screen->close();
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("closeShiftDialog"));
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>(QStringLiteral("countedField"))->setText(QStringLiteral("105"));
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    uitest::answer(closing);
    EXPECT_FALSE(engine().openShiftOf(QStringLiteral("P1")));
    EXPECT_EQ(int(_printing.jobs.size()), before);
    EXPECT_EQ(toastText(), QStringLiteral("اتقفلت الوردية"));
}

// The page may go (the cashier leaves it, the window closes) while the Z report prints: the
// close still finishes and still asks the cloud to sync, without touching the page.
TEST_F(ShiftScreenTest, TheCloseFinishesWhenThePageGoesWhileTheZReportPrints) {
    open();
    engine().openShift(auth().actor(), 10000);
    _shift->refresh();
    _printing.hold();
    auto closing = _screen->close();
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("closeShiftDialog"));
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>(QStringLiteral("countedField"))->setText(QStringLiteral("100"));
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QApplication::processEvents();
    EXPECT_FALSE(engine().openShiftOf(QStringLiteral("P1")));  // closed; the report is printing
    _screen.reset();
    _printing.release();
    uitest::answer(closing);
    EXPECT_EQ(_printing.jobs.size(), 1);
    EXPECT_EQ(_sync.syncs, 1);
}

// A count past what any drawer holds (a barcode's digits) is said on the close and cannot close
// the shift; the limit itself can.
TEST_F(ShiftScreenTest, ACountPastTheMoneyLimitIsSaidAndClosesNothing) {
    open();
    engine().openShift(auth().actor(), 10000);
    _shift->refresh();
    auto closing = _screen->close();
    QApplication::processEvents();
    QPointer<QDialog> d = dialog(QStringLiteral("closeShiftDialog"));
    ASSERT_TRUE(d);
    auto* counted = d->findChild<QLineEdit*>(QStringLiteral("countedField"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* line = d->findChild<QLabel*>(QStringLiteral("varianceLine"));
    counted->setText(QStringLiteral("6221000000011"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(line->isVisibleTo(d));
    EXPECT_EQ(line->text(), i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {QStringLiteral("10,000,000.00")}));
    EXPECT_EQ(line->property("tone").toString(), QStringLiteral("error"));
    QTest::keyClick(counted, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(d) << "closed on the barcode's digits";
    EXPECT_TRUE(engine().openShiftOf(QStringLiteral("P1")));
    counted->setText(QStringLiteral("10000000"));
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    uitest::answer(closing);
    EXPECT_EQ(engine().allShifts().first().countedCash, 1'000'000'000);
}

// The count typed a key at a time, as a person types it: the line under it comes with the
// first digit, says short, over, balanced or a count past the limit, and goes with the last;
// the dialog and its close key stay where they are all along, in either language.
TEST_F(ShiftScreenTest, TheCloseKeyStaysPutWhileTheCountIsTyped) {
    open();
    engine().openShift(auth().actor(), 10000);
    _shift->refresh();
    struct Step {
        const char* keys;  // typed; "<" is a Backspace
        QString line;      // the line under the count after them; empty: none
    };
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        const Step steps[] = {
            {"9", ui::varianceLine(900, 10000).text},
            {"50", ui::varianceLine(95000, 10000).text},
            {"<<<", QString()},
            {"100", ui::varianceLine(10000, 10000).text},
            {"<<<", QString()},
            {"6221000000011", i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {QStringLiteral("10,000,000.00")})},
        };
        auto closing = _screen->close();
        QApplication::processEvents();
        QPointer<QDialog> d = dialog(QStringLiteral("closeShiftDialog"));
        ASSERT_TRUE(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("okButton"));
        auto* line = d->findChild<QLabel*>(QStringLiteral("varianceLine"));
        const auto okOnScreen = [ok] { return QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()); };
        const QRect okAt = okOnScreen();
        const QRect dialogAt = d->geometry();
        uitest::WindowKeys keys;
        for (const Step& step : steps) {
            for (const char* k = step.keys; *k; ++k) {
                if (*k == '<') keys.press(Qt::Key_Backspace, WindowKeys::kPerson);
                else keys.type(QString(QChar(*k)), WindowKeys::kPerson);
                keys.letGo();
                QApplication::processEvents();
                ASSERT_TRUE(d);
                EXPECT_EQ(okOnScreen(), okAt) << "after " << step.keys;
                EXPECT_EQ(d->geometry(), dialogAt) << "after " << step.keys;
            }
            EXPECT_EQ(line->text(), step.line) << "after " << step.keys;
        }
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        uitest::answer(closing);
        EXPECT_TRUE(engine().openShiftOf(QStringLiteral("P1")));
    }
    i18n::setAppLang(QStringLiteral("ar"));
    ui::broadcastLanguageChange();
}

// A storage failure of a drawer move or of the close is an error toast that says what did not
// happen, and the page shows the shift as the store holds it.
TEST_F(ShiftScreenTest, StorageFailuresAreShownAsErrorsAndTheShiftIsReadAgain) {
    open();
    engine().openShift(auth().actor(), 10000);
    _shift->refresh();

    _fs.failAll(platform::FileOp::Append);
    cashMove(QStringLiteral("deposit"), QStringLiteral("5"), QString());
    _fs.clear();
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("حركة الدرج ما اتسجلتش: "))) << toastText().toStdString();
    EXPECT_TRUE(_screen->window()->findChildren<QLabel*>(QStringLiteral("toast")).last()->property("error").toBool());
    EXPECT_TRUE(_shift->shift());
    EXPECT_EQ(_printing.jobs.size(), 0);  // no voucher for a move that was not recorded

    _fs.failAll(platform::FileOp::Append);
    auto closing = _screen->close();
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("closeShiftDialog"));
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>(QStringLiteral("countedField"))->setText(QStringLiteral("100"));
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    uitest::answer(closing);
    _fs.clear();
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("الوردية ما اتقفلتش: "))) << toastText().toStdString();
    EXPECT_EQ(bool(_shift->shift()), bool(engine().openShiftOf(QStringLiteral("P1"))));
    EXPECT_FALSE(_screen->closing());
}

}  // namespace

namespace {

// Every kind of cash the expected figure counts has its line, a void's take-back too: the lines
// add up to the expected cash, as on the printed X and Z reports.
TEST_F(ShiftScreenTest, TheDrawerLinesAddUpToTheExpectedCash) {
    open({"sell", "shiftClose", "voidSale"});
    S().catalog->saveProduct(uitest::product(QStringLiteral("p-oil"), QStringLiteral("زيت"), 3500));
    S().catalog->saveProduct(uitest::product(QStringLiteral("p-rice"), QStringLiteral("رز"), 12600));
    const data::Shift shift = engine().openShift(auth().actor(), 0);
    const auto sell = [&](const char* id) {
        const data::Product p = *S().catalog->products().find(QString::fromLatin1(id));
        const services::CartTotals t =
            services::calcCart({services::CartLine{"L1", p, 1000, p.price, 0}}, settings(), {});
        return engine().commitSale(auth().actor(), t, {{QStringLiteral("cash"), t.total, {}}}, shift, {}, {});
    };
    sell("p-rice");
    data::Sale oil = sell("p-oil");
    engine().voidSale(oil, QStringLiteral("غلط"), auth().actor(), shift);
    _screen->load();

    EXPECT_EQ(kv(QStringLiteral("cash_opening")), QStringLiteral("0.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_sale")), QStringLiteral("161.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_void")), QStringLiteral("-35.00"));
    EXPECT_EQ(kv(QStringLiteral("cash_expected")), QStringLiteral("126.00"));
    qint64 sum = 0;
    for (QWidget* row :
         _screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^cash_(?!expected)"))))
        sum += core::parseMoney(kv(row->objectName())).value_or(-1);
    EXPECT_EQ(sum, _screen->summary()->expectedCash);
    EXPECT_EQ(sum, 12600);
}

// The log's times run from the opening to the closing, the arrow pointing the way each language
// reads: leftward in Arabic, rightward in English.
TEST_F(ShiftScreenTest, TheLogsArrowPointsTheWayTheLineReads) {
    open();
    const data::Shift shift = engine().openShift(auth().actor(), 0);
    engine().closeShift(shift, 0, auth().actor(), QString());
    _shift->refresh();
    _screen = std::make_unique<ui::ShiftScreen>(*_shop, *_shift, ui::shiftDocs(settings()));
    _screen->show();
    for (const auto& [lang, arrow, wrong] : {std::tuple{"ar", u'←', u'→'}, {"en", u'→', u'←'}}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        QApplication::processEvents();
        const auto times = _screen->findChildren<QLabel*>(QStringLiteral("closedShiftTimes"));
        ASSERT_EQ(times.size(), 1);
        EXPECT_TRUE(times.first()->text().contains(QChar(arrow))) << times.first()->text().toStdString();
        EXPECT_FALSE(times.first()->text().contains(QChar(wrong))) << times.first()->text().toStdString();
    }
}

}  // namespace
