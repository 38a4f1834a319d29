#pragma once
// Turns the shop's records into printable documents: lists of blocks in print order.
//
// A builder holds only the settings and reads them on every call, so a changed setting shows
// on the next document. Each document is built in the receipt language: every fixed text comes
// out in it whatever the screen shows, while texts from records and settings print as stored.
// Building is synchronous and waits on nothing; the screen's language is back in force when a
// call returns or throws. Every document but the two labels opens with _head and closes with
// _footer.
//
// Receipts are built in doc_builder.cpp; the vouchers in voucher_docs.cpp, the customer's
// statement in statement_doc.cpp, the goods-received note in grn_doc.cpp, the reports in
// shift_report_doc.cpp and period_report_doc.cpp, the test page in test_page_doc.cpp and the
// labels in label_docs.cpp.
#include "data/sale.h"
#include "services/print/blocks.h"

#include <QString>
#include <optional>

namespace data {
struct CashMove;
struct Customer;
struct Expense;
struct LedgerEntry;
struct Product;
struct Purchase;
struct Supplier;
}  // namespace data

namespace services {
class AppSettings;
struct PeriodReport;
struct ShiftSummary;
}  // namespace services

namespace print {

// A weighing label and what became of its barcode, so the screen can warn when the label went
// out without one.
struct WeighLabel {
    enum class Barcode {
        printed,
        off,          // the label settings hide it, or the product has no PLU
        doesNotFit,   // the value has no room in five digits: an amount above 999.99, a weight
                      // above 99.999, or a negative one
        badSettings,  // a scale prefix setting or the PLU is not digits
    };
    Blocks doc;
    Barcode barcode = Barcode::off;
};

class DocBuilder {
  public:
    explicit DocBuilder(const services::AppSettings& settings) : _settings(settings) {}

    // The customer's receipt of a sale or a return (sale.kind "return"). customerBalance, what
    // the customer owes now in piasters, prints when it is not 0 and the sale names a customer;
    // reprint marks a copy printed again later.
    Blocks receipt(const data::Sale& sale, std::optional<qint64> customerBalance = std::nullopt,
                   bool reprint = false) const;

    // The receipt of a fictitious two-line cash sale under the current settings, numbered with
    // this till's branch and device, for the receipt design's preview and test print.
    Blocks sampleReceipt() const;

    // The voucher of a customer's payment on account: entry.amount is the stored (negative)
    // payment, balanceAfter what the customer owes after it, method a payment method key.
    Blocks custPayment(const data::LedgerEntry& entry, const data::Customer& customer, qint64 balanceAfter,
                       const QString& method) const;
    // The voucher of a payment to a supplier; stillOwed is what the shop owes it afterwards.
    Blocks supPayment(const data::LedgerEntry& entry, const data::Supplier& supplier, qint64 stillOwed) const;
    Blocks expenseVoucher(const data::Expense& expense) const;
    // A deposit, withdrawal or drop to the safe, its amount printed without a sign.
    Blocks cashMoveVoucher(const data::CashMove& move) const;
    // The customer's account, entries oldest first with a running balance, closed by the amount
    // due as the caller gives it. A negative due is the customer's credit and prints as such.
    Blocks debtStatement(const data::Customer& customer, const QList<data::LedgerEntry>& entries,
                         qint64 due) const;
    // The goods-received note of a purchase.
    Blocks purchaseNote(const data::Purchase& purchase) const;

    // The shift report: the Z report of a closed shift when close is on, else the running X
    // report of the open shift, which reports up to now.
    Blocks shiftReport(const services::ShiftSummary& summary, bool close) const;
    // The period report from the reports screen; title is the period's name, already in the
    // language the caller wants.
    Blocks dayReport(const services::PeriodReport& report, const QString& title) const;
    // The printer test page: the same texts and codes whatever the settings.
    Blocks testPage() const;
    // What the test page's EAN-13 barcode and QR code carry.
    static QString testPageBarcode();
    static QString testPageQr();
    // The label of a weighed product: weight in thousandths of its unit (grams for kilograms).
    // byPrice chooses what the scale barcode carries; absent, the setting labelBarcodeByPrice
    // decides. The barcode is left out (and the answer says why) rather than ever carrying a
    // value other than the printed one.
    WeighLabel weighLabel(const data::Product& product, qint64 weight,
                          std::optional<bool> byPrice = std::nullopt) const;
    // The shelf label: name, price and, for a 13-character barcode, the EAN-13 bars.
    Blocks shelfLabel(const data::Product& product) const;

    // The top of every document: logo, shop details, the title (already in the receipt
    // language) and an optional subtitle.
    Blocks _head(const QString& title, const std::optional<QString>& subtitle = std::nullopt) const;
    // The bottom of every document: the shop's footer line (the thanks to its customers; left
    // off a paper that is not for a customer, as a goods-received note) and the brand line.
    Blocks _footer(bool forCustomers = true) const;
    // The shop's links as one row of captioned QR codes under a divider; nothing when no link
    // gives a text to encode.
    Blocks shopQrs() const;

    // The sale QR's text: "TOVRA|" + invoice number + "|" + total in piasters + "|" + time in ms.
    static QString saleQrText(const data::Sale& sale);
    // The invoice number a scanned receipt code stands for: the second field of a sale QR text,
    // else the whole (trimmed) text, as the Code 39 barcode carries it.
    static QString invoiceNoFromScan(const QString& scanned);

  private:
    Blocks buildReceipt(const data::Sale& sale, std::optional<qint64> customerBalance, bool reprint) const;
    void addTotals(Blocks& doc, const data::Sale& sale) const;
    void addPayments(Blocks& doc, const data::Sale& sale, std::optional<qint64> customerBalance) const;
    void addCodes(Blocks& doc, const data::Sale& sale) const;
    data::Sale sampleSale() const;

    const services::AppSettings& _settings;
};

}  // namespace print
