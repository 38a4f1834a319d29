/*
 * Encodes the text once, in the constructor, into a square grid of dark and light modules stored
 * row by row; paintEvent only reads that grid and scales it into the widget's fixed square.
 */
#include "ui/widgets/qr_view.h"

#include <QPainter>
#include <QPainterPath>
#include <qrcodegen.hpp>

namespace ui {

QrView::QrView(const QString& data, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), _size(size), _color(color) {
    setObjectName(QStringLiteral("qrView"));
    setFixedSize(size, size);
    const QByteArray utf8 = data.toUtf8();
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    try {
        // No raising of the correction level: M as asked, in byte mode.
        const auto code = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)},
                                                            qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1, false);
        _n = code.getSize();
        _modules.resize(size_t(_n * _n));
        for (int r = 0; r < _n; ++r)
            for (int c = 0; c < _n; ++c) _modules[size_t(r * _n + c)] = code.getModule(c, r);
    } catch (const qrcodegen::data_too_long&) {
        // Zero modules marks a text too long for version 40; paintEvent then stops after the white
        // square.
        _n = 0;
    }
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, _size, _size), 14, 14);
    p.fillPath(box, Qt::white);
    if (_n == 0) return;
    // Antialiasing is off for the modules so their edges stay sharp against each other.
    p.setRenderHint(QPainter::Antialiasing, false);
    const qreal margin = 0.06 * _size;
    // For a size of 200 the margin is 12 pixels, so a 21-module code gets cells of 176 / 21, about
    // 8.4 pixels.
    const qreal cell = (_size - 2 * margin) / _n;
    for (int r = 0; r < _n; ++r)
        for (int c = 0; c < _n; ++c)
            if (dark(r, c))
                // A little overlap hides hairline seams between modules.
                p.fillRect(QRectF(margin + c * cell, margin + r * cell, cell + 0.4, cell + 0.4), _color);
}

}  // namespace ui
