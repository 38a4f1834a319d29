#pragma once
// Money: int64 hundredths of the currency unit (piasters, halalas); rates: int64 basis
// points. These are the only places where an amount becomes text or text an amount.
// Text forms carry no currency; the caller appends the currency setting where it wants one.
//
// This header also brings the rest of the arithmetic family, so one include serves a screen
// or a document.
#include "core/dates.h"
#include "core/digits.h"
#include "core/quantity.h"
#include "core/rounding.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

// Always two decimals and "," between thousands: 123456 -> "1,234.56", -5 -> "-0.05".
// showSign puts "+" before an amount above zero; zero never has a sign.
QString fmtMoney(qint64 amount, bool showSign = false);

// Whole pounds without decimals ("1,500", "-150"), anything else as fmtMoney.
QString fmtMoneyShort(qint64 amount);

// "15%" for whole percents, else two decimals: "2.50%", "-0.01%".
QString fmtBps(qint64 rate);

// Typed money: "." or the Arabic decimal separator is the point, a "," between groups of three
// separates thousands ("1,234.56") and any other "," is the point ("12,5" is 12.50; see Comma in
// fixed_point.h), Arabic-Indic digits count as digits, one leading "-" is allowed. Decimals past
// the second are dropped. Nothing (never an exception) for text that is not such a number ("-",
// "1,2,3") or does not fit in 64 bits.
std::optional<qint64> parseMoney(QStringView text);

}  // namespace core
