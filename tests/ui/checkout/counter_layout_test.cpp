// The checkout on a counter's 1280 x 720 screen, in Arabic and in English: the product tiles
// share the catalogue's whole width, and the cart shows several lines beside every figure and
// key of its totals. The tile layout's rule is also checked over a range of widths.
#include "../placeholder_fits.h"
#include "../window_keys.h"
#include "checkout_fixture.h"
#include "core/money.h"
#include "data/promo.h"
#include "ui/checkout/cart_panel.h"
#include "ui/checkout/pos_tiles.h"
#include "ui/retranslate.h"
#include "ui/shell/shell.h"
#include "ui/shift/shift_state.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

using checkouttest::CheckoutTest;

constexpr int kTileWidth = 170;

// The part of a widget the window shows: its rect in the window's coordinates, cut by every
// ancestor's (a scroll area's viewport hides what lies outside it).
QRect shownRect(const QWidget* w) {
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r;
}

class CounterLayoutTest : public CheckoutTest, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        // Sizes as the shop sees them: the application's look, its buttons' heights included.
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("green", false));
        i18n::setAppLang(QString::fromLatin1(GetParam()));
        ui::broadcastLanguageChange();
    }
    void TearDown() override {
        _shell.reset();
        i18n::setAppLang(QStringLiteral("ar"));
        ui::broadcastLanguageChange();
        CheckoutTest::TearDown();
    }
    // The shell at the counter's screen size, on its sales page.
    ui::PosScreen* openAtCounter() {
        _shell = std::make_unique<ui::Shell>(*_shop, _shift);
        _shell->resize(1280, 720);
        _shell->show();
        auto* stack = _shell->findChild<QStackedWidget*>();
        auto* pos = stack ? qobject_cast<ui::PosScreen*>(stack->currentWidget()) : nullptr;
        if (pos) {
            EXPECT_TRUE(QTest::qWaitFor([pos] { return !pos->findChildren<QWidget*>("productTile").isEmpty(); }));
        }
        QApplication::processEvents();
        return pos;
    }
    // A basket with every figure the totals can show: a discount, tax within the prices, a
    // rounding, and a sale paid before it.
    void fillTheBasket(ui::PosScreen* pos) {
        services::Catalog& c = *S().catalog;
        for (const char* id : {"p-milk", "p-rice", "p-tea1", "p-tea2"}) {
            data::Product p = *c.products().find(QString::fromLatin1(id));
            p.taxRateBps = 1400;
            c.saveProduct(p);
        }
        services::CartState& cart = S().checkout->cart();
        for (const auto& [id, qty] : QList<QPair<const char*, qint64>>{
                 {"p-milk", 2000}, {"p-rice", 1000}, {"p-cheese", 350}, {"p-tea1", 3000}, {"p-tea2", 1000}})
            cart.add(*c.products().find(QString::fromLatin1(id)), qty);
        cart.add(*c.products().find("p-milk"), 1000);
        cart.setPrice(cart.lines()[0].uid, 2300);  // a price for this sale: the next milk is a line of its own
        cart.add(*c.products().find("p-milk"), 1000);
        cart.setInvoiceDiscountPercent(500);
        data::Sale last;
        last.no = QStringLiteral("01-P1-000127");
        last.total = 12345;
        pos->findChild<ui::CartPanel*>()->setLastSale(last);
        QApplication::processEvents();
    }

    ui::ShiftState _shift{ui::ShiftBook{}};
    std::unique_ptr<ui::Shell> _shell;
};

// At 1280 x 720 the catalogue is a little narrower than three tiles of full width: its tiles
// narrow a little and take a third column instead of leaving a tile's width empty.
TEST_P(CounterLayoutTest, TheTilesShareTheCataloguesWidth) {
    // A shop's shelf: more products than the grid shows at once, so it scrolls.
    for (int i = 0; i < 30; ++i)
        S().catalog->saveProduct(uitest::product(QStringLiteral("p-shelf-%1").arg(i),
                                                 QStringLiteral("صنف رف %1").arg(i), 1000 + i));
    ui::PosScreen* pos = openAtCounter();
    ASSERT_NE(pos, nullptr);
    auto* grid = pos->findChild<QScrollArea*>("productGrid");
    ASSERT_NE(grid, nullptr);
    const QList<QWidget*> tiles = grid->widget()->findChildren<QWidget*>("productTile");
    ASSERT_GE(tiles.size(), 3);
    int left = INT_MAX, right = INT_MIN;
    for (const QWidget* t : tiles) {
        left = qMin(left, t->geometry().left());
        right = qMax(right, t->geometry().right());
        EXPECT_LE(t->width(), kTileWidth);
    }
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    const int spare = grid->viewport()->width() - (right - left + 1);
    EXPECT_LT(spare, tiles.first()->width()) << "catalogue " << grid->viewport()->width() << " px, tiles "
                                             << tiles.first()->width() << " px";
}

// A cashier scanning a basket at 1280 x 720 sees at least four of its lines, and every figure
// and key of the totals whole.
TEST_P(CounterLayoutTest, TheCartShowsFourLinesAndTheWholeTotals) {
    ui::PosScreen* pos = openAtCounter();
    ASSERT_NE(pos, nullptr);
    fillTheBasket(pos);
    const services::CartTotals totals = S().checkout->totals();
    ASSERT_GT(totals.discount, 0);
    ASSERT_GT(totals.tax, 0);
    ASSERT_NE(totals.rounding, 0);
    ASSERT_EQ(S().checkout->cart().lines().size(), 6);

    auto* panel = pos->findChild<ui::CartPanel*>();
    const QRect panelRect = shownRect(panel);
    // The last line scanned is brought into view; count the lines shown whole.
    auto* lines = pos->findChild<QScrollArea*>("cartLines");
    int whole = 0;
    (void)QTest::qWaitFor([&] {
        whole = 0;
        for (const QWidget* row : lines->widget()->findChildren<QWidget*>("cartLine"))
            if (row->isVisible() && shownRect(row).size() == row->size()) ++whole;
        return whole >= 4;
    });
    EXPECT_GE(whole, 4) << "cart list " << lines->viewport()->height() << " px high";

    auto* box = pos->findChild<QWidget*>("totalsBox");
    ASSERT_NE(box, nullptr);
    QStringList names{"itemsCount", "cartTotal", "discountButton", "holdButton", "clearButton",
                      "payButton",  "lastInvoice", "reprintButton"};
    QList<QWidget*> parts;
    for (const QString& name : names) parts.append(box->findChild<QWidget*>(name));
    // The subtotal, the discount, the tax and the rounding.
    const QList<QWidget*> figures = box->findChildren<QWidget*>("kv") + box->findChildren<QWidget*>("discountRow");
    EXPECT_EQ(figures.size(), 4);
    parts += figures;
    for (int i = 0; i < parts.size(); ++i) {
        QWidget* w = parts[i];
        const std::string name = i < names.size() ? names[i].toStdString() : "figure";
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
        EXPECT_TRUE(panelRect.contains(shownRect(w))) << name;
        EXPECT_EQ(shownRect(w).size(), w->size()) << name;
        // Not squeezed: its text and frame are whole.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
    }

    // On a taller screen the pay key is back under the other keys, and the cart is drawn again
    // when the screen shrinks.
    auto payUnderDiscount = [pos] {
        const QWidget* pay = pos->findChild<QWidget*>("payButton");
        const QWidget* discount = pos->findChild<QWidget*>("discountButton");
        return pay && discount && pay->isVisible() && pay->y() > discount->y() + discount->height() / 2;
    };
    EXPECT_FALSE(payUnderDiscount());
    _shell->resize(1400, 860);
    EXPECT_TRUE(QTest::qWaitFor(payUnderDiscount));
    _shell->resize(1280, 720);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !payUnderDiscount(); }));
}

// A name that finds two products at the counter's size, beside a cart of several lines, lists
// both whole under the field; Down and Up move through them and Enter adds the one chosen, as a
// cashier does without the mouse.
TEST_P(CounterLayoutTest, TheSearchListShowsEveryMatchAndTheArrowsChooseOne) {
    ui::PosScreen* pos = openAtCounter();
    ASSERT_NE(pos, nullptr);
    fillTheBasket(pos);
    auto qtyOf = [this](const char* id) {
        qint64 qty = 0;
        for (const auto& l : S().checkout->cart().lines())
            if (l.product.id == QString::fromLatin1(id)) qty += l.qty;
        return qty;
    };
    struct Case {
        const char* name;
        QList<Qt::Key> arrows;
        const char* added;
    };
    const Case cases[] = {
        {"the second", {Qt::Key_Down, Qt::Key_Down}, "p-tea2"},
        {"down past the end stays on the last", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "p-tea2"},
        {"back up to the first", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "p-tea1"},
    };
    uitest::WindowKeys keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = qtyOf(c.added);
        pos->codeField()->setFocus();
        keys.type(QStringLiteral("شاي"), uitest::WindowKeys::kPerson);
        QList<QFrame*> rows;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            rows = pos->findChildren<QFrame*>("resultRow");
            rows.removeIf([](const QFrame* r) { return !r->isVisible(); });
            return rows.size() == 2;
        }));
        for (const QFrame* row : rows)
            EXPECT_EQ(shownRect(row).size(), row->size())
                << "a row cut to " << shownRect(row).height() << " of " << row->height() << " px";
        for (Qt::Key k : c.arrows) keys.press(k, uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        EXPECT_EQ(qtyOf(c.added), before + 1000);
        EXPECT_TRUE(pos->codeField()->text().isEmpty());
        EXPECT_TRUE(pos->codeField()->hasFocus());
    }
}

// The catalogue's tiles stay where they are under the pointer while the quick rows come and go:
// a search hides the best sellers and the similar products, and taking it away shows them
// again, with the grid in the same place all along.
TEST_P(CounterLayoutTest, TheGridStaysPutWhileTheQuickRowsComeAndGo) {
    data::Product rice = *S().catalog->products().find("p-rice");
    rice.trend = true;
    S().catalog->saveProduct(rice);
    ui::PosScreen* pos = openAtCounter();
    ASSERT_NE(pos, nullptr);
    auto gridTop = [pos] {
        QApplication::processEvents();
        auto* grid = pos->findChild<QScrollArea*>("productGrid");
        return grid && grid->isVisible() ? grid->mapTo(grid->window(), QPoint(0, 0)).y() : -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([pos] { return pos->findChild<QWidget*>("trendRow") != nullptr; }));
    // A tap on a tea: its like joins the quick rows.
    QWidget* tea = nullptr;
    for (QWidget* tile : pos->findChildren<QWidget*>("productTile"))
        if (tile->property("productId").toString() == u"p-tea1") tea = tile;
    ASSERT_NE(tea, nullptr);
    QTest::mouseClick(tea, Qt::LeftButton, {}, tea->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([pos] { return pos->findChild<QWidget*>("similarRow") != nullptr; }));
    const int top = gridTop();
    ASSERT_GT(top, 0);

    uitest::WindowKeys keys;
    pos->codeField()->setFocus();
    keys.type(QStringLiteral("شاي"), uitest::WindowKeys::kPerson);
    ASSERT_TRUE(QTest::qWaitFor([pos] { return pos->results().has_value(); }));
    EXPECT_EQ(pos->findChild<QWidget*>("similarRow"), nullptr);
    EXPECT_EQ(gridTop(), top) << "while searching";
    for (int i = 0; i < 3; ++i) keys.press(Qt::Key_Backspace, uitest::WindowKeys::kPerson);
    ASSERT_TRUE(QTest::qWaitFor([pos] { return !pos->results().has_value(); }));
    ASSERT_TRUE(QTest::qWaitFor([pos] { return pos->findChild<QWidget*>("similarRow") != nullptr; }));
    EXPECT_EQ(gridTop(), top) << "after the search";
}

// A name longer than its place at the counter's size is cut at its end with "…", whole in its
// tooltip: a best seller's chip, and a promotion's name under its cart line, whose pill stays
// whole inside the cart beside the line's keys. A name that fits shows whole.
TEST_P(CounterLayoutTest, NamesEndInAnEllipsisOnlyWhenTooLong) {
    struct Case {
        const char* id;
        QString name;
        QString promo;
        bool cut;
    };
    const Case cases[] = {
        {"p-oil", QStringLiteral("زيت عباد الشمس النقي المكرر الممتاز عبوة اقتصادية كبيرة خمسة لتر"),
         QStringLiteral("خصم خاص لأعضاء نادي العملاء المميزين على زيت عباد الشمس طول الشهر"), true},
        {"p-salt", QStringLiteral("ملح"), QStringLiteral("عرض"), false},
    };
    for (const Case& c : cases) {
        data::Product p = uitest::product(QString::fromLatin1(c.id), c.name, 25000);
        p.trend = true;
        S().catalog->saveProduct(p);
        S().catalog->savePromo(data::Promo{.id = QStringLiteral("promo-") + p.id,
                                           .name = c.promo,
                                           .type = QStringLiteral("percent_off"),
                                           .productId = p.id,
                                           .value = 1000});
        S().checkout->cart().add(*S().catalog->products().find(p.id), 1000);
    }
    ui::PosScreen* pos = openAtCounter();
    ASSERT_NE(pos, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([pos] { return pos->findChild<QWidget*>("trendRow") != nullptr; }));
    QApplication::processEvents();

    // The text a label draws fits the label and ends in the ellipsis when cut; the whole is its
    // tooltip.
    const auto shows = [](const QLabel* label, const QString& whole, bool cut) {
        if (cut)
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("…"))) << label->text().toStdString();
        else
            EXPECT_EQ(label->text(), whole);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_EQ(label->toolTip(), whole);
    };
    const QList<QLabel*> chipLabels = pos->findChild<QWidget*>("trendRow")->findChildren<QLabel*>();
    const QList<QWidget*> lines = pos->findChildren<QWidget*>("cartLine");
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        const QLabel* chipName = nullptr;
        for (const QLabel* l : chipLabels)
            if (l->toolTip() == c.name || l->text() == c.name) chipName = l;
        ASSERT_NE(chipName, nullptr);
        shows(chipName, c.name, c.cut);

        const QWidget* pill = nullptr;
        for (const QWidget* line : lines)
            if (line->property("uid").toString() == S().checkout->cart().lines()[i].uid)
                pill = line->findChild<QWidget*>("lineDiscount");
        ASSERT_NE(pill, nullptr);
        const QLabel* pillText = pill->findChild<QLabel*>();
        ASSERT_NE(pillText, nullptr);
        EXPECT_TRUE(pillText->text().startsWith(QStringLiteral("-")));
        shows(pillText, QStringLiteral("-") + core::fmtMoney(2500) + u' ' + c.promo, c.cut);
        EXPECT_EQ(shownRect(pill).size(), pill->size());
        EXPECT_TRUE(shownRect(pos->findChild<ui::CartPanel*>()).contains(shownRect(pill)));
    }
}

// The hints of the two search fields a cashier types into, the counter's code field and the
// invoices' search, show whole at 1280 x 720.
TEST_P(CounterLayoutTest, TheSearchHintsShowWhole) {
    ui::PosScreen* pos = openAtCounter();
    ASSERT_NE(pos, nullptr);
    auto* code = pos->findChild<QLineEdit*>("codeField");
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(uitest::placeholderFits(code))
        << code->placeholderText().toStdString() << " in " << code->width() << " px";
    uitest::WindowKeys keys;
    keys.press(Qt::Key_F6, 1000);
    keys.letGo();
    auto* search = _shell->findChild<QLineEdit*>("invoiceSearch");
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->isVisible(); }));
    EXPECT_TRUE(uitest::placeholderFits(search))
        << search->placeholderText().toStdString() << " in " << search->width() << " px";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CounterLayoutTest, testing::Values("ar", "en"));

// Tiles of at most 170 px over any width: a row never leaves a tile's width empty, and a tile
// narrows by at most a sixth to make room for one more.
TEST(TileFlowLayout, TilesShareTheRowWithinBounds) {
    QWidget host;
    auto* layout = new ui::TileFlowLayout(kTileWidth, 92, 8);
    host.setLayout(layout);
    QList<QWidget*> items;
    for (int i = 0; i < 12; ++i) {
        items.append(new QWidget(&host));
        layout->addWidget(items.last());
    }
    for (int width = 200; width <= 1400; width += 7) {
        SCOPED_TRACE(width);
        layout->setGeometry(QRect(0, 0, width, 2000));
        const int w = items.first()->width();
        int right = 0;
        for (const QWidget* item : items) {
            EXPECT_EQ(item->width(), w);
            EXPECT_EQ(item->height(), 92);
            right = qMax(right, item->geometry().right() + 1);
        }
        EXPECT_LE(w, kTileWidth);
        EXPECT_GE(w, kTileWidth * 5 / 6);
        EXPECT_LE(right, width);
        EXPECT_LT(width - right, w);
    }
}

}  // namespace
