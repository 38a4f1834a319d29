#pragma once
// The small views that give the manager face its look: a card, a statistic tile, a status dot
// that can pulse, the language switch, and the face's own empty state and section heading
// (namesakes of the shop face's views, with other fields). They read nothing from the cloud.
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace manager {

// A card with round corners on the theme's surface, or a gradient; the whole card is the tap
// target when onTap is given.
class MCard : public QFrame {
    Q_OBJECT

  public:
    explicit MCard(QWidget* child, QWidget* parent = nullptr, int padding = 16, std::function<void()> onTap = {},
                   std::optional<std::pair<QColor, QColor>> gradient = std::nullopt);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> _onTap;
    std::optional<std::pair<QColor, QColor>> _gradient;
};

// A dot of size px in a square of twice that; its halo grows and fades every 1.4 s while it
// pulses.
class Dot : public QWidget {
    Q_OBJECT

  public:
    Dot(QColor color, bool pulse, int size, QWidget* parent = nullptr);
    void setPulse(bool pulse);
    bool pulsing() const { return _anim.state() == QAbstractAnimation::Running; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor _color;
    int _size;
    QVariantAnimation _anim;
};

class StatTile : public MCard {
    Q_OBJECT

  public:
    StatTile(const QString& label, const QString& value, const QString& icon, QColor color,
             std::optional<QString> sub = std::nullopt, QWidget* parent = nullptr);
};

class SectionTitle : public QWidget {
    Q_OBJECT

  public:
    explicit SectionTitle(const QString& text, QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

class EmptyState : public QWidget {
    Q_OBJECT

  public:
    EmptyState(const QString& icon, const QString& title, std::optional<QString> subtitle = std::nullopt,
               QWidget* action = nullptr, QWidget* parent = nullptr);
};

// "العربية" / "English"; choosing one sets the UI language and calls the application's
// language-saving callback.
class MgrLangSwitch : public QWidget {
    Q_OBJECT

  public:
    explicit MgrLangSwitch(QWidget* parent = nullptr);

  signals:
    void langChanged(const QString& lang);
};

// A plain-text label (cloud texts never render as markup).
QLabel* plainLabel(const QString& text, QWidget* parent, int pointSize = 0, bool bold = false);

}  // namespace manager
