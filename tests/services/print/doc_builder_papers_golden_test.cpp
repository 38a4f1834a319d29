// The shop's other papers drawn to pixels and compared with reviewed pictures in golden/: a
// voucher and the Z report on the roll, a period report on two A4 pages, the two labels on
// 50 x 30 mm, and the test page; the codes are read back with zbar. With TOVRA_UPDATE_GOLDENS=1 the pictures
// are written instead.
#include "data/customer.h"
#include "data/ledger_entry.h"
#include "data/product.h"
#include "golden_support.h"
#include "platform/clock.h"
#include "print_test_support.h"
#include "receipt_test_support.h"
#include "services/history/period_report.h"
#include "services/history/shift_summary.h"
#include "services/print/block_renderer.h"
#include "services/print/doc_builder.h"
#include "services/print/label_fitting.h"
#include "shift_test_support.h"
#include "zbar_reader.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace {

using mireld::Value;
using mireld::ValueMap;
using print::BlockRenderer;
using print::DocBuilder;
using print_test::expectGolden;

// The 80 mm roll is 576 dots wide at scale 1; the A4 scale is 1240 / 576 ≈ 2.15, so sizes given
// for 80 mm grow to fill an A4 page.
constexpr int kWidth80 = 576;
constexpr int kWidthA4 = 1240;
constexpr double kScaleA4 = 1240.0 / 576.0;

class PapersGoldenTest : public print_test::PrintTest {
  protected:
    // The base SetUp runs first; an empty path preloads the program's own receipt image, and the
    // shop's name and phone are set before any document is built.
    void SetUp() override {
        PrintTest::SetUp();
        print::LogoBlock::preload(QString());  // the program's own receipt image, no shop logo
        _fx.settings().setMany({{"storeName", "سوبر ماركت النور"}, {"storePhone", "01012345678"}});
    }
    // A fresh DocBuilder is constructed over the fixture's settings on each call.
    DocBuilder docs() { return DocBuilder(_fx.settings()); }

    receipttest::SettingsFixture _fx;
    platform::FixedClock _clock{receipttest::kSaleTs};
    // Members are built in declaration order, so _clock must stay above _scopedClock, which is
    // built from it.
    platform::ScopedClock _scopedClock{_clock};
};

TEST_F(PapersGoldenTest, CustomerPaymentVoucher) {
    // The amount is in hundredths and negative, and RV-000017 is the voucher's reference.
    const data::LedgerEntry entry{.id = "l1",
                                  .ts = receipttest::kSaleTs,
                                  .partyId = "c1",
                                  .kind = "payment",
                                  .amount = -125050,
                                  .ref = "RV-000017",
                                  .note = "دفعة من حساب شهر فبراير"};
    const data::Customer customer{.id = "c1", .name = "أم أحمد", .phone = "01012345678"};
    expectGolden(
        BlockRenderer::renderImage(docs().custPayment(entry, customer, 34500, "cash"), kWidth80, 1.0),
        "voucher_cust_payment_80");
}

// Twelve products fill a month's report long enough to need a second A4 page.
TEST_F(PapersGoldenTest, PeriodReportOnTwoA4Pages) {
    services::PeriodReport r;
    r.from = QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone("Africa/Cairo")).toMSecsSinceEpoch();
    r.to = QDateTime(QDate(2026, 3, 31), QTime(23, 59), QTimeZone("Africa/Cairo")).toMSecsSinceEpoch();
    r.salesCount = 1184;
    r.salesTotal = 48230075;
    r.returnsTotal = 215000;
    r.discount = 182550;
    r.tax = 0;
    r.cost = 39120000;
    r.expenses = 2450000;
    r.losses = 61525;
    r.byMethod["cash"] = 40100000;
    r.byMethod["card"] = 5210075;
    r.byMethod["wallet"] = 1905000;
    r.byMethod["credit"] = 800000;
    const char* names[] = {"سكر أبيض ١ كيلو",      "أرز مصري ١ كيلو",     "زيت عباد الشمس ١ لتر",
                           "لبن كامل الدسم ١ لتر", "جبنة رومي",           "شاي العروسة ٢٥٠ جم",
                           "مكرونة ملكة ٤٠٠ جم",   "بيض أبيض ٣٠ بيضة",    "عيش فينو",
                           "صابون لوكس",           "مياه معدنية ١٫٥ لتر", "بسكويت"};
    for (int i = 0; i < 12; ++i) {
        const QString id = "p" + QString::number(i);
        // Product i gets quantity (40 - 3i) × 1000 + 250i and revenue (40 - 3i) × 2150: for i = 11
        // that is 7000 + 2750 = 9750 and 15050.
        r.products[id] = {.productId = id,
                          .name = QString::fromUtf8(names[i]),
                          .qty = (40 - 3 * i) * 1000 + 250 * i,
                          .revenue = (40 - 3 * i) * 2150};
    }
    const print::Blocks doc = docs().dayReport(r, "تقرير الشهر");
    const QList<print::Blocks> pages = BlockRenderer::paginate(doc, kWidthA4, kScaleA4);
    // Exactly two pages are required, so a layout change that moves the page break fails here,
    // before any picture is compared.
    ASSERT_EQ(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Each page is drawn with a margin of 10 and the fixed A4 height, so it becomes a full
        // page image cut at the bottom.
        expectGolden(BlockRenderer::renderImage(pages[i], kWidthA4, kScaleA4, 10, BlockRenderer::kA4Height),
                     QStringLiteral("period_report_a4_page%1").arg(i + 1));
    }
}

// The test page's codes decode to what they carry, on the 80 mm roll and on the 58 mm one.
TEST_F(PapersGoldenTest, TestPageCodesReadBack) {
    // Both rolls are checked, since the 58 mm scale of 2/3 makes the codes smaller.
    for (const auto& [width, scale] : {std::pair{kWidth80, 1.0}, std::pair{384, 2.0 / 3.0}}) {
        SCOPED_TRACE(width);
        QStringList read;
        for (const print_test::Decoded& d :
             print_test::decodeAll(BlockRenderer::renderImage(docs().testPage(), width, scale)))
            read.append(d.type + ": " + d.data);
        // Sorting makes the check independent of the order in which zbar reports the codes.
        read.sort();
        EXPECT_EQ(read, (QStringList{"EAN-13: " + DocBuilder::testPageBarcode(),
                                     "QR-Code: " + DocBuilder::testPageQr()}));
    }
}

// The Z report of a closed shift with a short drawer, on the 80 mm roll.
TEST_F(PapersGoldenTest, ZReport) {
    // morning() supplies the closed shift whose drawer comes up short.
    const services::ShiftSummary s = shifttest::morning();
    expectGolden(BlockRenderer::renderImage(docs().shiftReport(s, true), kWidth80, 1.0), "shift_z_report_80");
}

// Both labels fitted on 50 x 30 mm (400 x 240 dots), their barcodes read back off the label.
TEST_F(PapersGoldenTest, LabelsOnFiftyByThirty) {
    const data::Product cheese{.id = "p1",
                               .name = "جبنة رومي",
                               .plu = "42",
                               .unit = "kg",
                               .weighted = true,
                               .price = 24000,
                               .shelfLifeDays = 10};
    const data::Product tea{
        .id = "p2", .name = "شاي العروسة ٢٥٠ جم", .barcode = "6221000123450", .price = 3275};
    // Each entry holds the label's blocks, the golden picture's name and the single EAN-13 value
    // expected back from it.
    const struct {
        print::Blocks doc;
        const char* golden;
        const char* reads;
    } labels[] = {{docs().weighLabel(cheese, 1250).doc, "label_weigh_50x30", "2000042012502"},
                  {docs().shelfLabel(tea), "label_shelf_50x30", "6221000123450"}};
    for (const auto& label : labels) {
        SCOPED_TRACE(label.golden);
        // renderLabel fits the blocks onto 400 × 240 dots and returns PNG bytes, which are decoded
        // here for comparison and reading.
        const QImage image = QImage::fromData(print::renderLabel(label.doc, 400, 240).png);
        ASSERT_EQ(image.size(), QSize(400, 240));
        expectGolden(image, label.golden);
        QStringList read;
        for (const print_test::Decoded& d : print_test::decodeAll(image)) read.append(d.type + ": " + d.data);
        // Exactly one code must be read back, so a second or a missing barcode fails.
        EXPECT_EQ(read, QStringList{QString("EAN-13: ") + label.reads});
    }
}

}  // namespace
