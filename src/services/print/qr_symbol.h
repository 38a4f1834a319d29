#pragma once
// QR symbols as documents print them, and the module size that keeps them readable.
#include <QString>
#include <optional>
#include <vector>

namespace print {

// The modules of one QR symbol: side x side, row by row, true for dark.
struct QrSymbol {
    int side = 0;
    std::vector<bool> dark;
    bool at(int row, int col) const { return dark[size_t(row) * size_t(side) + size_t(col)]; }
};

// The symbol of the text's UTF-8 bytes in byte mode, error correction level M, the smallest
// version that holds them. None when the text is too long for any version.
std::optional<QrSymbol> qrSymbol(const QString& text);

// Whole pixels per module for a symbol of n modules a side drawn in a square of `nominal`
// pixels: floor(nominal / n), at most 20, but never below 2 as long as `available` pixels
// hold the symbol: a QR of one-pixel modules does not scan even when printed perfectly, so
// the symbol grows past its nominal size rather than shrink to that. Below 2 only when the
// available room holds no more.
int qrModuleSize(double nominal, double available, int n);

}  // namespace print
