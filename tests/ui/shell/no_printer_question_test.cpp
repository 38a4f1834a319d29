// The first print without a printer, as the owner meets it in the shell: a question once per
// kind, the printing settings opened when asked, and the printer chosen in the system dialog
// kept for the kind only when the owner ticks it.
#include "../shop_fixture.h"
#include "platform/printing_fake.h"
#include "services/print/print_service.h"
#include "ui/settings/settings_screen.h"
#include "ui/shell/shell.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using print::PrintOutcome;

class NoPrinterQuestionTest : public uitest::ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        // A printer is installed, but none is the default and no kind names one.
        _printing.printerList = {platform::PrinterInfo{.name = "Office", .url = {}, .model = {}, .isDefault = false}};
        _printing.dialogPrinter = QStringLiteral("Office");
        _shop->print = _services->print.get();
        const data::AppUser owner = addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
        EXPECT_TRUE(auth().login(owner.id, QStringLiteral("9999")).user);
        _shell = std::make_unique<ui::Shell>(*_shop, *_shift);
        _shell->resize(1280, 720);
        _shell->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        _shell.reset();
        ShopTest::TearDown();
    }
    QCoro::Task<print::PrintResult> printReport(const QString& kind) {
        return _services->print->printDoc(kind, {std::make_shared<print::SpaceBlock>(40)});
    }
    // Waits for the question and presses its button, ticking "keep" first when asked.
    void answer(const char* button, bool keep = false) {
        QTRY_VERIFY(uitest::topLevel("noPrinterQuestion"));
        QWidget* d = uitest::topLevel("noPrinterQuestion");
        if (keep) uitest::child<QCheckBox>(d, "keepPrinter")->setChecked(true);
        uitest::child<QPushButton>(d, button)->click();
    }

    platform::FakePrinting _printing;
    platform::ScopedPrinting _printScope{_printing};
    std::unique_ptr<ui::Shell> _shell;
};

TEST_F(NoPrinterQuestionTest, TheOwnerIsAskedOnceAndSentToThePrintingSettings) {
    auto first = printReport(QStringLiteral("xReport"));
    answer("cancelButton");  // "open the printing settings"
    EXPECT_EQ(uitest::answer(first).outcome, PrintOutcome::skipped);
    EXPECT_TRUE(_printing.jobs.isEmpty());
    EXPECT_EQ(ui::kDests()[_shell->current()].label, QStringLiteral("الإعدادات"));
    auto* screen = qobject_cast<ui::SettingsScreen*>(_shell->page(_shell->current()));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->currentTab(), 3);
    ASSERT_TRUE(screen->page());
    EXPECT_EQ(screen->page()->objectName(), QStringLiteral("printingTab"));

    // The next print of the kind goes to the system dialog without a word.
    auto second = printReport(QStringLiteral("xReport"));
    EXPECT_TRUE(uitest::answer(second).ok());
    ASSERT_EQ(_printing.jobs.size(), 1);
    EXPECT_TRUE(_printing.jobs[0].viaDialog);
    EXPECT_EQ(settings().route(u"xReport").printer, QString());
}

TEST_F(NoPrinterQuestionTest, ThePrinterChosenInTheDialogIsKeptOnlyWhenTheOwnerAsks) {
    struct Case {
        const char* kind;
        bool keep;
        bool escape;  // closed with Escape: printed as before, nothing kept
        QString kept;
    };
    const Case cases[] = {
        {"shiftClose", false, false, ""},
        {"dayReport", true, false, "Office"},
        {"cashMove", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto task = printReport(c.kind);
        QTRY_VERIFY(uitest::topLevel("noPrinterQuestion"));
        if (c.escape) {
            QWidget* d = uitest::topLevel("noPrinterQuestion");
            uitest::child<QCheckBox>(d, "keepPrinter")->setChecked(c.keep);
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            answer("okButton", c.keep);
        }
        EXPECT_TRUE(uitest::answer(task).ok());
        EXPECT_TRUE(_printing.jobs.last().viaDialog);
        EXPECT_EQ(settings().route(QString::fromLatin1(c.kind)).printer, c.kept);
    }
    // A kept printer prints the kind straight away from then on.
    auto again = printReport(QStringLiteral("dayReport"));
    EXPECT_TRUE(uitest::answer(again).ok());
    EXPECT_EQ(_printing.jobs.last().printer, QStringLiteral("Office"));
    EXPECT_FALSE(_printing.jobs.last().viaDialog);
}

// A shell that has gone leaves no question behind: printing goes back to the dialog alone.
TEST_F(NoPrinterQuestionTest, NoQuestionOnceTheShellIsGone) {
    _shell.reset();
    auto task = printReport(QStringLiteral("xReport"));
    EXPECT_TRUE(uitest::answer(task).ok());
    EXPECT_EQ(uitest::topLevel("noPrinterQuestion"), nullptr);
    EXPECT_TRUE(_printing.jobs.last().viaDialog);
}

}  // namespace
