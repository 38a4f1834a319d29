#pragma once
// What layouts that place their items in rows by width share (the wrapping FlowLayout, the
// sign-in form's row of chips): the items, the spacing, and a height for each width, all from
// the one arrange() each of them defines.
#include <QLayout>
#include <QList>

namespace ui {

class RowsLayout : public QLayout {
  public:
    RowsLayout(QWidget* parent, int spacing);
    ~RowsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // The largest of the items' least sizes, with the margins.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  protected:
    // Places the items in rect when apply; answers the height they take there.
    virtual int arrange(const QRect& rect, bool apply) const = 0;
    // The least room an item takes: its own minimum, unless the layout narrows items itself.
    virtual QSize smallest(const QLayoutItem& item) const { return item.minimumSize(); }

    QList<QLayoutItem*> _items;
    const int _gap;
};

}  // namespace ui
