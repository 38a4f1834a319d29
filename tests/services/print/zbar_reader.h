#pragma once
// Reads codes back from a rendered image with zbar, in process: a printed code is proven by
// decoding it, not by trusting the encoder that drew it.
#include <zbar.h>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

namespace print_test {

struct Decoded {
    QString type;  // "QR-Code", "CODE-39", "EAN-13"
    QByteArray data;
};

inline std::vector<Decoded> decodeAll(const QImage& image) {
    // A quiet zone around the symbols, as paper gives one.
    const int margin = 40;
    QImage grey(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_Grayscale8);
    grey.fill(255);
    const QImage src = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(grey.scanLine(y + margin) + margin, src.constScanLine(y), size_t(src.width()));
    std::vector<unsigned char> pixels(size_t(grey.width()) * size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(grey.width()), grey.constScanLine(y),
                    size_t(grey.width()));

    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    // Bytes exactly as encoded: no guessing of a text encoding.
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    zbar::Image zimage(unsigned(grey.width()), unsigned(grey.height()), "Y800", pixels.data(),
                       static_cast<unsigned long>(pixels.size()));
    scanner.scan(zimage);
    std::vector<Decoded> found;
    for (auto symbol = zimage.symbol_begin(); symbol != zimage.symbol_end(); ++symbol)
        found.push_back(
            {QString::fromStdString(symbol->get_type_name()), QByteArray::fromStdString(symbol->get_data())});
    zimage.set_data(nullptr, 0);
    return found;
}

}  // namespace print_test
