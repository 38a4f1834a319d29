#pragma once
// Quantities: int64 thousandths of a unit (1000 = one piece or one kilogram; 1 = one gram).
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

// The most one line holds, in thousandths (a million units): a line of a sale or of a goods
// receipt, a count or correction of stock, a product's opening stock. Far beyond any shop's
// need, and small enough that its amount at any figure within the money limit stays far inside
// 64 bits.
inline constexpr qint64 kMaxLineQty = 1'000'000'000;

// Whether qty lies within -kMaxLineQty..kMaxLineQty.
constexpr bool withinLineQty(qint64 qty) {
    return qty <= kMaxLineQty && qty >= -kMaxLineQty;
}

// Says, in the interface language, that a quantity is above the limit (naming it).
QString aboveLineQtyLimit();

// "3", "1.25", "0.005"; weighted goods always show three decimals ("1.250", "3.000").
// No thousands grouping.
QString fmtQty(qint64 qty, bool weighted = false);

// Typed quantity: "," and the Arabic decimal separator are decimal points here, Arabic-Indic
// digits count as digits, no sign. Decimals past the third are dropped. Nothing (never an
// exception) for anything else or a number that does not fit in 64 bits.
std::optional<qint64> parseQty(QStringView text);

}  // namespace core
