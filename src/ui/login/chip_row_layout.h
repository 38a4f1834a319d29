#pragma once
// The users' chips of the sign-in form on one row: at their own widths when they fit; otherwise
// they share the row, the short ones keeping their width and the long ones narrowing alike, so
// that the form keeps its height and "Sign in" stays on the screen. Only when a chip would get
// narrower than kNarrowest do the chips take a second row, each row shared the same way. Rows
// start at the reading direction's start.
#include <QLayout>
#include <QList>

namespace ui {

class ChipRowLayout final : public QLayout {
  public:
    // Room for a name of two short words beside the chip's padding.
    static constexpr int kNarrowest = 80;

    explicit ChipRowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~ChipRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _gap;
};

}  // namespace ui
