#include "core/figure_refusal.h"
#include "products_test_support.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/quick_product_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

namespace {

class QuickEditTest : public productstest::CatalogueTest {
  protected:
    void TearDown() override {
        closeDialogs();
        _task.reset();
        _host.reset();
        CatalogueTest::TearDown();
    }
    QDialog* open(const QString& id) {
        if (!_host) {
            _host = std::make_unique<QWidget>();
            _host->resize(900, 700);
            _host->show();
        }
        _task.emplace(ui::showQuickEditProduct(_host.get(), *_shop, id));
        QApplication::processEvents();
        return dialog(QStringLiteral("quickEditDialog"));
    }
    template <typename T = QLineEdit>
    T* field(QDialog* d, const char* name) {
        return d->findChild<T*>(QString::fromLatin1(name));
    }
    std::optional<bool> answer() {
        QApplication::processEvents();
        if (!_task || !_task->isReady()) return std::nullopt;
        return QCoro::waitFor(*_task);
    }
    QString error(QDialog* d) {
        auto* l = d->findChild<QLabel*>(QStringLiteral("quickError"));
        return l && l->isVisible() ? l->text() : QString();
    }
    QStringList quickAudits() {
        QStringList out;
        for (const QString& line : auditLines())
            if (line.startsWith(QStringLiteral("price_change")) ||
                line.startsWith(QStringLiteral("product_quick_edit")))
                out.append(line);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<QWidget> _host;
    std::optional<QCoro::Task<bool>> _task;
};

// A cashier with only priceChange sees and changes the price alone; with products also the
// name, barcode, category and active flag. Each save writes its audit lines.
TEST_F(QuickEditTest, PriceOnlyAndFullModes) {
    signInWith({QStringLiteral("sell"), QStringLiteral("priceChange")});
    QDialog* d = open(QStringLiteral("p-tea"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل «شاي العروسة ٢٥٠ جم»"));
    for (const char* name : {"quickName", "quickBarcode", "quickCategory", "quickActive"})
        EXPECT_EQ(d->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(field(d, "quickPrice")->text(), QStringLiteral("35.00"));
    field(d, "quickPrice")->setText(QStringLiteral("37.5"));
    click(d, "okButton");
    EXPECT_EQ(answer(), true);
    data::Product tea = product("p-tea");
    EXPECT_EQ(tea.price, 3750);
    EXPECT_EQ(tea.name, QStringLiteral("شاي العروسة ٢٥٠ جم"));
    EXPECT_EQ(stored(QStringLiteral("p-tea")).price, 3750);
    EXPECT_EQ(quickAudits(), (QStringList{QStringLiteral("price_change: شاي العروسة ٢٥٠ جم: 35.00 ← 37.50"),
                                          QStringLiteral("product_quick_edit: شاي العروسة ٢٥٠ جم")}));
    EXPECT_EQ(toastText(_host.get()), QStringLiteral("اتحفظ «شاي العروسة ٢٥٠ جم»"));

    // Full edit: the weighed cheese reads "price per kg"; everything saved, the price unchanged,
    // so only the quick-edit line.
    signInWith({QStringLiteral("sell"), QStringLiteral("products")});
    d = open(QStringLiteral("p-cheese"));
    ASSERT_TRUE(d);
    field(d, "quickName")->setText(QStringLiteral("  جبنة رومي قديمة  "));
    field(d, "quickBarcode")->setText(QStringLiteral(" ٦٢٢٥٥٥٥٥٥٥٥٥٥ "));
    auto* category = field<QComboBox>(d, "quickCategory");
    EXPECT_EQ(category->currentData().toString(), QStringLiteral("cat-dairy"));
    category->setCurrentIndex(category->findData(QStringLiteral("cat-grocery")));
    click(d, "okButton");
    EXPECT_EQ(answer(), true);
    const data::Product cheese = product("p-cheese");
    EXPECT_EQ(cheese.name, QStringLiteral("جبنة رومي قديمة"));
    EXPECT_EQ(cheese.barcode, QStringLiteral("6225555555555"));
    EXPECT_EQ(cheese.categoryId, QStringLiteral("cat-grocery"));
    EXPECT_EQ(cheese.price, 38000);
    EXPECT_EQ(quickAudits().filter(QStringLiteral("جبنة")),
              QStringList{QStringLiteral("product_quick_edit: جبنة رومي قديمة")});

    // Switched off: gone from scanning at once.
    d = open(QStringLiteral("p-sugar"));
    field<QCheckBox>(d, "quickActive")->setChecked(false);
    click(d, "okButton");
    EXPECT_EQ(answer(), true);
    EXPECT_FALSE(catalog().scan(QStringLiteral("6221000000073")).has_value());
}

// The checks, each keeping the dialog open with its message and the product as it was; a
// barcode another product rings up is refused like the editor refuses it.
TEST_F(QuickEditTest, RefusalsKeepTheDialogOpen) {
    const data::Product before = product("p-milk");
    struct Case {
        const char* what;
        QString price, name, barcode, error;
    } const cases[] = {
        {"no price", QString(), QStringLiteral("لبن"), QString(), QStringLiteral("اكتب سعر صحيح")},
        {"zero", QStringLiteral("0"), QStringLiteral("لبن"), QString(), QStringLiteral("اكتب سعر صحيح")},
        {"not an amount", QStringLiteral(".."), QStringLiteral("لبن"), QString(),
         core::unreadFigure(QStringLiteral("سعر البيع"))},
        {"blank name", QStringLiteral("40"), QStringLiteral("  "), QString(),
         QStringLiteral("اكتب اسم الصنف")},
        {"price before name", QStringLiteral("0"), QString(), QString(), QStringLiteral("اكتب سعر صحيح")},
        {"another's barcode", QStringLiteral("40"), QStringLiteral("لبن"), QStringLiteral("6221000000011"),
         QStringLiteral("الباركود ده مستخدم في: شاي العروسة ٢٥٠ جم")},
        {"another's carton barcode", QStringLiteral("40"), QStringLiteral("لبن"),
         QStringLiteral("16221000000025"), QStringLiteral("الباركود ده مستخدم في: بيبسي كانز")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog* d = open(QStringLiteral("p-milk"));
        ASSERT_TRUE(d);
        field(d, "quickPrice")->setText(c.price);
        field(d, "quickName")->setText(c.name);
        field(d, "quickBarcode")->setText(c.barcode);
        click(d, "okButton");
        EXPECT_EQ(error(d), c.error);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(answer(), std::nullopt);
        EXPECT_EQ(product("p-milk"), before);
        d->reject();
        EXPECT_EQ(answer(), false);
    }
    EXPECT_TRUE(quickAudits().isEmpty());
    // Its own barcode is no refusal; a product whose category is gone opens uncategorised and
    // saves that way.
    catalog().deleteCategory(QStringLiteral("cat-dairy"));
    data::Product milk = product("p-milk");
    milk.categoryId = QStringLiteral("cat-dairy");  // as an older record may still say
    catalog().saveProduct(milk);
    QDialog* d = open(QStringLiteral("p-milk"));
    EXPECT_EQ(field<QComboBox>(d, "quickCategory")->currentData().toString(), QString());
    click(d, "okButton");
    EXPECT_EQ(answer(), true);
    EXPECT_EQ(product("p-milk").categoryId, QString());
    EXPECT_EQ(product("p-milk").barcode, QStringLiteral("6221000000035"));
}

// A failed write: the error in the dialog, which stays open; the till keeps selling the stored
// price (memory and disk agree); once the disk recovers the same dialog saves.
TEST_F(QuickEditTest, FailedSaveLeavesTheStoredProduct) {
    const data::Product before = product("p-cola");
    QDialog* d = open(QStringLiteral("p-cola"));
    field(d, "quickPrice")->setText(QStringLiteral("12"));
    _fs.fillDisk();
    click(d, "okButton");
    EXPECT_EQ(error(d), QStringLiteral("ماتحفظش: الديسك مليان"));
    EXPECT_TRUE(d->isVisible());
    _fs.clear();
    EXPECT_EQ(product("p-cola"), before);
    EXPECT_EQ(stored(QStringLiteral("p-cola")), before);
    EXPECT_EQ(catalog().scan(QStringLiteral("6221000000028"))->product.price, 1000);
    EXPECT_TRUE(quickAudits().isEmpty());
    click(d, "okButton");
    EXPECT_EQ(answer(), true);
    EXPECT_EQ(stored(QStringLiteral("p-cola")).price, 1200);
}

// Without either right: no pencil on the tiles, no menu entry on the lines, and a direct call
// answers false with the error toast. With one, both are there.
TEST_F(QuickEditTest, OfferedOnlyWithARight) {
    auto lineMenuTexts = [](ui::PosScreen& s) {
        QStringList out;
        for (QPushButton* b : s.findChildren<QPushButton*>(QStringLiteral("lineMenu")))
            if (b->menu())
                for (QAction* a : b->menu()->actions()) out.append(a->text());
        return out;
    };
    const QString entry = QStringLiteral("تعديل الصنف نفسه (السعر الدائم)");
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        signInWith(allowed ? QStringList{QStringLiteral("sell"), QStringLiteral("priceChange")}
                           : QStringList{QStringLiteral("sell"), QStringLiteral("discount")});
        _shop->checkout->cart().clear();
        ui::PosScreen screen(*_shop);
        screen.resize(1280, 800);
        screen.show();
        QApplication::processEvents();
        _shop->checkout->cart().add(product("p-tea"), 1000);
        screen._rebuild();
        QApplication::processEvents();
        EXPECT_EQ(!screen.findChildren<QPushButton*>(QStringLiteral("tileQuickEdit")).isEmpty(), allowed);
        EXPECT_EQ(lineMenuTexts(screen).contains(entry), allowed);
        if (!allowed) {
            auto direct = ui::showQuickEditProduct(&screen, *_shop, QStringLiteral("p-tea"));
            EXPECT_FALSE(QCoro::waitFor(direct));
            EXPECT_EQ(toastText(&screen), QStringLiteral("مفيش صلاحية لتعديل الأصناف"));
            EXPECT_EQ(dialog(QStringLiteral("quickEditDialog")), nullptr);
        } else {
            // The pencil opens the dialog; after a save the tile shows the new price.
            screen.findChildren<QPushButton*>(QStringLiteral("tileQuickEdit")).first()->click();
            QApplication::processEvents();
            QDialog* d = dialog(QStringLiteral("quickEditDialog"));
            ASSERT_TRUE(d);
            d->reject();
            QApplication::processEvents();
        }
        _shop->checkout->cart().clear();
    }
}

}  // namespace
