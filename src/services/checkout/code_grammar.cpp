#include "services/checkout/code_grammar.h"

#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/quantity.h"
#include "core/rounding.h"

#include <QRegularExpression>
#include <limits>

namespace services {

CodeParts splitCode(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral(u"^(\\d+(?:[.,٫]\\d+)?)\\s*[*xX×]\\s*(.+)$"));
    static const QRegularExpression negative(QStringLiteral(u"^-\\s*\\d+(?:[.,٫]\\d+)?\\s*[*xX×]\\s*(.+)$"));
    CodeParts out;
    const QString w = core::toWesternDigits(text.trimmed());
    out.code = w;
    if (const auto m = prefix.match(w); m.hasMatch()) {
        out.prefixed = true;
        out.code = m.captured(2).trimmed();
        // The prefix is digits, so a quantity that does not read is one past 64 bits.
        const std::optional<qint64> q = core::parseQty(m.captured(1));
        const std::optional<LineRefusal> refused =
            q ? checkLine(1, 0, *q) : LineRefusal{LineRefusal::PastMost, core::aboveLineQtyLimit()};
        if (refused) {
            out.badQty = true;
            out.qtyRefusal = refused->message;
        } else {
            out.qty = *q;
        }
    } else if (const auto n = negative.match(w); n.hasMatch()) {
        out.prefixed = true;
        out.code = n.captured(1).trimmed();
        out.badQty = true;
        out.qtyRefusal = core::qtyRefusal(-1, core::Least::AboveZero);  // any figure below nothing
    }
    return out;
}

namespace {

ScanQty scanQty(qint64 qty) {
    // The price is judged when the product is added: only the quantity is the scan's.
    if (const std::optional<LineRefusal> refused = checkLine(1, 0, qty)) return {0, true, refused->message};
    return {qty, false, {}};
}

}  // namespace

ScanQty qtyForScan(const ScanResult& scan, qint64 prefixQty) {
    if (scan.product.weighted) {
        if (scan.weighed) return scanQty(scan.qty);
        return {std::nullopt, false, {}};
    }
    const core::Wide qty = core::Wide(prefixQty) * scan.qty / 1000;
    return scanQty(core::heldTo64(qty));
}

}  // namespace services
