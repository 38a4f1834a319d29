#pragma once
// The system's only rounding rules. Money, quantities and rates are integers; these keep
// every division exact and every split adding up to the piaster.
#include <QList>
#include <QtGlobal>
#include <optional>

namespace core {

// a / b rounded to the nearest integer, halves away from zero. b must be positive:
// throws std::invalid_argument otherwise rather than dividing by zero.
qint64 roundHalfUp(qint64 a, qint64 b);

// The multiple of step nearest to amount (halves away from zero); a step of 1 or less
// leaves the amount as it is.
qint64 roundToStep(qint64 amount, qint64 step);

// The money amount of a quantity (thousandths) at an amount per unit (a price, a cost, a
// promotion's value): roundHalfUp(perUnit * qty, 1000), or none when the product does not fit
// in 64 bits. Every money product of the system is made here, so a quantity typed or scanned
// out of all proportion is noticed instead of wrapping around to a wrong amount.
std::optional<qint64> lineAmount(qint64 perUnit, qint64 qty);
// lineAmount for amounts whose bounds the caller keeps (the counter's quantities and prices);
// throws std::overflow_error when the product does not fit.
qint64 lineGross(qint64 unitPrice, qint64 qty);
// a + b, or none when the sum does not fit in 64 bits.
std::optional<qint64> addAmounts(qint64 a, qint64 b);

// 128 bits, for products of figures a stored record may hold past their limits (a count or a
// promotion an older build let in): any product of two 64-bit figures fits, so none wraps.
__extension__ typedef __int128 Wide;
// roundHalfUp of a wide a (b positive; throws std::invalid_argument otherwise).
Wide roundHalfUpWide(Wide a, qint64 b);
// lineAmount worked out in 128 bits: exact for any two 64-bit figures, never wrapping and never
// throwing. The one product of a quantity and a per-unit figure (a price, a cost, a promotion's
// value) wherever either may come from a stored record past its limit. This helper neither holds
// nor says: the caller that answers a person holds the amount to the money limit and refuses with
// aboveMoneyLimit (core/money_limit.h); one that only shows or totals it holds it with heldTo64,
// and the page that shows a figure so held says it is out of range.
Wide wideLineAmount(qint64 perUnit, qint64 qty);
// a held to what 64 bits hold either way (-INT64_MAX..INT64_MAX, so its negation holds too):
// a figure past them is said as the most they hold, never wrapped around.
qint64 heldTo64(Wide a);
// What points are worth at pointValue piasters each, the one reckoning of a customer's points
// for paying, posting and showing: worked out wide and held to 64 bits, so a count or a value
// stored past any sense never wraps into a small worth.
qint64 pointsWorth(qint64 points, qint64 pointValue);

// The average of a and b weighted by weightA and weightB (neither negative, not both 0), rounded
// half away from zero; worked out in 128 bits, so a weight or a figure stored out of range never
// wraps it, and a figure averaged with itself stays itself. Each weight times its figure, and
// the two products' sum, must fit in 127 bits: always so when one pair lies within the line and
// money limits. Throws std::invalid_argument for weights that are negative or both 0.
qint64 weightedAverage(qint64 a, qint64 weightA, qint64 b, qint64 weightB);

// Splits total in proportion to weights by largest remainder; equal remainders favour the
// earlier entry. All zeros when the weights sum to zero. For a non-negative total and
// non-negative weights the shares add up to the total exactly. Each weight times the total, and
// the weights' sum, must fit in 64 bits (amounts within core::kMaxAmount always do): throws
// std::overflow_error otherwise rather than handing out shares of a wrapped product.
QList<qint64> allocate(qint64 total, const QList<qint64>& weights);

}  // namespace core
