/*
 * Checks RawPrinter, which sends bytes untouched to a named printer. send takes any bytes and
 * openDrawer sends the fixed drawerPulse; both answer std::nullopt on success or a translated
 * reason when refused. The fixture installs a fake printing layer holding one default printer and
 * one other, whose rawJobs records each job sent. The last test sends the pulse through real CUPS
 * queues and reads it back from the printer's socket. The fixture's destructor resets the language
 * to Arabic because one test switches it.
 */
#include "services/print/raw_printer.h"

#include "../../platform/cups_test_queues.h"
#include "core/i18n.h"
#include "platform/printing_fake.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::FakePrinting;
using platform::RawStatus;
using print::RawPrinter;

// The explicit length 5 keeps the bytes after the embedded zero byte; built from the literal
// alone, the array would end at that zero.
const QByteArray kDrawerPulse("\x1bp\x00\x19\xfa", 5);

class RawPrinterTest : public ::testing::Test {
  protected:
    RawPrinterTest() : _scope(_fake) {
        // The first printer is the default, and an empty printer name goes there.
        _fake.printerList = {{"Counter 80", "usb://POS/80", "POS-80", true},
                             {"Office", "", "LaserJet", false}};
    }
    ~RawPrinterTest() override { i18n::setAppLang(QStringLiteral("ar")); }

    FakePrinting _fake;
    platform::ScopedPrinting _scope;
};

TEST_F(RawPrinterTest, DrawerPulseGoesToTheNamedPrinterAsOneRawJob) {
    EXPECT_EQ(RawPrinter::drawerPulse(), kDrawerPulse);
    EXPECT_EQ(RawPrinter::openDrawer("Office"), std::nullopt);
    ASSERT_EQ(_fake.rawJobs.size(), 1);
    EXPECT_EQ(_fake.rawJobs[0].printer, "Office");
    EXPECT_EQ(_fake.rawJobs[0].bytes, kDrawerPulse);
    EXPECT_EQ(_fake.rawJobs[0].jobName, "Tovra drawer");
}

TEST_F(RawPrinterTest, EmptyNameUsesTheDefaultPrinter) {
    // An empty name resolves to the default printer, and the bytes are passed on as given.
    EXPECT_EQ(RawPrinter::send("", "\x1b@"), std::nullopt);
    ASSERT_EQ(_fake.rawJobs.size(), 1);
    EXPECT_EQ(_fake.rawJobs[0].printer, "Counter 80");
    EXPECT_EQ(_fake.rawJobs[0].bytes, "\x1b@");
}

// Every refusal answers its own reason in the interface language; nothing is sent.
TEST_F(RawPrinterTest, RefusalsAnswerTheirReason) {
    struct Case {
        const char* name;
        QString printer;
        void (*script)(FakePrinting&);
        const char* arabic;
        const char* english;
    };
    const Case cases[] = {
        {"no default printer", "", [](FakePrinting& f) { f.printerList[0].isDefault = false; },
         "مفيش طابعة افتراضية", "No default printer"},
        {"unknown printer", "Kitchen", [](FakePrinting&) {}, "تعذر فتح الطابعة \"Kitchen\"",
         "Couldn't open printer \"Kitchen\""},
        {"job not started", "Office", [](FakePrinting& f) { f.rawStatus["Office"] = RawStatus::StartFailed; },
         "تعذر بدء المهمة الخام", "Couldn't start the raw job"},
        {"bytes not written", "Office",
         [](FakePrinting& f) { f.rawStatus["Office"] = RawStatus::WriteFailed; }, "فشل إرسال الأمر للطابعة",
         "Failed to send the command to the printer"},
        {"printing system missing", "Office", [](FakePrinting& f) { f.rawError = "no print server"; },
         "فشل إرسال الأمر للطابعة", "Failed to send the command to the printer"},
    };
    for (const Case& c : cases) {
        for (const char* lang : {"ar", "en"}) {
            SCOPED_TRACE(std::string(c.name) + " " + lang);
            // Each case gets its own fake copied from the fixture's list, so a script's change,
            // such as clearing the default flag, cannot leak into later cases.
            FakePrinting fake;
            fake.printerList = _fake.printerList;
            c.script(fake);
            platform::ScopedPrinting scope(fake);
            i18n::setAppLang(QString::fromLatin1(lang));
            const std::optional<QString> reason = RawPrinter::openDrawer(c.printer);
            ASSERT_TRUE(reason.has_value());
            // A write failure and a missing printing system share one message.
            EXPECT_EQ(*reason, QString::fromUtf8(QByteArray(lang) == "ar" ? c.arabic : c.english));
            EXPECT_TRUE(fake.rawJobs.isEmpty());
        }
    }
}

// The drawer pulse through a real CUPS queue reaches the printer's socket as exactly its
// five bytes, in a job named as the drawer's.
TEST(RawPrinterCupsTest, PulseArrivesAtThePrinterWhole) {
    cups_test::ensureApplication();
    REQUIRE_CUPS_SCHEDULER();
    cups_test::TestPrinters printers;
    const cups_test::Queues& queues = printers.queues;
    ASSERT_TRUE(queues.error.isEmpty()) << queues.error.toStdString();

    // An empty name goes to the scheduler's default queue, the raw one, whose socket receives the
    // job.
    EXPECT_EQ(RawPrinter::openDrawer(""), std::nullopt);
    const QList<QByteArray> received = printers.sink.waitFor(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], kDrawerPulse);
    EXPECT_EQ(cups_test::newestJobTitle(queues.raw), "Tovra drawer");

    // A queue that does not accept jobs is refused when the job starts, not when the printer is
    // opened.
    const std::optional<QString> closed = RawPrinter::openDrawer(queues.closed);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(*closed, "تعذر بدء المهمة الخام");
}

}  // namespace
