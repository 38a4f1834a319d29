// Printing a weighing label through the print service over the scripted printing layer: it
// prints whatever the route's switch says, with the copies asked for, and the answer says
// whether the label carries its scale barcode. The printed bars are read back with zbar.
#include "data/product.h"
#include "platform/clock.h"
#include "platform/printing_fake.h"
#include "print_test_support.h"
#include "receipt_test_support.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "zbar_reader.h"

#include <gtest/gtest.h>

namespace {

using print::WeighLabel;

class WeighLabelPrintTest : public print_test::PrintTest {
  protected:
    WeighLabelPrintTest() : _printingScope(_fake), _clockScope(_clock) {}

    receipttest::SettingsFixture _settings;
    platform::FakePrinting _fake;  // no printer listed: the job goes through the dialog
    platform::ScopedPrinting _printingScope;
    platform::FixedClock _clock{receipttest::kSaleTs};
    platform::ScopedClock _clockScope;
    print::PrintService _service{_settings.settings()};
};

TEST_F(WeighLabelPrintTest, PrintsForcedWithItsCopiesAndSaysWhatBecameOfTheBarcode) {
    _settings.settings().setRoute(QStringLiteral("label"), {false, QString(), 1, QStringLiteral("label")});
    struct Case {
        const char* name;
        qint64 price;
        qint64 weight;
        qint64 copies;
        WeighLabel::Barcode barcode;
        QString reads;  // the EAN-13 read off the printed label; empty: no barcode
    };
    const Case cases[] = {
        {"fits", 24000, 1250, 2, WeighLabel::Barcode::printed, "2000042012502"},
        {"weight above 99.999", 100, 100000, 1, WeighLabel::Barcode::doesNotFit, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _fake.jobs.clear();
        const data::Product cheese{.id = "p1",
                                   .name = "جبنة رومي",
                                   .plu = "42",
                                   .unit = "kg",
                                   .weighted = true,
                                   .price = c.price,
                                   .shelfLifeDays = 10};
        const print::WeighLabelPrint answer =
            QCoro::waitFor(_service.printWeighLabel(cheese, c.weight, std::nullopt, c.copies));
        EXPECT_TRUE(answer.result.ok()) << answer.result.message.toStdString();
        EXPECT_EQ(answer.barcode, c.barcode);
        ASSERT_EQ(_fake.jobs.size(), 1);
        ASSERT_EQ(_fake.jobs[0].pages.size(), c.copies);
        QStringList read;
        for (const print_test::Decoded& d : print_test::decodeAll(_fake.jobs[0].pages[0].image))
            read.append(d.type + ": " + d.data);
        EXPECT_EQ(read, c.reads.isEmpty() ? QStringList{} : QStringList{"EAN-13: " + c.reads});
    }
}

}  // namespace
