#pragma once
// Shared by the printing tests: the GUI application that text layout needs, the receipt
// language set for one test, rendering a single block, and reading pixels back.
#include "core/i18n.h"
#include "services/print/block_renderer.h"
#include "services/print/blocks.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

namespace print_test {

// Text layout needs a QGuiApplication; the offscreen platform is set by the test command.
inline void ensureGuiApp() {
    if (QCoreApplication::instance()) {
        ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr)
            << "another test made a QCoreApplication; printing needs a QGuiApplication";
        return;
    }
    static int argc = 1;
    static char name[] = "tovra_services_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives as long as the process
    (void)app;
}

// The receipt language for the life of the object, then Arabic again.
class ReceiptLang {
  public:
    explicit ReceiptLang(const QString& code) { i18n::setReceiptLang(code); }
    ~ReceiptLang() { i18n::setReceiptLang(QStringLiteral("ar")); }
    ReceiptLang(const ReceiptLang&) = delete;
    ReceiptLang& operator=(const ReceiptLang&) = delete;
};

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureGuiApp();
        i18n::setReceiptLang(QStringLiteral("ar"));
    }
    void TearDown() override { i18n::setReceiptLang(QStringLiteral("ar")); }
};

// One block drawn in a column of `width` pixels at `scale` with no margin, as tall as its height.
inline QImage renderBlock(const print::BlockPtr& block, int width, double scale = 1.0) {
    return print::BlockRenderer::renderImage({block}, width, scale, 0);
}

inline bool isDark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// The smallest rectangle holding every dark pixel (null when the image is all white).
inline QRect inkBounds(const QImage& any) {
    const QImage image = any.convertToFormat(QImage::Format_RGB32);
    int left = image.width(), right = -1, topRow = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) >= 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            topRow = std::min(topRow, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, topRow), QPoint(right, bottom));
}

// Rows holding at least one dark pixel.
inline std::vector<int> darkRows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isDark(image, x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

template <typename T, typename... Args>
print::BlockPtr make(Args&&... args) {
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

}  // namespace print_test
