#include "services/print/logo_images.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

namespace print {
namespace {

QImage& customSlot() {
    static QImage image;
    return image;
}

QImage& builtInSlot() {
    static QImage image;
    return image;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Qt's allocation limit is one setting for the whole process: lowered for one logo read only,
// then put back, so no other image reader is held to a logo's size.
class AllocationLimit {
  public:
    explicit AllocationLimit(int megabytes) : _saved(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(_saved); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

  private:
    int _saved;
};

}  // namespace

const QImage& customLogo() {
    return customSlot();
}
const QImage& builtInLogo() {
    return builtInSlot();
}
void setBuiltInLogo(const QImage& image) {
    builtInSlot() = image;
}

QImage decodeLogo(const QString& base64Png) {
    const auto decoded = QByteArray::fromBase64Encoding(base64Png.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(kPngSignature)) return {};
    QByteArray bytes = decoded.decoded;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kLogoMaxWidth || size.height() > kLogoMaxHeight)
        return {};
    // A prepared logo needs well under one megabyte at four bytes a pixel.
    const AllocationLimit limit(1);
    QImage image;
    if (!reader.read(&image) || image.size() != size) return {};
    return image;
}

void preloadLogos(const QString& customLogoBase64) {
    QImageReader reader{QString::fromLatin1(kReceiptImagePath)};
    QImage image;
    if (!reader.read(&image))
        qWarning() << "print: built-in receipt image unreadable:" << reader.errorString();
    setBuiltInLogo(image);
    setCustomLogo(customLogoBase64);
}

void setCustomLogo(const QString& base64Png) {
    customSlot() = QImage();
    if (base64Png.isEmpty()) return;
    customSlot() = decodeLogo(base64Png);
    if (customSlot().isNull())
        qWarning() << "print: the shop logo is not a prepared PNG; printing without it";
}

}  // namespace print
