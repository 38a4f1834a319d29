#include "ui/widgets/card_list.h"
#include "../ui_fixture.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

struct Item {
    QString id;
    QString text;
};

class CardListTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _model = new ui::CardRows<Item>([](const Item& i) { return i.id; }, &_host);
        _list = new ui::CardList(
            _model,
            [this](const ui::CardPaint& c) {
                ++_painted;
                _paintedRows.insert(c.row);
                ui::cardpaint::text(c.painter, c.content, _model->at(c.row).text, c.font, Qt::black,
                                    c.rightToLeft);
            },
            48, &_host);
        _list->setEmptyState(new QLabel(QStringLiteral("empty")));
        _host.resize(400, 400);
        _list->resize(400, 400);
    }
    static QList<Item> items(int n, const QString& tag = QStringLiteral("row")) {
        QList<Item> out;
        for (int i = 0; i < n; ++i)
            out.append({QStringLiteral("k%1").arg(i), QStringLiteral("%1 %2").arg(tag).arg(i)});
        return out;
    }
    void showAndPaint() {
        _host.show();
        QApplication::processEvents();
        _painted = 0;
        _paintedRows.clear();
        _list->view()->viewport()->repaint();
    }

    QWidget _host;
    ui::CardRows<Item>* _model;
    ui::CardList* _list;
    int _painted = 0;
    QSet<int> _paintedRows;
};

// Only the cards in view are drawn, however long the list: the products list holds 500 rows
// and the stock list every product.
TEST_F(CardListTest, PaintsOnlyTheRowsInView) {
    _model->setRows(items(10000));
    showAndPaint();
    EXPECT_GT(_painted, 0);
    // 400 px of 54 px rows: eight cards, one more cut at the bottom.
    EXPECT_LE(_paintedRows.size(), 9);
    EXPECT_TRUE(_paintedRows.contains(0));
    EXPECT_FALSE(_list->showingEmpty());
    const QRect first = _list->cardRect(0);
    EXPECT_EQ(first.height(), 48);
    EXPECT_GE(first.width(), 370);  // cards take the list's width, less the scroll bar
}

// A refresh with the same rows in the same order only repaints; a different list resets the
// model, but the reader's scroll position and the keyboard's row stay.
TEST_F(CardListTest, RefreshKeepsScrollAndCurrentRow) {
    _model->setRows(items(300));
    showAndPaint();
    QSignalSpy resets(_model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(_model, &QAbstractItemModel::dataChanged);

    QScrollBar* bar = _list->view()->verticalScrollBar();
    bar->setValue(2000);
    _list->view()->setCurrentIndex(_model->index(40));
    _model->setRows(items(300, QStringLiteral("renamed")));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(bar->value(), 2000);

    // One row more at the top: a reset; the current row follows its key.
    QList<Item> more = items(300);
    more.prepend({QStringLiteral("new"), QStringLiteral("new")});
    _model->setRows(more);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(bar->value(), 2000);
    EXPECT_EQ(_list->view()->currentIndex().row(), 41);
    EXPECT_EQ(_list->view()->currentIndex().data(ui::kCardKeyRole).toString(), QStringLiteral("k40"));
    EXPECT_EQ(_model->indexOf(QStringLiteral("k40")), 41);
    EXPECT_EQ(_model->indexOf(QStringLiteral("gone")), -1);

    // A shorter list clamps the scroll; the empty list shows the empty state and back.
    _model->setRows(items(3));
    EXPECT_EQ(bar->value(), bar->maximum());
    _model->setRows({});
    EXPECT_TRUE(_list->showingEmpty());
    _model->setRows(items(2));
    EXPECT_FALSE(_list->showingEmpty());
}

// A click taps its row once, a double click does not open it twice, Enter taps the current row.
TEST_F(CardListTest, TapsByClickAndEnter) {
    _model->setRows(items(20));
    showAndPaint();
    QSignalSpy taps(_list, &ui::CardList::tapped);
    QWidget* vp = _list->view()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, _list->cardRect(2).center());
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toInt(), 2);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, _list->cardRect(3).center());
    EXPECT_LE(taps.count(), 2);
    // The gap below a card is no card.
    taps.clear();
    _list->view()->setCurrentIndex(_model->index(5));
    QTest::keyClick(_list->view(), Qt::Key_Return);
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toInt(), 5);
}

// Changes to a shown page cost one refresh per turn of the event loop; a hidden page only
// marks itself stale and refreshes once when shown.
TEST_F(CardListTest, StalePageRefreshesOncePerTurnAndOnlyWhenShown) {
    QStackedWidget stack;
    auto* page = new QWidget;
    auto* other = new QWidget;
    stack.addWidget(page);
    stack.addWidget(other);
    int refreshed = 0;
    auto* follower = new ui::StalePage(page, [&] { ++refreshed; });
    stack.show();
    QApplication::processEvents();

    for (int i = 0; i < 50; ++i) follower->poke();
    EXPECT_EQ(refreshed, 0);  // not synchronously: the change's sender is still running
    QApplication::processEvents();
    EXPECT_EQ(refreshed, 1);

    stack.setCurrentWidget(other);
    for (int i = 0; i < 50; ++i) follower->poke();
    QApplication::processEvents();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(follower->stale());

    stack.setCurrentWidget(page);
    EXPECT_EQ(refreshed, 2);
    EXPECT_FALSE(follower->stale());
    QApplication::processEvents();
    EXPECT_EQ(refreshed, 2);

    // Hidden between the poke and the next turn: no work until shown.
    follower->poke();
    stack.setCurrentWidget(other);
    QApplication::processEvents();
    EXPECT_EQ(refreshed, 2);
    stack.setCurrentWidget(page);
    EXPECT_EQ(refreshed, 3);
    EXPECT_EQ(follower->refreshes(), 3);
}

}  // namespace
