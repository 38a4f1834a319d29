/*
 * Turns a sale and the shop's current settings into the block list of a printed receipt. receipt
 * and sampleReceipt run buildReceipt inside the receipt language; buildReceipt appends, in print
 * order, the shared heading from _head, the sale's info rows, the item table, then addTotals,
 * addPayments, addCodes, the shop's link codes and the shared footer. Each section reads its
 * switches and sizes from _settings at build time, so the same sale can print differently after a
 * settings change. saleQrText and invoiceNoFromScan are a pair: the second recovers the sale
 * number from text the first produced.
 */
#include "services/print/doc_builder.h"

#include "services/print/doc_blocks.h"

#include "core/arabic_words.h"
#include "core/i18n.h"
#include "core/money.h"
#include "data/pay.h"
#include "platform/clock.h"
#include "services/print/zatca.h"
#include "services/settings/app_settings.h"
#include "services/settings/shop_links.h"

#include <algorithm>
#include <memory>

namespace print {

namespace {

using i18n::tr;
using i18n::trf;

using docs::add;
using docs::addRow;
using docs::addText;
using docs::append;
using docs::kItemAligns;
using docs::kItemWeights;

// The smallest ZATCA code a phone reads reliably off thermal paper.
constexpr double kMinZatcaQrSize = 130;

// Most Saudi-only output in this file (VAT label, commercial registration line, the tax QR code)
// hinges on this country check.
bool isSaudi(const services::AppSettings& s) {
    return s.country() == u"sa";
}

// The tax row's label: VAT with the highest rate of the lines in Saudi Arabia; elsewhere
// whether the tax was inside the sale's prices or added to them, as the sale was priced: a
// reprint after the shop switched says what the customer paid under.
QString taxLabel(const services::AppSettings& s, const data::Sale& sale) {
    if (isSaudi(s)) {
        // Integer division drops fractions of a percent: lines at 1500 and 1250 basis points give
        // top 1500, shown as 15, and 1250 alone would show 12. A sale with no lines shows 0.
        qint64 top = 0;
        for (const data::SaleLine& line : sale.lines) top = std::max(top, line.taxRateBps);
        return trf(QStringLiteral("ضريبة القيمة المضافة {0}%"), {top / 100});
    }
    return sale.pricesIncludeTax ? tr(QStringLiteral("منها ضريبة")) : tr(QStringLiteral("الضريبة"));
}

}  // namespace

Blocks DocBuilder::receipt(const data::Sale& sale, std::optional<qint64> customerBalance,
                           bool reprint) const {
    // The tr and trf calls made while building run inside i18n::inReceiptLang, so the paper uses
    // the receipt language rather than the screen's.
    return i18n::inReceiptLang([&] { return buildReceipt(sale, customerBalance, reprint); });
}

Blocks DocBuilder::sampleReceipt() const {
    // The sample's own texts (item, cashier and customer names) follow the receipt language
    // too, so the preview looks like the paper.
    return i18n::inReceiptLang([&] { return buildReceipt(sampleSale(), std::nullopt, false); });
}

Blocks DocBuilder::buildReceipt(const data::Sale& sale, std::optional<qint64> customerBalance,
                                bool reprint) const {
    const services::AppSettings& s = _settings;
    const bool isReturn = sale.kind == u"return";
    // Returns always use the fixed return title; only sales may take the shop's own title, and a
    // blank or whitespace-only one falls back to the default.
    QString title = tr(QStringLiteral("فاتورة مرتجع"));
    if (!isReturn) {
        const QString custom = s.get(services::setting::kRcTitle).trimmed();
        title = custom.isEmpty() ? tr(QStringLiteral("فاتورة بيع")) : custom;
    }

    Blocks doc = _head(title);
    // The copy marker sits right under the heading, before the invoice number, so a reprint is
    // recognisable at the top of the paper.
    if (reprint) addText(doc, tr(QStringLiteral("*** نسخة مكررة ***")), 22, true);
    addRow(doc, tr(QStringLiteral("رقم الفاتورة")), sale.no, 22, true);
    addRow(doc, tr(QStringLiteral("التاريخ")), core::fmtDateTimeMs(sale.ts), 22);
    if (s.get(services::setting::kRcCashier))
        addRow(doc, tr(QStringLiteral("الكاشير")), sale.cashierName, 22);
    if (!sale.customerName.isEmpty() && s.get(services::setting::kRcCustomer)) {
        addRow(doc, tr(QStringLiteral("العميل")), sale.customerName, 22);
    }
    if (!sale.refSaleNo.isEmpty()) addRow(doc, tr(QStringLiteral("عن الفاتورة")), sale.refSaleNo, 22);
    add<DividerBlock>(doc, true);

    add<ColsBlock>(doc,
                   QStringList{tr(QStringLiteral("الصنف")), tr(QStringLiteral("الكمية")),
                               tr(QStringLiteral("السعر")), tr(QStringLiteral("الإجمالي"))},
                   kItemWeights, kItemAligns, 19.0, true);
    const double itemSize = double(s.get(services::setting::kRcItemSize));
    for (const data::SaleLine& line : sale.lines) {
        add<ColsBlock>(doc,
                       QStringList{line.name, core::fmtQty(line.qty, line.weighted),
                                   core::fmtMoney(line.unitPrice), core::fmtMoney(line.gross)},
                       kItemWeights, kItemAligns, itemSize);
        // Discounts under one minor unit, zero or negative, print no line. The discount row leaves
        // quantity and price empty and indents its reason with three spaces under the item it
        // belongs to.
        if (line.discount >= 1) {
            const QString why = line.promoName.isEmpty() ? tr(QStringLiteral("خصم")) : line.promoName;
            add<ColsBlock>(doc,
                           QStringList{QStringLiteral("   ") + why, QString(), QString(),
                                       u'-' + core::fmtMoney(line.discount)},
                           kItemWeights, kItemAligns, 17.0);
        }
    }
    add<DividerBlock>(doc, true);

    addTotals(doc, sale);
    add<DividerBlock>(doc, true);
    addPayments(doc, sale, customerBalance);
    // Returns never show earned points, even if the sale record carries some.
    if (sale.pointsEarned > 0 && !isReturn) {
        addRow(doc, tr(QStringLiteral("نقاط مكتسبة")), QString::number(sale.pointsEarned), 19);
    }
    add<SpaceBlock>(doc, 6.0);
    addCodes(doc, sale);
    append(doc, shopQrs());
    append(doc, _footer());
    return doc;
}

void DocBuilder::addTotals(Blocks& doc, const data::Sale& sale) const {
    const services::AppSettings& s = _settings;
    // The count is of sale lines, not of quantities: two lines of 2.000 and 1.000 print 2.
    if (s.printItemsCount()) {
        addRow(doc, tr(QStringLiteral("عدد الأصناف")), QString::number(sale.lines.size()), 19);
    }
    addRow(doc, tr(QStringLiteral("الإجمالي")), core::fmtMoney(sale.subtotal), 22);
    if (sale.invoiceDiscount > 0) {
        addRow(doc, tr(QStringLiteral("الخصم")), u'-' + core::fmtMoney(sale.invoiceDiscount), 22);
    }
    if (sale.tax > 0) addRow(doc, taxLabel(s, sale), core::fmtMoney(sale.tax), 19);
    if (sale.rounding != 0) {
        addRow(doc, tr(QStringLiteral("التقريب")), core::fmtMoney(sale.rounding, true), 19);
    }
    add<SpaceBlock>(doc, 2.0);
    const QString net = sale.kind == u"return" ? tr(QStringLiteral("المرتجع")) : tr(QStringLiteral("الصافي"));
    // The net line is the largest text on the receipt; kRcNetInv decides whether it prints white
    // on a black band.
    addText(doc, net + QStringLiteral("  ") + core::fmtMoney(sale.total) + u' ' + s.currency(), 30, true,
            s.get(services::setting::kRcNetInv));
    if (s.printTafqeet()) addText(doc, core::tafqeet(sale.total, isSaudi(s)), 17);
}

void DocBuilder::addPayments(Blocks& doc, const data::Sale& sale,
                             std::optional<qint64> customerBalance) const {
    if (_settings.get(services::setting::kRcPayments)) {
        const core::LabelMap labels = data::Pay::labels();
        for (const data::Payment& p : sale.payments) {
            addRow(doc, labels.value(p.method, p.method), core::fmtMoney(p.amount), 20);
        }
        if (sale.change > 0) {
            addRow(doc, tr(QStringLiteral("الباقي للعميل")), core::fmtMoney(sale.change), 22, true);
        }
    }
    // The balance needs all three: a value passed in, a nonzero amount and a customer on the sale.
    // A zero balance prints nothing.
    if (customerBalance && *customerBalance != 0 && !sale.customerId.isEmpty()) {
        addRow(doc, tr(QStringLiteral("رصيد العميل الحالي")), core::fmtMoney(*customerBalance), 20, true);
    }
}

void DocBuilder::addCodes(Blocks& doc, const data::Sale& sale) const {
    const services::AppSettings& s = _settings;
    if (s.get(services::setting::kRcBarcode)) {
        add<BarcodeBlock>(doc, sale.no.toUpper(), QStringLiteral("code39"),
                          double(s.get(services::setting::kRcBarcodeH)));
    }
    const double qrSize = double(s.get(services::setting::kRcQrSize));
    const QString taxNumber = s.taxNumber().trimmed();
    // The tax QR code takes precedence over the plain sale code: with a Saudi tax number set,
    // printQr is not consulted and at most one QR prints.
    if (isSaudi(s) && !taxNumber.isEmpty()) {
        const QString tlv =
            services::zatcaQr(s.storeName(), core::localDateTime(sale.ts), sale.total, sale.tax, taxNumber);
        // A configured size of 100 is raised to 130 here; 160 stays 160.
        add<QrBlock>(doc, tlv, std::max(qrSize, kMinZatcaQrSize));
    } else if (s.printQr()) {
        add<QrBlock>(doc, saleQrText(sale), qrSize);
    }
}

Blocks DocBuilder::_head(const QString& title, const std::optional<QString>& subtitle) const {
    const services::AppSettings& s = _settings;
    Blocks doc;
    // Without a shop logo the built-in image or badge prints at a fixed 56; only an uploaded logo
    // uses the configured logo size.
    if (s.printLogo()) add<LogoBlock>(doc, s.shopLogo().isEmpty() ? 56.0 : double(s.logoSize()));
    const QString name = s.storeName();
    // The blank test trims, but the name prints as stored.
    if (!name.trimmed().isEmpty()) addText(doc, name, double(s.get(services::setting::kRcNameSize)), true);
    if (!s.storeAddress().isEmpty()) addText(doc, s.storeAddress(), 20);
    if (!s.storePhone().isEmpty()) addText(doc, trf(QStringLiteral("ت: {0}"), {s.storePhone()}), 20);
    if (!s.taxNumber().isEmpty()) {
        addText(doc, trf(QStringLiteral("الرقم الضريبي: {0}"), {s.taxNumber()}), 20);
    }
    const QString cr = s.get(services::setting::kCrNumber);
    if (isSaudi(s) && !cr.isEmpty()) addText(doc, trf(QStringLiteral("السجل التجاري: {0}"), {cr}), 20);
    if (!s.receiptHeader().isEmpty()) addText(doc, s.receiptHeader(), 20);
    add<SpaceBlock>(doc, 4.0);
    // The title follows the shop details and a 4-pixel gap; kRcTitleInv decides whether it is
    // inverted.
    addText(doc, title, 26, true, s.get(services::setting::kRcTitleInv));
    if (subtitle) addText(doc, *subtitle, 20);
    add<SpaceBlock>(doc, 4.0);
    return doc;
}

Blocks DocBuilder::_footer(bool forCustomers) const {
    Blocks doc;
    add<DividerBlock>(doc, true);
    // Without customers the footer text is dropped, but the divider, the brand line and the
    // closing 18-pixel space still print.
    const QString footer = forCustomers ? _settings.receiptFooter() : QString();
    if (!footer.trimmed().isEmpty()) addText(doc, footer, 20);
    if (_settings.get(services::setting::kRcBrandLine))
        addText(doc, tr(QStringLiteral("توفرا — كل توفرا محسوب")), 16);
    add<SpaceBlock>(doc, 18.0);
    return doc;
}

Blocks DocBuilder::shopQrs() const {
    return i18n::inReceiptLang([&] {
        QList<QrItem> items;
        for (const services::ShopLink& link : _settings.shopLinks()) {
            // Links for which smartLink returns an empty text are skipped, and a blank caption is
            // replaced by the link type's default caption.
            const QString data = services::smartLink(link.t, link.v);
            if (data.isEmpty()) continue;
            const QString caption = link.c.trimmed();
            items.append({data, caption.isEmpty() ? services::linkType(link.t).defaultCaption : caption});
        }
        Blocks doc;
        // With no usable link nothing is appended at all, not even the divider.
        if (items.isEmpty()) return doc;
        add<DividerBlock>(doc, true);
        // A single code prints larger at 150; two or more share the row at 120, and QrRowBlock
        // draws only the first three.
        const double size = items.size() == 1 ? 150.0 : 120.0;
        add<QrRowBlock>(doc, std::move(items), size);
        return doc;
    });
}

QString DocBuilder::saleQrText(const data::Sale& sale) {
    // The fields are joined with '|' as prefix, sale number, total in minor units and timestamp in
    // milliseconds; invoiceNoFromScan reads back the second field.
    return QStringLiteral("TOVRA|") + sale.no + u'|' + QString::number(sale.total) + u'|' +
           QString::number(sale.ts);
}

QString DocBuilder::invoiceNoFromScan(const QString& scanned) {
    const QString text = scanned.trimmed();
    // Text without the prefix is taken as a sale number typed or scanned directly and comes back
    // only trimmed.
    if (text.startsWith(QStringLiteral("TOVRA|"))) return text.section(u'|', 1, 1);
    return text;
}

// Quantities are in thousandths: 2000 × 2000 / 1000 gives a gross of 4000 and 1000 × 3800 / 1000
// gives 3800, so subtotal and total are 7800. Cash of 10000 leaves a change of 2200.
data::Sale DocBuilder::sampleSale() const {
    const services::AppSettings& s = _settings;
    // In Saudi Arabia the lines carry 1500 basis points, so the tax label reads 15%, and tax 1017
    // is the VAT inside 7800 at 15% (7800 × 15 / 115 ≈ 1017.4, truncated).
    const qint64 rate = isSaudi(s) ? 1500 : 0;
    auto line = [rate](const QString& name, qint64 qty, qint64 price) {
        data::SaleLine l;
        l.productId = name;
        l.name = name;
        l.qty = qty;
        l.unitPrice = price;
        l.gross = price * qty / 1000;
        l.net = l.gross;
        l.taxRateBps = rate;
        return l;
    };
    data::Sale sale;
    sale.id = QStringLiteral("sample");
    // The number is built from the current branch and device, so the sample also shows this
    // device's numbering.
    sale.no = s.branch() + u'-' + s.deviceId() + QStringLiteral("-000123");
    sale.ts = platform::Clock::instance().nowMs();
    sale.cashierName = tr(QStringLiteral("اسم الكاشير"));
    sale.customerName = tr(QStringLiteral("اسم العميل"));
    sale.lines = {line(tr(QStringLiteral("صنف تجريبي 1")), 2000, 2000),
                  line(tr(QStringLiteral("صنف تجريبي 2")), 1000, 3800)};
    sale.payments = {data::Payment{QStringLiteral("cash"), 10000, QString()}};
    sale.pricesIncludeTax = s.pricesIncludeTax();  // the preview shows the pricing set now
    sale.subtotal = 7800;
    sale.tax = isSaudi(s) ? 1017 : 0;
    sale.total = 7800;
    sale.paid = 7800;
    sale.change = 2200;
    return sale;
}

}  // namespace print
