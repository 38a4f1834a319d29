// The first print without a printer, as the owner meets it in the shell: one question for every
// kind, its answer kept, the printing settings opened when asked, and the printer chosen in the
// system dialog kept for the kind only when the owner ticks it.
#include "../shop_fixture.h"
#include "platform/printing_fake.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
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
        auto* b = uitest::child<QPushButton>(d, button);
        ASSERT_TRUE(b) << button;
        b->click();
    }

    platform::FakePrinting _printing;
    platform::ScopedPrinting _printScope{_printing};
    std::unique_ptr<ui::Shell> _shell;
};

TEST_F(NoPrinterQuestionTest, TheOwnerIsAskedOnceAndSentToThePrintingSettings) {
    auto first = printReport(QStringLiteral("xReport"));
    ASSERT_NO_FATAL_FAILURE(answer("openSettings"));
    EXPECT_EQ(uitest::answer(first).outcome, PrintOutcome::skipped);
    EXPECT_TRUE(_printing.jobs.isEmpty());
    EXPECT_EQ(ui::kDests()[_shell->current()].label, QStringLiteral("الإعدادات"));
    auto* screen = qobject_cast<ui::SettingsScreen*>(_shell->page(_shell->current()));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->currentTab(), 3);
    ASSERT_TRUE(screen->page());
    EXPECT_EQ(screen->page()->objectName(), QStringLiteral("printingTab"));
    EXPECT_EQ(settings().get(services::setting::kWithoutPrinter), QString()) << "nothing answered yet";

    // Not answered: the next print, of any kind, asks again.
    auto second = printReport(QStringLiteral("cashMove"));
    ASSERT_NO_FATAL_FAILURE(answer("okButton"));
    EXPECT_TRUE(uitest::answer(second).ok());
    ASSERT_EQ(_printing.jobs.size(), 1);
    EXPECT_TRUE(_printing.jobs[0].viaDialog);
}

// One answer for every kind, kept: Enter prints through the system dialog (keeping the printer
// chosen there for the kind only when ticked), Escape and "don't print" print nothing. Every
// kind after it follows the answer without a word.
TEST_F(NoPrinterQuestionTest, OneAnswerForEveryKindAndEscapeMeansDontPrint) {
    struct Case {
        const char* name;
        const char* key;  // "escape", "enter" or a button's name
        bool keep;
        QString answer;  // kept in the settings
        bool printed;
        QString kept;  // the first kind's printer afterwards
    };
    const Case cases[] = {
        {"escape", "escape", false, "none", false, ""},
        {"don't print", "dontPrint", false, "none", false, ""},
        {"enter", "enter", false, "dialog", true, ""},
        {"enter, keeping the printer", "enter", true, "dialog", true, "Office"},
    };
    const QStringList kinds{"receipt",     "returnReceipt", "cashMove",   "purchase",  "expenseVoucher",
                            "custPayment", "xReport",       "shiftClose", "shelfLabel"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().set(services::setting::kWithoutPrinter, QString());
        settings().setRoute(kinds[0], services::PrintRoute(true, QString(), 1, QStringLiteral("t80")));
        _printing.jobs.clear();
        auto first = printReport(kinds[0]);
        QTRY_VERIFY(uitest::topLevel("noPrinterQuestion"));
        QWidget* d = uitest::topLevel("noPrinterQuestion");
        uitest::child<QCheckBox>(d, "keepPrinter")->setChecked(c.keep);
        if (QByteArray(c.key) == "escape")
            QTest::keyClick(d, Qt::Key_Escape);
        else if (QByteArray(c.key) == "enter")
            QTest::keyClick(d, Qt::Key_Return);
        else
            ASSERT_NO_FATAL_FAILURE(answer(c.key, c.keep));
        EXPECT_EQ(uitest::answer(first).ok(), c.printed);
        EXPECT_EQ(settings().get(services::setting::kWithoutPrinter), c.answer);
        EXPECT_EQ(settings().route(kinds[0]).printer, c.kept);
        for (const QString& kind : kinds.mid(1)) {
            auto task = printReport(kind);
            const print::PrintResult r = uitest::answer(task);
            EXPECT_EQ(r.ok(), c.printed) << kind.toStdString();
            EXPECT_EQ(uitest::topLevel("noPrinterQuestion"), nullptr) << kind.toStdString();
        }
        EXPECT_EQ(_printing.jobs.size(), c.printed ? kinds.size() : 0);
    }
}

// The answer stands for the whole shop: a user who may not change the settings is not asked,
// the page goes through the system dialog, and the next print is the owner's to answer.
TEST_F(NoPrinterQuestionTest, AUserWhoMayNotChangeTheSettingsIsNotAsked) {
    const data::AppUser cashier =
        addUser(QStringLiteral("سارة"), QStringLiteral("cashier"), QStringLiteral("1234"));
    ASSERT_TRUE(auth().login(cashier.id, QStringLiteral("1234")).user);
    auto task = printReport(QStringLiteral("receipt"));
    EXPECT_TRUE(uitest::answer(task).ok());
    EXPECT_EQ(uitest::topLevel("noPrinterQuestion"), nullptr);
    ASSERT_EQ(_printing.jobs.size(), 1);
    EXPECT_TRUE(_printing.jobs[0].viaDialog);
    EXPECT_EQ(settings().get(services::setting::kWithoutPrinter), QString());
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
