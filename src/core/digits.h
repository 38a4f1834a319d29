#pragma once
// Digits as people type them: a cashier may type with an Arabic keyboard layout.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

// Arabic-Indic (U+0660..U+0669) and Extended Arabic-Indic (U+06F0..U+06F9) digits become
// ASCII digits; every other character, separators included, is kept.
QString toWesternDigits(QStringView text);

// A whole number as people type it: Western, Arabic-Indic or Extended Arabic-Indic digits, one
// leading "-", blanks around it ignored. Nothing for anything else ("+5", "1.5", "1e1", "5%", an
// empty text) or a number that does not fit in 64 bits.
std::optional<qint64> parseWhole(QStringView text);

// The ASCII value of an Arabic-Indic or Extended Arabic-Indic digit, or -1.
inline int easternDigitValue(char16_t c) {
    if (c >= 0x0660 && c <= 0x0669) return c - 0x0660;
    if (c >= 0x06F0 && c <= 0x06F9) return c - 0x06F0;
    return -1;
}

}  // namespace core
