// The X and Z shift reports, read back block by block in both receipt languages.
#include "doc_test_support.h"
#include "services/history/shift_summary.h"
#include "shift_test_support.h"

#include <gtest/gtest.h>

namespace {

using doctest::expectLines;
using doctest::framed;
using doctest::lines;
using receipttest::kSaleTs;
using shifttest::morning;

// Unsigned-line text expected in both signature rows of the Z report, in either receipt language.
const QString kSignature = "........................";
// One hour in milliseconds, the unit the clock and the shift timestamps use; the X report test
// moves the clock one hour past the sale time, so "now" prints as 03:05 PM against the 02:05 PM
// close.
constexpr qint64 kHour = 3'600'000;

// Empty subclass so these tests get their own fixture name over the shared settings, receipt
// languages and fixed clock.
class ShiftReportTest : public doctest::DocTest {};

TEST_F(ShiftReportTest, ZReportWholeInBothLanguages) {
    // The figures add up as follows. Net is 3,850.75 − 120.00 = 3,730.75, and cash 2,535.75 plus
    // card 1,195.00 gives the same total. Cash sales net of returns are 2,535.75 − 120.00 =
    // 2,415.75. Expected in drawer is 500.00 + 2,415.75 + 50.00 − 200.00 − 1,100.00 − 120.00 =
    // 1,545.75. Counted is 1,530.25, so the line reads short by 15.50.
    const QStringList arabic = framed(false, "تقفيل وردية (Z)",
                                      {"row(الجهاز / كاشير ١, 22)",
                                       "row(الكاشير / منى, 22)",
                                       "row(فتح / 07/03/2026  06:05 ص, 22)",
                                       "row(قفل / 07/03/2026  02:05 م, 22)",
                                       "divider(dashed)",
                                       "text(المبيعات, 22, bold, start)",
                                       "row(عدد الفواتير / 42, 22)",
                                       "row(إجمالي المبيعات / 3,850.75, 22)",
                                       "row(المرتجعات (2) / -120.00, 22)",
                                       "row(الصافي / 3,730.75, 24, bold)",
                                       "row(خصومات / 25.50, 19)",
                                       "row(فواتير ملغية (1) / 45.00, 19)",
                                       "divider(dashed)",
                                       "text(حسب طريقة الدفع, 22, bold, start)",
                                       "row(نقدي / 2,535.75, 22)",
                                       "row(كارت / 1,195.00, 22)",
                                       "divider(dashed)",
                                       "text(حركة الدرج النقدي, 22, bold, start)",
                                       "row(رصيد افتتاحي / 500.00, 22)",
                                       "row(مبيعات نقدية (صافي) / 2,415.75, 22)",
                                       "row(تحصيل من عملاء / 50.00, 22)",
                                       "row(سحب / -200.00, 22)",
                                       "row(توريد للخزنة / -1,100.00, 22)",
                                       "row(مصروفات / -120.00, 22)",
                                       "divider",
                                       "row(المتوقع في الدرج / 1,545.75, 24, bold)",
                                       "row(المعدود فعلياً / 1,530.25, 24, bold)",
                                       "text(عجز 15.50, 26, bold, inverted)",
                                       "text(ملاحظة: نقص فكة, 18)",
                                       "space(26)",
                                       "row(توقيع الكاشير / " + kSignature + ", 22)",
                                       "space(14)",
                                       "row(توقيع المدير / " + kSignature + ", 22)"});
    // The second argument true asks for the closing (Z) report; the X report test passes false.
    expectLines(lines(docs().shiftReport(morning(), true)), arabic);

    // Only the labels change with the receipt language. The cashier's name and the close note are
    // data and stay in Arabic in the English paper.
    i18n::setReceiptLang("en");
    set({{"deviceName", "Till 2"}});
    // The device row now shows the value just written to the deviceName setting, while every
    // amount and the row order match the Arabic paper.
    const QStringList english = framed(true, "Shift close (Z)",
                                       {"row(Device / Till 2, 22)",
                                        "row(Cashier / منى, 22)",
                                        "row(Opened / 07/03/2026  06:05 AM, 22)",
                                        "row(Closed / 07/03/2026  02:05 PM, 22)",
                                        "divider(dashed)",
                                        "text(Sales, 22, bold, start)",
                                        "row(Invoice count / 42, 22)",
                                        "row(Total sales / 3,850.75, 22)",
                                        "row(Returns (2) / -120.00, 22)",
                                        "row(Net / 3,730.75, 24, bold)",
                                        "row(Discounts / 25.50, 19)",
                                        "row(Voided invoices (1) / 45.00, 19)",
                                        "divider(dashed)",
                                        "text(By payment method, 22, bold, start)",
                                        "row(Cash / 2,535.75, 22)",
                                        "row(Card / 1,195.00, 22)",
                                        "divider(dashed)",
                                        "text(Cash drawer movement, 22, bold, start)",
                                        "row(Opening balance / 500.00, 22)",
                                        "row(Cash sales (net) / 2,415.75, 22)",
                                        "row(Collected from customers / 50.00, 22)",
                                        "row(Withdrawal / -200.00, 22)",
                                        "row(Moved to safe / -1,100.00, 22)",
                                        "row(Expenses / -120.00, 22)",
                                        "divider",
                                        "row(Expected in drawer / 1,545.75, 24, bold)",
                                        "row(Actually counted / 1,530.25, 24, bold)",
                                        "text(Short 15.50, 26, bold, inverted)",
                                        "text(Note: نقص فكة, 18)",
                                        "space(26)",
                                        "row(Cashier signature / " + kSignature + ", 22)",
                                        "space(14)",
                                        "row(Manager signature / " + kSignature + ", 22)"});
    // Same summary as the Arabic pass, so any difference here comes only from the language switch
    // and the device setting.
    expectLines(lines(docs().shiftReport(morning(), true)), english);
}

// The X report of an open shift runs to now and ends with the expected cash; so does the end
// time of a Z report whose shift was never stamped closed.
TEST_F(ShiftReportTest, XReportAndAnUnstampedClose) {
    // Moves the fixed clock one hour past the sale time, which is what the open shift's "now" row
    // prints.
    _clock.set(kSaleTs + kHour);
    services::ShiftSummary open = morning();
    // A closedAt of 0 marks the shift as never stamped closed, so the builder falls back to the
    // clock for the end time.
    open.shift.closedAt = 0;
    const QStringList x = lines(docs().shiftReport(open, false));
    // Index 3 is the title line inside framed (logo, shop name, space, title). QStringList::value
    // returns an empty string past the end, so a short document fails the check instead of
    // crashing.
    EXPECT_EQ(x.value(3), "text(تقرير وردية جاري (X), 26, bold, inverted)");
    EXPECT_TRUE(x.contains("row(الآن / 07/03/2026  03:05 م, 22)"));
    // indexOf returns −1 when the row is absent; the ASSERT stops the test before mid works from a
    // bad index.
    const qsizetype expected = x.indexOf("row(المتوقع في الدرج / 1,545.75, 24, bold)");
    ASSERT_GE(expected, 0);
    // Right after the expected cash comes the shared footer, so the X report prints no counted
    // amount, variance line, note or signatures.
    expectLines(x.mid(expected + 1, 2), {"divider(dashed)", "text(شكراً لزيارتكم — كل توفرا محسوب, 20)"});

    // Same unstamped shift printed as a Z report: its close row takes the clock's time, 03:05 PM.
    const QStringList z = lines(docs().shiftReport(open, true));
    EXPECT_TRUE(z.contains("row(قفل / 07/03/2026  03:05 م, 22)"));
    // A closed shift printed again later keeps its own closing time.
    EXPECT_TRUE(lines(docs().shiftReport(morning(), true)).contains("row(قفل / 07/03/2026  02:05 م, 22)"));
}

// Variance is in hundredths, as every amount here is. −1550 prints as short 15.50, 500 as over
// 5.00, and 0 as the balanced-drawer line, all in the same inverted style.
TEST_F(ShiftReportTest, VarianceLine) {
    struct Case {
        qint64 variance;
        const char* line;
    };
    for (const Case& c : {Case{-1550, "text(عجز 15.50, 26, bold, inverted)"},
                          Case{0, "text(الدرج مضبوط ✓, 26, bold, inverted)"},
                          Case{500, "text(زيادة 5.00, 26, bold, inverted)"}}) {
        // Tags any failure with the variance of the case that produced it.
        SCOPED_TRACE(c.variance);
        services::ShiftSummary s = morning();
        s.shift.variance = c.variance;
        // With the note cleared, no note row may appear in any case.
        s.shift.closeNote.clear();
        const QStringList doc = lines(docs().shiftReport(s, true));
        // On a miss, the whole document is printed so the actual variance line can be seen.
        EXPECT_TRUE(doc.contains(QString::fromUtf8(c.line))) << doc.join('\n').toStdString();
        EXPECT_TRUE(doc.filter("ملاحظة").isEmpty());
    }
}

// A quiet shift: returns still show with 0, discount, tax and voids rows are left out, the
// opening balance and cash sales show at 0 and the other drawer rows only when not 0.
TEST_F(ShiftReportTest, QuietShiftLeavesOutTheEmptyRows) {
    // A bare shift with only an id, a cashier and an opening time, so every total and the opening
    // balance start at 0.
    services::ShiftSummary s;
    s.shift = {.id = "sh2", .cashierName = "هاني", .openedAt = kSaleTs};
    // Zero deposit and void movements are present in the map but must not print. The refund of
    // −500 shows as −5.00 and the supplier payment of −3000 as −30.00.
    s.cashByType["deposit"] = 0;
    s.cashByType["refund"] = -500;
    s.cashByType["sup_payment"] = -3000;
    s.cashByType["void"] = 0;
    // Printed as an X report, so no closing block follows the drawer section.
    const QStringList doc = lines(docs().shiftReport(s, false));
    const qsizetype sales = doc.indexOf("text(المبيعات, 22, bold, start)");
    ASSERT_GE(sales, 0);
    // The 14 lines run from the sales heading to the divider before the expected cash. The
    // payment-method heading is followed directly by a divider because no method has an amount.
    expectLines(doc.mid(sales, 14),
                {"text(المبيعات, 22, bold, start)", "row(عدد الفواتير / 0, 22)",
                 "row(إجمالي المبيعات / 0.00, 22)", "row(المرتجعات (0) / 0.00, 22)",
                 "row(الصافي / 0.00, 24, bold)", "divider(dashed)", "text(حسب طريقة الدفع, 22, bold, start)",
                 "divider(dashed)", "text(حركة الدرج النقدي, 22, bold, start)",
                 "row(رصيد افتتاحي / 0.00, 22)", "row(مبيعات نقدية (صافي) / 0.00, 22)",
                 "row(مرتجع نقدي / -5.00, 22)", "row(دفع لموردين / -30.00, 22)", "divider"});
}

}  // namespace
