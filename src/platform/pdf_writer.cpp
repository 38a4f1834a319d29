#include "platform/pdf_writer.h"

#include <QHash>
#include <QPainter>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// A real number as PDF writes it: plain decimal, at most six places, no trailing zeros.
QByteArray num(double v) {
    QByteArray text = QByteArray::number(v, 'f', 6);
    if (text.contains('.')) {
        while (text.endsWith('0')) text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    if (text == "-0") text = "0";
    return text;
}

double mmToPt(double mm) {
    return mm * 72.0 / 25.4;
}

// An image in the form it is stored: its samples packed row by row without padding.
struct EncodedImage {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;
    QByteArray colorSpace;  // "/DeviceGray" or "/DeviceRGB"
    QByteArray samples;     // uncompressed

    bool operator==(const EncodedImage&) const = default;
};

QImage flattenOnWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// A picture already one bit a pixel, its two colours black and white (what printing draws),
// packed straight from its rows: the same samples the general path below gives, without
// widening every pixel to a byte and back. Nothing when the picture is not such a one.
std::optional<EncodedImage> packOneBit(const QImage& source) {
    if (source.format() != QImage::Format_Mono && source.format() != QImage::Format_MonoLSB)
        return std::nullopt;
    const QList<QRgb> table = source.colorTable();
    if (table.size() != 2) return std::nullopt;
    constexpr QRgb kWhite = 0xFFFFFFFF;
    constexpr QRgb kBlack = 0xFF000000;
    bool invert = false;  // the samples' 1 is white; a set bit of the picture may be black
    if (table[0] == kWhite && table[1] == kBlack) {
        invert = true;
    } else if (table[0] != kBlack || table[1] != kWhite) {
        return std::nullopt;
    }
    // Most significant bit first, as the samples are.
    const QImage image =
        source.format() == QImage::Format_Mono ? source : source.convertToFormat(QImage::Format_Mono);
    EncodedImage out;
    out.width = image.width();
    out.height = image.height();
    out.colorSpace = "/DeviceGray";
    out.bitsPerComponent = 1;
    const int rowBytes = (image.width() + 7) / 8;
    // The bits past the last pixel of a row stay 0, as the general path leaves them.
    const uchar lastMask = image.width() % 8 == 0 ? uchar(0xFF) : uchar(0xFF << (8 - image.width() % 8));
    out.samples = QByteArray(qsizetype(rowBytes) * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        auto* dst = reinterpret_cast<uchar*>(out.samples.data()) + qsizetype(rowBytes) * y;
        for (int i = 0; i < rowBytes; ++i) dst[i] = invert ? uchar(~row[i]) : row[i];
        dst[rowBytes - 1] &= lastMask;
    }
    return out;
}

EncodedImage encode(const QImage& source) {
    if (std::optional<EncodedImage> packed = packOneBit(source)) return std::move(*packed);
    const QImage image = flattenOnWhite(source);
    EncodedImage out;
    out.width = image.width();
    out.height = image.height();
    if (image.allGray()) {
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        bool twoTone = true;
        for (int y = 0; y < gray.height() && twoTone; ++y) {
            const uchar* row = gray.constScanLine(y);
            for (int x = 0; x < gray.width(); ++x) {
                if (row[x] != 0 && row[x] != 255) {
                    twoTone = false;
                    break;
                }
            }
        }
        out.colorSpace = "/DeviceGray";
        if (twoTone) {
            // One bit per pixel, 1 for white, each row starting on a fresh byte.
            out.bitsPerComponent = 1;
            const int rowBytes = (gray.width() + 7) / 8;
            out.samples = QByteArray(qsizetype(rowBytes) * gray.height(), '\0');
            for (int y = 0; y < gray.height(); ++y) {
                const uchar* row = gray.constScanLine(y);
                auto* dst = reinterpret_cast<uchar*>(out.samples.data()) + qsizetype(rowBytes) * y;
                for (int x = 0; x < gray.width(); ++x) {
                    if (row[x]) dst[x >> 3] |= uchar(0x80u >> (x & 7));
                }
            }
        } else {
            out.bitsPerComponent = 8;
            out.samples.reserve(qsizetype(gray.width()) * gray.height());
            for (int y = 0; y < gray.height(); ++y) {
                out.samples.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
            }
        }
        return out;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    out.colorSpace = "/DeviceRGB";
    out.samples.reserve(qsizetype(rgb.width()) * 3 * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        out.samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    }
    return out;
}

// A zlib stream, which is what FlateDecode reads: qCompress's output without its 4-byte
// length prefix.
QByteArray deflate(const QByteArray& data) {
    return qCompress(data, 6).mid(4);
}

class Builder {
  public:
    // Reserves an object number; its body is given later with set().
    int reserve() {
        _bodies.emplace_back();
        return int(_bodies.size());
    }
    void set(int object, QByteArray body) { _bodies[size_t(object - 1)] = std::move(body); }

    QByteArray finish(int root) const {
        QByteArray pdf;
        pdf.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        std::vector<qsizetype> offsets;
        offsets.reserve(_bodies.size());
        for (size_t i = 0; i < _bodies.size(); ++i) {
            offsets.push_back(pdf.size());
            pdf.append(QByteArray::number(qulonglong(i + 1)) + " 0 obj\n");
            pdf.append(_bodies[i]);
            pdf.append("\nendobj\n");
        }
        const qsizetype xref = pdf.size();
        pdf.append("xref\n0 " + QByteArray::number(qulonglong(_bodies.size() + 1)) + "\n");
        pdf.append("0000000000 65535 f \n");
        for (qsizetype offset : offsets) {
            pdf.append(QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n");
        }
        pdf.append("trailer\n<< /Size " + QByteArray::number(qulonglong(_bodies.size() + 1)) + " /Root " +
                   QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) +
                   "\n%%EOF\n");
        return pdf;
    }

  private:
    std::vector<QByteArray> _bodies;
};

QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

}  // namespace

QByteArray PdfWriter::write(const QList<RasterPage>& pages) {
    if (pages.isEmpty()) throw std::invalid_argument("a PDF needs at least one page");
    for (const RasterPage& page : pages) {
        if (!page.format.isValid()) throw std::invalid_argument("a PDF page needs a positive size");
        if (page.image.isNull()) throw std::invalid_argument("a PDF page needs an image");
    }

    Builder pdf;
    const int catalog = pdf.reserve();
    const int pageTree = pdf.reserve();

    // Pages that share one picture share its object: first by the image's identity (copies
    // of a document), then by its content (the same picture rendered twice).
    QHash<qint64, int> byKey;
    QHash<size_t, std::vector<std::pair<EncodedImage, int>>> byContent;
    auto imageObject = [&](const QImage& image) {
        if (auto it = byKey.constFind(image.cacheKey()); it != byKey.constEnd()) return *it;
        EncodedImage encoded = encode(image);
        const size_t hash = qHash(encoded.samples) ^ size_t(encoded.width) * 31 ^ size_t(encoded.height);
        auto& candidates = byContent[hash];
        for (const auto& [other, object] : candidates) {
            if (other == encoded) {
                byKey.insert(image.cacheKey(), object);
                return object;
            }
        }
        const int object = pdf.reserve();
        pdf.set(object, stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(encoded.width) +
                                   " /Height " + QByteArray::number(encoded.height) + " /ColorSpace " +
                                   encoded.colorSpace + " /BitsPerComponent " +
                                   QByteArray::number(encoded.bitsPerComponent) + " /Filter /FlateDecode",
                               deflate(encoded.samples)));
        byKey.insert(image.cacheKey(), object);
        candidates.emplace_back(std::move(encoded), object);
        return object;
    };

    QByteArray kids;
    for (const RasterPage& page : pages) {
        const int image = imageObject(page.image);
        const double pageW = mmToPt(page.format.widthMm);
        const double pageH = mmToPt(page.format.heightMm);
        const QRectF at = page.placement();
        // PDF places from the bottom left corner; the page's placement counts from the top.
        const QByteArray content = "q\n" + num(mmToPt(at.width())) + " 0 0 " + num(mmToPt(at.height())) +
                                   " " + num(mmToPt(at.left())) + " " + num(pageH - mmToPt(at.bottom())) +
                                   " cm\n/Im Do\nQ\n";
        const int contentObject = pdf.reserve();
        pdf.set(contentObject, stream("", content));
        const int pageObject = pdf.reserve();
        pdf.set(pageObject, "<< /Type /Page /Parent " + QByteArray::number(pageTree) +
                                " 0 R /MediaBox [0 0 " + num(pageW) + " " + num(pageH) +
                                "] /Resources << /XObject << /Im " + QByteArray::number(image) +
                                " 0 R >> >> /Contents " + QByteArray::number(contentObject) + " 0 R >>");
        kids.append(QByteArray::number(pageObject) + " 0 R ");
    }
    kids.chop(1);
    pdf.set(pageTree,
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pageTree) + " 0 R >>");
    return pdf.finish(catalog);
}

}  // namespace platform
