// The department bulk add at the keyboard: Enter along the line, a scanner's burst, the owner
// notice for a known code (main, carton, or typed without Enter), the refusals, automatic
// barcodes and scale codes, the shared settings, taking a product out again, Esc, and a user
// without the right to manage products.
#include "ui/products/bulk_add_dialog.h"
#include "../window_keys.h"
#include "core/figure_refusal.h"
#include "core/scale_barcode.h"
#include "products_test_support.h"
#include "ui/retranslate.h"

#include <QComboBox>
#include <QTest>

namespace {

class BulkAddTest : public productstest::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        _window.resize(1200, 800);
        _window.show();
        _task.emplace(ui::showBulkAdd(&_window, *_shop));
        QApplication::processEvents();
        _dialog = qobject_cast<ui::BulkAddDialog*>(dialog("bulkAddDialog"));
        ASSERT_TRUE(_dialog);
        QApplication::setActiveWindow(_dialog);
    }
    void TearDown() override {
        closeDialogs();
        _task.reset();
        CatalogueTest::TearDown();
    }
    QLineEdit* f(const char* name) { return _dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Key events for every character, Arabic ones too (QTest's clicks take ASCII only).
    static void type(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    // Types text into the field and presses Enter, as a person or a scanner does.
    void enter(const char* field, const QString& text) {
        QLineEdit* e = f(field);
        e->setFocus();
        type(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void line(const QString& barcode, const QString& name, const QString& price, const QString& cost = {},
              const QString& stock = {}) {
        enter("barcodeField", barcode);
        type(f("nameField"), name);
        QTest::keyClick(f("nameField"), Qt::Key_Return);
        type(f("priceField"), price);
        QTest::keyClick(f("priceField"), Qt::Key_Return);
        type(f("costField"), cost);
        QTest::keyClick(f("costField"), Qt::Key_Return);
        type(f("stockField"), stock);
        QTest::keyClick(f("stockField"), Qt::Key_Return);
    }
    QWidget* focused() const { return _dialog->focusWidget(); }

    QWidget _window;
    std::optional<QCoro::Task<>> _task;
    ui::BulkAddDialog* _dialog = nullptr;
};

TEST_F(BulkAddTest, EnterWalksTheLineAndTheLastOneSaves) {
    EXPECT_EQ(_dialog->department(), "cat-drinks");  // the first category by sort
    EXPECT_EQ(f("taxField")->text(), "0");
    f("taxField")->setText("14,5");
    f("minStockField")->setText("6");
    enter("barcodeField", QString());
    EXPECT_EQ(focused(), f("nameField"));  // an empty code goes on to the name

    line(QString::fromUtf8("٦٢٢٩٩٩٠٠٠٠٠١١"), QString::fromUtf8("كركديه"), "12.5", "9", "24");
    ASSERT_EQ(_dialog->added().size(), 1);
    const data::Product p = _dialog->added().first();
    EXPECT_EQ(p.barcode, "6229990000011");
    EXPECT_EQ(p.categoryId, "cat-drinks");
    EXPECT_EQ(p.price, 1250);
    EXPECT_EQ(p.cost, 900);
    EXPECT_EQ(p.taxRateBps, 1450);
    EXPECT_EQ(p.minStock, 6000);
    EXPECT_EQ(p.unit, "piece");
    EXPECT_EQ(catalog().levelOf(p.id), 24000);
    for (const char* name : {"barcodeField", "nameField", "priceField", "costField", "stockField"})
        EXPECT_TRUE(f(name)->text().isEmpty()) << name;
    EXPECT_EQ(f("taxField")->text(), "14,5");
    EXPECT_EQ(f("minStockField")->text(), "6");
    EXPECT_EQ(focused(), f("barcodeField"));
    EXPECT_TRUE(_dialog->findChild<QWidget*>("addedPill"));
    bool audited = false;
    for (const mireld::ValueMap& row : data::dbAll(_services->db->ledgerAtMs(_clock.nowMs()), data::st("audit")))
        audited |= row.value(u"action").asText() == u"product_add";
    EXPECT_TRUE(audited);

    // Left empty, the stock posts nothing.
    line("6229990000028", QString::fromUtf8("ينسون"), "8");
    EXPECT_EQ(_dialog->added().size(), 2);
    EXPECT_EQ(_dialog->added().first().name, QString::fromUtf8("ينسون"));
    EXPECT_EQ(catalog().levelOf(_dialog->added().first().id), 0);
}

// The product is stored but its opening stock is not: the line says which part failed, the
// product is listed and the line cleared, since adding it again would be refused as the same name.
TEST_F(BulkAddTest, AFailedOpeningStockSaysOnlyTheStockIsMissing) {
    _fs.add(tovra::testing::monthLedgerFault(_services->clock->nowMs()));
    line("6229990000011", QString::fromUtf8("كركديه"), "12.5", QString(), "24");
    _fs.clear();
    EXPECT_TRUE(_dialog->error().startsWith(QString::fromUtf8("الرصيد الافتتاحي ما اتسجلش: ")))
        << _dialog->error().toStdString();
    ASSERT_EQ(_dialog->added().size(), 1);
    EXPECT_EQ(catalog().levelOf(_dialog->added().first().id), 0);
    EXPECT_TRUE(f("nameField")->text().isEmpty());
}

TEST_F(BulkAddTest, AKnownCodeShowsItsOwnerAndIsRefusedEvenWithoutEnter) {
    // A scanner's burst: the code and Enter at once.
    enter("barcodeField", "6221000000011");
    ASSERT_TRUE(_dialog->owner().has_value());
    EXPECT_EQ(_dialog->owner()->id, "p-tea");
    EXPECT_EQ(focused(), f("barcodeField"));
    EXPECT_EQ(f("barcodeField")->selectedText(), "6221000000011");
    auto* notice = _dialog->findChild<QLabel*>("ownerText");
    EXPECT_TRUE(notice->text().contains(QString::fromUtf8("شاي العروسة")));
    EXPECT_TRUE(notice->text().contains("35.00"));
    f("nameField")->setText("x");
    f("priceField")->setText("5");
    EXPECT_FALSE(_dialog->save());
    EXPECT_EQ(_dialog->error(), QString::fromUtf8("الباركود ده متسجل لـ «%1» — امسح باركود تاني").arg(product("p-tea").name));

    // The next scan replaces the text and the notice; a carton code names its product.
    enter("barcodeField", "16221000000025");
    EXPECT_EQ(f("barcodeField")->text(), "16221000000025");
    ASSERT_TRUE(_dialog->owner().has_value());
    EXPECT_EQ(_dialog->owner()->id, "p-cola");

    // Typed and saved with the button, never submitted: still refused.
    f("barcodeField")->clear();
    type(f("barcodeField"), "6221000000073");
    EXPECT_FALSE(_dialog->owner().has_value());
    f("nameField")->setText(QString::fromUtf8("سكر تاني"));
    f("priceField")->setText("30");
    _dialog->findChild<QPushButton*>("addButton")->click();
    EXPECT_TRUE(_dialog->added().isEmpty());
    EXPECT_TRUE(_dialog->error().contains(product("p-sugar").name));
}

TEST_F(BulkAddTest, RefusalsSayWhatIsMissingAndWhere) {
    struct Case {
        const char* name;
        const char* price;
        const char* error;
        const char* focus;
    };
    const Case cases[] = {
        {"", "5", "اكتب اسم الصنف", "nameField"},
        {"كركديه", "", "اكتب سعر البيع", "priceField"},
        {"كركديه", "0", "اكتب سعر البيع", "priceField"},
        {"بيبسي كانز", "5", "فيه صنف بنفس الاسم في القسم ده", "nameField"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        f("nameField")->setText(QString::fromUtf8(c.name));
        f("priceField")->setText(QString::fromUtf8(c.price));
        EXPECT_FALSE(_dialog->save());
        EXPECT_EQ(_dialog->error(), QString::fromUtf8(c.error));
        EXPECT_EQ(focused(), f(c.focus));
        type(f("nameField"), " ");
        EXPECT_TRUE(_dialog->error().isEmpty());  // typing clears it
    }
    // The same name is fine in another department, and where the holder is stopped.
    _dialog->setDepartment("cat-dairy");
    f("nameField")->setText(QString::fromUtf8("بيبسي كانز"));
    f("priceField")->setText("5");
    EXPECT_TRUE(_dialog->save());
    _dialog->setDepartment("cat-grocery");
    f("nameField")->setText(product("p-oil").name);
    f("priceField")->setText("5");
    EXPECT_TRUE(_dialog->save());
}

// The department's tax typed key by key as a person types it: one that does not read is refused
// in words on the tax field and no product is added; typed again, the line adds with it.
TEST_F(BulkAddTest, ATaxThatDoesNotReadIsRefusedAndNothingIsAdded) {
    const QString unread = QStringLiteral("الرقم في «الضريبة %» مش مقروء — اكتبه تاني");
    uitest::WindowKeys keys;
    const auto typeTax = [&](const QString& text) {
        f("taxField")->setFocus();
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.type(text, uitest::WindowKeys::kPerson);
        keys.letGo();
    };
    for (const QString& typed : {QStringLiteral("15%"), QStringLiteral("abc")}) {
        SCOPED_TRACE(typed.toStdString());
        typeTax(typed);
        line(QString(), QString::fromUtf8("كركديه"), "12.5");
        EXPECT_TRUE(_dialog->added().isEmpty());
        EXPECT_EQ(_dialog->error(), unread);
        EXPECT_EQ(focused(), f("taxField"));
        EXPECT_EQ(f("nameField")->text(), QString::fromUtf8("كركديه"));  // the line waits, as typed
        f("nameField")->clear();
        f("priceField")->clear();
    }
    typeTax(QStringLiteral("١٤٫٥"));
    line(QString(), QString::fromUtf8("كركديه"), "12.5");
    ASSERT_EQ(_dialog->added().size(), 1);
    EXPECT_EQ(_dialog->added().first().taxRateBps, 1450);
}

// One line's figures are read by one rule, typed key by key: the department's tax "14,5" and the
// line's price "12,5" are 14.5 % and 12.50. A reorder level, a cost or an opening stock that does
// not read ("28.5.0") is refused in words on its field and nothing is added.
TEST_F(BulkAddTest, EveryFigureOfALineIsReadByOneRule) {
    uitest::WindowKeys keys;
    const auto retype = [&](const char* field, const QString& text) {
        f(field)->setFocus();
        keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        keys.press(Qt::Key_Backspace, uitest::WindowKeys::kPerson);
        keys.type(text, uitest::WindowKeys::kPerson);
        keys.letGo();
    };
    retype("taxField", QStringLiteral("14,5"));
    struct Case {
        const char* field;
        const char* label;
    } const unread[] = {
        {"minStockField", "حد أدنى للمخزون"},
        {"costField", "التكلفة (اختياري)"},
        {"stockField", "المخزون (العدد)"},
    };
    for (const Case& c : unread) {
        SCOPED_TRACE(c.field);
        retype("minStockField", QString::fromLatin1(c.field) == u"minStockField" ? QStringLiteral("28.5.0")
                                                                                 : QStringLiteral("6"));
        const QString cost =
            QString::fromLatin1(c.field) == u"costField" ? QStringLiteral("28.5.0") : QString();
        const QString stock =
            QString::fromLatin1(c.field) == u"stockField" ? QStringLiteral("28.5.0") : QString();
        line(QString(), QString::fromUtf8("كركديه"), QStringLiteral("12,5"), cost, stock);
        EXPECT_TRUE(_dialog->added().isEmpty()) << "added with a figure that does not read";
        EXPECT_EQ(_dialog->error(), core::unreadFigure(QString::fromUtf8(c.label)));
        EXPECT_EQ(focused(), f(c.field));
        for (const char* field : {"nameField", "priceField", "costField", "stockField"}) f(field)->clear();
    }
    retype("minStockField", QStringLiteral("6"));
    line(QString(), QString::fromUtf8("كركديه"), QStringLiteral("12,5"), QStringLiteral("9,75"),
         QStringLiteral("24"));
    ASSERT_EQ(_dialog->added().size(), 1);
    const data::Product p = _dialog->added().first();
    EXPECT_EQ(p.taxRateBps, 1450);
    EXPECT_EQ(p.price, 1250);
    EXPECT_EQ(p.cost, 975);
    EXPECT_EQ(p.minStock, 6000);
}

TEST_F(BulkAddTest, AutomaticBarcodesAndScaleCodes) {
    auto* chip = _dialog->findChild<QPushButton*>("autoBarcodeChip");
    chip->setChecked(true);
    line(QString(), QString::fromUtf8("فول سايب"), "20");
    ASSERT_EQ(_dialog->added().size(), 1);
    const QString code = _dialog->added().first().barcode;
    EXPECT_TRUE(code.startsWith("299"));
    ASSERT_EQ(code.size(), 13);
    EXPECT_EQ(code.right(1), QString::number(*core::ean13CheckDigit(code.left(12))));
    line("6229990000035", QString::fromUtf8("فول معلب"), "20");
    EXPECT_EQ(_dialog->added().first().barcode, "6229990000035");  // a typed code stays

    _dialog->setUnit("kg");
    EXPECT_TRUE(chip->isHidden());
    line(QString(), QString::fromUtf8("زيتون"), "90", QString(), "2.5");
    const data::Product olives = _dialog->added().first();
    EXPECT_TRUE(olives.weighted);
    EXPECT_TRUE(olives.barcode.isEmpty());  // no internal code for weighed goods
    EXPECT_EQ(olives.plu.size(), 5);
    EXPECT_EQ(catalog().levelOf(olives.id), 2500);
    bool listed = false;
    for (QLabel* l : _dialog->findChildren<QLabel*>("addedSub"))
        listed |= l->text().startsWith(QString::fromUtf8("كود ميزان %1").arg(olives.plu));
    EXPECT_TRUE(listed);
}

TEST_F(BulkAddTest, RemovingTakesItOutOfSaleAndKeepsItsStock) {
    line("6229990000042", QString::fromUtf8("كركديه"), "12", QString(), "3");
    const QString id = _dialog->added().first().id;
    auto removal = _dialog->remove(id);
    answerConfirm(true);
    EXPECT_TRUE(_dialog->added().isEmpty());
    EXPECT_FALSE(product(id).active);
    EXPECT_EQ(catalog().levelOf(id), 3000);
    EXPECT_EQ(focused(), f("barcodeField"));
}

TEST_F(BulkAddTest, ANewDepartmentIsChosenAtOnce) {
    auto adding = _dialog->newCategory();
    EXPECT_TRUE(uitest::answerPrompt(QString::fromUtf8("  عطارة ")));
    const data::Category* c = catalog().categories().find(_dialog->department());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, QString::fromUtf8("عطارة"));
    EXPECT_EQ(c->sort, 4);
    EXPECT_EQ(c->color, qint64(0xFF7C3AED));  // the fifth colour for the fifth category
    EXPECT_TRUE(_dialog->findChild<QLabel*>("dialogTitle")->text().endsWith(QString::fromUtf8(" — عطارة")));
}

// The hint reads from where the language starts reading: in Arabic its first word, a key's Latin
// name, does not turn the sentence round and leave its full stop at the reading start.
TEST_F(BulkAddTest, TheHintReadsInTheLanguagesDirection) {
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::setAppLang(QString::fromLatin1(lang));
        ui::broadcastLanguageChange();
        const QString hint = _dialog->findChild<QLabel*>("hint")->text();
        EXPECT_TRUE(hint.contains(QStringLiteral("Enter")));
        EXPECT_EQ(hint.isRightToLeft(), QString::fromLatin1(lang) == u"ar");
    }
    i18n::setAppLang(QStringLiteral("ar"));
    ui::broadcastLanguageChange();
}

TEST_F(BulkAddTest, EscapeClosesFromAnyField) {
    f("priceField")->setFocus();
    QTest::keyClick(f("priceField"), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(dialog("bulkAddDialog"));
}

TEST_F(BulkAddTest, AUserWithoutTheRightGetsAToastAndNoDialog) {
    closeDialogs();
    signInWith({"stock"});
    auto denied = ui::showBulkAdd(&_window, *_shop);
    QApplication::processEvents();
    EXPECT_FALSE(dialog("bulkAddDialog"));
    EXPECT_EQ(toastText(&_window), QString::fromUtf8("مفيش صلاحية لإدارة الأصناف"));
}

}  // namespace
