#pragma once
// The weight of a weighed product, asked at the counter: the kilo price, a field in kilograms
// with chips for 100 g to 1 kg, and the line's price following the typing. Answers the weight
// in thousandths (grams), or none when cancelled or dismissed.
#include "data/product.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace ui {

QCoro::Task<std::optional<qint64>> askWeight(QWidget* context, data::Product product,
                                             std::optional<qint64> initial = std::nullopt);

}  // namespace ui
