#pragma once
// A one-line label that a layout may narrow below its text: the text is then cut at the end
// with "…" and shown whole in the tooltip, instead of being clipped mid-letter.
#include <QLabel>
#include <QString>

namespace ui {

class ElidingLabel final : public QLabel {
    Q_OBJECT

  public:
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    // The text it shows when it has the room.
    const QString& fullText() const { return _full; }
    void setFullText(const QString& text);

    // As wide as the whole text; at least as wide as the ellipsis.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refit();
    int extraWidth() const;

    QString _full;
};

}  // namespace ui
