/*
 * Checks the print blocks that DocBuilder makes for sale receipts. lines() turns each block into
 * one text line, and the result is compared with an expected list. The tests cover the sample
 * receipt in both receipt languages, the head and footer under shop settings, body rows for a
 * table of sale and setting changes, titles, tax labels, the choice between the e-invoice QR and
 * the sale QR, reading a scanned code back, shop link codes and the item table's columns. Amounts
 * are integers in hundredths and quantities in thousandths, so 8600 prints as 86.00 and 250 as
 * 0.250. Table tests build a fresh SettingsFixture for each case so that no setting carries over
 * to the next case.
 */
#include "services/print/doc_builder.h"

#include "core/arabic_words.h"
#include "core/i18n.h"
#include "doc_test_support.h"
#include "platform/clock.h"
#include "receipt_test_support.h"
#include "services/print/zatca.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <functional>
#include <stdexcept>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using print::BlockPtr;
using print::Blocks;
using print::DocBuilder;

using doctest::expectLines;
using doctest::lines;
using doctest::utf8;

using receipttest::kSaleTs;
using receipttest::saleLine;

// A cash sale of two lines, one weighed with a promotion.
data::Sale cashSale() {
    data::Sale s;
    s.id = "s1";
    s.no = "01-p1-000042";
    s.ts = kSaleTs;
    s.cashierName = "منى";
    // Rice is 2000 thousandths at 1550, which prints as 2 × 15.50 = 31.00. The cheese is 0.250 ×
    // 240.00 = 60.00, with a discount of 500 that prints as -5.00 under the promotion's name.
    s.lines = {saleLine("أرز", 2000, 1550), saleLine("جبنة رومي", 250, 24000, 500, "عرض الجبن", 0, true)};
    s.payments = {{"cash", 10000, ""}};
    // The subtotal is 31.00 + 60.00 = 91.00 before the line discount; the total is 86.00 after it.
    s.subtotal = 9100;
    s.total = 8600;
    s.paid = 8600;
    // The change is the 100.00 handed over minus the 86.00 total.
    s.change = 1400;
    return s;
}

// Real settings in a temporary folder, on the clock of the sale.
class ReceiptTest : public doctest::DocTest {};

// sampleReceipt prints fixed sample content and does not use cashSale, so only the settings and
// the receipt language change its lines.
TEST_F(ReceiptTest, SampleReceiptWholeInBothLanguages) {
    const QString ts = QString::number(kSaleTs);
    // The amount in words comes from tafqeet itself, so the expectation follows whatever wording
    // that function produces for 78.00.
    const QString words = core::tafqeet(7800);
    const QStringList arabic = utf8({
                                   "logo(56)",
                                   "text(سوبر ماركت توفرا, 30, bold)",
                                   "space(4)",
                                   "text(فاتورة بيع, 26, bold, inverted)",
                                   "space(4)",
                                   "row(رقم الفاتورة / 01-P1-000123, 22, bold)",
                                   "row(التاريخ / 07/03/2026  02:05 م, 22)",
                                   "row(الكاشير / اسم الكاشير, 22)",
                                   "row(العميل / اسم العميل, 22)",
                                   "divider(dashed)",
                                   "cols(الصنف | الكمية | السعر | الإجمالي, 19, header)",
                                   "cols(صنف تجريبي 1 | 2 | 20.00 | 40.00, 20)",
                                   "cols(صنف تجريبي 2 | 1 | 38.00 | 38.00, 20)",
                                   "divider(dashed)",
                                   "row(عدد الأصناف / 2, 19)",
                                   "row(الإجمالي / 78.00, 22)",
                                   "space(2)",
                                   "text(الصافي  78.00 ج.م, 30, bold, inverted)",
                               }) +
                               QStringList{"text(" + words + ", 17)"} +
                               utf8({
                                   "divider(dashed)",
                                   "row(نقدي / 100.00, 20)",
                                   "row(الباقي للعميل / 22.00, 22, bold)",
                                   "space(6)",
                                   "barcode(01-P1-000123, code39, 54)",
                               }) +
                               QStringList{"qr(TOVRA|01-P1-000123|7800|" + ts + ", 130)"} +
                               utf8({
                                   "divider(dashed)",
                                   "text(شكراً لزيارتكم — كل توفرا محسوب, 20)",
                                   "text(توفرا — كل توفرا محسوب, 16)",
                                   "space(18)",
                               });
    // With default settings every line is compared in order, from the logo to the closing
    // space(18).
    expectLines(lines(docs().sampleReceipt()), arabic);

    // In English the fixed texts and the defaults of unset settings change; the amount in words
    // stays Arabic, and the screens stay Arabic.
    i18n::setReceiptLang("en");
    // The codes, the numbers and the amount in words are the same as in Arabic; only the fixed
    // labels and the unset defaults differ.
    const QStringList english = QStringList{
        "logo(56)",
        "text(Tovra Supermarket, 30, bold)",
        "space(4)",
        "text(Sales invoice, 26, bold, inverted)",
        "space(4)",
        "row(Invoice number / 01-P1-000123, 22, bold)",
        "row(Date / 07/03/2026  02:05 PM, 22)",
        "row(Cashier / Cashier name, 22)",
        "row(Customer / Customer name, 22)",
        "divider(dashed)",
        "cols(Item | Qty | Price | Total, 19, header)",
        "cols(Sample item 1 | 2 | 20.00 | 40.00, 20)",
        "cols(Sample item 2 | 1 | 38.00 | 38.00, 20)",
        "divider(dashed)",
        "row(Item count / 2, 19)",
        "row(Total / 78.00, 22)",
        "space(2)",
        "text(Net  78.00 EGP, 30, bold, inverted)",
        "text(" + words + ", 17)",
        "divider(dashed)",
        "row(Cash / 100.00, 20)",
        "row(Change due / 22.00, 22, bold)",
        "space(6)",
        "barcode(01-P1-000123, code39, 54)",
        "qr(TOVRA|01-P1-000123|7800|" + ts + ", 130)",
        "divider(dashed)",
        "text(Thanks for your visit — every penny counts, 20)",
        "text(Tovra — Every penny counts, 16)",
        "space(18)",
    };
    expectLines(lines(docs().sampleReceipt()), english);
    // Changing the receipt language leaves the app language and tr() in Arabic.
    EXPECT_EQ(i18n::appLang(), "ar");
    EXPECT_EQ(i18n::tr("الصافي"), "الصافي");

    // Stored shop texts print as stored in either language.
    set({{"storeName", "بقالة النور"}, {"receiptFooter", "نورتونا"}, {"currency", "جنيه"}});
    // The stored currency replaces the English default, so the English net row ends in the stored
    // Arabic word.
    const QStringList stored = lines(docs().sampleReceipt());
    EXPECT_TRUE(stored.contains("text(بقالة النور, 30, bold)"));
    EXPECT_TRUE(stored.contains("text(Net  78.00 جنيه, 30, bold, inverted)"));
    EXPECT_TRUE(stored.contains("text(نورتونا, 20)"));
}

TEST_F(ReceiptTest, HeadRowsFollowTheShopDetails) {
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, Value>> settings;
        QStringList head;
    } cases[] = {
        {"a shop logo takes its size",
         {{"shopLogo", "iVBORw0KGgo="}, {"logoSize", 90}, {"storeName", "نور"}},
         utf8({"logo(90)", "text(نور, 30, bold)", "space(4)", "text(T, 26, bold, inverted)", "space(4)"})},
        {"without a shop logo the size is 56 whatever logoSize holds",
         {{"logoSize", 90}, {"storeName", "نور"}, {"rcNameSize", 40}, {"rcTitleInv", false}},
         utf8({"logo(56)", "text(نور, 40, bold)", "space(4)", "text(T, 26, bold)", "space(4)"})},
        {"no logo, a blank name",
         {{"printLogo", false}, {"storeName", "   "}},
         utf8({"space(4)", "text(T, 26, bold, inverted)", "space(4)"})},
        {"egypt: the tax number prints, the commercial registration does not",
         {{"printLogo", false},
          {"storeName", "نور"},
          {"storeAddress", "شارع ٩"},
          {"storePhone", "0223456789"},
          {"taxNumber", "123-456-789"},
          {"crNumber", "555"},
          {"receiptHeader", "أهلاً بيك"}},
         utf8({"text(نور, 30, bold)", "text(شارع ٩, 20)", "text(ت: 0223456789, 20)",
               "text(الرقم الضريبي: 123-456-789, 20)", "text(أهلاً بيك, 20)", "space(4)",
               "text(T, 26, bold, inverted)", "space(4)"})},
        {"saudi arabia: both",
         {{"printLogo", false},
          {"storeName", "نور"},
          {"country", "sa"},
          {"taxNumber", "310122393500003"},
          {"crNumber", "1010"}},
         utf8({"text(نور, 30, bold)", "text(الرقم الضريبي: 310122393500003, 20)",
               "text(السجل التجاري: 1010, 20)", "space(4)", "text(T, 26, bold, inverted)", "space(4)"})},
    };
    // Each case gets its own fixture, so a logo or name from an earlier case cannot leak into a
    // later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receipttest::SettingsFixture fx;
        ValueMap m;
        // The keys are plain ASCII literals, so fromLatin1 gives the exact setting names.
        for (const auto& [k, v] : c.settings) m.insert(QString::fromLatin1(k), v);
        fx.settings().setMany(m);
        // _head is called directly with the title "T", so the expected lines isolate the shop
        // details around it.
        expectLines(lines(DocBuilder(fx.settings())._head("T")), c.head);
    }
    // A subtitle goes under the title.
    set({{"printLogo", false}, {"storeName", ""}});
    // A blank store name and no logo leave only the spacing, the title and the subtitle at size
    // 20.
    expectLines(lines(docs()._head("T", QString("S"))),
                {"space(4)", "text(T, 26, bold, inverted)", "text(S, 20)", "space(4)"});
}

TEST_F(ReceiptTest, FooterLines) {
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, Value>> settings;
        QStringList footer;
    } cases[] = {
        {"defaults",
         {},
         utf8({"divider(dashed)", "text(شكراً لزيارتكم — كل توفرا محسوب, 20)", "text(توفرا — كل توفرا محسوب, 16)",
               "space(18)"})},
        {"blank footer, no brand",
         {{"receiptFooter", "  "}, {"rcBrandLine", false}},
         utf8({"divider(dashed)", "space(18)"})},
        {"own footer",
         {{"receiptFooter", " مع السلامة "}},
         utf8({"divider(dashed)", "text( مع السلامة , 20)", "text(توفرا — كل توفرا محسوب, 16)", "space(18)"})},
    };
    // Defaults print the shop footer and the brand line. A footer made only of spaces counts as
    // blank and is left out. A footer with words prints untrimmed, with its spaces kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receipttest::SettingsFixture fx;
        ValueMap m;
        for (const auto& [k, v] : c.settings) m.insert(QString::fromLatin1(k), v);
        fx.settings().setMany(m);
        expectLines(lines(DocBuilder(fx.settings())._footer()), c.footer);
    }
}

// The lines of a receipt between the head and the codes, for a table of sale and setting changes.
QStringList body(const Blocks& doc) {
    const QStringList all = lines(doc);
    const qsizetype title = all.indexOf(QRegularExpression("text\\(.*, 26, bold.*"));
    const qsizetype from = title + 2;  // after the title and the head's closing space
    const qsizetype to = all.indexOf(QStringLiteral("space(6)"));
    return all.mid(from, to - from);
}

TEST_F(ReceiptTest, BodyRowsAndTheirConditions) {
    set({{"printLogo", false}});
    const QString date = "row(التاريخ / 07/03/2026  02:05 م, 22)";
    const struct {
        const char* name;
        std::function<void(data::Sale&)> sale;
        std::initializer_list<std::pair<const char*, Value>> settings;
        std::optional<qint64> balance;
        bool reprint;
        QStringList body;
    } cases[] = {
        {"a cash sale with a discounted weighed line",
         nullptr,
         {},
         std::nullopt,
         false,
         utf8({"row(رقم الفاتورة / 01-p1-000042, 22, bold)"}) + QStringList{date} +
             utf8({"row(الكاشير / منى, 22)", "divider(dashed)",
                   "cols(الصنف | الكمية | السعر | الإجمالي, 19, header)", "cols(أرز | 2 | 15.50 | 31.00, 20)",
                   "cols(جبنة رومي | 0.250 | 240.00 | 60.00, 20)", "cols(   عرض الجبن |  |  | -5.00, 17)",
                   "divider(dashed)", "row(عدد الأصناف / 2, 19)", "row(الإجمالي / 91.00, 22)", "space(2)",
                   "text(الصافي  86.00 ج.م, 30, bold, inverted)"}) +
             QStringList{"text(" + core::tafqeet(8600) + ", 17)"} +
             utf8({"divider(dashed)", "row(نقدي / 100.00, 20)", "row(الباقي للعميل / 14.00, 22, bold)"})},
        {"a return on credit of a customer, reprinted, everything optional shown",
         [](data::Sale& s) {
             // A return shows the original invoice number, uses the return label for the net, and
             // never prints earned points.
             s.kind = "return";
             s.refSaleNo = "01-P1-000040";
             s.customerId = "c1";
             s.customerName = "أم أحمد";
             // This line has no promotion name, so its discount of 50 prints as the generic
             // discount row at -0.50.
             s.lines = {saleLine("زيت", 1000, 6000, 50)};
             s.subtotal = 6000;
             s.invoiceDiscount = 300;
             s.tax = 700;
             s.rounding = -25;
             s.total = 5625;
             // Credit prints under its Arabic label and the unknown method "gift" under its own
             // key, with 1 as 0.01. A change of zero prints no change row.
             s.payments = {{"credit", 5625, ""}, {"gift", 1, ""}};
             s.change = 0;
             s.pointsEarned = 3;  // never on a return
             s.pricesIncludeTax = false;
         },
         {{"printTafqeet", false}, {"rcNetInv", false}, {"pricesIncludeTax", false}},
         -12345,
         true,
         utf8({"text(*** نسخة مكررة ***, 22, bold)", "row(رقم الفاتورة / 01-p1-000042, 22, bold)"}) +
             QStringList{date} +
             utf8({"row(الكاشير / منى, 22)", "row(العميل / أم أحمد, 22)",
                   "row(عن الفاتورة / 01-P1-000040, 22)", "divider(dashed)",
                   "cols(الصنف | الكمية | السعر | الإجمالي, 19, header)", "cols(زيت | 1 | 60.00 | 60.00, 20)",
                   "cols(   خصم |  |  | -0.50, 17)", "divider(dashed)", "row(عدد الأصناف / 1, 19)",
                   "row(الإجمالي / 60.00, 22)", "row(الخصم / -3.00, 22)", "row(الضريبة / 7.00, 19)",
                   "row(التقريب / -0.25, 19)", "space(2)", "text(المرتجع  56.25 ج.م, 30, bold)",
                   "divider(dashed)", "row(آجل / 56.25, 20)", "row(gift / 0.01, 20)",
                   "row(رصيد العميل الحالي / -123.45, 20, bold)"})},
        {"sections switched off; points and a positive rounding on a sale",
         [](data::Sale& s) {
             // The customer name is set but rcCustomer is off, so no customer row prints.
             s.customerId = "c1";
             s.customerName = "أم أحمد";
             // A positive rounding prints with an explicit plus sign, as +0.25.
             s.rounding = 25;
             s.tax = 1100;
             // Points print after the payments divider even with rcPayments off. rcItemSize 24
             // enlarges the item rows, but the promotion row stays at 17.
             s.pointsEarned = 8;
         },
         {{"rcCashier", false},
          {"rcCustomer", false},
          {"printItemsCount", false},
          {"rcPayments", false},
          {"printTafqeet", false},
          {"rcItemSize", 24}},
         0,  // a zero balance prints nothing
         false,
         utf8({"row(رقم الفاتورة / 01-p1-000042, 22, bold)"}) + QStringList{date} +
             utf8({"divider(dashed)", "cols(الصنف | الكمية | السعر | الإجمالي, 19, header)",
                   "cols(أرز | 2 | 15.50 | 31.00, 24)", "cols(جبنة رومي | 0.250 | 240.00 | 60.00, 24)",
                   "cols(   عرض الجبن |  |  | -5.00, 17)", "divider(dashed)", "row(الإجمالي / 91.00, 22)",
                   "row(منها ضريبة / 11.00, 19)", "row(التقريب / +0.25, 19)", "space(2)",
                   "text(الصافي  86.00 ج.م, 30, bold, inverted)", "divider(dashed)",
                   "row(نقاط مكتسبة / 8, 19)"})},
        {"a balance without a customer id prints nothing; a custom title stays out of the body",
         [](data::Sale& s) { s.customerName = "زبون"; },
         {{"rcPayments", false}, {"printTafqeet", false}, {"printItemsCount", false}},
         5000,
         false,
         utf8({"row(رقم الفاتورة / 01-p1-000042, 22, bold)"}) + QStringList{date} +
             utf8({"row(الكاشير / منى, 22)", "row(العميل / زبون, 22)", "divider(dashed)",
                   "cols(الصنف | الكمية | السعر | الإجمالي, 19, header)", "cols(أرز | 2 | 15.50 | 31.00, 20)",
                   "cols(جبنة رومي | 0.250 | 240.00 | 60.00, 20)", "cols(   عرض الجبن |  |  | -5.00, 17)",
                   "divider(dashed)", "row(الإجمالي / 91.00, 22)", "space(2)",
                   "text(الصافي  86.00 ج.م, 30, bold, inverted)", "divider(dashed)"})},
    };
    // The last case has a balance of 5000 but no customer id, so no balance row prints.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receipttest::SettingsFixture fx;
        ValueMap m;
        // Each fresh fixture also needs the logo turned off, so the head has the same shape for
        // body() in every case.
        m.insert("printLogo", false);
        for (const auto& [k, v] : c.settings) m.insert(QString::fromLatin1(k), v);
        fx.settings().setMany(m);
        data::Sale sale = cashSale();
        // A null mutator keeps the plain cash sale.
        if (c.sale) c.sale(sale);
        expectLines(body(DocBuilder(fx.settings()).receipt(sale, c.balance, c.reprint)), c.body);
    }
}

TEST_F(ReceiptTest, TitleOfSalesAndReturns) {
    const struct {
        const char* rcTitle;
        const char* kind;
        const char* title;
    } cases[] = {
        {"", "sale", "فاتورة بيع"},
        {"   ", "sale", "فاتورة بيع"},
        {"  فاتورة ضريبية مبسطة ", "sale", "فاتورة ضريبية مبسطة"},
        {"فاتورة ضريبية مبسطة", "return", "فاتورة مرتجع"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rcTitle);
        set({{"rcTitle", c.rcTitle}, {"printLogo", false}, {"storeName", ""}});
        data::Sale sale = cashSale();
        sale.kind = c.kind;
        EXPECT_EQ(lines(docs().receipt(sale))[1],
                  "text(" + QString::fromUtf8(c.title) + ", 26, bold, inverted)");
    }
}

// Outside Saudi Arabia the label says how the sale itself was priced: a sale reprinted after the
// shop switched between tax inside and tax on top keeps its own words.
TEST_F(ReceiptTest, TaxLabelByCountryAndTheSalesOwnPricing) {
    // In Saudi Arabia the label names the highest line rate in hundredths of a percent: {0, 1500,
    // 500} gives 15%, 1250 prints as 12%, and no lines give 0%. In Egypt the label follows only
    // the sale's own pricesIncludeTax and ignores the current setting.
    const struct {
        const char* country;
        bool salePricesIncludeTax;
        bool settingNow;
        QList<qint64> rates;
        const char* label;
    } cases[] = {
        {"sa", true, true, {0, 1500, 500}, "ضريبة القيمة المضافة 15%"},
        {"sa", false, false, {1250}, "ضريبة القيمة المضافة 12%"},
        {"sa", true, true, {}, "ضريبة القيمة المضافة 0%"},
        {"eg", true, true, {1400}, "منها ضريبة"},
        {"eg", false, false, {1400}, "الضريبة"},
        {"eg", false, true, {1400}, "الضريبة"},
        {"eg", true, false, {1400}, "منها ضريبة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.settingNow ? ", inside now" : ", on top now"));
        set({{"country", c.country}, {"pricesIncludeTax", c.settingNow}});
        data::Sale sale = cashSale();
        sale.pricesIncludeTax = c.salePricesIncludeTax;
        // The lines are cleared so that only this case's rates can decide the Saudi percentage.
        sale.lines.clear();
        for (qint64 r : c.rates) sale.lines.append(saleLine("صنف", 1000, 100, 0, "", r));
        sale.tax = 1234;
        EXPECT_TRUE(
            lines(docs().receipt(sale)).contains("row(" + QString::fromUtf8(c.label) + " / 12.34, 19)"));
        // With zero tax, no row may show 0.00 at size 19, so the tax row must be left out rather
        // than printed empty.
        sale.tax = 0;
        for (const QString& l : lines(docs().receipt(sale)))
            EXPECT_FALSE(l.contains("/ 0.00, 19)")) << l.toStdString();
    }
    i18n::setReceiptLang("en");
    set({{"country", "sa"}});
    data::Sale sale = cashSale();
    sale.lines = {saleLine("x", 1000, 100, 0, "", 1500)};
    sale.tax = 15;
    // In English the Saudi label becomes VAT with the same percentage, and 15 prints as 0.15.
    EXPECT_TRUE(lines(docs().receipt(sale)).contains("row(VAT 15% / 0.15, 19)"));
}

TEST_F(ReceiptTest, ZatcaCodeOrSaleCode) {
    const data::Sale sale = cashSale();
    // The sale code joins the brand, the invoice number as stored, the total in hundredths and the
    // sale time in milliseconds. The barcode, by contrast, prints the number in upper case.
    const QString saleQr = "TOVRA|01-p1-000042|8600|" + QString::number(kSaleTs);
    // Built from the same store name, time, total, zero tax and tax number as the receipt, so the
    // lines must match character for character. The padded tax number in one case shows that the
    // builder trims it.
    const QString zatca =
        services::zatcaQr("نور", QDateTime::fromMSecsSinceEpoch(kSaleTs), 8600, 0, "310122393500003");
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, Value>> settings;
        QStringList codes;  // the barcode and QR lines
    } cases[] = {
        {"egypt", {}, {"barcode(01-P1-000042, code39, 54)", "qr(" + saleQr + ", 130)"}},
        {"egypt, codes off", {{"rcBarcode", false}, {"printQr", false}}, {}},
        {"egypt with a tax number",
         {{"taxNumber", "310122393500003"}, {"rcQrSize", 100}, {"rcBarcodeH", 40}},
         {"barcode(01-P1-000042, code39, 40)", "qr(" + saleQr + ", 100)"}},
        {"saudi with a tax number: the e-invoice code even with the sale code off, at least 130",
         {{"country", "sa"}, {"taxNumber", " 310122393500003 "}, {"printQr", false}, {"rcQrSize", 100}},
         {"barcode(01-P1-000042, code39, 54)", "qr(" + zatca + ", 130)"}},
        {"saudi, a larger size is kept",
         {{"country", "sa"}, {"taxNumber", "310122393500003"}, {"rcQrSize", 150}},
         {"barcode(01-P1-000042, code39, 54)", "qr(" + zatca + ", 150)"}},
        {"saudi without a tax number: the sale code",
         {{"country", "sa"}, {"taxNumber", "  "}},
         {"barcode(01-P1-000042, code39, 54)", "qr(" + saleQr + ", 130)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receipttest::SettingsFixture fx;
        ValueMap m;
        // Every case shares this store name, because the e-invoice payload includes it.
        m.insert("storeName", "نور");
        for (const auto& [k, v] : c.settings) m.insert(QString::fromLatin1(k), v);
        fx.settings().setMany(m);
        QStringList codes;
        // Only the barcode and QR lines are kept, so an empty expected list means neither code
        // printed. In Egypt a tax number still keeps the sale code; in Saudi Arabia it switches to
        // the e-invoice code, raises a smaller size to 130 and keeps a larger one.
        for (const QString& l : lines(DocBuilder(fx.settings()).receipt(sale)))
            if (l.startsWith("barcode(") || l.startsWith("qr(")) codes.append(l);
        expectLines(codes, c.codes);
    }
}

TEST_F(ReceiptTest, SaleCodeReadsBackAsTheInvoiceNumber) {
    const data::Sale sale = cashSale();
    // The scan is trimmed, and the invoice number is taken back out of the sale code's text. A
    // plain number comes back trimmed, and a prefix with nothing after it gives an empty string.
    EXPECT_EQ(DocBuilder::invoiceNoFromScan(" " + DocBuilder::saleQrText(sale) + "\n"), sale.no);
    EXPECT_EQ(DocBuilder::invoiceNoFromScan(" 01-P1-000042 "), "01-P1-000042");
    EXPECT_EQ(DocBuilder::invoiceNoFromScan("TOVRA|"), "");
}

TEST_F(ReceiptTest, ShopLinkCodes) {
    // Builds one link entry as a map of type t, value v and caption c, matching the shape stored
    // in shopLinks.
    auto link = [](const char* t, const char* v, const char* c = "") {
        ValueMap m;
        m.insert("t", t);
        m.insert("v", v);
        m.insert("c", c);
        return Value(m);
    };
    const struct {
        const char* name;
        Value links;
        QStringList blocks;
    } cases[] = {
        {"unset", Value(), {}},
        {"only blank values", Value(ValueList{link("phone", " "), link("text", "")}), {}},
        {"one link: 150 with the type's caption", Value(ValueList{link("whatsapp", "01012345678", "  ")}),
         utf8({"divider(dashed)", "qrRow(150: https://wa.me/201012345678 [اطلب على واتساب])"})},
        {"several: 120, own captions trimmed, blank ones skipped, all kept for the row",
         Value(ValueList{link("facebook", "@tovra", " صفحتنا "), link("phone", ""),
                         link("location", "30.1,31.2"), link("text", "أهلاً"), link("nosuch", "x")}),
         utf8({"divider(dashed)",
               "qrRow(120: https://www.facebook.com/tovra [صفحتنا]; https://maps.google.com/?q=30.1,31.2 "
               "[لوكيشن "
               "المحل]; أهلاً []; x [])"})},
    };
    // When no link has a value, nothing prints at all, not even the divider. One link prints at
    // 150 and several at 120. A WhatsApp number 01012345678 becomes wa.me/201012345678. Unknown
    // types and text links print their value with an empty caption.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes straight to the fixture's settings, so docs() reads the new links on the next
        // call.
        settings().set("shopLinks", c.links);
        expectLines(lines(docs().shopQrs()), c.blocks);
    }
    // The captions of the link types come in the language of their first use (the screen's).
    i18n::setReceiptLang("en");
    settings().set("shopLinks", Value(ValueList{link("whatsapp", "01012345678")}));
    EXPECT_EQ(lines(docs().shopQrs()).value(1), "qrRow(150: https://wa.me/201012345678 [اطلب على واتساب])");
}

TEST_F(ReceiptTest, SaudiSampleReceipt) {
    set({{"country", "sa"},
         {"taxNumber", "310122393500003"},
         {"currency", "ر.س"},
         {"branch", "02"},
         {"deviceId", "K7"}});
    const QStringList doc = lines(docs().sampleReceipt());
    // The branch and the device id make the invoice prefix 02-K7.
    EXPECT_TRUE(doc.contains("row(رقم الفاتورة / 02-K7-000123, 22, bold)"));
    // VAT inside a 78.00 total at 15% is 7800 × 15 / 115 = 1017.39, which prints as 10.17.
    EXPECT_TRUE(doc.contains("row(ضريبة القيمة المضافة 15% / 10.17, 19)"));
    EXPECT_TRUE(doc.contains("text(الصافي  78.00 ر.س, 30, bold, inverted)"));
    // The Saudi receipt asks tafqeet for its words with the second argument set to true.
    EXPECT_TRUE(doc.contains("text(" + core::tafqeet(7800, true) + ", 17)"));
    const QString zatca = services::zatcaQr("سوبر ماركت توفرا", QDateTime::fromMSecsSinceEpoch(kSaleTs), 7800,
                                            1017, "310122393500003");
    EXPECT_TRUE(doc.contains("qr(" + zatca + ", 130)"));
}

TEST_F(ReceiptTest, ItemTableColumns) {
    // Walks the typed blocks rather than the text lines, because column weights and alignments do
    // not appear in the text form.
    const Blocks doc = docs().receipt(cashSale());
    int tables = 0;
    for (const BlockPtr& b : doc) {
        if (const auto* c = print::blockAs<print::ColsBlock>(b)) {
            ++tables;
            EXPECT_EQ(c->weights, (QList<double>{5.0, 1.7, 1.8, 2.1}));
            EXPECT_EQ(c->aligns, (QList<print::TextAlign>{print::TextAlign::start, print::TextAlign::center,
                                                          print::TextAlign::center, print::TextAlign::end}));
        }
    }
    // Four column blocks: the header, the two item lines and the one promotion line.
    EXPECT_EQ(tables, 4);  // header, two lines, one discount
}

}  // namespace
