#pragma once
// The one check of each kind of figure a door takes, with its words: a prompt, a form's field, a
// service's rule and an order from the owner's phone all ask here, so that one figure is refused
// alike at every door, in the same words, against the limits of core/money_limit.h and
// core/quantity.h. Each answers the refusal in the interface language, or empty when the figure
// is taken; none throws, whatever the figures.
#include "core/money_limit.h"
#include "core/quantity.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <limits>
#include <optional>

namespace core {

// The least figure a door takes.
enum class Least {
    Any,        // either sign: only the limit on each side holds
    Zero,       // nothing or more
    AboveZero,  // more than nothing
};

// Core's readers of typed figures (parseMoney, parseQty, parsePercent, parseWhole), by kind.
enum class Reader {
    Money,    // piasters
    Qty,      // thousandths
    Percent,  // basis points
    Whole,    // a whole number
};
std::optional<qint64> readFigure(Reader reader, QStringView text);

// A figure typed into a form's field: its value, or the words that refuse it.
struct FieldFigure {
    qint64 value = 0;
    QString refusal{};  // empty when the figure is taken
};

// Reads a form's field as reader reads it: a field left empty is whenEmpty; a text that does
// not read is refused in the words of unreadFigure(field) (of a one-field prompt when field is
// empty), never taken as another figure. The figure's range is the door's to hold
// (moneyRefusal, qtyRefusal, a service's rule).
FieldFigure readField(Reader reader, QStringView text, const QString& field, qint64 whenEmpty = 0);

// The words of a text that does not read as a number: in a prompt of one field, or naming the
// field (its label as shown) in a form of several.
QString unreadFigure();
QString unreadFigure(const QString& field);

// Why amount (piasters) is not taken where least holds: below it, or past kMaxAmount on
// either side.
QString moneyRefusal(qint64 amount, Least least = Least::Any);

// Why qty (thousandths) is not taken where least holds: below it, or past kMaxLineQty on either
// side. With line, the product a line of several is for, the words name it.
QString qtyRefusal(qint64 qty, Least least = Least::Any, const QString& line = {});

// Why a line's unit cost (piasters) is not taken: below nothing or past kMaxAmount; the words
// name the line's product.
QString unitCostRefusal(qint64 unitCost, const QString& line);

// Why a balance moved by change would be carried past the money limit (balanceAfter).
QString balanceRefusal(qint64 balance, qint64 change);

// Why a whole number lies outside least..most; most as the largest qint64 bounds nothing above.
// With field, the words name it (its label as shown), for a form of several fields.
QString wholeRefusal(qint64 value, qint64 least, qint64 most = std::numeric_limits<qint64>::max(),
                     const QString& field = {});

}  // namespace core
