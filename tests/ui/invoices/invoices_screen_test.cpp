// The sales journal over a real shop: its rows and figures, Enter with an invoice's digits, the
// rule that a hidden page reads nothing until shown, and the invoice dialog's reprint, void
// and cost lines.
#include "ui/invoices/invoices_screen.h"
#include "core/money.h"
#include "held_file_read.h"
#include "invoices_fixture.h"
#include "services/pricing/return_plan.h"
#include "ui/guarded.h"
#include "ui/invoices/invoice_dialog.h"
#include "ui/invoices/smart_return.h"
#include "ui/shell/shell.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/views.h"

#include <QTimer>
#include <functional>

namespace {

using invoicestest::InvoicesTest;

class InvoicesScreenTest : public InvoicesTest {
  protected:
    ui::InvoicesScreen* openPage() {
        auto* page = new ui::InvoicesScreen(*_shop, *_shiftState);
        _page = page;
        page->resize(1200, 760);
        page->show();
        QApplication::processEvents();
        return page;
    }
    // Waits for a narrowed list, read a month at a time between the window's turns.
    static void settled(ui::InvoicesScreen* page) {
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->reading(); }, 20000));
    }
    // Thirty entries on each of January to April, every tenth a return; today is 20 April.
    void fillJanuaryToApril() {
        _clock.set(uitest::cairo("2026-04-20T10:00:00"));
        int n = 0;
        for (const char* month :
             {"2026-01-05T09:00:00", "2026-02-05T09:00:00", "2026-03-05T09:00:00", "2026-04-05T09:00:00"}) {
            const qint64 first = uitest::cairo(month);
            S().db->ledgerAtMs(first)->transaction([&](mireld::MireldTransaction& txn) {
                for (int i = 0; i < 30; ++i, ++n) {
                    data::Sale s{.id = QStringLiteral("s%1").arg(n, 4, 10, QChar(u'0')),
                                 .no = QStringLiteral("01-P1-%1").arg(n + 1, 6, 10, QChar(u'0')),
                                 .ts = first + i * 3'600'000,
                                 .cashierName = QStringLiteral("Mona"),
                                 .total = 1000 + n};
                    if (n % 10 == 3) s.kind = QStringLiteral("return");
                    data::dbPut(txn, data::st(QStringLiteral("sales")), s.id, s.toMap());
                }
            });
        }
    }
    static QStringList rows(ui::InvoicesScreen* page) {
        QStringList out;
        for (const ui::SaleRef& s : page->rows()->rows()) out << s->no;
        return out;
    }
    static QString figure(ui::InvoicesScreen* page, const char* name) {
        return uitest::child<ui::KpiTile>(page, name)->valueLabel()->text().remove(QChar(0x2066)).remove(QChar(0x2069));
    }
    static ui::InvoiceDialog* invoiceDialog() {
        (void)QTest::qWaitFor([] { return uitest::topLevel("invoiceDialog") != nullptr; }, 5000);
        return qobject_cast<ui::InvoiceDialog*>(uitest::topLevel("invoiceDialog"));
    }
};

TEST_F(InvoicesScreenTest, ListsSalesReturnsAndVoidsWithTheirFigures) {
    const data::Sale a = sell({{"p-rice", 2000}});          // 70.00
    const data::Sale b = sell({{"p-tea", 1000}});           // 18.00, voided below
    const data::Sale c = sell({{"p-pepsi", 3000}}, true);   // 45.00 on credit
    data::Sale voided = b;
    S().engine->voidSale(voided, QStringLiteral("غلط"), actor(), *_shiftState->shift());
    S().engine->commitReturn(actor(), {services::ReturnPlan::part(c.lines[0], 1000)}, {{"credit", 1500, {}}},
                             *_shiftState->shift(), {}, c);
    ui::InvoicesScreen* page = openPage();
    EXPECT_EQ(rows(page), (QStringList{"R-01-P1-000001", c.no, b.no, a.no}));
    EXPECT_EQ(figure(page, "invoiceCount"), "4");
    // 70 + 45 - 15; the void counts as an invoice but not in the net.
    EXPECT_EQ(figure(page, "invoiceNet"), "100.00");
    page->setType(QStringLiteral("void"));
    settled(page);
    EXPECT_EQ(rows(page), QStringList{b.no});
    EXPECT_EQ(figure(page, "invoiceNet"), "0.00");
    page->setType(QStringLiteral("all"));
    page->searchField()->setText(QStringLiteral("ali"));
    EXPECT_EQ(rows(page), (QStringList{"R-01-P1-000001", c.no}));
    page->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(page->list()->showingEmpty());
    // A row is painted with its pieces without failing, voided and returned ones included.
    page->searchField()->clear();
    EXPECT_FALSE(page->list()->grab().isNull());
    // Tapping a row opens its invoice over the same sale object.
    QTest::mouseClick(page->list()->view()->viewport(), Qt::LeftButton, {}, page->list()->cardRect(1).center());
    ui::InvoiceDialog* d = invoiceDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->sale().get(), page->rows()->at(1).get());
    EXPECT_EQ(uitest::child<QLabel>(d, "invoiceNo")->text(), c.no);
    d->reject();
}

TEST_F(InvoicesScreenTest, EnterOpensTheInvoiceItsDigitsNameAndNothingForOtherText) {
    for (int i = 0; i < 3; ++i) sell({{"p-tea", 1000}});
    ui::InvoicesScreen* page = openPage();
    struct Case {
        QString text;
        QString opened;
    } cases[] = {
        {QStringLiteral("2"), QStringLiteral("01-P1-000002")},
        {QStringLiteral("01-P1-000003"), QStringLiteral("01-P1-000003")},
        {QStringLiteral("شاي 2"), {}},
        {QStringLiteral("9"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        page->searchField()->setText(c.text);
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        QApplication::processEvents();
        QWidget* d = uitest::topLevel("invoiceDialog");
        EXPECT_EQ(d ? uitest::child<QLabel>(d, "invoiceNo")->text() : QString(), c.opened);
        if (d) qobject_cast<QDialog*>(d)->reject();
        QApplication::processEvents();
    }
}

TEST_F(InvoicesScreenTest, AHiddenPageReadsNothingUntilShownAndThenOnce) {
    sell({{"p-tea", 1000}});
    ui::InvoicesScreen* page = openPage();
    EXPECT_EQ(page->loads(), 1);
    page->hide();
    for (int i = 0; i < 50; ++i) sell({{"p-tea", 1000}});
    QApplication::processEvents();
    EXPECT_EQ(page->loads(), 1);
    EXPECT_TRUE(page->isStale());
    page->show();
    QApplication::processEvents();
    EXPECT_EQ(page->loads(), 2);
    EXPECT_EQ(page->sales().size(), 51);
    // Shown, a burst of postings in one turn reloads once.
    for (int i = 0; i < 3; ++i) sell({{"p-tea", 1000}});
    QApplication::processEvents();
    EXPECT_EQ(page->loads(), 3);
    EXPECT_EQ(page->sales().size(), 54);
}

TEST_F(InvoicesScreenTest, VoidAsksApprovalAndAReasonAndStrikesRowAndDialogAtOnce) {
    sell({{"p-rice", 1000}});
    ui::InvoicesScreen* page = openPage();
    const ui::SaleRef row = page->rows()->at(0);
    auto shown = page->open(row);
    ui::InvoiceDialog* d = invoiceDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->sale().get(), row.get());

    // The cashier lacks voidSale: a supervisor's PIN; then an empty reason stops.
    auto first = d->voidSale();
    approve();
    prompt(QStringLiteral("   "));
    uitest::answer(first);
    EXPECT_EQ(row->status, "done");
    EXPECT_EQ(_session.tries, QStringList{"voidSale/4321"});

    auto second = d->voidSale();
    approve();
    prompt(QStringLiteral(" زبون رجع فيها "));
    uitest::answer(second);
    EXPECT_EQ(row->status, "void");
    EXPECT_EQ(row->voidReason, u"زبون رجع فيها"_qs);
    EXPECT_EQ(toastText(d), u"اتلغت الفاتورة وارتجع المخزون"_qs);
    EXPECT_NE(uitest::child<QWidget>(d, "voidReason"), nullptr);
    EXPECT_EQ(uitest::child<QWidget>(d, "voidButton"), nullptr);
    EXPECT_EQ(uitest::child<QWidget>(d, "returnButton"), nullptr);
    QApplication::processEvents();
    // The reloaded list still holds the object the dialog shows.
    EXPECT_EQ(page->rows()->at(0).get(), row.get());
    EXPECT_EQ(stored().first().status, "void");
    d->reject();
    uitest::answer(shown);
}

// A void stored whose effects the disk refused is said, naming the invoice, and the dialog shows
// the sale as the ledger holds it, void, so the void is not offered a second time.
TEST_F(InvoicesScreenTest, AVoidStoredButNotAppliedIsSaidAndNotOfferedAgain) {
    signIn(QStringLiteral("manager"), {"sell", "voidSale", "refund"});
    auto sale = std::make_shared<data::Sale>(sell({{"p-rice", 1000}}));
    ui::InvoiceDialog dialog(*_shop, *_shiftState, sale);
    dialog.show();
    failApplyOfNextPosting();
    auto task = dialog.voidSale();
    prompt(QStringLiteral("غلط"));
    uitest::answer(task);
    _fs.clear();
    bool error = false;
    EXPECT_EQ(toastText(&dialog, &error), storedNotApplied(sale->no));
    EXPECT_TRUE(error);
    EXPECT_EQ(sale->status, "void");
    EXPECT_EQ(uitest::child<QWidget>(&dialog, "voidButton"), nullptr);
    EXPECT_EQ(uitest::child<QWidget>(&dialog, "returnButton"), nullptr);
}

TEST_F(InvoicesScreenTest, VoidIsRefusedWithoutAShiftAndForAnEarlierShift) {
    signIn(QStringLiteral("manager"), {"sell", "voidSale", "refund"});
    const data::Sale earlier = sell({{"p-rice", 1000}});
    S().engine->closeShift(*_shiftState->shift(), 3500, actor(), {});
    _shiftState->refresh();
    auto sale = std::make_shared<data::Sale>(earlier);
    ui::InvoiceDialog dialog(*_shop, *_shiftState, sale);
    dialog.show();

    auto none = dialog.voidSale();
    prompt(QStringLiteral("غلط"));
    uitest::answer(none);
    EXPECT_EQ(toastText(&dialog), u"مفيش وردية مفتوحة"_qs);

    openShift();
    auto other = dialog.voidSale();
    prompt(QStringLiteral("غلط"));
    uitest::answer(other);
    bool error = false;
    EXPECT_EQ(toastText(&dialog, &error), u"الإلغاء متاح في نفس الوردية فقط — استخدم المرتجع"_qs);
    EXPECT_TRUE(error);
    EXPECT_EQ(sale->status, "done");
    EXPECT_EQ(stored().first().status, "done");
}

TEST_F(InvoicesScreenTest, ReprintIsForcedPastASwitchedOffRouteAndOpensNoDrawer) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    services::PrintRoute route = S().settings->route(u"receipt");
    route.enabled = false;
    S().settings->setRoute("receipt", route);
    ui::InvoiceDialog dialog(*_shop, *_shiftState, std::make_shared<data::Sale>(sale));
    dialog.show();
    auto task = dialog.reprint();
    uitest::answer(task);
    ASSERT_EQ(_printer.jobs.size(), 1);
    EXPECT_TRUE(_printer.rawJobs.isEmpty());
    EXPECT_EQ(toastText(&dialog), u"اتبعتت للطابعة"_qs);
}

TEST_F(InvoicesScreenTest, CostAndProfitOnlyForAUserWhoMaySeeCosts) {
    const data::Sale sale = sell({{"p-rice", 2000}});  // 70.00, cost 35.00
    for (bool mayView : {false, true}) {
        SCOPED_TRACE(mayView);
        signIn(QStringLiteral("manager"), mayView ? QStringList{"sell", "viewCost"} : QStringList{"sell"});
        ui::InvoiceDialog dialog(*_shop, *_shiftState, std::make_shared<data::Sale>(sale));
        auto* profit = uitest::child<QWidget>(&dialog, "kvProfit");
        EXPECT_EQ(profit != nullptr, mayView);
        if (profit) {
            EXPECT_EQ(uitest::child<QLabel>(profit, "kvValue")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                      "35.00");
        }
    }
}

TEST_F(InvoicesScreenTest, EachPeriodShowsItsNewestRowsAndTheFiguresOfEveryEntry) {
    // More entries than a list shows, over two closed months and the open one, stored as the
    // engine stores them: a void in February, a March return of a January sale, an old void of
    // a return, customers to search for.
    _clock.set(uitest::cairo("2026-03-05T10:00:00"));
    int n = 0;
    auto store = [&](const char* firstDay, int count, qint64 stepMs) {
        const qint64 first = uitest::cairo(firstDay);
        S().db->ledgerAtMs(first)->transaction([&](mireld::MireldTransaction& txn) {
            for (int i = 0; i < count; ++i, ++n) {
                data::Sale s{.id = QStringLiteral("s%1").arg(n, 4, 10, QChar(u'0')),
                             .no = QStringLiteral("01-P1-%1").arg(n + 1, 6, 10, QChar(u'0')),
                             .ts = first + i * stepMs,
                             .cashierName = QStringLiteral("Mona"),
                             .customerName = n % 7 == 0 ? QStringLiteral("Ali Hassan") : QString(),
                             .total = 1000 + 13 * n};
                if (n == 250) s.status = QStringLiteral("void");
                if (n == 420 || n == 310) {
                    s.kind = QStringLiteral("return");
                    s.refSaleNo = QStringLiteral("01-P1-000002");
                }
                if (n == 310) s.status = QStringLiteral("void");
                data::dbPut(txn, data::st(QStringLiteral("sales")), s.id, s.toMap());
            }
        });
    };
    store("2026-01-10T09:00:00", 200, 3'600'000);  // eight days and more of January
    store("2026-02-01T08:00:00", 200, 3'600'000);
    store("2026-03-01T08:00:00", 90, 3'000'000);  // to the morning of the 4th
    store("2026-03-05T08:00:00", 20, 60'000);      // today
    ui::InvoicesScreen* page = openPage();

    auto expectAsEveryEntry = [&](const QString& period) {
        settled(page);
        const ui::journal::PeriodBounds b = ui::journal::periodBounds(period, _clock.nowMs());
        QList<ui::SaleRef> every;
        for (const data::Sale& s : S().engine->salesBetween(b.from, b.to, true))
            every.append(std::make_shared<data::Sale>(s));
        const QList<ui::SaleRef> kept = ui::filterInvoices(every, page->type(), page->searchField()->text());
        QStringList want;
        for (const ui::SaleRef& s : kept.mid(0, ui::InvoicesScreen::kMaxRows)) want << s->no;
        EXPECT_EQ(rows(page), want);
        const ui::JournalFigures f = ui::journalFigures(kept);
        EXPECT_EQ(figure(page, "invoiceCount"), QString::number(f.count));
        EXPECT_EQ(figure(page, "invoiceNet"), core::fmtMoney(f.net));
    };
    for (const QString& period : ui::journal::periodKeys()) {
        SCOPED_TRACE(period.toStdString());
        page->setPeriod(period);
        expectAsEveryEntry(period);
        // Unnarrowed, no more is read than the list shows.
        EXPECT_LE(page->sales().size(), ui::InvoicesScreen::kMaxRows);
        for (const QString& type : ui::typeKeys()) {
            SCOPED_TRACE(type.toStdString());
            page->setType(type);
            expectAsEveryEntry(period);
        }
        page->setType(QStringLiteral("all"));
        for (const QString& text : {QStringLiteral("ali"), QStringLiteral("000401"), QString()}) {
            SCOPED_TRACE(text.toStdString());
            page->searchField()->setText(text);
            expectAsEveryEntry(period);
        }
    }
    // A sale at the counter reaches the year's rows and figures at once.
    page->setPeriod(QStringLiteral("year"));
    sell({{"p-rice", 1000}});
    QApplication::processEvents();
    expectAsEveryEntry(QStringLiteral("year"));
}

// A month whose ledger is not open is read from its file off the window's thread: while that
// read waits (held at the file here), the window keeps its turns and the progress line shows.
TEST_F(InvoicesScreenTest, AMonthsFileIsReadWhileTheWindowKeepsItsTurns) {
    fillJanuaryToApril();
    ui::InvoicesScreen* page = openPage();
    page->setPeriod(QStringLiteral("year"));
    S().db->releaseLedger(QStringLiteral("2026-01"));
    ASSERT_FALSE(S().db->ledgerIsOpen(QStringLiteral("2026-01")));
    QStringList returns;
    for (const data::Sale& s : S().engine->salesBetween(0, _clock.nowMs(), true))
        if (s.kind == u"return") returns << s.no;

    tovra::testing::HeldFileRead hold(_fs, QStringLiteral("/2026-01.db"));
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);
    page->setType(QStringLiteral("return"));
    const bool held = QTest::qWaitFor([&hold] { return hold.held(); }, 20000);
    const int turnsWhenHeld = turns;
    const bool turned = held && QTest::qWaitFor([&] { return turns >= turnsWhenHeld + 3; }, 20000);
    const bool lineShown = page->findChild<QWidget*>("invoicesReading")->isVisible();
    hold.letGo();
    EXPECT_TRUE(held) << "the month's file was read on the window's thread";
    EXPECT_TRUE(turned) << "the window had no turn while the file was read";
    EXPECT_TRUE(lineShown);
    settled(page);
    EXPECT_EQ(rows(page), returns);
    EXPECT_EQ(figure(page, "invoiceCount"), "12");
}

// A type or a search over a long period reads every entry of it a month at a time, giving the
// window its turn between months, under a progress line with a way to stop; stopping goes back
// to the newest rows of the period, unnarrowed.
TEST_F(InvoicesScreenTest, ANarrowedListIsReadAMonthATimeAndCanBeStopped) {
    fillJanuaryToApril();
    ui::InvoicesScreen* page = openPage();
    page->setPeriod(QStringLiteral("year"));
    QStringList returns;
    for (const data::Sale& s : S().engine->salesBetween(0, _clock.nowMs(), true))
        if (s.kind == u"return") returns << s.no;
    ASSERT_EQ(returns.size(), 12);

    // The window's turns while the year is read.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);
    auto reading = [page] {
        auto* line = page->findChild<QWidget*>("invoicesReading");
        return line && line->isVisible();
    };
    page->setType(QStringLiteral("return"));
    EXPECT_TRUE(reading()) << "read at once, holding the window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reading(); }, 20000));
    EXPECT_GE(turns, 3) << "the window had no turn between the months";
    EXPECT_EQ(rows(page), returns);
    EXPECT_EQ(figure(page, "invoiceCount"), "12");

    // Stopped: back to the period's newest rows, nothing narrowed.
    page->setType(QStringLiteral("all"));
    page->setPeriod(QStringLiteral("month"));
    page->setPeriod(QStringLiteral("year"));
    const QStringList newest = rows(page);
    page->searchField()->setText(QStringLiteral("000007"));
    ASSERT_TRUE(reading());
    auto* stop = page->findChild<QPushButton*>("stopReading");
    ASSERT_TRUE(stop);
    stop->click();
    QApplication::processEvents();
    EXPECT_FALSE(reading());
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_EQ(page->type(), QStringLiteral("all"));
    EXPECT_EQ(rows(page), newest);
    // Nothing of the stopped read arrives later.
    QTest::qWait(50);
    EXPECT_EQ(rows(page), newest);
}

// Nothing on the window's thread waits for a month's file being read: each way of leaving a
// read returns while that read is still held at the file, and the page goes on to what it was
// asked for, never showing the left read's rows.
TEST_F(InvoicesScreenTest, LeavingAReadNeverWaitsForTheMonthsFile) {
    fillJanuaryToApril();
    struct Case {
        const char* name;
        std::function<void(ui::InvoicesScreen*)> leave;
        const char* countAfter;  // none: the page ended
    };
    const Case cases[] = {
        // Back to the year's newest rows, every entry counted.
        {"the stop", [](ui::InvoicesScreen* page) { page->findChild<QPushButton*>("stopReading")->click(); }, "120"},
        // April's returns.
        {"another period", [](ui::InvoicesScreen* page) { page->setPeriod(QStringLiteral("month")); }, "3"},
        // The page follows the engine while shown: the sale reloads it at the next turn.
        {"a reload after a sale",
         [this](ui::InvoicesScreen*) {
             sell({{"p-rice", 1000}});
             QApplication::processEvents();
         },
         "12"},
        // As a sign-out ends the shell's pages.
        {"the page's end",
         [this](ui::InvoicesScreen* page) {
             delete page;
             _page = nullptr;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete _page;
        ui::InvoicesScreen* page = openPage();
        page->setPeriod(QStringLiteral("year"));
        S().db->releaseLedger(QStringLiteral("2026-01"));
        ASSERT_FALSE(S().db->ledgerIsOpen(QStringLiteral("2026-01")));
        tovra::testing::HeldFileRead hold(_fs, QStringLiteral("/2026-01.db"));
        page->setType(QStringLiteral("return"));
        const bool held = QTest::qWaitFor([&hold] { return hold.held(); }, 20000);
        c.leave(page);
        const bool stillHeld = held && hold.held();
        hold.letGo();
        EXPECT_TRUE(held);
        EXPECT_TRUE(stillHeld) << "the window waited for the month's file";
        if (!c.countAfter) continue;
        settled(page);
        QTest::qWait(50);
        EXPECT_EQ(figure(page, "invoiceCount"), c.countAfter);
    }
}

}  // namespace

namespace {

using InvoicesInShellTest = invoicestest::InvoicesTest;

TEST_F(InvoicesInShellTest, F6ShowsTheJournalAndF8StartsTheQuickReturn) {
    sell({{"p-rice", 1000}});
    _shop->actions.startSmartReturn = [this](QWidget* w) { ui::runGuarded(ui::startSmartReturn(w, *_shop, *_shiftState)); };
    ui::Shell shell(*_shop, *_shiftState);
    shell.resize(1300, 760);
    shell.show();
    QApplication::processEvents();
    auto press = [&shell](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&shell, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&shell, &up);
        QApplication::processEvents();
    };
    press(Qt::Key_F6);
    auto* page = shell.findChild<ui::InvoicesScreen*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->sales().size(), 1);
    press(Qt::Key_F8);
    ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("smartReturn") != nullptr; }, 5000));
    qobject_cast<QDialog*>(uitest::topLevel("smartReturn"))->reject();
    QApplication::processEvents();
}

}  // namespace
