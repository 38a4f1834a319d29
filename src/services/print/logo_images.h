#pragma once
// The two process-wide images a logo block draws: the shop's own logo and the program's
// receipt image. Both are replaced whole, on the UI thread only.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace print {

// The largest logo the settings screen prepares; a stored logo beyond it is not decoded.
inline constexpr int kLogoMaxWidth = 384;
inline constexpr int kLogoMaxHeight = 220;
// Where the program's own receipt image lives among its resources.
inline constexpr char kReceiptImagePath[] = ":/assets/brand/app/receipt.png";

// Null when there is none.
const QImage& customLogo();
const QImage& builtInLogo();

// Replaces the program's receipt image (a null image removes it).
void setBuiltInLogo(const QImage& image);

// Loads the program's receipt image, then setCustomLogo(customLogoBase64). Never fails: a
// missing or unreadable image is simply left absent.
void preloadLogos(const QString& customLogoBase64);
// Clears the shop's logo, then decodes the Base64 text as its new one (decodeLogo). Never fails.
void setCustomLogo(const QString& base64Png);

// The PNG in the Base64 text when it is one within the prepared logo's size, else a null image.
// The size is read from the header before any pixel is decoded, and the reader may not allocate
// more than such a logo needs, so a hostile setting cannot exhaust memory.
QImage decodeLogo(const QString& base64Png);

}  // namespace print
