/*
 * Builds and reads the EAN-13 codes printed by weighing scales. parseScaleBarcode first validates
 * the check digit, then matches the first two digits against the two prefix settings, which are
 * converted to Western digits. buildScaleBarcode joins the prefix, the PLU and the clamped value.
 * ean13CheckDigit then finishes the code, and it also rejects any non-digit input.
 */
#include "core/scale_barcode.h"

#include "core/digits.h"

#include <algorithm>

namespace core {

namespace {

bool allAsciiDigits(QStringView text) {
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9') return false;
    return true;
}

}  // namespace

std::optional<int> ean13CheckDigit(QStringView first12) {
    if (first12.size() != 12 || !allAsciiDigits(first12)) return std::nullopt;
    int sum = 0;
    // Even positions (counting from 0) weigh 1 and odd ones weigh 3.
    for (int i = 0; i < 12; ++i) sum += (first12[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    // The outer modulo maps a sum ending in 0 to check digit 0 instead of 10. For example, a sum
    // of 57 gives 3.
    return (10 - sum % 10) % 10;
}

bool isValidEan13(QStringView text) {
    if (text.size() != 13 || !allAsciiDigits(text)) return false;
    return ean13CheckDigit(text.first(12)) == text[12].unicode() - u'0';
}

std::optional<ScaleBarcode> parseScaleBarcode(QStringView code, QStringView pricePrefix,
                                              QStringView weightPrefix) {
    if (!isValidEan13(code)) return std::nullopt;
    const QStringView prefix = code.first(2);
    // The price prefix is tested first, so a code matching both prefixes reads as a price label.
    const bool isPrice = prefix == toWesternDigits(pricePrefix);
    if (!isPrice && prefix != toWesternDigits(weightPrefix)) return std::nullopt;
    // The layout is two prefix digits, five PLU digits at offset 2, and five value digits at
    // offset 7. All are known to be digits, so toInt always succeeds.
    return ScaleBarcode{code.mid(2, 5).toString(), code.mid(7, 5).toInt(), isPrice};
}

QString buildScaleBarcode(bool byPrice, QStringView plu, QStringView pricePrefix, qint64 value,
                          QStringView weightPrefix) {
    const QString prefix = toWesternDigits(byPrice ? pricePrefix : weightPrefix);
    if (prefix.size() != 2) return {};
    // right(5) keeps only the last five digits of a longer PLU.
    const QString paddedPlu = toWesternDigits(plu).rightJustified(5, u'0');
    const qint64 clamped = std::clamp<qint64>(value, 0, 99999);
    QString code = prefix + paddedPlu.right(5) + QString::number(clamped).rightJustified(5, u'0');
    const std::optional<int> check = ean13CheckDigit(code);
    // A prefix or PLU with non-digits survives the length test but fails here, so no barcode is
    // made.
    if (!check) return {};
    code += QChar(u'0' + *check);
    return code;
}

}  // namespace core
