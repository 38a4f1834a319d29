#pragma once
// The small views that give the shop face one look: a card, a key-figure tile, a label/value
// row, a coloured pill, an empty-list message and a section heading. They hold nothing but
// their fields and call no service. Texts from outside (names, values) are plain text.
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <functional>

#include <QLabel>

namespace ui {

// The theme's card around child, inset on every side. With onTap the card reacts to clicks
// (and shows the hand) and is a key as well: Tab reaches it, Enter or Space taps it, and Up and
// Down move to the tappable card above or below it in the same column. Without onTap it does
// none of these. Space taps when it is let go, and only when held as a person holds a key: a
// blank among a scanned code's first keys (a scanner lets go at once) comes before its run can
// prove a scan, and taps nothing.
class TovraCard : public QFrame {
    Q_OBJECT

  public:
    TovraCard(QWidget* child, int inset, std::function<void()> onTap = {}, QWidget* parent = nullptr);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    std::function<void()> _onTap;
    quint64 _spaceDown = 0;  // when a timed Space went down on this card, 0 for none
};

// A key figure: a tinted icon box, the label in grey (an Arabic source text that follows the
// UI language), the value large (shrunk to fit, never wrapped or grown), an optional grey line
// below that wraps where the tile is narrow.
class KpiTile final : public TovraCard {
    Q_OBJECT

  public:
    KpiTile(const QString& label, const QString& value, const QIcon& icon, const QColor& color,
            const QString& sub = {}, QWidget* parent = nullptr);
    QLabel* valueLabel() const { return _value; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitValue();
    QLabel* _value;
};

// A label taking the width left by its value; the value is always laid out left to right. The
// label starts where the row's reading starts, whatever the script of its text (an Arabic
// name in an English row stays at the left, away from the figure).
class KV final : public QWidget {
    Q_OBJECT

  public:
    KV(const QString& label, const QString& value, bool bold = false, const QColor& color = {},
       QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void alignLabel();
    QLabel* _label;
};

// A rounded coloured label as narrow as its text, with an optional icon before it.
QWidget* pill(const QString& text, const QColor& color, const QIcon& icon = {}, QWidget* parent = nullptr);
// A pill that a crowded row may narrow: its text then ends in "…" (an ElidingLabel named
// "pillText"), whole in its tooltip.
QWidget* narrowingPill(const QString& text, const QColor& color, QWidget* parent = nullptr);

// A large light-grey icon over a grey text (an Arabic source text that follows the UI
// language), centred in the space it gets.
class EmptyState final : public QWidget {
    Q_OBJECT

  public:
    EmptyState(const QString& text, const QIcon& icon = {}, QWidget* parent = nullptr);
};

// A bold heading filling the width, with room above and below.
class SectionTitle final : public QLabel {
    Q_OBJECT

  public:
    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
};

}  // namespace ui
