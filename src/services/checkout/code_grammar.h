#pragma once
// What the checkout reads out of a submitted code: an optional quantity before a
// multiplication sign ("3*code", "2.5 x code", Arabic-Indic digits too) and the code itself,
// and the quantity that scanning a product with it adds. Pure functions, so the rules are
// tested without a screen.
#include "core/quantity.h"
#include "services/catalog/catalog.h"
#include "services/checkout/line_check.h"

#include <QString>
#include <optional>

namespace services {

struct CodeParts {
    QString code;       // the code or name to look up, trimmed
    qint64 qty = 1000;  // thousandths: the quantity before the sign, 1000 without one
    bool prefixed = false;
    bool badQty = false;  // a prefix was written but its quantity is zero, negative or too large
    QString qtyRefusal{};  // badQty: what the counter says of it
};

// Splits trimmed text (digits made Western) into a quantity prefix and the code. A prefix
// whose quantity does not read, reads as zero, carries a minus sign or is larger than any
// line can hold is marked badQty rather than silently read as one piece.
CodeParts splitCode(const QString& text);


// The quantity a scan adds, given the prefix: a piece product adds prefix × the scan's quantity
// (a carton code gives its pack size); a scale label gives its own weight and ignores the
// prefix; a weighed product from an ordinary barcode asks for its weight (none). Answers 0
// when the product would overflow the line limits.
struct ScanQty {
    std::optional<qint64> qty;  // none: ask the weight
    bool tooLarge = false;
    QString refusal{};  // tooLarge: what the counter says of it
};
ScanQty qtyForScan(const ScanResult& scan, qint64 prefixQty);

}  // namespace services
