#include "services/checkout/code_grammar.h"

#include "core/digits.h"
#include "core/quantity.h"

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
        const auto q = core::parseQty(m.captured(1));
        if (!q || *q <= 0 || *q > kMaxLineQty)
            out.badQty = true;
        else
            out.qty = *q;
    } else if (const auto n = negative.match(w); n.hasMatch()) {
        out.prefixed = true;
        out.code = n.captured(1).trimmed();
        out.badQty = true;
    }
    return out;
}

ScanQty qtyForScan(const ScanResult& scan, qint64 prefixQty) {
    if (scan.product.weighted) {
        if (scan.weighed) return {scan.qty, scan.qty > kMaxLineQty};
        return {std::nullopt, false};
    }
    qint64 product = 0;
    if (__builtin_mul_overflow(prefixQty, scan.qty, &product)) return {0, true};
    const qint64 qty = product / 1000;
    return {qty, qty <= 0 || qty > kMaxLineQty};
}

bool lineFits(qint64 qtyAlready, qint64 qtyAdded, qint64 price) {
    qint64 qty = 0, amount = 0;
    if (__builtin_add_overflow(qtyAlready, qtyAdded, &qty)) return false;
    if (qty > kMaxLineQty) return false;
    return !__builtin_mul_overflow(qty, price, &amount);
}

}  // namespace services
