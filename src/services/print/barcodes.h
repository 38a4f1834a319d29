#pragma once
// The module lists of the two linear barcodes documents print: one flag per narrowest element,
// true for a bar. An empty list means the text cannot be encoded, and nothing is drawn.
#include <QString>
#include <vector>

namespace print::barcodes {

// Code 39: the text upper-cased, framed by "*", each character's nine elements (wide = three
// modules, narrow = one) with one narrow space between characters. Digits, A to Z, "-", ".",
// blank and "*" have a pattern here. Any other character (also "$", "/", "+", "%") makes the
// whole list empty: a symbol that silently dropped it would encode another number.
std::vector<bool> code39Modules(const QString& text);

// EAN-13: the 95 modules of exactly 13 ASCII digits, the last encoded as given (the check digit
// is neither computed nor verified). Any other text gives the empty list.
std::vector<bool> ean13Modules(const QString& text);

}  // namespace print::barcodes
