#pragma once
// A QR code on a white rounded square: byte mode, error correction M, the smallest version
// that holds the text. A text too long for any version shows the empty white square.
#include <QColor>
#include <QWidget>
#include <vector>

namespace ui {

class QrView final : public QWidget {
    Q_OBJECT

  public:
    QrView(const QString& data, int size, const QColor& color = QColor(0x0F, 0x17, 0x2A),
           QWidget* parent = nullptr);
    // Modules per side, 0 when the text did not fit.
    int modules() const { return _n; }
    bool dark(int row, int column) const { return _modules[size_t(row * _n + column)]; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int _size;
    QColor _color;
    int _n = 0;
    std::vector<bool> _modules;
};

}  // namespace ui
