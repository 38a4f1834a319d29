// Receipts drawn to pixels and compared with reviewed images in golden/, and their codes read
// back with zbar. With TOVRA_UPDATE_GOLDENS=1 the images are written instead of compared.
#include "services/print/doc_builder.h"

#include "golden_support.h"
#include "platform/clock.h"
#include "print_test_support.h"
#include "receipt_test_support.h"
#include "services/print/block_renderer.h"
#include "services/print/blocks.h"
#include "services/print/zatca.h"
#include "zbar_reader.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using print::DocBuilder;

// The 80 mm roll is drawn 576 dots wide at scale 1, and the 58 mm roll 384 dots wide at 2/3.
constexpr int kReceiptWidth80 = 576;
constexpr int kWidth58 = 384;
constexpr double kScale58 = 2.0 / 3.0;

const qint64 kTs = receipttest::kSaleTs;

using print_test::expectGolden;
using receipttest::saleLine;

class ReceiptGoldenTest : public print_test::PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        print::LogoBlock::preload(QString());  // the program's own receipt image, no shop logo
    }
    // Keys are turned into QStrings as Latin-1 and stored in a single setMany call.
    void set(std::initializer_list<std::pair<const char*, Value>> entries) {
        ValueMap m;
        for (const auto& [k, v] : entries) m.insert(QString::fromLatin1(k), v);
        _fx.settings().setMany(m);
    }
    DocBuilder docs() { return DocBuilder(_fx.settings()); }

    // _clock must be declared before _scopedClock, because members are built in declaration order
    // and the scoped clock is built from it.
    receipttest::SettingsFixture _fx;
    platform::FixedClock _clock{kTs};
    platform::ScopedClock _scopedClock{_clock};
};

TEST_F(ReceiptGoldenTest, SampleReceiptEgyptOnBothRolls) {
    set({{"storeName", "سوبر ماركت النور"},
         {"storeAddress", "١٢ شارع التحرير، الدقي"},
         {"storePhone", "01012345678"},
         {"shopLinks", Value(ValueList{Value([] {
              // A shop link is a map whose "t" names the kind of link and whose "v" holds its
              // value.
              ValueMap m;
              m.insert("t", "whatsapp");
              m.insert("v", "01012345678");
              return m;
          }())})}});
    const print::Blocks doc = docs().sampleReceipt();
    const QImage roll80 = print::BlockRenderer::renderImage(doc, kReceiptWidth80, 1.0);
    expectGolden(roll80, "receipt_sample_eg_80");
    expectGolden(print::BlockRenderer::renderImage(doc, kWidth58, kScale58), "receipt_sample_eg_58");

    // The invoice barcode and the sale code read back; the shop link too.
    QStringList read;
    // Reading the 80 mm image checks that the drawn codes are scannable, not only that they match
    // the picture.
    for (const print_test::Decoded& d : print_test::decodeAll(roll80)) read.append(d.type + ": " + d.data);
    read.sort();
    // The WhatsApp number 01012345678 comes back as 20 followed by the number without its leading
    // 0.
    EXPECT_EQ(read, (QStringList{"CODE-39: 01-P1-000123",
                                 "QR-Code: TOVRA|01-P1-000123|7800|" + QString::number(kTs),
                                 "QR-Code: https://wa.me/201012345678"}));
}

// A Saudi shop with a tax number gets a QR code in the e-invoice form, which is checked here both
// as text and field by field.
TEST_F(ReceiptGoldenTest, SampleReceiptSaudiCarriesAReadableEInvoiceCode) {
    set({{"country", "sa"},
         {"storeName", "أسواق الريان"},
         {"taxNumber", "310122393500003"},
         {"crNumber", "1010123456"},
         {"currency", "ر.س"},
         {"rcTitle", "فاتورة ضريبية مبسطة"}});
    const QImage roll80 = print::BlockRenderer::renderImage(docs().sampleReceipt(), kReceiptWidth80, 1.0);
    expectGolden(roll80, "receipt_sample_sa_80");

    QByteArray tlvText;
    // The QR code's text is kept; the Saudi sample's expected results include no other QR code.
    for (const print_test::Decoded& d : print_test::decodeAll(roll80))
        if (d.type == u"QR-Code") tlvText = d.data;
    ASSERT_FALSE(tlvText.isEmpty());
    // The decoded text must equal what zatcaQr builds from the same name, time, total 7800 and tax
    // 1017.
    EXPECT_EQ(QString::fromLatin1(tlvText),
              services::zatcaQr("أسواق الريان", QDateTime::fromMSecsSinceEpoch(kTs), 7800, 1017,
                                "310122393500003"));
    // Decoding stops on bad base64, which leaves an empty array and no fields, so the value check
    // below fails.
    const QByteArray tlv = QByteArray::fromBase64(tlvText, QByteArray::AbortOnBase64DecodingErrors);
    QList<QByteArray> values;
    // Each field is a tag byte, a length byte and that many value bytes; tags must run 1, 2, 3 in
    // order, and the loop ends when fewer than two bytes remain.
    for (qsizetype i = 0; i + 2 <= tlv.size();) {
        EXPECT_EQ(int(quint8(tlv[i])), values.size() + 1);
        const int len = quint8(tlv[i + 1]);
        values.append(tlv.mid(i + 2, len));
        i += 2 + len;
    }
    // The amounts in hundredths appear as 78.00 and 10.17, and the time as UTC in ISO form.
    EXPECT_EQ(values, (QList<QByteArray>{QString("أسواق الريان").toUtf8(), "310122393500003",
                                         "2026-03-07T12:05:09Z", "78.00", "10.17"}));
}

TEST_F(ReceiptGoldenTest, ReturnAndReprint) {
    set({{"storeName", "سوبر ماركت النور"}, {"printLogo", false}});
    // A return refers to the sale it undoes through refSaleNo and is paid back here on credit.
    data::Sale ret;
    ret.no = "01-P1-000057";
    ret.kind = "return";
    ret.ts = kTs;
    ret.cashierName = "منى";
    ret.customerId = "c1";
    ret.customerName = "أم أحمد";
    ret.refSaleNo = "01-P1-000051";
    ret.lines = {saleLine("زيت عباد الشمس ١ لتر", 2000, 6500, 1000, "عرض الزيت")};
    ret.subtotal = 13000;
    ret.total = 12000;
    ret.payments = {{"credit", 12000, ""}};
    expectGolden(print::BlockRenderer::renderImage(docs().receipt(ret, -4550), kReceiptWidth80, 1.0),
                 "receipt_return_80");

    // A reprint in English of a sale with a weighed line, a discount, rounding and points.
    print_test::ReceiptLang english("en");
    set({{"storeName", "Al Nour Market"}, {"printLogo", true}, {"rcTitleInv", false}, {"rcNetInv", false}});
    data::Sale sale;
    sale.no = "01-P1-000058";
    sale.ts = kTs;
    sale.cashierName = "Mona";
    sale.customerId = "c2";
    sale.customerName = "Hany";
    // 350 × 24000 / 1000 = 8400 and 3000 × 3150 / 1000 = 9450, which sum to the subtotal of 17850.
    sale.lines = {saleLine("جبنة رومي", 350, 24000, 0, "", 0, true), saleLine("Rice 1kg", 3000, 3150, 450)};
    sale.subtotal = 17850;
    sale.invoiceDiscount = 500;
    sale.rounding = 25;
    // 17850 - 450 - 500 + 25 = 16925.
    sale.total = 16925;
    sale.payments = {{"card", 10000, ""}, {"cash", 10000, ""}};
    // The two payments of 100.00 come to 20000, and 20000 - 16925 = 3075 in change.
    sale.change = 3075;
    sale.pointsEarned = 16;
    expectGolden(print::BlockRenderer::renderImage(docs().receipt(sale, 120000, true), kReceiptWidth80, 1.0),
                 "receipt_reprint_en_80");
}

}  // namespace
