// The expenses page over the real posting engine: the month's bounds and stepping, its total,
// categories and rows, a new expense from the drawer or outside it with its voucher, and the
// refusal of an empty amount before any shift is asked for.
#include "ui/expenses/expenses_screen.h"
#include "../customers/customers_fixture.h"
#include "core/constants.h"
#include "services/history/month_expenses.h"
#include "ui/retranslate.h"
#include "ui/widgets/views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using uitest::cairo;

class ExpensesTest : public customerstest::CustomersTest {
  protected:
    void TearDown() override {
        closeDialogs();
        _screen.reset();
        CustomersTest::TearDown();
    }
    ui::ExpensesScreen& open() {
        _screen = std::make_unique<ui::ExpensesScreen>(*_shop, *_shift);
        _screen->resize(1000, 900);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    // An expense recorded by the engine at the clock's time ms.
    void expenseAt(const char* iso, const QString& category, qint64 amount, bool fromDrawer = false) {
        _clock.set(cairo(iso));
        engine().addExpense(&auth().current().value(), amount, category, fromDrawer, {}, _shift->shift());
        _clock.set(cairo("2026-03-05T10:00:00"));
    }
    // Records through the page's dialog; openingCash answers the shift question (none: cancel).
    void record(const QString& amount, bool fromDrawer, const std::optional<QString>& openingCash = std::nullopt,
                int category = 0) {
        auto task = _screen->add();
        QApplication::processEvents();
        QDialog* d = dialog(QStringLiteral("newExpenseDialog"));
        ASSERT_TRUE(d);
        d->findChild<QComboBox*>(QStringLiteral("expenseCategory"))->setCurrentIndex(category);
        d->findChild<QLineEdit*>(QStringLiteral("expenseAmount"))->setText(amount);
        d->findChild<QLineEdit*>(QStringLiteral("expenseNote"))->setText(QStringLiteral("  فاتورة  "));
        d->findChild<QCheckBox*>(QStringLiteral("expenseFromDrawer"))->setChecked(fromDrawer);
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QApplication::processEvents();
        if (QDialog* prompt = dialog(QStringLiteral("promptDialog"))) {
            ++_shiftAsked;
            if (openingCash) {
                prompt->findChild<QLineEdit*>(QStringLiteral("promptField"))->setText(*openingCash);
                prompt->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            } else {
                prompt->reject();
            }
        }
        uitest::answer(task);
        QApplication::processEvents();
    }
    int outsidePills() {
        int n = 0;
        for (auto* p : _screen->findChildren<QWidget*>(QStringLiteral("pill"))) n += p->property("outsideDrawer").toBool();
        return n;
    }
    QString toastText() const { return CustomersTest::toastText(_screen.get()); }
    QString label(const char* name) {
        auto* l = _screen->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    QStringList categoryRows() {
        QStringList out;
        for (auto* kv : _screen->findChildren<ui::KV*>(QStringLiteral("categoryRow"))) {
            QStringList texts;
            for (auto* l : kv->findChildren<QLabel*>()) texts.append(plain(l->text()));
            out.append(texts.join(' '));
        }
        return out;
    }

    std::unique_ptr<ui::ExpensesScreen> _screen;
    int _shiftAsked = 0;
};

TEST_F(ExpensesTest, MonthStepsAcrossYearsBothWays) {
    open();
    EXPECT_EQ(label("monthLabel"), QStringLiteral("3/2026"));
    for (int i = 0; i < 3; ++i) _screen->previousMonth();
    EXPECT_EQ(label("monthLabel"), QStringLiteral("12/2025"));
    EXPECT_EQ(_screen->month(), QDate(2025, 12, 1));
    _screen->nextMonth();
    EXPECT_EQ(label("monthLabel"), QStringLiteral("1/2026"));
    for (int i = 0; i < 12; ++i) _screen->nextMonth();
    EXPECT_EQ(label("monthLabel"), QStringLiteral("1/2027"));
}

// The two month arrows point outward, each to its own side: the later month where reading
// ends, in either language; clicking the arrow on a side goes where it points.
TEST_F(ExpensesTest, MonthArrowsPointOutward) {
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        open();
        auto* next = _screen->findChild<QToolButton*>(QStringLiteral("nextMonth"));
        auto* prev = _screen->findChild<QToolButton*>(QStringLiteral("previousMonth"));
        ASSERT_TRUE(next && prev);
        const bool nextOnLeft = next->mapTo(_screen.get(), QPoint()).x() < prev->mapTo(_screen.get(), QPoint()).x();
        QToolButton* left = nextOnLeft ? next : prev;
        QToolButton* right = nextOnLeft ? prev : next;
        EXPECT_EQ(left->text(), QStringLiteral("←"));
        EXPECT_EQ(right->text(), QStringLiteral("→"));
        // Reading ends on the left in Arabic: the later month is there.
        EXPECT_EQ(nextOnLeft, QString::fromLatin1(lang) == u"ar");
        next->click();
        QApplication::processEvents();
        EXPECT_EQ(_screen->month(), QDate(2026, 4, 1));
    }
}

// The month's edges are local midnights: the last millisecond of 31 March stays in March.
TEST_F(ExpensesTest, MonthBoundsKeepTheLastMillisecond) {
    expenseAt("2026-03-31T23:59:59.999", QStringLiteral("إيجار"), 10000);
    expenseAt("2026-04-01T00:00:00.000", QStringLiteral("تنظيف"), 5000);
    expenseAt("2026-02-28T23:59:59.999", QStringLiteral("صيانة"), 2000);
    const auto [from, to] = services::monthBounds(QDate(2026, 3, 17));
    EXPECT_EQ(from, cairo("2026-03-01T00:00:00"));
    EXPECT_EQ(to, cairo("2026-04-01T00:00:00") - 1);
    auto names = [&](QDate month) {
        QStringList out;
        for (const data::Expense& e : services::monthExpenses(*_services->db, month)) out.append(e.category);
        return out;
    };
    EXPECT_EQ(names(QDate(2026, 3, 1)), QStringList{QStringLiteral("إيجار")});
    EXPECT_EQ(names(QDate(2026, 4, 1)), QStringList{QStringLiteral("تنظيف")});
    EXPECT_EQ(names(QDate(2026, 2, 1)), QStringList{QStringLiteral("صيانة")});
}

TEST_F(ExpensesTest, TotalItemsAndLargestCategories) {
    for (const char* at : {"2026-03-01T09:00:00", "2026-03-02T09:00:00", "2026-03-03T09:00:00"})
        expenseAt(at, QStringLiteral("إيجار"), 10000);
    expenseAt("2026-03-04T09:00:00", QStringLiteral("تنظيف"), 5000);
    open();
    auto* tile = _screen->findChild<ui::KpiTile*>(QStringLiteral("expensesTotal"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->valueLabel()->text(), QStringLiteral("350.00"));
    bool items = false;
    for (auto* l : tile->findChildren<QLabel*>()) items |= l->text() == QStringLiteral("4 بند");
    EXPECT_TRUE(items);
    EXPECT_EQ(categoryRows(), (QStringList{QStringLiteral("إيجار 300.00"), QStringLiteral("تنظيف 50.00")}));
    // Newest first.
    ASSERT_EQ(_screen->expenses().size(), 4);
    EXPECT_EQ(_screen->expenses().first().category, QStringLiteral("تنظيف"));
    _screen->nextMonth();
    EXPECT_TRUE(_screen->findChild<ui::EmptyState*>(QStringLiteral("expensesEmpty")));
    EXPECT_EQ(_screen->findChild<ui::KpiTile*>(QStringLiteral("expensesTotal"))->valueLabel()->text(),
              QStringLiteral("0.00"));
    EXPECT_TRUE(categoryRows().isEmpty());
}

TEST_F(ExpensesTest, SevenCategoriesShowFiveRowsAndEveryExpense) {
    const QStringList& cats = core::kExpenseCategories();
    for (int i = 0; i < 7; ++i)
        expenseAt(QStringLiteral("2026-03-0%1T09:00:00").arg(i + 1).toLatin1().constData(), cats[i], 1000 * (i + 1));
    open();
    const QStringList rows = categoryRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.first(), cats[6] + QStringLiteral(" 70.00"));
    EXPECT_EQ(rows.last(), cats[2] + QStringLiteral(" 30.00"));
    EXPECT_EQ(_screen->findChildren<ui::TovraCard*>(QStringLiteral("expenseCard")).size(), 7);
}

// Outside the drawer: no shift asked, no drawer cash moved, the grey pill, and the voucher.
TEST_F(ExpensesTest, OutsideTheDrawerMovesNoCash) {
    engine().openShift(auth().actor(), 10000);
    _shift->refresh();
    open();
    record(QStringLiteral("75.5"), false);
    ASSERT_EQ(_screen->expenses().size(), 1);
    const data::Expense e = _screen->expenses().first();
    EXPECT_EQ(e.amount, 7550);
    EXPECT_FALSE(e.fromDrawer);
    EXPECT_TRUE(e.shiftId.isEmpty());
    EXPECT_EQ(e.note, QStringLiteral("فاتورة"));
    EXPECT_EQ(e.category, QStringLiteral("إيجار"));
    EXPECT_EQ(engine().shiftSummary(*_shift->shift()).expectedCash, 10000);
    EXPECT_EQ(outsidePills(), 1);
    EXPECT_EQ(_printing.jobs.size(), 1);
    EXPECT_EQ(_shiftAsked, 0);
    // From the drawer: the cash leaves the open shift.
    record(QStringLiteral("20"), true);
    EXPECT_EQ(engine().shiftSummary(*_shift->shift()).expectedCash, 8000);
    EXPECT_EQ(outsidePills(), 1);
}

TEST_F(ExpensesTest, DrawerExpenseWithoutAShiftAsksTheOpeningCash) {
    open();
    record(QStringLiteral("30"), true, std::nullopt);  // the shift question cancelled
    EXPECT_EQ(_shiftAsked, 1);
    EXPECT_TRUE(_screen->expenses().isEmpty());
    EXPECT_FALSE(_shift->shift());
    record(QStringLiteral("30"), true, QStringLiteral("200"));
    ASSERT_TRUE(_shift->shift());
    ASSERT_EQ(_screen->expenses().size(), 1);
    EXPECT_EQ(_screen->expenses().first().shiftId, _shift->shift()->id);
    EXPECT_EQ(engine().shiftSummary(*_shift->shift()).expectedCash, 17000);
}

// A full disk is said in words (the expense is one ledger write: nothing of it is stored), and
// the page stays as it was.
TEST_F(ExpensesTest, AFullDiskIsSaidInWords) {
    open();
    _fs.fillDisk();
    record(QStringLiteral("30"), false);
    _fs.clear();
    EXPECT_EQ(toastText(), QStringLiteral("ماتحفظش: الديسك مليان"));
    EXPECT_TRUE(_screen->expenses().isEmpty());
    EXPECT_TRUE(_printing.jobs.isEmpty());
}

// An empty or zero amount is refused with the engine's words before any shift is opened.
TEST_F(ExpensesTest, EmptyAmountIsRefusedBeforeAnyShiftIsAsked) {
    open();
    for (const QString& amount : {QString(), QStringLiteral("0"), QStringLiteral("0.00")}) {
        record(amount, true, QStringLiteral("100"));
        EXPECT_EQ(toastText(), QStringLiteral("المبلغ لازم يكون أكبر من صفر")) << amount.toStdString();
    }
    EXPECT_EQ(_shiftAsked, 0);
    EXPECT_FALSE(_shift->shift());
    EXPECT_TRUE(_screen->expenses().isEmpty());
    EXPECT_TRUE(_printing.jobs.isEmpty());
}

}  // namespace
