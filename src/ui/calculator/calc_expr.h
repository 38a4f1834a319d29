#pragma once
// The pocket calculator's arithmetic over real numbers: reading an expression as the panel
// shows it (with "×", "÷", "−" and "%") and writing a result with thousands separators. Pure
// functions; nothing here touches money, which the shop keeps in whole piasters elsewhere.
#include <QString>
#include <optional>

namespace ui {

// The value of text, or none when it has none: empty, cut short before its first number, or
// holding a division by zero anywhere (a part of a sum that cannot be worked out leaves the
// whole without a value, rather than the sum of the parts before it). "+" and "−" followed by a
// percentage add or take that share of the value so far ("200+10%" is 220); a "%" at the end
// divides by 100. Brackets are understood, a missing ")" accepted. What follows the first
// complete expression is ignored.
std::optional<double> evalExpr(const QString& text);

// A whole number below 10^15 with separators ("1,234,567"); else up to six decimals without
// trailing zeros ("0.333333", "-1,234.25"); from 10^21 on, exponent form ("1.5e+21").
QString fmtCalc(double x);

// "-" for a negative n, then its digits in groups of three joined by ",".
QString fmtThousands(qint64 n);

}  // namespace ui
