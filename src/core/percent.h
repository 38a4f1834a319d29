#pragma once
// Percentages as people type them (a tax rate, a margin), read exactly into basis points: the
// editor, the bulk add and the CSV import all read a typed rate through here, so "14,5" typed
// with an Arabic keyboard and "14.5" from a spreadsheet store the same rate.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

// Decimal text ("digits[.digits]", either side may be empty but not both; Western, Arabic-Indic
// or Extended Arabic-Indic digits; ",", "." or the Arabic decimal separator as the point;
// surrounding blanks ignored) as basis points, rounded to the nearest basis point with halves
// away from zero: "1.005" -> 101, "2.3" -> 230, "14,5" -> 1450. Nothing for a sign, a second
// point, any other character, an empty text, or a rate that does not fit in 64 bits. Never
// goes through floating point, so 2.3 is 230 and not 229.
std::optional<qint64> parsePercent(QStringView text);

// The rate as the plain decimal a form field shows: at least one decimal, at most two, no
// grouping: 1400 -> "14.0", 1450 -> "14.5", 1234 -> "12.34", 5 -> "0.05", -150 -> "-1.5".
QString percentText(qint64 bps);

}  // namespace core
