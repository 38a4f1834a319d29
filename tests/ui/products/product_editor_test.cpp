#include "ui/products/product_editor.h"
#include "products_test_support.h"

#include "../window_keys.h"
#include "core/constants.h"
#include "core/figure_refusal.h"
#include "ui/products/products_screen.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

using ui::ProductEditor;

class ProductEditorTest : public productstest::CatalogueTest {
  public:
    // Opens the editor over a host window, as the products page does.
    ProductEditor& open(std::optional<data::Product> p = std::nullopt, QSize host = {900, 700}) {
        _host = std::make_unique<QWidget>();
        _host->resize(host);
        _host->show();
        _task.emplace(ui::editProduct(_host.get(), *_shop, std::move(p)));
        QApplication::processEvents();
        auto* e = qobject_cast<ProductEditor*>(dialog(QStringLiteral("productEditor")));
        EXPECT_TRUE(e);
        _editor = e;
        return *e;
    }
    void TearDown() override {
        closeDialogs();
        _task.reset();
        _host.reset();
        CatalogueTest::TearDown();
    }
    QLineEdit* field(const char* name) const {
        return _editor->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QCheckBox* toggle(const char* name) const {
        return _editor->findChild<QCheckBox*>(QString::fromLatin1(name));
    }
    QComboBox* choice(const char* name) const {
        return _editor->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    void set(const char* name, const QString& text) {
        QLineEdit* f = field(name);
        ASSERT_TRUE(f) << name;
        f->setText(text);
    }
    bool closed() const { return _task && _task->isReady(); }
    // A new product of that name and price (other fields as given), saved; answers it.
    data::Product saveNew(const QString& name, const QString& price, std::function<void()> more = {}) {
        open();
        set("nameField", name);
        set("priceField", price);
        if (more) more();
        EXPECT_TRUE(_editor->save()) << _editor->error().toStdString();
        QApplication::processEvents();
        for (const auto& slot : catalog().products())
            if (slot.value.name == name) return slot.value;
        return {};
    }

    std::unique_ptr<QWidget> _host;
    std::optional<QCoro::Task<>> _task;
    QPointer<ProductEditor> _editor;
};

// Save's checks in order, each with its message, the dialog staying open with nothing written;
// every code a scan or scale label can ring up is checked against the other products, and the
// product's own codes never count.
TEST_F(ProductEditorTest, ChecksInOrder) {
    const QString used = QStringLiteral("الباركود ده مستخدم في: %1");
    struct Case {
        const char* what;
        std::function<void(ProductEditorTest&)> fill;
        QString error;
    } const cases[] = {
        {"blank name", [](ProductEditorTest& t) { t.set("nameField", QStringLiteral("   ")); },
         QStringLiteral("اكتب اسم الصنف")},
        {"another's main barcode",
         [](ProductEditorTest& t) { t.set("barcodeField", QStringLiteral(" 6221000000011 ")); },
         used.arg(QStringLiteral("شاي العروسة ٢٥٠ جم"))},
        {"another's barcode typed in Arabic-Indic digits",
         [](ProductEditorTest& t) { t.set("barcodeField", QStringLiteral("٦٢٢١٠٠٠٠٠٠٠١١")); },
         used.arg(QStringLiteral("شاي العروسة ٢٥٠ جم"))},
        {"a stopped product's barcode",
         [](ProductEditorTest& t) { t.set("barcodeField", QStringLiteral("6221000000059")); },
         used.arg(QStringLiteral("زيت كريستال ١ لتر"))},
        {"another's alternate barcode as the main one",
         [](ProductEditorTest& t) { t.set("barcodeField", QStringLiteral("5449000000996")); },
         used.arg(QStringLiteral("بيبسي كانز"))},
        {"another's carton barcode among the other barcodes",
         [](ProductEditorTest& t) { t.set("altBarcodesField", QStringLiteral("111، 16221000000025")); },
         used.arg(QStringLiteral("بيبسي كانز"))},
        {"another's barcode as the carton barcode",
         [](ProductEditorTest& t) { t.set("cartonField", QStringLiteral("6221000000035")); },
         used.arg(QStringLiteral("لبن جهينة ١ لتر"))},
        {"another's scale PLU, written short",
         [](ProductEditorTest& t) {
             t.toggle("weighedSwitch")->setChecked(true);
             t.set("pluField", QStringLiteral("12"));
         },
         QStringLiteral("كود الميزان ده مستخدم في: جبنة رومي")},
        {"no price", [](ProductEditorTest& t) { t.set("priceField", QString()); },
         QStringLiteral("اكتب سعر البيع")},
        {"a zero price", [](ProductEditorTest& t) { t.set("priceField", QStringLiteral("0.00")); },
         QStringLiteral("اكتب سعر البيع")},
        // The name comes first even when the codes are wrong too.
        {"blank name and a taken barcode",
         [](ProductEditorTest& t) {
             t.set("nameField", QString());
             t.set("barcodeField", QStringLiteral("6221000000011"));
         },
         QStringLiteral("اكتب اسم الصنف")},
        {"a taken barcode and no price",
         [](ProductEditorTest& t) {
             t.set("barcodeField", QStringLiteral("6221000000011"));
             t.set("priceField", QString());
         },
         used.arg(QStringLiteral("شاي العروسة ٢٥٠ جم"))},
    };
    const data::Product before = product("p-sugar");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductEditor& e = open(before);
        c.fill(*this);
        EXPECT_FALSE(e.save());
        EXPECT_EQ(e.error(), c.error);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(product("p-sugar"), before);
        closeDialogs();
    }
    EXPECT_EQ(stored(QStringLiteral("p-sugar")), before);

    // The product's own codes never count: the cola keeps its barcode, alternate and carton.
    const data::Product cola = product("p-cola");
    ProductEditor& e = open(cola);
    set("priceField", QStringLiteral("0.01"));  // the smallest price is a price
    ASSERT_TRUE(e.save()) << e.error().toStdString();
    EXPECT_EQ(product("p-cola").price, 1);
    EXPECT_EQ(product("p-cola").altBarcodes, cola.altBarcodes);
    EXPECT_EQ(product("p-cola").cartonBarcode, cola.cartonBarcode);
    EXPECT_TRUE(closed());
}

// What Save makes of the typed text: digits, separators, the tax rate, quantities, days, the
// Saudi default tax and the PLU numbering.
TEST_F(ProductEditorTest, ReadsWhatWasTyped) {
    const data::Product a = saveNew(QStringLiteral("صنف أ"), QStringLiteral("12.5"), [this] {
        set("barcodeField", QStringLiteral(" ٦٢٢٩٩٩٩٩٩٩٩٩٩ "));
        set("altBarcodesField", QStringLiteral("111, 222،333  ٤٤٤,,"));
        set("taxField", QStringLiteral("14,5"));
        set("minStockField", QStringLiteral("2,5"));
        set("packSizeField", QStringLiteral("12"));
        set("cartonField", QStringLiteral("١٢٣"));
        set("noteField", QStringLiteral("  رف ٣  "));
        choice("categoryChoice")
            ->setCurrentIndex(choice("categoryChoice")->findData(QStringLiteral("cat-clean")));
        toggle("trendSwitch")->setChecked(true);
    });
    EXPECT_EQ(a.barcode, QStringLiteral("6229999999999"));
    EXPECT_EQ(a.altBarcodes, (QStringList{"111", "222", "333", "444"}));
    EXPECT_EQ(a.taxRateBps, 1450);
    EXPECT_EQ(a.minStock, 2500);
    EXPECT_EQ(a.packSize, 12000);
    EXPECT_EQ(a.cartonBarcode, QStringLiteral("123"));
    EXPECT_EQ(a.note, QStringLiteral("رف ٣"));
    EXPECT_EQ(a.categoryId, QStringLiteral("cat-clean"));
    EXPECT_TRUE(a.trend);
    EXPECT_EQ(a.price, 1250);
    EXPECT_EQ(a.taxRateBps, 1450);
    EXPECT_EQ(a.unit, QStringLiteral("piece"));
    EXPECT_TRUE(a.active);

    struct Tax {
        const char* typed;
        qint64 bps;
    } const taxes[] = {{"2.3", 230}, {"14.5", 1450}, {"", 0}, {"١٤", 1400}, {"1.005", 101}};
    int n = 0;
    for (const Tax& t : taxes) {
        const data::Product p = saveNew(QStringLiteral("ضريبة %1").arg(++n), QStringLiteral("1"),
                                        [&] { set("taxField", QString::fromUtf8(t.typed)); });
        EXPECT_EQ(p.taxRateBps, t.bps) << t.typed;
    }
    // The field shows a stored rate with one decimal at least, and reads it back the same.
    ProductEditor& e = open(product(QStringLiteral("p-tea")));
    EXPECT_EQ(field("taxField")->text(), QString());
    closeDialogs();
    data::Product tea = product("p-tea");
    tea.taxRateBps = 1400;
    catalog().saveProduct(tea);
    open(tea);
    EXPECT_EQ(field("taxField")->text(), QStringLiteral("14.0"));
    EXPECT_EQ(field("priceField")->text(), QStringLiteral("35.00"));
    ASSERT_TRUE(_editor->save());
    EXPECT_EQ(product("p-tea").taxRateBps, 1400);
    (void)e;

    // Shelf life: a whole number of days, none when left empty.
    struct Days {
        const char* typed;
        qint64 days;
    } const days[] = {{"10", 10}, {"١٠", 10}, {"", 0}};
    for (const Days& d : days) {
        const data::Product p = saveNew(QStringLiteral("أيام %1").arg(++n), QStringLiteral("1"), [&] {
            toggle("weighedSwitch")->setChecked(true);
            set("shelfLifeField", QString::fromUtf8(d.typed));
        });
        EXPECT_EQ(p.shelfLifeDays, d.days) << d.typed;
    }

    // A Saudi shop: a new product's tax field starts at 15 % and stores it untouched.
    settings().set(QStringLiteral("country"), QStringLiteral("sa"));
    const data::Product saudi = saveNew(QStringLiteral("صنف سعودي"), QStringLiteral("5"));
    EXPECT_EQ(saudi.taxRateBps, 1500);
}

// A tax or a shelf life typed key by key that does not read, or a shelf life below nothing, is
// refused in words naming the field: the dialog stays open on it (the extra options opened where
// the tax sits) and nothing is written; the product keeps what it had.
TEST_F(ProductEditorTest, ATaxOrShelfLifeThatDoesNotReadIsRefusedInWords) {
    const QString unreadTax = QStringLiteral("الرقم في «ضريبة %» مش مقروء — اكتبه تاني");
    const QString days = QStringLiteral("مدة الصلاحية بالأيام (للليبل)");
    const QString unreadDays = QStringLiteral("الرقم في «%1» مش مقروء — اكتبه تاني").arg(days);
    const struct {
        const char* what;
        const char* field;
        QString typed;
        QString error;
    } cases[] = {
        {"a tax with a percent sign", "taxField", QStringLiteral("15%"), unreadTax},
        {"a tax in letters", "taxField", QStringLiteral("abc"), unreadTax},
        {"a shelf life in letters", "shelfLifeField", QStringLiteral("abc"), unreadDays},
        {"a shelf life of a day and a half", "shelfLifeField", QStringLiteral("1.5"), unreadDays},
        {"a shelf life below nothing", "shelfLifeField", QStringLiteral("-3"),
         QStringLiteral("القيمة في «%1» لازم تكون 0 أو أكتر").arg(days)},
    };
    data::Product cheese = product("p-tea");
    cheese.weighted = true;
    cheese.unit = QStringLiteral("kg");
    cheese.taxRateBps = 1400;
    cheese.shelfLifeDays = 7;
    cheese = catalog().saveProduct(cheese);
    uitest::WindowKeys keys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(cheese);
        _editor->findChild<QPushButton*>(QStringLiteral("extraToggle"))->click();  // the tax sits here
        field(c.field)->setFocus();
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.type(c.typed, uitest::WindowKeys::kPerson);
        keys.letGo();
        if (QString::fromLatin1(c.field) == u"taxField")
            _editor->findChild<QPushButton*>(QStringLiteral("extraToggle"))->click();  // closed again
        _editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QApplication::processEvents();
        ASSERT_FALSE(closed()) << "saved";
        EXPECT_EQ(_editor->error(), c.error);
        EXPECT_TRUE(field(c.field)->isVisible());
        EXPECT_TRUE(field(c.field)->hasFocus());
        EXPECT_EQ(product("p-tea").taxRateBps, 1400);
        EXPECT_EQ(product("p-tea").shelfLifeDays, 7);
        closeDialogs();
        _task.reset();
    }
}

// A new product's price, cost, reorder level, pack size or opening stock typed key by key that
// does not read ("28.5.0") is refused in words naming its field, never saved as nothing; the
// dialog stays open on the field and no product is written.
TEST_F(ProductEditorTest, AFigureThatDoesNotReadIsRefusedNamingItsField) {
    struct Case {
        const char* field;
        const char* label;
        bool extra;  // among the extra options
    } const cases[] = {
        {"priceField", "سعر البيع", false},
        {"costField", "سعر الشراء (التكلفة)", false},
        {"openingField", "الكمية الموجودة دلوقتي في المحل", false},
        {"minStockField", "حد إعادة الطلب", true},
        {"packSizeField", "عدد القطع في الكرتونة", true},
    };
    uitest::WindowKeys keys;
    const qsizetype before = catalog().products().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        open();
        set("nameField", QStringLiteral("صنف جديد"));
        set("priceField", QStringLiteral("5"));
        if (c.extra) _editor->findChild<QPushButton*>(QStringLiteral("extraToggle"))->click();
        field(c.field)->setFocus();
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.type(QStringLiteral("28.5.0"), uitest::WindowKeys::kPerson);
        keys.letGo();
        ASSERT_EQ(field(c.field)->text(), QStringLiteral("28.5.0"));
        if (c.extra)
            _editor->findChild<QPushButton*>(QStringLiteral("extraToggle"))->click();  // closed again
        _editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QApplication::processEvents();
        ASSERT_FALSE(closed()) << "saved";
        EXPECT_EQ(_editor->error(), core::unreadFigure(QString::fromUtf8(c.label)));
        EXPECT_TRUE(field(c.field)->isVisible());
        EXPECT_TRUE(field(c.field)->hasFocus());
        EXPECT_EQ(catalog().products().size(), before);
        closeDialogs();
        _task.reset();
    }
}

TEST_F(ProductEditorTest, NumbersPlusAndKeepsTheUnitRules) {
    // Weighed on a blank PLU: the next free one at once; the cheese holds 00012, the counter
    // starts below it.
    ProductEditor& e = open();
    set("nameField", QStringLiteral("جبنة بيضا"));
    set("priceField", QStringLiteral("150"));
    toggle("weighedSwitch")->setChecked(true);
    EXPECT_EQ(field("pluField")->text(), QStringLiteral("00001"));
    EXPECT_EQ(choice("unitChoice")->currentData().toString(), QStringLiteral("kg"));
    // Off again: the unit stays kg; the PLU field is hidden and the carton fields are back.
    toggle("weighedSwitch")->setChecked(false);
    EXPECT_EQ(choice("unitChoice")->currentData().toString(), QStringLiteral("kg"));
    EXPECT_FALSE(field("pluField")->isVisibleTo(&e));
    // Choosing kg turns weighed on; another unit leaves it.
    choice("unitChoice")->setCurrentIndex(choice("unitChoice")->findData(QStringLiteral("pack")));
    emit choice("unitChoice")->activated(choice("unitChoice")->currentIndex());
    EXPECT_FALSE(toggle("weighedSwitch")->isChecked());
    choice("unitChoice")->setCurrentIndex(choice("unitChoice")->findData(QStringLiteral("kg")));
    emit choice("unitChoice")->activated(choice("unitChoice")->currentIndex());
    EXPECT_TRUE(toggle("weighedSwitch")->isChecked());
    EXPECT_EQ(field("pluField")->text(), QStringLiteral("00001"));  // a PLU already there stays
    ASSERT_TRUE(e.save()) << e.error().toStdString();
    EXPECT_EQ(catalog().scan(QStringLiteral("2000001012345"))->product.name, QStringLiteral("جبنة بيضا"));

    // Saved weighed with the PLU cleared: the next free number (00002; a number drawn is never
    // drawn again).
    const data::Product second = saveNew(QStringLiteral("لانشون"), QStringLiteral("200"), [this] {
        toggle("weighedSwitch")->setChecked(true);
        set("pluField", QString());
    });
    EXPECT_EQ(second.plu, QStringLiteral("00003"));
    EXPECT_TRUE(second.weighted);
    // The internal barcode: "299", nine counter digits and the check digit.
    open();
    click(_editor, "generateBarcode");
    const QString code = field("barcodeField")->text();
    EXPECT_EQ(code.size(), 13);
    EXPECT_TRUE(code.startsWith(QStringLiteral("299000000001")));
}

// Over the counter's 1280x720 window the new-product form fits in both languages: its fields
// scroll inside it, and Cancel and Save stay in sight, as do the extra options once opened.
TEST_F(ProductEditorTest, FitsA720PixelWindowInBothLanguages) {
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ProductEditor& e = open(std::nullopt, {1280, 720});
        for (bool extra : {false, true}) {
            if (extra) click(&e, "extraToggle");
            QApplication::processEvents();
            EXPECT_LE(e.frameGeometry().height(), 720) << "extra options " << extra;
            for (const char* name : {"cancelButton", "saveButton"}) {
                auto* b = e.findChild<QPushButton*>(QString::fromLatin1(name));
                ASSERT_TRUE(b);
                const QRect at(b->mapTo(&e, QPoint(0, 0)), b->size());
                EXPECT_TRUE(e.rect().contains(at)) << name << " at " << at.y() << "+" << at.height()
                                                   << " in " << e.height();
            }
        }
        closeDialogs();
    }
}

// Typing the prices of a new product moves nothing under the pointer: the margin pill takes its
// place before it has a figure to show, so the fields below it stay where they were.
TEST_F(ProductEditorTest, TheMarginPillMovesNoFieldWhileTyping) {
    ProductEditor& e = open(std::nullopt, {1280, 720});
    QLineEdit* opening = field("openingField");
    ASSERT_TRUE(opening);
    auto at = [&] {
        QApplication::processEvents();
        return opening->mapTo(&e, QPoint(0, 0)).y();
    };
    const int before = at();
    for (const auto& [name, text] : {std::pair{"priceField", "25"}, std::pair{"costField", "20"}}) {
        QLineEdit* f = field(name);
        ASSERT_TRUE(f) << name;
        f->setFocus();
        uitest::typeText(f, QString::fromLatin1(text));
        EXPECT_EQ(at(), before) << "after typing " << name;
    }
    ASSERT_TRUE(e.findChild<QLabel*>("marginPill")->isVisible());
    // The price taken away again hides the figure, and still nothing moves.
    field("priceField")->clear();
    EXPECT_EQ(at(), before);
}

// Units are named in the language shown, though the list of units was first read in Arabic (as
// the program reads it at start); a unit stored as its Arabic name is named too, as stored.
TEST_F(ProductEditorTest, UnitsAreNamedInTheLanguageShown) {
    i18n::setAppLang(QStringLiteral("ar"));
    (void)core::kUnits();
    i18n::setAppLang(QStringLiteral("en"));
    open();
    QStringList names;
    for (int i = 0; i < choice("unitChoice")->count(); ++i) names << choice("unitChoice")->itemText(i);
    EXPECT_EQ(names, QStringList({"Piece", "kg", "Pack", "Carton", "Liter", "Meter"}));
    closeDialogs();

    data::Product imported = catalog().newProduct(QStringLiteral("rice"));
    imported.unit = QStringLiteral("قطعة");
    open(imported);
    EXPECT_EQ(choice("unitChoice")->currentText(), QStringLiteral("Piece"));
    EXPECT_EQ(choice("unitChoice")->currentData().toString(), QStringLiteral("قطعة"));  // kept as stored
    closeDialogs();

    data::Product piece{.id = "a", .name = "a"};
    // English counts its units: the plural, and the singular for exactly one.
    EXPECT_EQ(ui::stockPillText(piece, 12000), QStringLiteral("12 pieces"));
    EXPECT_EQ(ui::stockPillText(piece, 1000), QStringLiteral("1 piece"));
    EXPECT_EQ(ui::stockPillText(imported, 3000), QStringLiteral("3 pieces"));
    EXPECT_EQ(ui::stockPillText(imported, 1000), QStringLiteral("1 piece"));
}

// Cancel after changing switches, unit and category leaves the product as it was, in memory,
// in the store and at the checkout.
TEST_F(ProductEditorTest, CancelLeavesEverythingAsItWas) {
    const data::Product before = product("p-tea");
    ProductEditor& e = open(before);
    toggle("activeSwitch")->setChecked(false);
    toggle("weighedSwitch")->setChecked(true);
    choice("unitChoice")->setCurrentIndex(choice("unitChoice")->findData(QStringLiteral("carton")));
    choice("categoryChoice")
        ->setCurrentIndex(choice("categoryChoice")->findData(QStringLiteral("cat-clean")));
    set("nameField", QStringLiteral("اسم تاني"));
    click(&e, "cancelButton");
    EXPECT_TRUE(closed());
    EXPECT_EQ(product("p-tea"), before);
    EXPECT_EQ(stored(QStringLiteral("p-tea")), before);
    EXPECT_EQ(catalog().scan(QStringLiteral("6221000000011"))->product.id, QStringLiteral("p-tea"));
    EXPECT_TRUE(auditLines().filter(QStringLiteral("product_")).isEmpty());
}

// The opening stock of a new product is booked once, as a stock adjustment; nothing for an
// empty or zero quantity, and an unreadable one is refused in words with nothing saved; an edit
// has no such field.
TEST_F(ProductEditorTest, OpeningStockIsBookedOnce) {
    struct Case {
        const char* typed;
        bool weighed;
        qint64 level;
    } const cases[] = {
        {"12", false, 12000}, {"2.5", true, 2500}, {"٣", false, 3000}, {"", false, 0}, {"0", false, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString name = QStringLiteral("افتتاحي %1").arg(++n);
        const data::Product p = saveNew(name, QStringLiteral("10"), [&] {
            if (c.weighed) toggle("weighedSwitch")->setChecked(true);
            set("openingField", QString::fromUtf8(c.typed));
        });
        EXPECT_EQ(catalog().levelOf(p.id), c.level);
        EXPECT_EQ(auditLines().filter(QStringLiteral("product_add: ") + name).size(), 1);
    }
    open();
    set("nameField", QStringLiteral("افتتاحي مش مقروء"));
    set("priceField", QStringLiteral("10"));
    set("openingField", QStringLiteral("abc"));
    EXPECT_FALSE(_editor->save());
    EXPECT_EQ(_editor->error(), core::unreadFigure(QStringLiteral("الكمية الموجودة دلوقتي في المحل")));
    closeDialogs();
    _task.reset();
    // Moves of the opening balance: one per product with a quantity.
    int openings = 0;
    for (const mireld::ValueMap& m :
         data::dbAll(*_services->db->currentLedger(), data::st(QStringLiteral("stock_moves"))))
        if (m.value(u"reason").asText() == QStringLiteral("رصيد افتتاحي")) ++openings;
    EXPECT_EQ(openings, 3);

    ProductEditor& e = open(product("p-tea"));
    EXPECT_EQ(field("openingField"), nullptr);
    ASSERT_TRUE(e.save());
    EXPECT_EQ(catalog().levelOf(QStringLiteral("p-tea")), 20000);
    EXPECT_TRUE(auditLines().contains(QStringLiteral("product_edit: شاي العروسة ٢٥٠ جم")));
}

// A failed write shows its error in the dialog, which stays open; memory and disk agree and
// the product is as stored. A second try after the disk recovers saves.
TEST_F(ProductEditorTest, FailedSaveLeavesMemoryAndDiskAgreeing) {
    const data::Product before = product("p-milk");
    ProductEditor& e = open(before);
    set("priceField", QStringLiteral("45"));
    _fs.fillDisk();
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.error(), QStringLiteral("ماتحفظش: الديسك مليان"));
    _fs.clear();
    EXPECT_EQ(product("p-milk"), before);
    EXPECT_EQ(stored(QStringLiteral("p-milk")), before);
    ASSERT_TRUE(e.save()) << e.error().toStdString();
    EXPECT_EQ(product("p-milk").price, 4500);
    EXPECT_EQ(stored(QStringLiteral("p-milk")).price, 4500);
}

// Stop selling asks first; yes stops the product and closes without saving what was typed; no
// keeps the editor open.
TEST_F(ProductEditorTest, StopSelling) {
    ProductEditor& e = open(product("p-tea"));
    EXPECT_TRUE(e.findChild<QPushButton*>(QStringLiteral("disableButton")));
    set("priceField", QStringLiteral("99"));
    click(&e, "disableButton");
    answerConfirm(false);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(product("p-tea").active);
    click(&e, "disableButton");
    answerConfirm(true);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(product("p-tea").active);
    EXPECT_FALSE(stored(QStringLiteral("p-tea")).active);
    EXPECT_EQ(product("p-tea").price, 3500);
    EXPECT_FALSE(catalog().scan(QStringLiteral("6221000000011")).has_value());
    // A new product has no such button.
    open();
    EXPECT_FALSE(_editor->findChild<QPushButton*>(QStringLiteral("disableButton")));
}

}  // namespace
