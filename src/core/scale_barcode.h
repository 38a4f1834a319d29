#pragma once
// Weighing-scale labels: EAN-13 barcodes of a two-digit prefix, a five-digit PLU, a
// five-digit value (grams on a weight label, piasters on a price label) and the check digit.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

struct ScaleBarcode {
    QString plu;   // exactly 5 digits, leading zeros kept
    int value;     // 0..99999: grams, or piasters when isPrice
    bool isPrice;  // the label carries the price
    bool operator==(const ScaleBarcode&) const = default;
};

// The EAN-13 check digit of 12 ASCII digits; nothing for any other text.
std::optional<int> ean13CheckDigit(QStringView first12);

// Exactly 13 ASCII digits whose last is the check digit of the first 12.
bool isValidEan13(QStringView text);

// The content of a scale label's barcode, or nothing when the code is not a valid EAN-13 or
// starts with neither prefix. A code under both prefixes reads as a price label. The code
// must already be trimmed and in ASCII digits; the prefixes are settings and may be typed
// with Arabic-Indic digits.
std::optional<ScaleBarcode> parseScaleBarcode(QStringView code, QStringView pricePrefix,
                                              QStringView weightPrefix);

// The 13 digits of a scale label: the price or the weight prefix, the PLU's last five digits
// (left-padded with "0"), the value clamped to 0..99999 and the check digit. An empty text
// (no barcode) when the chosen prefix is not two digits or the PLU is not digits: the prefix
// is a free text setting, and a wrong one must leave the label without a barcode rather
// than fail the label or the screen.
QString buildScaleBarcode(bool byPrice, QStringView plu, QStringView pricePrefix, qint64 value,
                          QStringView weightPrefix);

}  // namespace core
