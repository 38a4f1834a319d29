#pragma once
// Counting a product and recording the difference: a supervisor's approval for the stock right
// when the signed-in user lacks it, the count dialog (book balance, the counted balance, a
// reason, the difference as typed), then the posting engine's correction to the counted level
// under the signed-in user, and a toast. The engine posts nothing when the count equals the
// level at that moment; the toast says the stock was adjusted all the same.
#include "data/product.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

struct ShopContext;

struct CountAnswer {
    qint64 counted = 0;  // thousandths
    QString reason;      // as shown (translated)
};

// The count dialog alone (object name "adjustDialog"; the field "countField", the reason
// "reasonBox", the difference row "countDiff"). Its "تسجيل" is enabled only while the field
// reads as a quantity (no sign, one decimal mark, "," read as one, Arabic-Indic digits taken).
// Answers the counted quantity and the reason, or none when cancelled or dismissed.
QCoro::Task<std::optional<CountAnswer>> askCount(QWidget* context, data::Product product, qint64 bookLevel);

// The whole count of product from context (a screen of the shop).
QCoro::Task<> adjustDialog(QWidget* context, ShopContext& shop, data::Product product);

}  // namespace ui
