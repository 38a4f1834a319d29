// The printing tab: printers found and their roles, the automatic set-up of printers and
// routes, the manual choice, the route rows and the print log, over the fake printing layer.
#include "settings_fixture.h"

#include "services/settings/print_route.h"
#include "ui/settings/printer_routes.h"
#include "ui/settings/printing_tab.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include "ui/widgets/views.h"

namespace settingstest {
namespace {

constexpr int kPrintingTab = 3;

platform::PrinterInventoryRow row(const QString& name, const QString& driver, bool isDefault = false,
                                  QStringList papers = {}) {
    return {.name = name, .driver = driver, .port = QStringLiteral("USB001"), .isDefault = isDefault,
            .offline = false, .status = 0, .papers = std::move(papers)};
}

// Keeps the text of the last toast that left: a toast lives under two seconds, and on a slow
// machine (the sanitizers, two cores) the tab's rebuild after a role is given can outlast it
// before the test looks.
class ToastMemory final : public QObject {
  public:
    ToastMemory() { qApp->installEventFilter(this); }
    ~ToastMemory() override { qApp->removeEventFilter(this); }
    QString last;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete && watched->objectName() == u"toast")
            if (auto* bar = qobject_cast<QLabel*>(watched)) last = bar->text();
        return false;
    }
};

class PrintingTabTest : public SettingsTest {
  protected:
    // The toast showing, else the last one that left since the test began.
    QString shownToast() const {
        const QString showing = toastText();
        return showing.isEmpty() ? _toasts.last : showing;
    }
    ToastMemory _toasts;
    // Lists the rows both as printers and as the scan's inventory.
    void installed(const QList<platform::PrinterInventoryRow>& rows) {
        _printing.inventoryRows = rows;
        _printing.printerList.clear();
        for (const auto& r : rows)
            _printing.printerList << platform::PrinterInfo{.name = r.name, .url = {}, .model = r.driver,
                                                           .isDefault = r.isDefault};
    }
    ui::PrintingTab* openLoaded() {
        open(kPrintingTab);
        auto* tab = qobject_cast<ui::PrintingTab*>(_screen->page());
        EXPECT_TRUE(tab);
        if (!tab) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([tab] { return !tab->busy(); }, 10000));
        QApplication::processEvents();
        return tab;
    }
    QWidget* card(const QString& name) const { return find(QStringLiteral("printer:") + name); }
    QComboBox* routeBox(const QString& kind, const QString& which) const {
        QWidget* r = find(QStringLiteral("route:") + kind);
        return r ? r->findChild<QComboBox*>(which) : nullptr;
    }
    // Chooses the entry showing text, as a click in the list does.
    static void choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
        QApplication::processEvents();
    }
    // Presses the confirmation's button once it shows.
    void answerConfirm(bool yes) {
        QTRY_VERIFY(uitest::topLevel("confirmDialog"));
        QWidget* d = uitest::topLevel("confirmDialog");
        auto* b = uitest::child<QPushButton>(d, yes ? "okButton" : "cancelButton");
        ASSERT_TRUE(b);
        b->click();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    QString routePrinter(const QString& kind) { return settings().route(kind).printer; }
    mireld::ValueMap storedRoutes() {
        const mireld::Value v = settings().values().value(QStringLiteral("routes"));
        return v.isMap() ? v.asMap() : mireld::ValueMap();
    }
};

TEST_F(PrintingTabTest, NothingInstalledShowsBothNoticesAndAutoSetupRefuses) {
    installed({});
    ui::PrintingTab* tab = openLoaded();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(find(QStringLiteral("noInstalledPrinters")));
    EXPECT_TRUE(find(QStringLiteral("noListedPrinters")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("autoSetup"))->isEnabled());
    const auto before = settings().values();
    find<QPushButton>(QStringLiteral("autoSetup"))->click();
    QApplication::processEvents();
    EXPECT_EQ(uitest::topLevel("confirmDialog"), nullptr);
    EXPECT_TRUE(toastIsError());
    EXPECT_EQ(toastText(), QStringLiteral("مالقيتش طابعة حقيقية متوصلة — وصّل الطابعة ونزّل تعريفها وبعدين دوس تحديث"));
    EXPECT_EQ(settings().values(), before);
    // Every picker offers only the system default.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("receiptPrinter"))->count(), 1);
    EXPECT_EQ(routeBox("receipt", "routePrinter")->count(), 1);
}

TEST_F(PrintingTabTest, CardsShowKindRolesAndDefaultWithCaseSensitiveRoleChips) {
    installed({row("XP-80C", "XP-80C", true), row("Label", "ZDesigner GK420d"),
               row("Microsoft Print to PDF", "Microsoft Print To PDF")});
    settings().set(QStringLiteral("labelPrinter"), QStringLiteral("Label"));
    settings().set(QStringLiteral("a4Printer"), QStringLiteral("Label"));
    settings().set(QStringLiteral("receiptPrinter"), QStringLiteral("xp-80c"));  // another letter case
    ASSERT_TRUE(openLoaded());
    ASSERT_EQ(find(QStringLiteral("detection"))->findChildren<ui::TovraCard*>().size(), 3);
    // Two roles name "Label" exactly: two chips; the receipt role differs in case: none on XP-80C.
    EXPECT_EQ(card("Label")->findChildren<QWidget*>(QStringLiteral("roleChip")).size(), 2);
    EXPECT_EQ(card("XP-80C")->findChildren<QWidget*>(QStringLiteral("roleChip")).size(), 0);
    // A virtual printer has no test button and no role menu.
    EXPECT_FALSE(card("Microsoft Print to PDF")->findChild<QToolButton*>(QStringLiteral("testPrinter")));
    EXPECT_FALSE(card("Microsoft Print to PDF")->findChild<QToolButton*>(QStringLiteral("useFor")));
    EXPECT_TRUE(card("XP-80C")->findChild<QToolButton*>(QStringLiteral("useFor")));
}

TEST_F(PrintingTabTest, RolesWriteOnlyWhatThePrinterCanSay) {
    installed({row("Office", "HP LaserJet Pro M404 PCL-6"), row("Label", "ZDesigner GK420d")});
    settings().set(QStringLiteral("receiptPaper"), QStringLiteral("t58"));
    settings().set(QStringLiteral("labelWidthMm"), qint64(40));
    ui::PrintingTab* tab = openLoaded();
    ASSERT_TRUE(tab);
    auto trigger = [&](const QString& printer, const QString& role) {
        QAction* a = card(printer)->findChild<QAction*>(QStringLiteral("use:") + role);
        ASSERT_TRUE(a) << printer.toStdString();
        a->trigger();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    trigger("Office", "receipt");  // an A4 printer as receipt printer: its paper is no roll
    EXPECT_EQ(settings().str(QStringLiteral("receiptPrinter"), {}), QStringLiteral("Office"));
    EXPECT_EQ(settings().str(QStringLiteral("receiptPaper"), {}), QStringLiteral("t58"));
    EXPECT_EQ(shownToast(), QStringLiteral("اتظبطت"));
    trigger("Label", "label");  // no label size in its papers
    EXPECT_EQ(settings().str(QStringLiteral("labelPrinter"), {}), QStringLiteral("Label"));
    EXPECT_EQ(settings().integer(QStringLiteral("labelWidthMm")), 40);
    trigger("Label", "a4");
    EXPECT_EQ(settings().str(QStringLiteral("a4Printer"), {}), QStringLiteral("Label"));
    EXPECT_EQ(card("Label")->findChildren<QWidget*>(QStringLiteral("roleChip")).size(), 2);
}

TEST_F(PrintingTabTest, AutoSetupWithOnlyALabelPrinterClearsAbsentRoutePrintersAndKeepsTheRest) {
    installed({row("Label", "ZDesigner GK420d", true)});
    settings().set(QStringLiteral("receiptPrinter"), QStringLiteral("Old receipt"));
    settings().set(QStringLiteral("receiptPaper"), QStringLiteral("t58"));
    settings().set(QStringLiteral("a4Printer"), QStringLiteral("Old office"));
    settings().setRoute(QStringLiteral("dayReport"), {true, QStringLiteral("Label"), 2, QStringLiteral("t80")});
    settings().setRoute(QStringLiteral("custPayment"), {false, QStringLiteral("Gone"), 3, QStringLiteral("a4")});
    ui::PrintingTab* tab = openLoaded();
    ASSERT_TRUE(tab);
    find<QPushButton>(QStringLiteral("autoSetup"))->click();
    QApplication::processEvents();
    auto* body = uitest::child<QLabel>(uitest::topLevel("confirmDialog"), "confirmBody");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(), QStringLiteral("الفواتير: مفيش طابعة حرارية\nالليبل: Label\nA4: مفيش — التقارير هتطلع على "
                                           "طابعة الفواتير\n\nأطبّق الإعداد ده؟"));
    answerConfirm(true);
    EXPECT_EQ(shownToast(), QStringLiteral("تمام — الطابعات اتظبطت"));
    EXPECT_EQ(settings().str(QStringLiteral("labelPrinter"), {}), QStringLiteral("Label"));
    EXPECT_EQ(settings().str(QStringLiteral("receiptPrinter"), {}), QStringLiteral("Old receipt"));
    EXPECT_EQ(settings().str(QStringLiteral("receiptPaper"), {}), QStringLiteral("t58"));
    EXPECT_EQ(settings().str(QStringLiteral("a4Printer"), {}), QStringLiteral("Old office"));
    // A route naming the detected printer is kept whole, its paper too.
    EXPECT_EQ(settings().route(QStringLiteral("dayReport")),
              services::PrintRoute(true, QStringLiteral("Label"), 2, QStringLiteral("t80")));
    // Routes naming absent printers lose them, and only them; defaulted kinds are stored cleared.
    EXPECT_EQ(settings().route(QStringLiteral("custPayment")),
              services::PrintRoute(false, QString(), 3, QStringLiteral("a4")));
    EXPECT_EQ(settings().route(QStringLiteral("receipt")),
              services::PrintRoute(true, QString(), 1, QStringLiteral("t58")));
    EXPECT_EQ(settings().route(QStringLiteral("test")).printer, QString());
    const mireld::ValueMap routes = storedRoutes();
    EXPECT_TRUE(routes.contains(QStringLiteral("test")));
    EXPECT_TRUE(routes.contains(QStringLiteral("receipt")));
    // The label kinds followed labelPrinter, which the scan found: nothing to store for them.
    EXPECT_FALSE(routes.contains(QStringLiteral("label")));
}

TEST_F(PrintingTabTest, AutoSetupFitsRollRoutesToTheReceiptPrinterAndStopsOnNo) {
    installed({row("XP-58", "XP-58", true), row("Label", "ZDesigner GK420d")});
    settings().set(QStringLiteral("receiptPaper"), QStringLiteral("t80"));
    settings().setRoute(QStringLiteral("xReport"), {true, QString(), 1, QStringLiteral("t80")});
    settings().setRoute(QStringLiteral("dayReport"), {true, QStringLiteral("Label"), 1, QStringLiteral("t80")});
    ASSERT_TRUE(openLoaded());
    const auto before = settings().values();
    find<QPushButton>(QStringLiteral("autoSetup"))->click();
    QApplication::processEvents();
    answerConfirm(false);
    EXPECT_EQ(settings().values(), before);

    find<QPushButton>(QStringLiteral("autoSetup"))->click();
    QApplication::processEvents();
    answerConfirm(true);
    EXPECT_EQ(settings().str(QStringLiteral("receiptPrinter"), {}), QStringLiteral("XP-58"));
    EXPECT_EQ(settings().str(QStringLiteral("receiptPaper"), {}), QStringLiteral("t58"));
    EXPECT_EQ(settings().route(QStringLiteral("xReport")).paper, QStringLiteral("t58"));  // default printer: fitted
    EXPECT_EQ(settings().route(QStringLiteral("dayReport")).paper, QStringLiteral("t80"));  // names a printer: kept
    EXPECT_EQ(settings().route(QStringLiteral("receipt")).printer, QStringLiteral("XP-58"));
}

// With no default printer, a kind left without a printer would open the system dialog at every
// print: each such kind takes a printer the scan found (labels the label printer, the rest the
// receipt printer, else the office one); a kind that names a found printer keeps it.
TEST_F(PrintingTabTest, AutoSetupWithoutADefaultPrinterGivesEveryKindAFoundPrinter) {
    struct Case {
        const char* name;
        QList<platform::PrinterInventoryRow> rows;
        QString roll, label;  // the printer a roll kind and a label kind end with
    };
    const Case cases[] = {
        {"an office and a label printer", {row("Office", "HP LaserJet Pro M404"), row("Label", "ZDesigner GK420d")},
         "Office", "Label"},
        {"an office printer alone", {row("Office", "HP LaserJet Pro M404")}, "Office", "Office"},
        {"a receipt and an office printer", {row("XP-80", "XP-80C"), row("Office", "HP LaserJet Pro M404")},
         "XP-80", "Office"},
        {"the office printer is the default", {row("Office", "HP LaserJet Pro M404", true)}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installed(c.rows);
        settings().set(QStringLiteral("routes"), mireld::ValueMap());
        for (const char* key : {"receiptPrinter", "labelPrinter", "a4Printer"}) settings().set(key, QString());
        settings().setRoute(QStringLiteral("custPayment"), {true, QStringLiteral("Office"), 2, QStringLiteral("a4")});
        ASSERT_TRUE(openLoaded());
        find<QPushButton>(QStringLiteral("autoSetup"))->click();
        QApplication::processEvents();
        answerConfirm(true);
        EXPECT_EQ(shownToast(), QStringLiteral("تمام — الطابعات اتظبطت"));
        for (const char* kind : {"receipt", "returnReceipt", "xReport", "shiftClose", "purchase", "test"})
            EXPECT_EQ(routePrinter(kind), c.roll) << kind;
        for (const char* kind : {"label", "shelfLabel"}) EXPECT_EQ(routePrinter(kind), c.label) << kind;
        EXPECT_EQ(settings().route(QStringLiteral("custPayment")),
                  services::PrintRoute(true, QStringLiteral("Office"), 2, QStringLiteral("a4")));
        // What the A4 kinds print on follows the office printer as the set-up always did.
        if (!c.roll.isEmpty()) {
            EXPECT_FALSE(routePrinter("dayReport").isEmpty());
        }
    }
}

TEST_F(PrintingTabTest, PickersShowAMissingStoredPrinterAsTheDefaultWithoutWritingIt) {
    installed({row("Label", "ZDesigner GK420d"), row("Label", "ZDesigner GK420d")});
    settings().set(QStringLiteral("a4Printer"), QStringLiteral("Gone"));
    ASSERT_TRUE(openLoaded());
    auto* a4 = find<QComboBox>(QStringLiteral("a4Printer"));
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->count(), 2) << "a printer listed twice is offered once";
    EXPECT_EQ(a4->currentData().toString(), QString());
    EXPECT_EQ(settings().str(QStringLiteral("a4Printer"), {}), QStringLiteral("Gone"));
    choose(a4, 1);
    EXPECT_EQ(settings().str(QStringLiteral("a4Printer"), {}), QStringLiteral("Label"));
    auto* paper = find<QComboBox>(QStringLiteral("receiptPaper"));
    choose(paper, 1);
    EXPECT_EQ(settings().str(QStringLiteral("receiptPaper"), {}), QStringLiteral("t58"));
}

// What a print does without a printer is the owner's kept answer, shown and changed here; the
// drawer after a cash sale is switched here too.
TEST_F(PrintingTabTest, TheAnswerWithoutAPrinterAndTheDrawerAreChosenHere) {
    settings().set(services::setting::kWithoutPrinter, QStringLiteral("none"));
    ASSERT_TRUE(openLoaded());
    auto* without = find<QComboBox>(QStringLiteral("withoutPrinter"));
    ASSERT_TRUE(without);
    EXPECT_EQ(without->currentData().toString(), QStringLiteral("none"));
    const std::pair<int, const char*> choices[] = {{1, "dialog"}, {0, ""}, {2, "none"}};
    for (const auto& [index, stored] : choices) {
        without = find<QComboBox>(QStringLiteral("withoutPrinter"));
        choose(without, index);
        EXPECT_EQ(settings().get(services::setting::kWithoutPrinter), QString::fromLatin1(stored));
    }
    auto* toggle = find<QAbstractButton>(QStringLiteral("openDrawerOnSale"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    QApplication::processEvents();
    EXPECT_FALSE(settings().openDrawerOnSale());
}

TEST_F(PrintingTabTest, ARouteRowStoresAllFourFieldsAndStopsFollowingThePrinterSettings) {
    installed({row("XP-80C", "XP-80C", true), row("Label", "ZDesigner GK420d")});
    settings().set(QStringLiteral("receiptPrinter"), QStringLiteral("XP-80C"));
    settings().setRoute(QStringLiteral("xReport"), {true, QString(), 9, QStringLiteral("t80")});
    ASSERT_TRUE(openLoaded());
    // Copies stored outside 1 to 5 show limited, and stay stored as they are.
    EXPECT_EQ(routeBox("xReport", "routeCopies")->currentText(), QStringLiteral("5 نسخة"));
    EXPECT_EQ(settings().route(QStringLiteral("xReport")).copies, 9);

    ASSERT_FALSE(storedRoutes().contains(QStringLiteral("receipt")));
    // A kind without a stored route shows the printer it follows.
    EXPECT_EQ(routeBox("shiftClose", "routePrinter")->currentData().toString(), QStringLiteral("XP-80C"));
    EXPECT_EQ(routeBox("shelfLabel", "routePrinter")->currentText(), QStringLiteral("Label"));
    choose(routeBox("receipt", "routeCopies"), 1);
    const mireld::ValueMap stored = storedRoutes().value(QStringLiteral("receipt")).asMap();
    EXPECT_EQ(stored.size(), 4);
    EXPECT_EQ(settings().route(QStringLiteral("receipt")),
              services::PrintRoute(true, QStringLiteral("XP-80C"), 2, QStringLiteral("t80")));
    settings().set(QStringLiteral("receiptPrinter"), QStringLiteral("Label"));
    settings().set(QStringLiteral("receiptPaper"), QStringLiteral("t58"));
    EXPECT_EQ(settings().route(QStringLiteral("receipt")).printer, QStringLiteral("XP-80C"));
    EXPECT_EQ(settings().route(QStringLiteral("receipt")).paper, QStringLiteral("t80"));

    // The rebuilt rows read the routes afresh: "by type" stores the empty printer.
    QApplication::processEvents();
    auto* printer = routeBox("receipt", "routePrinter");
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->currentData().toString(), QStringLiteral("XP-80C"));
    choose(printer, 0);
    EXPECT_EQ(settings().route(QStringLiteral("receipt")).printer, QString());
    QApplication::processEvents();
    auto* on = find(QStringLiteral("route:label"))->findChild<ui::ToggleSwitch*>(QStringLiteral("routeOn"));
    on->click();
    EXPECT_FALSE(settings().route(QStringLiteral("label")).enabled);
    QApplication::processEvents();
    choose(routeBox("shelfLabel", "routePaper"), 2);
    EXPECT_EQ(settings().route(QStringLiteral("shelfLabel")).paper, QStringLiteral("a4"));
    EXPECT_FALSE(find(QStringLiteral("route:test"))) << "the test page has no row";
}

TEST_F(PrintingTabTest, ARouteWriteTheDiskRefusesShowsTheStoredRouteAgain) {
    installed({row("XP-80C", "XP-80C", true)});
    ASSERT_TRUE(openLoaded());
    _fs.fillDisk();
    choose(routeBox("receipt", "routeCopies"), 3);
    EXPECT_TRUE(toastIsError());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(routeBox("receipt", "routeCopies")->currentIndex(), 0);
    EXPECT_FALSE(storedRoutes().contains(QStringLiteral("receipt")));
}

TEST_F(PrintingTabTest, TestPagesGoToTheCardsPrinterOrThroughTheTestRoute) {
    installed({row("XP-80C", "XP-80C", true), row("Label", "ZDesigner GK420d")});
    ASSERT_TRUE(openLoaded());
    card("Label")->findChild<QToolButton*>(QStringLiteral("testPrinter"))->click();
    QTRY_COMPARE(_printing.jobs.size(), 1);
    EXPECT_EQ(_printing.jobs[0].printer, QStringLiteral("Label"));
    QTRY_COMPARE(toastText(), QStringLiteral("اتبعتت صفحة اختبار لـ Label"));
    EXPECT_FALSE(storedRoutes().contains(QStringLiteral("test"))) << "the test route is neither read nor written";

    _printing.refusing.insert(QStringLiteral("XP-80C"));
    find<QPushButton>(QStringLiteral("testReceiptRoute"))->click();
    QTRY_COMPARE(_printing.jobs.size(), 2);
    QTRY_VERIFY(toastIsError());
    EXPECT_EQ(_printing.jobs[1].printer, QString()) << "the test route follows the receipt printer: the default";
}

TEST_F(PrintingTabTest, TheLogShowsItsNewestEightOfSixtyRows) {
    installed({row("XP-80C", "XP-80C", true)});
    for (int i = 0; i < 60; ++i)
        _services->print->_log(QStringLiteral("receipt"), i % 2 ? QStringLiteral("XP-80C") : QString(), i % 3 != 0,
                               i % 3 ? QString() : QStringLiteral("refused"));
    ASSERT_TRUE(openLoaded());
    const auto rows = _screen->page()->findChildren<QWidget*>(QStringLiteral("printLogRow"));
    ASSERT_EQ(rows.size(), 8);
    // Newest first: the last entry logged (59: odd, to XP-80C) heads the list.
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("printLogTitle"))->text(),
              QStringLiteral("فاتورة العميل → XP-80C"));
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("printLogTitle"))->text(),
              QStringLiteral("فاتورة العميل → الافتراضية"));
}

}  // namespace
}  // namespace settingstest
