#pragma once
// The shop's logo made printable: shrunk to fit the receipt's logo box and reduced to pure
// black and white, so a thermal printer prints it clean instead of dithering grey.
//
// The settings screen runs this once per logo choice and stores the text it answers as the
// setting shopLogo; printing only decodes the stored PNG.
#include <QByteArray>
#include <QString>
#include <array>
#include <stdexcept>

namespace services {

// The bytes were not an image that could be decoded; what() says why.
class LogoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LogoTools {
  public:
    static constexpr int kMaxWidth = 384;
    static constexpr int kMaxHeight = 220;
    // The most pixels a picture may claim in its header (a 40-megapixel photograph).
    static constexpr qint64 kMaxPixels = 40'000'000;

    // The Base64 text (standard alphabet, padded) of a PNG of the image's first frame, shrunk
    // to fit kMaxWidth x kMaxHeight (never enlarged), transparent parts made white, and every
    // pixel opaque black or opaque white by a threshold fitted to the image (levels up to the
    // threshold black, above it white). Takes any format
    // Qt decodes (PNG, JPEG, BMP, WebP where its plug-in is installed). The size is read from
    // the header and the picture decoded scaled down. Throws LogoError when the bytes do not
    // decode or the header claims more than kMaxPixels.
    static QString prepare(const QByteArray& bytes);

    // The grey level that best splits the histogram into dark and light (Otsu's method; the
    // first maximum wins a tie; 128 when nothing splits it), kept within 40 ... 220.
    static int _otsu(const std::array<qint64, 256>& hist, qint64 total);
};

}  // namespace services
