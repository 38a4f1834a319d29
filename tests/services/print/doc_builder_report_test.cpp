// The period report and the printer test page, read back block by block in both receipt
// languages.
#include "core/money.h"
#include "doc_test_support.h"
#include "services/history/period_report.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace {

using doctest::expectLines;
using doctest::framed;
using doctest::lines;

// Builds the instant from Cairo local time, so the report prints 01/03 and 07/03 whatever the
// machine's own zone is.
qint64 cairo(QDate day, QTime at) {
    return QDateTime(day, at, QTimeZone("Africa/Cairo")).toMSecsSinceEpoch();
}

// The first week of March 2026 with twelve products sold.
services::PeriodReport week() {
    services::PeriodReport r;
    r.from = cairo(QDate(2026, 3, 1), QTime(0, 0));
    r.to = cairo(QDate(2026, 3, 7), QTime(23, 59, 59, 999));
    r.salesCount = 38;
    // 12,450.75 of sales less 120.00 of returns gives a net of 12,330.75, the same as cash plus
    // card. Less a cost of 9,000.00 this leaves a gross profit of 3,330.75. Less 500.00 of
    // expenses and 25.00 of losses it leaves a net profit of 2,805.75. The 35.00 of discounts is
    // shown but not subtracted.
    r.salesTotal = 1245075;
    r.returnsCount = 2;
    r.returnsTotal = 12000;
    r.discount = 3500;
    r.cost = 900000;
    r.expenses = 50000;
    r.losses = 2500;
    r.byMethod["cash"] = 1000000;
    r.byMethod["card"] = 233075;
    // Quantity and revenue both grow with i, so product 12 comes first in either order.
    for (int i = 1; i <= 12; ++i) {
        const QString id = "p" + QString::number(i);
        r.products[id] = {
            .productId = id, .name = "صنف " + QString::number(i), .qty = i * 1500, .revenue = i * 1000};
    }
    return r;
}

// Counts down from `from` to `to` inclusive and formats with the same money and quantity helpers,
// so 12 to 3 gives the ten rows the report keeps.
QStringList topRows(int from, int to) {
    QStringList rows;
    for (int i = from; i >= to; --i)
        rows.append(QString::fromUtf8("cols(صنف %1 | %2 | %3, 19)")
                        .arg(i)
                        .arg(core::fmtQty(i * 1500))
                        .arg(core::fmtMoney(i * 1000)));
    return rows;
}

class ReportTest : public doctest::DocTest {};

TEST_F(ReportTest, PeriodReportInBothLanguages) {
    const QString range = "01/03/2026 → 07/03/2026";
    const QStringList arabic = framed(
        false, "تقرير الأسبوع",
        QStringList{
            "row(عدد الفواتير / 38, 22)", "row(المبيعات / 12,450.75, 22)", "row(المرتجعات / -120.00, 22)",
            "row(الصافي / 12,330.75, 24, bold)", "row(الضريبة / 0.00, 19)", "row(الخصومات / 35.00, 19)",
            "divider(dashed)", "row(تكلفة البضاعة / 9,000.00, 22)", "row(مجمل الربح / 3,330.75, 22, bold)",
            "row(المصروفات / -500.00, 22)", "row(خسائر مخزون / -25.00, 22)",
            "row(فروق الدرج / 0.00, 22)", "text(صافي الربح  2,805.75, 28, bold, inverted)", "divider(dashed)", "row(نقدي / 10,000.00, 22)",
            "row(كارت / 2,330.75, 22)", "divider(dashed)", "text(الأكثر مبيعاً, 22, bold, start)"} +
            topRows(12, 3),
        range);
    expectLines(lines(docs().dayReport(week(), "تقرير الأسبوع")), arabic);

    i18n::setReceiptLang("en");
    const QStringList english = framed(
        true, "This week",
        QStringList{"row(Invoice count / 38, 22)", "row(Sales / 12,450.75, 22)", "row(Returns / -120.00, 22)",
                    "row(Net / 12,330.75, 24, bold)", "row(Tax / 0.00, 19)", "row(Discounts / 35.00, 19)",
                    "divider(dashed)", "row(Cost of goods / 9,000.00, 22)",
                    "row(Gross profit / 3,330.75, 22, bold)", "row(Expenses / -500.00, 22)",
                    "row(Stock losses / -25.00, 22)", "row(Drawer differences / 0.00, 22)",
                    "text(Net profit  2,805.75, 28, bold, inverted)",
                    "divider(dashed)", "row(Cash / 10,000.00, 22)", "row(Card / 2,330.75, 22)",
                    "divider(dashed)", "text(Best sellers, 22, bold, start)"} +
            topRows(12, 3),
        range);
    expectLines(lines(docs().dayReport(week(), "This week")), english);
}

// A period without sales shows every figure as 0.00, an unknown method by its key, and the
// best-sellers heading alone.
TEST_F(ReportTest, PeriodWithoutSales) {
    services::PeriodReport r;
    // When from and to are the same instant, the range prints the same date on both sides.
    r.from = r.to = cairo(QDate(2026, 3, 7), QTime(9, 0));
    // A method with a zero amount still gets a row, under its raw key.
    r.byMethod["instapay"] = 0;
    const QStringList doc = lines(docs().dayReport(r, "اليوم"));
    EXPECT_TRUE(doc.contains("text(07/03/2026 → 07/03/2026, 20)"));
    for (const char* row :
         {"row(المبيعات / 0.00, 22)", "row(المرتجعات / 0.00, 22)", "row(الضريبة / 0.00, 19)",
          "row(خسائر مخزون / 0.00, 22)", "row(فروق الدرج / 0.00, 22)", "row(instapay / 0.00, 22)"})
        EXPECT_TRUE(doc.contains(QString::fromUtf8(row))) << row;
    const qsizetype heading = doc.indexOf(QString::fromUtf8("text(الأكثر مبيعاً, 22, bold, start)"));
    ASSERT_GE(heading, 0);
    EXPECT_EQ(doc.value(heading + 1), "divider(dashed)");  // the footer follows
    // The heading is followed only by the footer's four lines: the divider, two texts and
    // space(18).
    EXPECT_EQ(doc.size(), heading + 5);
}

// The drawer's difference prints between the losses and the net profit, signed as the reports
// screen shows it, so the net profit follows from the rows above it: a shortage is taken off,
// a surplus is shown but is no profit.
TEST_F(ReportTest, TheDrawerDifferenceLeadsToTheNetProfit) {
    struct Case {
        const char* name;
        qint64 variance;
        const char* row;
        const char* net;
    } cases[] = {
        {"a shortage", -68950, "row(فروق الدرج / -689.50, 22)", "text(صافي الربح  -605.00, 28, bold, inverted)"},
        {"a surplus", 5000, "row(فروق الدرج / +50.00, 22)", "text(صافي الربح  84.50, 28, bold, inverted)"},
        {"a drawer that balanced", 0, "row(فروق الدرج / 0.00, 22)", "text(صافي الربح  84.50, 28, bold, inverted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services::PeriodReport r;
        r.from = r.to = cairo(QDate(2026, 3, 7), QTime(9, 0));
        r.salesCount = 3;
        // Sales of 203.25 less a cost of 118.75 give a gross profit of 84.50. A shortage of 689.50
        // brings the net to -605.00, while a surplus leaves it at 84.50.
        r.salesTotal = 20325;
        r.cost = 11875;
        r.shiftVariance = c.variance;
        const QStringList doc = lines(docs().dayReport(r, "اليوم"));
        const qsizetype losses = doc.indexOf(QString::fromUtf8("row(خسائر مخزون / 0.00, 22)"));
        ASSERT_GE(losses, 0);
        // Two rows back, because the expenses row sits between the gross profit and the losses.
        EXPECT_EQ(doc.value(losses - 2).toStdString(), "row(مجمل الربح / 84.50, 22, bold)");
        EXPECT_EQ(doc.value(losses + 1).toStdString(), c.row);
        EXPECT_EQ(doc.value(losses + 2).toStdString(), c.net);
    }
}

// The test page has fixed content. Its date comes from the fixture's clock, as on the receipt.
TEST_F(ReportTest, TestPageIsTheSameWhateverTheSettings) {
    const QStringList arabic = framed(
        false, "صفحة اختبار الطباعة",
        {"text(لو شايف السطور دي واضحة ومظبوطة فالطابعة تمام, 20)", "row(التاريخ / 07/03/2026  02:05 م, 22)",
         "row(رقم / 1,234.50, 22)", "barcode(5901234123457, ean13, 70)", "qr(TOVRA-TEST, 120)"});
    expectLines(lines(docs().testPage()), arabic);

    i18n::setReceiptLang("en");
    const QStringList english =
        framed(true, "Print test page",
               {"text(If these lines look clear and correct, the printer is fine, 20)",
                "row(Date / 07/03/2026  02:05 PM, 22)", "row(No. / 1,234.50, 22)",
                "barcode(5901234123457, ean13, 70)", "qr(TOVRA-TEST, 120)"});
    expectLines(lines(docs().testPage()), english);

    // The receipt's own switches leave the test page's codes alone.
    set({{"printQr", false}, {"rcBarcode", false}, {"rcQrSize", 60}, {"rcBarcodeH", 20}, {"country", "sa"}});
    const QStringList changed = lines(docs().testPage());
    EXPECT_TRUE(changed.contains("barcode(5901234123457, ean13, 70)"));
    EXPECT_TRUE(changed.contains("qr(TOVRA-TEST, 120)"));
}

}  // namespace
