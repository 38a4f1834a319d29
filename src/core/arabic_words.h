#pragma once
// Amounts in Arabic words, printed under the total of receipts and vouchers.
#include <QString>
#include <QtGlobal>

namespace core {

// "فقط ... لا غير" around the amount's words: Egyptian pounds and piasters, or Saudi riyals
// and halalas with riyal. A negative amount is read as its size, preceded by "سالب ".
QString tafqeet(qint64 amount, bool riyal = false);

// The words of a whole number ("صفر" for 0); a negative number is read as its size.
// Groups above the billions reuse the billion words.
QString integerToArabicWords(qint64 n);

}  // namespace core
