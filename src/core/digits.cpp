#include "core/digits.h"

namespace core {

QString toWesternDigits(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    // All digits sit in the Basic Multilingual Plane, so surrogate halves pass unchanged.
    for (QChar c : text) {
        const int d = easternDigitValue(c.unicode());
        *dst++ = d >= 0 ? QChar(u'0' + d) : c;
    }
    return out;
}

}  // namespace core
