#pragma once
// The system's only rounding rules. Money, quantities and rates are integers; these keep
// every division exact and every split adding up to the piaster.
#include <QList>
#include <QtGlobal>

namespace core {

// a / b rounded to the nearest integer, halves away from zero. b must be positive:
// throws std::invalid_argument otherwise rather than dividing by zero.
qint64 roundHalfUp(qint64 a, qint64 b);

// The multiple of step nearest to amount (halves away from zero); a step of 1 or less
// leaves the amount as it is.
qint64 roundToStep(qint64 amount, qint64 step);

// The money amount of a quantity (thousandths) at a unit price (money per unit).
qint64 lineGross(qint64 unitPrice, qint64 qty);

// Splits total in proportion to weights by largest remainder; equal remainders favour the
// earlier entry. All zeros when the weights sum to zero. For a non-negative total and
// non-negative weights the shares add up to the total exactly.
QList<qint64> allocate(qint64 total, const QList<qint64>& weights);

}  // namespace core
