#pragma once
// Turns the shop's records into printable documents: lists of blocks in print order.
//
// A builder holds only the settings and reads them on every call, so a changed setting shows
// on the next document. Each document is built in the receipt language: every fixed text comes
// out in it whatever the screen shows, while texts from records and settings print as stored.
// Building is synchronous and waits on nothing; the screen's language is back in force when a
// call returns or throws. Every document but the two labels opens with _head and closes with
// _footer.
#include "data/sale.h"
#include "services/print/blocks.h"

#include <QString>
#include <optional>

namespace services {
class AppSettings;
}

namespace print {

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

    // The top of every document: logo, shop details, the title (already in the receipt
    // language) and an optional subtitle.
    Blocks _head(const QString& title, const std::optional<QString>& subtitle = std::nullopt) const;
    // The bottom of every document: the shop's footer line and the brand line.
    Blocks _footer() const;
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
