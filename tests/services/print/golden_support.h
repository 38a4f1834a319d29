#pragma once
// Rendered documents compared with reviewed pictures in golden/. With TOVRA_UPDATE_GOLDENS=1
// the pictures are written instead of compared (then look at them).
//
// Compared as the printer prints, one bit a pixel, with a budget of half a per mille of the
// page: a moved glyph edge after a FreeType update passes, a lost or moved line does not.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace print_test {

inline QImage oneBit(const QImage& image) {
    QImage bits = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar* line = bits.scanLine(y);
        for (int x = 0; x < bits.width(); ++x) line[x] = line[x] < 128 ? 0 : 255;
    }
    return bits;
}

// The number of pixels that differ between two one-bit images of the same size.
inline qint64 differingPixels(const QImage& a, const QImage& b) {
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* lineA = a.constScanLine(y);
        const uchar* lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) differing += lineA[x] != lineB[x];
    }
    return differing;
}

inline void expectGolden(const QImage& image, const QString& name) {
    const QString path = QStringLiteral(TOVRA_PRINT_GOLDEN_DIR) + u'/' + name + QStringLiteral(".png");
    const QImage actual = oneBit(image);
    if (qEnvironmentVariableIntValue("TOVRA_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(actual.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(path))
            << path.toStdString();
        return;
    }
    QImage golden;
    ASSERT_TRUE(golden.load(path)) << path.toStdString() << " missing: run with TOVRA_UPDATE_GOLDENS=1";
    golden = oneBit(golden);
    ASSERT_EQ(actual.size(), golden.size()) << name.toStdString();
    const qint64 differing = differingPixels(actual, golden);
    const qint64 budget = qint64(actual.width()) * actual.height() / 2000;
    if (differing > budget) {
        const QString seen = QDir::temp().filePath(name + QStringLiteral("_actual.png"));
        actual.save(seen);
        ADD_FAILURE() << name.toStdString() << ": " << differing
                      << " pixels differ; drawn: " << seen.toStdString();
    }
}

}  // namespace print_test
