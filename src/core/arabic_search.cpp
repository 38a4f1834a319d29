#include "core/arabic_search.h"

#include "core/digits.h"

namespace core {

QString normalizeArabic(QStringView text) {
    const QString lower = text.toString().toLower();
    QString key;
    key.reserve(lower.size());
    // Everything mapped sits in the Basic Multilingual Plane; surrogate halves pass unchanged.
    for (QChar ch : lower) {
        const char16_t c = ch.unicode();
        if ((c >= 0x064B && c <= 0x065F) || c == 0x0640) continue;  // diacritics, tatweel
        if (c == 0x0622 || c == 0x0623 || c == 0x0625) {
            key += QChar(0x0627);  // alef with madda / hamza above / hamza below -> alef
        } else if (c == 0x0629) {
            key += QChar(0x0647);  // teh marbuta -> heh
        } else if (c == 0x0649) {
            key += QChar(0x064A);  // alef maksura -> yeh
        } else if (const int d = easternDigitValue(c); d >= 0) {
            key += QChar(u'0' + d);
        } else {
            key += ch;
        }
    }
    return key.trimmed();
}

}  // namespace core
