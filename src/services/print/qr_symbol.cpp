/*
 * Encodes text as a QR module grid through the qrcodegen library, and picks whole-pixel module
 * sizes for printing it.
 */
#include "services/print/qr_symbol.h"

#include <qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace print {

std::optional<QrSymbol> qrSymbol(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // qrcodegen takes the payload as a byte vector, so the UTF-8 bytes are copied into one.
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    try {
        // Level M exactly: no boost to a higher level that happens to fit the same version.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            {qrcodegen::QrSegment::makeBytes(bytes)}, qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1, false);
        QrSymbol symbol;
        symbol.side = code.getSize();
        symbol.dark.resize(size_t(symbol.side) * size_t(symbol.side));
        for (int r = 0; r < symbol.side; ++r)
            for (int c = 0; c < symbol.side; ++c)
                symbol.dark[size_t(r) * size_t(symbol.side) + size_t(c)] = code.getModule(c, r);
        return symbol;
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}

// Example: with n = 25, nominal 30 and available 200, wanted is clamp(1, 2, 20) = 2 and fits is 8,
// so the result is 2 and the symbol is 50 px wide. With available 40, fits is 1, so the result is
// 1.
int qrModuleSize(double nominal, double available, int n) {
    if (n <= 0) return 1;
    const int fits = std::max(1, int(std::floor(available / n)));
    const int wanted = std::clamp(int(std::floor(nominal / n)), 2, 20);
    return std::min(wanted, fits);
}

}  // namespace print
