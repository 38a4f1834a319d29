/*
 * Drives the labels screen over the reports shop fixture with four more products, two of them
 * weighed, through widgets found by object name. SetUp saves the products, loads the catalogue,
 * gives the fixture's printing one default printer named Label and builds the screen on the
 * settings, catalogue and print services. Each test types into the weighing or shelf tab, lets
 * events settle, then reads the tab's state (results, weight, total, preview, picked) beside the
 * printing fixture's jobs and the window's toast. Print calls return QCoro tasks, run to their end
 * before jobs or toasts are checked.
 */
#include "ui/labels/labels_screen.h"
#include "../reports/reports_fixture.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "core/scale_barcode.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/labels/copies_stepper.h"
#include "ui/labels/shelf_label_tab.h"
#include "ui/labels/weigh_label_tab.h"
#include "../window_keys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <qcoro/qcorotimer.h>

namespace labelstest {
namespace {

// Fixture shared by every labels test: it owns the screen and wraps the keystrokes and lookups the
// tests repeat.
class LabelsTest : public reportstest::ReportsShopTest {
  protected:
    // The screen is built only after the products are saved and the catalogue loaded, and it gets
    // one pass of events before any test reads its widgets.
    void SetUp() override {
        ReportsShopTest::SetUp();
        services::Catalog& c = *S().catalog;
        // Prices are in hundredths, so 24000 is 240.00 a kilo. Cheese carries a PLU and olives
        // none; the PLU-less olives drive the no-barcode warning test.
        c.saveProduct(data::Product{.id = "p-cheese", .name = "جبنة رومي", .plu = "42", .weighted = true, .price = 24000});
        c.saveProduct(data::Product{.id = "p-olives", .name = "زيتون أسود", .weighted = true, .price = 9000});
        c.saveProduct(data::Product{.id = "p-rice", .name = "رز الضحى", .barcode = "6220000000017", .price = 3500});
        c.saveProduct(data::Product{.id = "p-tea", .name = "شاي العروسة", .barcode = "6220000000024", .price = 1800});
        c.load();
        // One default printer named Label: the tests refuse or hold printing by that name.
        _printing.printerList = {platform::PrinterInfo{.name = "Label", .url = {}, .model = {}, .isDefault = true}};
        _screen = std::make_unique<ui::LabelsScreen>(ui::LabelServices{*S().settings, *S().catalog, *S().print});
        _screen->resize(900, 800);
        _screen->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The screen goes first, while the services it was built on still exist under the base
        // fixture.
        _screen.reset();
        ReportsShopTest::TearDown();
    }
    ui::WeighLabelTab* weigh() { return _screen->weighTab(); }
    ui::ShelfLabelTab* shelf() { return _screen->shelfTab(); }
    // Looks a child up by object name; gives null when no child of that name and type exists.
    template <typename T = QWidget>
    T* in(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // Five passes rather than one, so work posted while one pass runs gets its turn too; nothing
    // here waits on timers.
    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Reads the toast under the screen's window; with no toast it gives an empty text and, when
    // asked, a false error flag.
    QString toastText(bool* error = nullptr) {
        auto* t = _screen->window()->findChild<QLabel*>("toast");
        if (error) *error = t && t->property("error").toBool();
        return t ? t->text() : QString();
    }
    // Clears first so the new text replaces the old, then types key by key so the search reacts as
    // it does to a person.
    void search(const QString& text) {
        auto* field = in<QLineEdit>(weigh(), "labelSearch");
        field->clear();
        uitest::typeText(field, text);
    }
    // An ASSERT here ends only this helper; the calling test goes on and fails at its next check
    // on the product.
    void chooseCheese() {
        search("جبنة");
        ASSERT_EQ(weigh()->results().size(), 1);
        in<QPushButton>(weigh(), "labelResult")->click();
        ASSERT_TRUE(weigh()->product());
    }
    void typeWeight(const QString& text) {
        auto* field = in<QLineEdit>(weigh(), "labelWeight");
        field->clear();
        uitest::typeText(field, text);
        settle();
    }
    // Runs a task to its end.
    template <typename T>
    static T done(QCoro::Task<T> task) {
        return uitest::answer(task);
    }
    std::unique_ptr<ui::LabelsScreen> _screen;
};

// Only blanks give no results; "و" finds both weighed products and neither unweighed one, and
// turning weighedOnly off lets "رز" find rice.
TEST_F(LabelsTest, SearchesKeepToWeighedProductsUnlessToldOtherwise) {
    EXPECT_EQ(_screen->tabs()->tabText(0), "ليبل ميزان (وزن × سعر)");
    search("   ");
    EXPECT_TRUE(weigh()->results().isEmpty());
    search("و");
    QStringList names;
    for (const auto& p : weigh()->results()) names.append(p.id);
    EXPECT_EQ(names, QStringList({"p-cheese", "p-olives"}));
    in<QPushButton>(weigh(), "weighedOnly")->click();
    search("رز");
    ASSERT_EQ(weigh()->results().size(), 1);
    EXPECT_EQ(weigh()->results()[0].id, "p-rice");
    // The shelf tab searches everything, and a blank text shows nothing there either.
    auto* shelfSearch = in<QLineEdit>(shelf(), "shelfSearch");
    // The shelf field is typed without clearing, but it starts empty here.
    uitest::typeText(shelfSearch, "  ");
    EXPECT_TRUE(shelf()->results().isEmpty());
}

// The weight is kept in grams and the total in hundredths: 0,35 kg (comma accepted) is 350 g, and
// 350 × 24000 / 1000 = 8400, shown as 84.00.
TEST_F(LabelsTest, AWeightGivesTheAmountTheBarcodeAndThePreview) {
    chooseCheese();
    EXPECT_TRUE(in<QPushButton>(weigh(), "labelClear")->isVisible());
    typeWeight("0,35");
    EXPECT_EQ(weigh()->weight(), 350);
    EXPECT_EQ(weigh()->total(), 8400);
    // The summary opens with a left-to-right mark so the digits keep their order inside Arabic
    // text.
    EXPECT_EQ(in<QLabel>(weigh(), "labelSummary")->text(), QChar(0x200E) + QStringLiteral("0.350 × 240.00"));
    EXPECT_TRUE(in<QLabel>(weigh(), "labelTotal")->text().startsWith("84.00 "));
    EXPECT_TRUE(weigh()->preview());
    EXPECT_TRUE(in<QPushButton>(weigh(), "labelPrint")->isEnabled());
    auto* barcode = in<QLabel>(weigh(), "labelBarcode");
    EXPECT_TRUE(barcode->isVisible());
    EXPECT_EQ(barcode->text(), "الباركود: " + core::buildScaleBarcode(false, u"42", u"21", 350, u"20"));
    // Nought, or nothing, takes the preview away and print with it.
    for (const char* text : {"0", "", "abc"}) {
        typeWeight(text);
        EXPECT_FALSE(weigh()->preview()) << text;
        EXPECT_FALSE(in<QPushButton>(weigh(), "labelPrint")->isEnabled()) << text;
        EXPECT_FALSE(in<QLabel>(weigh(), "labelBarcode")->isVisible()) << text;
    }
    // A quick weight writes its grams as kilograms.
    in<QPushButton>(weigh(), "quick_250")->click();
    settle();
    EXPECT_EQ(in<QLineEdit>(weigh(), "labelWeight")->text(), "0.250");
    EXPECT_EQ(weigh()->weight(), 250);
    // Typing in the search drops the product and its preview.
    uitest::typeText(in<QLineEdit>(weigh(), "labelSearch"), "x");
    EXPECT_FALSE(weigh()->product());
    EXPECT_FALSE(weigh()->preview());
}

// A weight past one line's most, or whose amount passes the money limit, is said in place of the
// total: no total of an earlier weight stays, no preview, no code, and print is off and says why.
TEST_F(LabelsTest, AWeightPastItsLimitsIsSaidAndPrintsNothing) {
    using uitest::WindowKeys;
    // Each case first types 62.2 kg, which has a preview, so the test proves a refused weight
    // clears what a good one left.
    chooseCheese();  // 240.00 a kilo
    auto* field = in<QLineEdit>(weigh(), "labelWeight");
    WindowKeys keys;
    // Select-all then type replaces the field's whole text, as a person overtyping it would.
    const auto typeOver = [&](const QString& text) {
        _screen->activateWindow();
        field->setFocus();
        keys.chord(Qt::Key_Control, Qt::Key_A, WindowKeys::kPerson);
        keys.type(text, WindowKeys::kPerson);
        keys.letGo();
        settle();
    };
    const struct {
        const char* name;
        QString typed;
        QString said;
    } cases[] = {
        {"a barcode's 13 digits", QStringLiteral("6220000000017"), core::aboveLineQtyLimit()},
        {"a kilo past one line's most", QStringLiteral("1000001"), core::aboveLineQtyLimit()},
        {"50,000 kg: 12,000,000.00", QStringLiteral("50000"), core::aboveMoneyLimit()},
        {"nought", QStringLiteral("0"), u"الكمية لازم تكون أكبر من صفر"_qs},
    };
    // 50000 kg × 240.00 is 12,000,000.00, past the money limit; 1000001 and the 13-digit code pass
    // one line's most quantity.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeOver(QStringLiteral("62.2"));  // 14,928.00, and its preview
        ASSERT_TRUE(weigh()->preview());
        typeOver(c.typed);
        EXPECT_EQ(in<QLabel>(weigh(), "labelTotal")->text(), c.said);
        EXPECT_EQ(weigh()->total(), 0);
        EXPECT_FALSE(weigh()->preview());
        EXPECT_FALSE(in<QLabel>(weigh(), "labelBarcode")->isVisible());
        EXPECT_FALSE(in<QPushButton>(weigh(), "labelPrint")->isEnabled());
        // Print is disabled, but calling it anyway must add no job and must say the same reason in
        // an error toast.
        done(weigh()->print());
        EXPECT_TRUE(_printing.jobs.isEmpty());
        // The zero case checks no toast, so its toast text and error flag are left unchecked.
        if (c.typed != u"0") {
            bool error = false;
            EXPECT_EQ(toastText(&error), c.said);
            EXPECT_TRUE(error);
        }
    }
    // 41,666.666 kg come to 9,999,999.84: within the limit, printed.
    typeOver(QStringLiteral("41666.666"));
    // 41666.666 kg is 41,666,666 g; × 24000 / 1000 gives 999,999,984, that is 9,999,999.84, just
    // under the limit.
    EXPECT_EQ(weigh()->total(), 999'999'984);
    EXPECT_TRUE(in<QLabel>(weigh(), "labelTotal")->text().startsWith(u"9,999,999.84 "));
    EXPECT_TRUE(in<QPushButton>(weigh(), "labelPrint")->isEnabled());
}

// With labelBarcodeByPrice on, the choice opens on by price: 0.5 kg × 240.00 puts 12000 in the
// code.
TEST_F(LabelsTest, TheBarcodeChoiceAndTheCodeTheLabelReallyCarries) {
    S().settings->set("labelBarcodeByPrice", true);
    chooseCheese();
    typeWeight("0.5");
    EXPECT_TRUE(weigh()->byPriceShown());
    EXPECT_FALSE(weigh()->byPrice());
    EXPECT_TRUE(in<QPushButton>(weigh(), "byPrice")->isChecked());
    auto* barcode = in<QLabel>(weigh(), "labelBarcode");
    EXPECT_EQ(barcode->text(), "الباركود: " + core::buildScaleBarcode(true, u"42", u"21", 12000, u"20"));
    in<QPushButton>(weigh(), "byWeight")->click();
    EXPECT_EQ(weigh()->byPrice(), false);
    EXPECT_EQ(barcode->text(), "الباركود: " + core::buildScaleBarcode(false, u"42", u"21", 500, u"20"));
    // 5 kg at 240.00 is 1,200.00: no room in five digits by price, so no code is shown at all.
    in<QPushButton>(weigh(), "byPrice")->click();
    // 5 kg × 240.00 = 120000 hundredths, which the price field of the code cannot hold, so the
    // label says it prints without one.
    typeWeight("5");
    EXPECT_TRUE(barcode->isVisible());
    EXPECT_EQ(barcode->text(), "الليبل ده هيتطبع من غير باركود");
    // By weight, 5.000 kg fits.
    in<QPushButton>(weigh(), "byWeight")->click();
    EXPECT_EQ(barcode->text(), "الباركود: " + core::buildScaleBarcode(false, u"42", u"21", 5000, u"20"));
}

// Without a PLU there is a warning and no code, yet printing stays allowed.
TEST_F(LabelsTest, WithoutAPluTheWarningAndNoBarcode) {
    search("زيتون");
    in<QPushButton>(weigh(), "labelResult")->click();
    typeWeight("1");
    EXPECT_TRUE(in<QLabel>(weigh(), "noPluWarning")->isVisible());
    EXPECT_FALSE(in<QLabel>(weigh(), "labelBarcode")->isVisible());
    EXPECT_TRUE(in<QPushButton>(weigh(), "labelPrint")->isEnabled());
}

// Copies stay within 1 to 99: minus is off at 1, and 120 clicks of plus stop at 99 with plus
// turned off.
TEST_F(LabelsTest, CopiesRunFromOneToTheCapAndPrint) {
    chooseCheese();
    typeWeight("0.25");
    auto* stepper = weigh()->findChild<ui::CopiesStepper*>();
    ASSERT_TRUE(stepper);
    EXPECT_FALSE(stepper->minus()->isEnabled());
    stepper->minus()->click();
    EXPECT_EQ(weigh()->copies(), 1);
    for (int i = 0; i < 120; ++i) stepper->plus()->click();
    EXPECT_EQ(weigh()->copies(), 99);
    EXPECT_FALSE(stepper->plus()->isEnabled());
    // Setting the stepper directly updates the print button's count.
    stepper->setValue(3);
    EXPECT_EQ(in<QPushButton>(weigh(), "labelPrint")->text(), "طباعة 3 ليبل");
    // The label route switched off: printed all the same.
    S().settings->setRoute("label", services::PrintRoute(false, "Label", 1, "label"));
    auto task = weigh()->print();
    uitest::answer(task);
    ASSERT_EQ(_printing.jobs.size(), 1);
    bool error = true;
    EXPECT_EQ(toastText(&error), "اتطبع 3 ليبل");
    EXPECT_FALSE(error);
    // Refusing the Label printer must end in an error toast whose text differs from the success
    // one.
    _printing.refusing.insert("Label");
    auto refused = weigh()->print();
    uitest::answer(refused);
    EXPECT_TRUE(toastText(&error) != "اتطبع 3 ليبل" && error);
}

// The renderer is swapped so each request sleeps its own delay and returns that delay as its
// bytes.
TEST_F(LabelsTest, OnlyTheNewestPreviewIsShown) {
    chooseCheese();
    // Renderings that finish out of order: the first asked finishes last.
    QList<int> delays{60, 0};
    QStringList finished;
    weigh()->setRenderer([&](QString, print::Blocks) -> QCoro::Task<QByteArray> {
        const int delay = delays.isEmpty() ? 0 : delays.takeFirst();
        const QByteArray tag = QByteArray::number(delay);
        co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        finished.append(QString::fromLatin1(tag));
        co_return tag;
    });
    in<QLineEdit>(weigh(), "labelWeight")->setText("0.5");
    in<QLineEdit>(weigh(), "labelWeight")->setText("0.75");
    // Both renders must end; the preview must then hold "0", the newest request's result, not the
    // later-finishing "60".
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));
    EXPECT_EQ(finished, QStringList({"0", "60"}));
    ASSERT_TRUE(weigh()->preview());
    EXPECT_EQ(*weigh()->preview(), "0");
}

// Print stays off until something is picked.
TEST_F(LabelsTest, ShelfLabelsGatherAndPrintEachInTurn) {
    auto* field = in<QLineEdit>(shelf(), "shelfSearch");
    EXPECT_FALSE(in<QPushButton>(shelf(), "shelfPrint")->isEnabled());
    for (const char* name : {"رز", "شاي", "رز", "جبنة"}) {
        uitest::typeText(field, name);
        ASSERT_FALSE(shelf()->results().isEmpty()) << name;
        in<QPushButton>(shelf(), "shelfResult")->click();
        EXPECT_TRUE(field->text().isEmpty());
    }
    // Rice is picked twice but kept once, so four picks give three products in picking order.
    ASSERT_EQ(shelf()->picked().size(), 3);
    EXPECT_EQ(shelf()->picked()[0].id, "p-rice");
    // The first of three refused: two printed.
    _printing.hold();
    auto task = shelf()->print();
    settle();
    _printing.refusing.insert("Label");
    _printing.release();
    _printing.hold();
    // The first label meets the refusal (the service logs it); the second waits on the hold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return S().print->log().size() == 1; }, 10000));
    _printing.refusing.clear();
    _printing.release();
    uitest::answer(task);
    EXPECT_EQ(_printing.jobs.size(), 2);
    bool error = true;
    EXPECT_EQ(toastText(&error), "اتطبع ليبل 2 صنف");
    EXPECT_FALSE(error);
    // Printing leaves the picked list as it was, so it can be printed again.
    EXPECT_EQ(shelf()->picked().size(), 3);
    // Every one refused: an error toast of none.
    _printing.refusing.insert("Label");
    auto none = shelf()->print();
    uitest::answer(none);
    EXPECT_EQ(toastText(&error), "اتطبع ليبل 0 صنف");
    EXPECT_TRUE(error);
    // Each chip's remove button drops its product from the picked list.
    shelf()->findChild<QToolButton*>("shelfChipRemove")->click();
    EXPECT_EQ(shelf()->picked().size(), 2);
}

// Enter in the shelf search adds its match, as a scanner sends it and as a person types it, and
// leaves the field empty for the next code; an Enter without a match leaves the text selected,
// so the next scan replaces it instead of joining it.
TEST_F(LabelsTest, EnterInTheShelfSearchAddsItsMatch) {
    // The shelf tab must be current and focused so WindowKeys reaches its field.
    _screen->tabs()->setCurrentWidget(shelf());
    auto* field = in<QLineEdit>(shelf(), "shelfSearch");
    _screen->activateWindow();
    field->setFocus();
    uitest::WindowKeys keys;
    struct Step {
        const char* name;
        QString text;
        bool scanned;
        QStringList picked;
        QString left;
    };
    // A code matching nothing adds nothing and stays in the field; the next scan then adds tea
    // again without a duplicate and without joining the old text.
    const Step steps[] = {
        {"a scanned barcode", "6220000000024", true, {"p-tea"}, ""},
        {"a typed name", "رز", false, {"p-tea", "p-rice"}, ""},
        {"a code of nothing", "6229999999999", true, {"p-tea", "p-rice"}, "6229999999999"},
        {"the next scan", "6220000000024", true, {"p-tea", "p-rice"}, ""},
        {"a name after it", "جبنة", false, {"p-tea", "p-rice", "p-cheese"}, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.scanned) {
            keys.scan(s.text);
        } else {
            keys.type(s.text, uitest::WindowKeys::kPerson);
            keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        }
        QStringList ids;
        for (const data::Product& p : shelf()->picked()) ids << p.id;
        EXPECT_EQ(ids, s.picked);
        EXPECT_EQ(field->text(), s.left);
        // Focus stays in the field after each Enter, ready for the next code.
        EXPECT_TRUE(field->hasFocus());
    }
}

// A label states what the checkout charges for its code: after a price change the weighing
// label shows, previews and prints the new price, the code it carries rings up that amount, and
// a product stopped since gets no label.
TEST_F(LabelsTest, AWeighingLabelPrintsThePriceTheCatalogueHoldsWhenItPrints) {
    chooseCheese();
    // By price: 0.5 kg × 240.00 gives 12000 in the first label.
    weigh()->setBarcodeChoice(true);
    typeWeight("0.5");
    EXPECT_EQ(weigh()->total(), 12000);
    done(weigh()->print());
    ASSERT_EQ(_printing.jobs.size(), 1);

    // Changing the saved price alone, without touching the tab, must update its total: 0.5 kg ×
    // 300.00 = 15000.
    data::Product cheese = *S().catalog->products().find("p-cheese");
    cheese.price = 30000;
    S().catalog->saveProduct(cheese);
    settle();
    EXPECT_EQ(weigh()->total(), 15000);
    EXPECT_TRUE(in<QLabel>(weigh(), "labelTotal")->text().startsWith("150.00 "));
    const QString code = core::buildScaleBarcode(true, u"42", u"21", 15000, u"20");
    EXPECT_EQ(in<QLabel>(weigh(), "labelBarcode")->text(), "الباركود: " + code);
    // Scanning the shown code must ring up the same 150.00 at the checkout.
    const std::optional<services::ScanResult> scanned = S().catalog->scan(code);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(core::lineGross(scanned->product.price, scanned->qty), 15000);

    done(weigh()->print());
    ASSERT_EQ(_printing.jobs.size(), 2);
    const data::Product now = *S().catalog->products().find("p-cheese");
    // A label printed directly from the catalogue's current product matches the tab's second print
    // byte for byte, and differs from the one printed at the old price.
    done(S().print->printWeighLabel(now, 500, true));
    ASSERT_EQ(_printing.jobs.size(), 3);
    EXPECT_EQ(_printing.jobs[1].pdf, _printing.jobs[2].pdf);
    EXPECT_NE(_printing.jobs[1].pdf, _printing.jobs[0].pdf);

    // A deleted product is reported as stopped; its print adds no job and raises an error toast.
    S().catalog->deleteProduct("p-cheese");
    settle();
    done(weigh()->print());
    EXPECT_EQ(_printing.jobs.size(), 3);
    bool error = false;
    EXPECT_EQ(toastText(&error), "الصنف «جبنة رومي» موقوف: مفيش ليبل ليه");
    EXPECT_TRUE(error);
}

// Shelf labels print each product as the catalogue holds it at its turn; one stopped or
// deleted since it was picked is left out and named.
TEST_F(LabelsTest, ShelfLabelsPrintTheCatalogueAsItStandsAndLeaveOutWhatIsGone) {
    // Tea and olives are picked before they go, so the tab must notice their removal at print
    // time.
    auto* field = in<QLineEdit>(shelf(), "shelfSearch");
    for (const char* name : {"رز", "شاي", "زيتون"}) {
        uitest::typeText(field, name);
        ASSERT_FALSE(shelf()->results().isEmpty()) << name;
        in<QPushButton>(shelf(), "shelfResult")->click();
    }
    ASSERT_EQ(shelf()->picked().size(), 3);
    data::Product rice = *S().catalog->products().find("p-rice");
    rice.price = 4200;
    rice.name = "رز الضحى ٥ كيلو";
    S().catalog->saveProduct(rice);
    S().catalog->deleteProduct("p-tea");
    // deleteProduct and purgeProducts end in different toast wording: tea is named as stopped,
    // olives as deleted.
    S().catalog->purgeProducts({"p-olives"});
    settle();
    // The chip follows the new name.
    QStringList chips;
    for (QLabel* l : in<QWidget>(shelf(), "shelfChip")->parentWidget()->findChildren<QLabel*>()) chips.append(l->text());
    EXPECT_TRUE(chips.contains("رز الضحى ٥ كيلو"));

    done(shelf()->print());
    ASSERT_EQ(_printing.jobs.size(), 1);
    bool error = false;
    // One label printed, two named as left out, and the toast is an error because some were.
    EXPECT_EQ(toastText(&error), "اتطبع ليبل 1 صنف\nالصنف «شاي العروسة» موقوف: مفيش ليبل ليه\n"
                                 "الصنف «زيتون أسود» اتمسح: مفيش ليبل ليه");
    EXPECT_TRUE(error);
    const data::Product now = *S().catalog->products().find("p-rice");
    // The printed shelf label equals one made now from the renamed, repriced rice.
    done(S().print->printDoc("shelfLabel", S().print->docs().shelfLabel(now), 1, true));
    ASSERT_EQ(_printing.jobs.size(), 2);
    EXPECT_EQ(_printing.jobs[0].pdf, _printing.jobs[1].pdf);
}

}  // namespace
}  // namespace labelstest
