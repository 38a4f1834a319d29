// The vouchers, the customer's statement and the goods-received note, read back block by block
// in both receipt languages.
#include "core/arabic_words.h"
#include "data/cash_move.h"
#include "data/customer.h"
#include "data/expense.h"
#include "data/ledger_entry.h"
#include "data/purchase.h"
#include "data/supplier.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

using doctest::expectLines;
using doctest::framed;
using doctest::lines;
using receipttest::kSaleTs;

// Unsigned-line text expected in every signature row on the vouchers.
const char* const kSignatureLine = "........................";

// The amount-in-words line expected under each voucher total, at size 17. It is built from
// core::tafqeet over the same integer amount the builder is given, for example 5000 for 50.00.
QString words(qint64 amount) {
    return "text(" + core::tafqeet(amount) + ", 17)";
}

// A ledger entry for party c1 at the sale time. The callers pass payments as negative amounts, and
// the vouchers print them without a sign.
data::LedgerEntry payment(qint64 amount, const char* ref, const char* note = "") {
    return {.id = "l1",
            .ts = kSaleTs,
            .partyId = "c1",
            .kind = "payment",
            .amount = amount,
            .ref = ref,
            .note = QString::fromUtf8(note)};
}

// Empty subclass naming the voucher tests over the shared document fixture.
class VoucherTest : public doctest::DocTest {};

// A paper that is not for a customer closes without the shop's thanks to its customers.
QStringList withoutThanks(QStringList doc) {
    // The thanks line is removed in both languages because framed may be called for either one,
    // while the closing slogan line and the final space stay.
    doc.removeIf([](const QString& line) {
        return line.startsWith("text(Thanks for your visit") || line.startsWith(QString::fromUtf8("text(شكراً لزيارتكم"));
    });
    return doc;
}

// −5000 is printed as 50.00 received and spelled out by words(5000). The balance argument 12550 is
// printed as 125.50.
TEST_F(VoucherTest, CustomerPaymentInBothLanguages) {
    const data::Customer customer{.id = "c1", .name = "أم أحمد", .phone = "01012345678"};
    const data::LedgerEntry entry = payment(-5000, "RV-000017", "دفعة من الحساب");
    const QStringList arabic =
        framed(false, "سند قبض من عميل",
               {"row(رقم السند / RV-000017, 22, bold)", "row(التاريخ / 07/03/2026  02:05 م, 22)",
                "row(العميل / أم أحمد, 22)", "row(طريقة الدفع / نقدي, 22)", "divider(dashed)",
                "text(المبلغ المستلم  50.00 ج.م, 28, bold, inverted)", words(5000), "divider(dashed)",
                "row(رصيد العميل بعد السداد / 125.50, 22, bold)", "text(ملاحظة: دفعة من الحساب, 18)",
                "space(20)", QString("row(توقيع المستلم / ") + kSignatureLine + ", 22)"});
    // "cash" is the payment-method key; the builder shows it as the localized cash label.
    expectLines(lines(docs().custPayment(entry, customer, 12550, "cash")), arabic);

    i18n::setReceiptLang("en");
    const QStringList english =
        framed(true, "Customer receipt voucher",
               {"row(Voucher number / RV-000017, 22, bold)", "row(Date / 07/03/2026  02:05 PM, 22)",
                "row(Customer / أم أحمد, 22)", "row(Payment method / Cash, 22)", "divider(dashed)",
                "text(Amount received  50.00 EGP, 28, bold, inverted)", words(5000), "divider(dashed)",
                "row(Customer balance after payment / 125.50, 22, bold)", "text(Note: دفعة من الحساب, 18)",
                "space(20)", QString("row(Recipient signature / ") + kSignatureLine + ", 22)"});
    expectLines(lines(docs().custPayment(entry, customer, 12550, "cash")), english);
    // Switching the receipt language to English leaves the application language in Arabic.
    EXPECT_EQ(i18n::appLang(), "ar");
}

// A payment-method key with no known label is printed as the raw key. A zero balance still gets
// its row, at 0.00.
TEST_F(VoucherTest, CustomerPaymentWithoutNoteNamesAnUnknownMethodByItsKey) {
    const QStringList doc =
        lines(docs().custPayment(payment(-2500, "RV-2"), {.id = "c1", .name = "هاني"}, 0, "instapay"));
    EXPECT_TRUE(doc.contains("row(طريقة الدفع / instapay, 22)"));
    EXPECT_TRUE(doc.contains("row(رصيد العميل بعد السداد / 0.00, 22, bold)"));
    // The payment carries no note, so no note row is expected.
    EXPECT_FALSE(doc.filter("ملاحظة").size()) << doc.join('\n').toStdString();
}

TEST_F(VoucherTest, SupplierPaymentInBothLanguages) {
    const data::Supplier supplier{.id = "s1", .name = "شركة النيل للتوزيع"};
    // This payment has a note, yet neither expected paper shows a note row. Unlike the customer
    // voucher, there is also no payment-method row and no divider after the words line.
    const data::LedgerEntry entry = payment(-120000, "PV-000003", "لا تطبع");
    const QStringList arabic =
        framed(false, "سند صرف لمورد",
               {"row(رقم السند / PV-000003, 22, bold)", "row(التاريخ / 07/03/2026  02:05 م, 22)",
                "row(المورد / شركة النيل للتوزيع, 22)", "divider(dashed)",
                "text(المبلغ المدفوع  1,200.00 ج.م, 28, bold, inverted)", words(120000),
                "row(المتبقي للمورد / 3,450.75, 22, bold)", "space(20)",
                QString("row(توقيع المستلم / ") + kSignatureLine + ", 22)"});
    // 345075 is the supplier's remaining balance, printed as 3,450.75.
    expectLines(lines(docs().supPayment(entry, supplier, 345075)), arabic);

    i18n::setReceiptLang("en");
    const QStringList english =
        framed(true, "Supplier payment voucher",
               {"row(Voucher number / PV-000003, 22, bold)", "row(Date / 07/03/2026  02:05 PM, 22)",
                "row(Supplier / شركة النيل للتوزيع, 22)", "divider(dashed)",
                "text(Amount paid  1,200.00 EGP, 28, bold, inverted)", words(120000),
                "row(Remaining for supplier / 3,450.75, 22, bold)", "space(20)",
                QString("row(Recipient signature / ") + kSignatureLine + ", 22)"});
    expectLines(lines(docs().supPayment(entry, supplier, 345075)), english);
}

// The currency setting changes only the symbol after the amount. The spelled-out words stay as
// words(5000), and the checks below require that "ريال" appears nowhere.
TEST_F(VoucherTest, SaudiShopShowsItsCurrencyButPoundWords) {
    set({{"country", "sa"}, {"currency", "ر.س"}});
    const QStringList cust =
        lines(docs().custPayment(payment(-5000, "RV-1"), {.id = "c1", .name = "سعد"}, 0, "cash"));
    EXPECT_TRUE(cust.contains("text(المبلغ المستلم  50.00 ر.س, 28, bold, inverted)"));
    EXPECT_TRUE(cust.contains(words(5000)));
    EXPECT_FALSE(cust.join('\n').contains("ريال"));
    const QStringList sup =
        lines(docs().supPayment(payment(-5000, "PV-1"), {.id = "s1", .name = "المراعي"}, 0));
    EXPECT_TRUE(sup.contains("text(المبلغ المدفوع  50.00 ر.س, 28, bold, inverted)"));
    EXPECT_TRUE(sup.contains(words(5000)));
}

// Each case sets the receipt language itself, because the loop runs Arabic and English cases in
// sequence in one test.
TEST_F(VoucherTest, ExpenseFromTheDrawerOrOutsideIt) {
    struct Case {
        const char* lang;
        bool fromDrawer;
        const char* note;
        QStringList expected;
    };
    const QString sign = kSignatureLine;
    // An empty note drops the description row, as in the second case. fromDrawer only changes the
    // text of the source row.
    const std::vector<Case> cases = {
        {"ar", true, "فاتورة شهر مارس",
         framed(false, "سند مصروف",
                {"row(التاريخ / 07/03/2026  02:05 م, 22)", "row(البند / كهرباء ومياه, 22, bold)",
                 "row(بيان / فاتورة شهر مارس, 22)", "row(المصدر / من الدرج, 22)", "row(بواسطة / منى, 22)",
                 "divider(dashed)", "text(المبلغ  345.50 ج.م, 28, bold, inverted)", words(34550), "space(20)",
                 "row(توقيع / " + sign + ", 22)"})},
        {"ar", false, "",
         framed(false, "سند مصروف",
                {"row(التاريخ / 07/03/2026  02:05 م, 22)", "row(البند / كهرباء ومياه, 22, bold)",
                 "row(المصدر / من خارج الدرج, 22)", "row(بواسطة / منى, 22)", "divider(dashed)",
                 "text(المبلغ  345.50 ج.م, 28, bold, inverted)", words(34550), "space(20)",
                 "row(توقيع / " + sign + ", 22)"})},
        {"en", false, "فاتورة شهر مارس",
         framed(true, "Expense voucher",
                {"row(Date / 07/03/2026  02:05 PM, 22)", "row(Item / كهرباء ومياه, 22, bold)",
                 "row(Description / فاتورة شهر مارس, 22)", "row(Source / Outside the drawer, 22)",
                 "row(By / منى, 22)", "divider(dashed)", "text(Amount  345.50 EGP, 28, bold, inverted)",
                 words(34550), "space(20)", "row(Signature / " + sign + ", 22)"})},
    };
    for (const Case& c : cases) {
        // Labels each failure with its language and the expense's source.
        SCOPED_TRACE(std::string(c.lang) + (c.fromDrawer ? " drawer" : " outside"));
        i18n::setReceiptLang(c.lang);
        const data::Expense expense{.id = "e1",
                                    .ts = kSaleTs,
                                    .category = "كهرباء ومياه",
                                    .amount = 34550,
                                    .note = QString::fromUtf8(c.note),
                                    .fromDrawer = c.fromDrawer,
                                    .userName = "منى"};
        // 34550 prints as 345.50 with the currency and is spelled out by words(34550).
        expectLines(lines(docs().expenseVoucher(expense)), c.expected);
    }
}

// The title depends on the move type, and the amount is printed without its sign, for example
// −150000 as 1,500.00. A refund gets the same title as a withdrawal.
TEST_F(VoucherTest, CashMoveTitleFollowsTheTypeAndTheAmountHasNoSign) {
    struct Case {
        const char* type;
        qint64 amount;
        const char* title;
        const char* titleEn;
        const char* shown;
    };
    const Case cases[] = {
        {"deposit", 3000, "إيداع نقدية في الدرج", "Cash deposit to drawer", "30.00"},
        {"withdraw", -2000, "سحب نقدية من الدرج", "Cash withdrawal from drawer", "20.00"},
        {"drop", -150000, "توريد من الدرج للخزنة", "Moved from drawer to safe", "1,500.00"},
        {"refund", -100, "سحب نقدية من الدرج", "Cash withdrawal from drawer", "1.00"},
    };
    const QString sign = kSignatureLine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const data::CashMove move{
            .ts = kSaleTs, .type = c.type, .amount = c.amount, .note = "فكة", .userName = "منى"};
        // The language is reset to Arabic on every pass, since the English half of the previous
        // pass left it in English.
        i18n::setReceiptLang("ar");
        expectLines(
            lines(docs().cashMoveVoucher(move)),
            framed(false, c.title,
                   {"row(التاريخ / 07/03/2026  02:05 م, 22)", "row(بواسطة / منى, 22)", "row(بيان / فكة, 22)",
                    "divider(dashed)", QString("text(المبلغ  ") + c.shown + " ج.م, 28, bold, inverted)",
                    "space(20)", "row(توقيع / " + sign + ", 22)"}));
        i18n::setReceiptLang("en");
        // A move with no note produces no note row, which is why the English paper goes from the
        // user row straight to the divider.
        const data::CashMove quiet{.ts = kSaleTs, .type = c.type, .amount = c.amount, .userName = "Mona"};
        expectLines(lines(docs().cashMoveVoucher(quiet)),
                    framed(true, c.titleEn,
                           {"row(Date / 07/03/2026  02:05 PM, 22)", "row(By / Mona, 22)", "divider(dashed)",
                            QString("text(Amount  ") + c.shown + " EGP, 28, bold, inverted)", "space(20)",
                            "row(Signature / " + sign + ", 22)"}));
    }
}

// Fixture for customer statements, with one fixed customer who has a phone number.
class StatementTest : public doctest::DocTest {
  protected:
    // Entries are dated dayOffset whole days from the sale time (86,400,000 ms per day), so
    // offsets −3 to 0 print as 04/03 through 07/03/2026.
    static data::LedgerEntry entry(qint64 dayOffset, const char* kind, qint64 amount, const char* ref) {
        return {.ts = kSaleTs + dayOffset * 86'400'000,
                .partyId = "c1",
                .kind = kind,
                .amount = amount,
                .ref = ref};
    }
    const data::Customer _customer{.id = "c1", .name = "أم أحمد", .phone = "01012345678"};
};

TEST_F(StatementTest, RunningBalanceInBothLanguages) {
    // The running balance goes 100.00, then 100.00 − 40.00 = 60.00, then + 15.00 = 75.00. The zero
    // "gift" entry leaves it at 75.00 and is labeled by its raw kind.
    const QList<data::LedgerEntry> entries = {
        entry(-3, "sale_credit", 10000, "01-P1-000051"), entry(-2, "payment", -4000, "RV-000017"),
        entry(-1, "sale_credit", 1500, "01-P1-000060"), entry(0, "gift", 0, "G-1")};
    const QStringList arabic = framed(false, "كشف حساب عميل",
                                      {"row(العميل / أم أحمد, 22, bold)", "row(الهاتف / 01012345678, 22)",
                                       "row(تاريخ الكشف / 07/03/2026  02:05 م, 22)", "divider(dashed)",
                                       "cols(التاريخ | البيان | المبلغ | الرصيد, 18, header)",
                                       "cols(04/03/2026 | فاتورة آجل 01-P1-000051 | +100.00 | 100.00, 17)",
                                       "cols(05/03/2026 | سداد RV-000017 | -40.00 | 60.00, 17)",
                                       "cols(06/03/2026 | فاتورة آجل 01-P1-000060 | +15.00 | 75.00, 17)",
                                       "cols(07/03/2026 | gift G-1 | 0.00 | 75.00, 17)", "divider",
                                       "text(المطلوب سداده  75.00 ج.م, 28, bold, inverted)", words(7500)});
    // The due argument 7500 supplies the closing amount and its words; the test does not check it
    // against the running balance.
    expectLines(lines(docs().debtStatement(_customer, entries, 7500)), arabic);

    i18n::setReceiptLang("en");
    const QStringList english =
        framed(true, "Customer statement",
               {"row(Customer / أم أحمد, 22, bold)", "row(Phone / 01012345678, 22)",
                "row(Statement date / 07/03/2026  02:05 PM, 22)", "divider(dashed)",
                "cols(Date | Description | Amount | Balance, 18, header)",
                "cols(04/03/2026 | Credit invoice 01-P1-000051 | +100.00 | 100.00, 17)",
                "cols(05/03/2026 | Payment RV-000017 | -40.00 | 60.00, 17)",
                "cols(06/03/2026 | Credit invoice 01-P1-000060 | +15.00 | 75.00, 17)",
                "cols(07/03/2026 | gift G-1 | 0.00 | 75.00, 17)", "divider",
                "text(Amount due  75.00 EGP, 28, bold, inverted)", words(7500)});
    expectLines(lines(docs().debtStatement(_customer, entries, 7500)), english);
}

TEST_F(StatementTest, EveryKindHasItsLabel) {
    // Covers the kinds not used in the running-balance test, and expects each label exactly once.
    const QList<data::LedgerEntry> entries = {entry(0, "opening", 500, "O"), entry(0, "adjust", -100, "A"),
                                              entry(0, "return_credit", -200, "R"),
                                              entry(0, "void_credit", -200, "V")};
    const QStringList doc = lines(docs().debtStatement(_customer, entries, 0));
    for (const char* cell : {"| رصيد سابق O |", "| تسوية A |", "| مرتجع R |", "| إلغاء فاتورة V |"})
        EXPECT_EQ(doc.filter(QString::fromUtf8(cell)).size(), 1) << cell;
}

// A statement with no entries goes straight from the header row to the closing lines; a
// negative due is the customer's credit, never "to be paid".
TEST_F(StatementTest, NoEntriesAndACreditBalance) {
    struct Case {
        const char* lang;
        qint64 due;
        QStringList tail;
    };
    // A zero due still prints as the amount to be paid. A negative due prints its absolute value
    // under the credit heading and is spelled out as a positive amount.
    const Case cases[] = {
        {"ar", 0, {"text(المطلوب سداده  0.00 ج.م, 28, bold, inverted)", words(0)}},
        {"ar", -2550, {"text(رصيد دائن للعميل  25.50 ج.م, 28, bold, inverted)", words(2550)}},
        {"en", -2550, {"text(Customer credit balance  25.50 EGP, 28, bold, inverted)", words(2550)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.due));
        i18n::setReceiptLang(c.lang);
        // This customer has no phone, so the checks below also expect no phone row in either
        // language.
        const QStringList doc = lines(docs().debtStatement({.id = "c2", .name = "هاني"}, {}, c.due));
        // Finds the column header by pattern, since its text differs between the two languages.
        const qsizetype header = doc.indexOf(QRegularExpression("^cols\\(.*header\\)$"));
        ASSERT_GE(header, 0);
        // With no entries, only the divider and the two closing lines follow the header.
        expectLines(doc.mid(header + 1, 3), QStringList{"divider"} + c.tail);
        EXPECT_FALSE(doc.join('\n').contains(QString::fromUtf8("سالب"))) << "a credit read as a debt";
        EXPECT_FALSE(doc.filter("Phone").size() + doc.filter(QString::fromUtf8("الهاتف")).size());
    }
}

TEST_F(VoucherTest, GoodsReceivedNoteInBothLanguages) {
    // Quantities are stored in thousandths and costs in hundredths. 1500 × 3.33 gives 1.5 × 3.33 =
    // 4.995, printed as 5.00. 12000 × 64.50 gives 774.00. The total 77900 minus paid 50000 leaves
    // 279.00.
    data::Purchase p;
    p.no = "PO-000009";
    p.ts = kSaleTs;
    p.supplierName = "شركة النيل للتوزيع";
    p.lines = {{.productId = "p1", .name = "سكر ١ كيلو", .qty = 1500, .unitCost = 333},
               {.productId = "p2", .name = "زيت", .qty = 12000, .unitCost = 6450, .expiry = kSaleTs}};
    p.total = 77900;
    p.paid = 50000;
    p.note = "لا تطبع";
    p.userName = "منى";
    // The goods-received note uses the shared frame without the customer thanks line.
    const QStringList arabic = withoutThanks(framed(
        false, "إذن استلام مشتريات",
        {"row(رقم الإذن / PO-000009, 22, bold)", "row(التاريخ / 07/03/2026  02:05 م, 22)",
         "row(المورد / شركة النيل للتوزيع, 22)", "divider(dashed)",
         "cols(الصنف | الكمية | التكلفة | الإجمالي, 19, header)", "cols(سكر ١ كيلو | 1.5 | 3.33 | 5.00, 20)",
         "cols(زيت | 12 | 64.50 | 774.00, 20)", "divider(dashed)", "row(الإجمالي / 779.00, 22, bold)",
         "row(المدفوع / 500.00, 22)", "row(المتبقي / 279.00, 22, bold)"}));
    expectLines(lines(docs().purchaseNote(p)), arabic);

    // Without a supplier, fully paid, in English.
    i18n::setReceiptLang("en");
    // An empty supplier name prints as a dash. Setting paid to the full total leaves a remaining
    // balance of 0.00.
    p.supplierName.clear();
    p.paid = p.total;
    const QStringList english = withoutThanks(framed(
        true, "Purchase receipt note",
        {"row(Note number / PO-000009, 22, bold)", "row(Date / 07/03/2026  02:05 PM, 22)",
         "row(Supplier / —, 22)", "divider(dashed)", "cols(Item | Qty | Cost | Total, 19, header)",
         "cols(سكر ١ كيلو | 1.5 | 3.33 | 5.00, 20)", "cols(زيت | 12 | 64.50 | 774.00, 20)", "divider(dashed)",
         "row(Total / 779.00, 22, bold)", "row(Paid / 779.00, 22)", "row(Remaining / 0.00, 22, bold)"}));
    expectLines(lines(docs().purchaseNote(p)), english);
}

}  // namespace
