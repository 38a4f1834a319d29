#pragma once
// The elements of a printed page.
//
// Every paper the shop prints (receipt, voucher, statement, report, label, test page) is a list
// of blocks in print order. A block is an immutable value with public fields: a document
// builder makes the list, tests read it back field by field without drawing a pixel, and the
// renderer asks each block only two things: how tall it is in a column of a given width at a
// given scale, and to paint itself there. Every length stored in a block is in pixels of the
// 80 mm roll (576 pixels wide) and is multiplied by the scale when measured or painted, so one
// list prints on 80 mm, 58 mm, A4 and labels alike. Measuring and painting run on the UI thread,
// need the QGuiApplication (text is laid out with the bundled "Plex" fonts), and read the receipt
// language and the logo images current at that moment. Building and reading blocks needs none of
// that. Tests of document builders compare describe() texts or read fields through blockAs<T>;
// tests/services/print/print_test_support.h has the helpers for drawing them.
#include "services/print/text_align.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace print {

enum class BlockKind { text, row, cols, divider, barcode, qr, qrRow, logo, space };

class Block {
  public:
    virtual ~Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    virtual BlockKind kind() const = 0;
    // The vertical space the block takes in a column `width` pixels wide at `scale`.
    virtual double height(double width, double scale) const = 0;
    // Draws the block into the column [0, width] with its upper edge at `top`.
    virtual void paint(QPainter& canvas, double width, double scale, double top) const = 0;
    // A one-line account of the fields, for test failures and logs: kind(field, field, ...).
    virtual QString describe() const = 0;

  protected:
    Block() = default;
};

using BlockPtr = std::shared_ptr<const Block>;
// A document: blocks in print order. Shared, never changed after it is built.
using Blocks = std::vector<BlockPtr>;

// The block as its own class, or null when it is of another kind.
template <typename T>
const T* blockAs(const BlockPtr& block) {
    return dynamic_cast<const T*>(block.get());
}

// One paragraph. Inverted prints white on a black band; maxLines cuts the paragraph with "…".
class TextBlock final : public Block {
  public:
    const QString text;
    const double size;
    const bool bold;
    const TextAlign align;
    const bool invert;
    const std::optional<int> maxLines;

    TextBlock(QString text_, double size_, bool bold_ = false, TextAlign align_ = TextAlign::center,
              bool invert_ = false, std::optional<int> maxLines_ = std::nullopt)
        : text(std::move(text_)),
          size(size_),
          bold(bold_),
          align(align_),
          invert(invert_),
          maxLines(maxLines_) {}

    BlockKind kind() const override { return BlockKind::text; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

// A label at the line start and a value at the line end (sides follow the receipt language).
class RowBlock final : public Block {
  public:
    const QString label;
    const QString value;
    const double size;
    const bool bold;

    RowBlock(QString label_, QString value_, double size_, bool bold_ = false)
        : label(std::move(label_)), value(std::move(value_)), size(size_), bold(bold_) {}

    BlockKind kind() const override { return BlockKind::row; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

// One row of a table: as many columns as cells, each weights[i] / sum(weights) of the width. A
// header row is bold and underlined. A cell wraps to at most kMaxLines lines, the last cut with
// "…". cells, weights and aligns have the same length; a missing
// weight counts as 1 and a missing alignment as start.
class ColsBlock final : public Block {
  public:
    const QStringList cells;
    const QList<double> weights;
    const QList<TextAlign> aligns;
    const double size;
    const bool header;

    static constexpr int kMaxLines = 3;
    // More characters than kMaxLines lines of the widest paper can show.
    static constexpr qsizetype kMaxCellText = 1000;

    ColsBlock(QStringList cells_, QList<double> weights_, QList<TextAlign> aligns_, double size_,
              bool header_ = false)
        : cells(std::move(cells_)),
          weights(std::move(weights_)),
          aligns(std::move(aligns_)),
          size(size_),
          header(header_) {}

    BlockKind kind() const override { return BlockKind::cols; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

// A horizontal rule across the column, solid or dashed.
class DividerBlock final : public Block {
  public:
    const bool dashed;

    explicit DividerBlock(bool dashed_ = false) : dashed(dashed_) {}

    BlockKind kind() const override { return BlockKind::divider; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

// A linear barcode with its human-readable line: type "ean13" or "code39" (any other type is
// drawn as Code 39 with its text unframed). Data the symbology cannot encode draws nothing and
// keeps the height.
class BarcodeBlock final : public Block {
  public:
    const QString data;
    const QString type;
    const double barHeight;

    BarcodeBlock(QString data_, QString type_, double barHeight_)
        : data(std::move(data_)), type(std::move(type_)), barHeight(barHeight_) {}

    BlockKind kind() const override { return BlockKind::barcode; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

// One centred QR code of the data's UTF-8 bytes.
class QrBlock final : public Block {
  public:
    const QString data;
    const double size;

    QrBlock(QString data_, double size_) : data(std::move(data_)), size(size_) {}

    BlockKind kind() const override { return BlockKind::qr; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

struct QrItem {
    QString data;
    QString caption;
    bool operator==(const QrItem&) const = default;
};

// Up to three captioned QR codes side by side; items after the third are not drawn.
class QrRowBlock final : public Block {
  public:
    const QList<QrItem> items;
    const double size;

    QrRowBlock(QList<QrItem> items_, double size_) : items(std::move(items_)), size(size_) {}

    BlockKind kind() const override { return BlockKind::qrRow; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

// The shop's logo, else the program's receipt image, else a drawn badge. The two images are
// process-wide: loaded once at start-up and replaced when the shop picks another logo.
class LogoBlock final : public Block {
  public:
    const double size;

    explicit LogoBlock(double size_) : size(size_) {}

    BlockKind kind() const override { return BlockKind::logo; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;

    // Loads the built-in receipt image, then setCustom(customLogo). Never fails: a missing or
    // unreadable image is simply left absent.
    static void preload(const QString& customLogo);
    // Clears the shop's logo, then decodes the Base64 text as its new one. Only a PNG within the
    // size of a prepared logo is accepted; anything else leaves no shop logo (the built-in image
    // or the badge prints instead). Never fails.
    static void setCustom(const QString& base64Png);
};

// Empty vertical space.
class SpaceBlock final : public Block {
  public:
    const double h;

    explicit SpaceBlock(double h_) : h(h_) {}

    BlockKind kind() const override { return BlockKind::space; }
    double height(double width, double scale) const override;
    void paint(QPainter& canvas, double width, double scale, double top) const override;
    QString describe() const override;
};

}  // namespace print
