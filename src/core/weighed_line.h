#pragma once
// The limits of a weighed line, held alike where a weight is typed: the counter's weight prompt
// and the weighed-goods label page.
#include <QString>
#include <QtGlobal>

namespace core {

// Why weight (thousandths of a kilogram) at perKilo (piasters) makes no line, in the interface
// language, or empty: a weight not above 0, one past one line's most (kMaxLineQty), or an
// amount past the money limit (kMaxAmount). Never throws, whatever the figures.
QString weighedLineRefusal(qint64 perKilo, qint64 weight);

}  // namespace core
