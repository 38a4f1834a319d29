// The list pages as painted rows: thousands of them without a widget each, in order, steady
// while the live mirror changes, and what each row says in both languages.
#include "../../hub_fixture.h"
#include "core/i18n.h"
#include "manager/views/lists/list_page.h"
#include "manager/views/lists/list_rows.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>

namespace mgrtest {
namespace list_page_test {

class MgrListPage : public MgrTest {
  protected:
    void TearDown() override { i18n::setAppLang(S("ar")); }
    // Registers D1 without a name, so its rows call it what its live document does, if anything.
    void signInWithUnnamedDevice() {
        setAt(S("shops/S/devices/D1"), Value(ValueMap{{S("branch"), Value(S("B"))}}));
        signIn();
        ASSERT_TRUE(waitUntil([&] { return mgr->mirror().devices().size() == 1; }));
    }
    // Each row's title, in the list's order.
    static QStringList titles(const manager::views::ListRowsModel& model) {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i) out.append(model.card(i).start.value(0).text);
        return out;
    }
    static QStringList texts(const QList<ui::CardLine>& lines) {
        QStringList out;
        for (const ui::CardLine& l : lines) out.append(l.text);
        return out;
    }
};

TEST_F(MgrListPage, TwoThousandDebtorsArePaintedInOrderWithoutAWidgetEach) {
    signInWithUnnamedDevice();
    ValueMap debtors;
    for (int i = 0; i < 2000; ++i)
        debtors.insert(QStringLiteral("c%1").arg(i), ValueMap{{"n", QStringLiteral("Debtor %1").arg(i, 4, 10, QChar(u'0'))},
                                                             {"ph", "0100"},
                                                             {"b", 100 * (i + 1)}});
    setAt(S("shops/S/debtors/D1"), Value(debtors));
    manager::views::ListPage page(*mgr, S("debtors"));
    page.resize(420, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    const manager::views::ListRowsModel& model = page.model();
    ASSERT_EQ(model.rowCount(), 2000);
    EXPECT_LT(page.findChildren<QWidget*>().size(), 100);  // the page's own few, whatever the rows
    EXPECT_EQ(model.card(0).start[0].text, S("Debtor 1999"));  // the largest balance first
    EXPECT_EQ(model.card(1999).start[0].text, S("Debtor 0000"));

    // Every row can be scrolled to: the last is at the bottom of the list.
    QListView* list = page.list();
    list->scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return list->indexAt(QPoint(20, list->viewport()->height() - 20)).row() == 1999; }));

    // Halfway down, the computer's live document names it: the rows say so, in the same order,
    // and the list stays where it was.
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    const int top = list->indexAt(QPoint(20, 20)).row();
    ASSERT_GT(top, 0);
    EXPECT_EQ(model.card(top).start[1].text, S("0100 · D1"));
    const QStringList before = titles(model);
    QSignalSpy repainted(&model, &QAbstractItemModel::dataChanged);
    mgr->mirror().onLive(Value(ValueMap{{S("D1"), Value(ValueMap{{S("n"), Value(S("Front till"))}})}}));
    // Any change of the hub repaints the rows, one queued before the name's among them: wait for
    // the name itself as well as a repaint.
    ASSERT_TRUE(waitUntil(
        [&] { return !repainted.isEmpty() && model.card(top).start[1].text == S("0100 · Front till"); }));
    EXPECT_EQ(titles(model), before);
    EXPECT_EQ(bar->value(), at);
    EXPECT_EQ(list->indexAt(QPoint(20, 20)).row(), top);
}

TEST_F(MgrListPage, RowsSayWhatTheyHoldInBothLanguages) {
    signInWithUnnamedDevice();
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).date();
    setAt(S("shops/S/debtors/D1"), ValueMap{{"a", ValueMap{{"n", "Over"}, {"ph", "0100"}, {"b", 5001}, {"l", 5000}}}});
    setAt(S("shops/S/expiry/D1"),
          ValueMap{{"f", ValueMap{{"n", "Milk"}, {"q", 3000}, {"e", QDateTime(today.addDays(4), QTime(1, 0)).toMSecsSinceEpoch()}}}});
    setAt(S("shops/S/shifts/D1"), ValueMap{{"a", ValueMap{{"c", "Mona"}, {"o", 1}, {"x", 2}, {"va", -250}, {"ec", 10000}}}});
    setAt(S("shops/S/expenses/D1"), ValueMap{{"a", ValueMap{{"c", "Rent"}, {"a", 1500}, {"u", "Ali"}, {"ts", 1}}}});
    struct Case {
        const char* lang;
        const char* kind;
        QStringList start;  // the title, and the next line when it holds no date
        QStringList end;    // the figure, and its note when it holds no date
    };
    const QList<Case> cases{
        {"ar", "debtors", {S("Over"), S("0100 · D1")}, {S("50.01 ج"), S("الحد 50")}},
        {"en", "debtors", {S("Over"), S("0100 · D1")}, {S("50.01 EGP"), S("Limit 50")}},
        {"ar", "expiry", {S("Milk"), S("الكمية 3 · D1")}, {S("فاضل 4 يوم")}},
        {"en", "expiry", {S("Milk"), S("Qty 3 · D1")}, {S("4 days left")}},
        {"ar", "shifts", {S("Mona · D1")}, {S("عجز 2.50"), S("متوقع 100")}},
        {"en", "shifts", {S("Mona · D1")}, {S("Short 2.50"), S("Expected 100")}},
        {"ar", "expenses", {S("Rent")}, {S("15 ج")}},
        {"en", "expenses", {S("Rent")}, {S("15 EGP")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.kind);
        i18n::setAppLang(S(c.lang));
        manager::views::ListPage page(*mgr, S(c.kind));
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
        ASSERT_EQ(page.model().rowCount(), 1);
        const ui::CardRow row = page.model().card(0);
        EXPECT_EQ(texts(row.start).mid(0, c.start.size()), c.start);
        EXPECT_EQ(texts(row.end).mid(0, c.end.size()), c.end);
    }
}

}  // namespace
}  // namespace mgrtest
