#pragma once
// The welcome slides and the guide page.
//
// WelcomeScreen pages through six slides with Skip, Back and Next/Start; Skip and Start call
// the done action, which belongs to the caller (the gate stores welcomeSeen; the guide goes
// back to itself). Only on a first run does it show the language switch. GuideScreen is the
// shell's "how to use" page: illustrated cards of the steps, with a button that shows the slides
// again over the guide without touching any setting.
#include <QWidget>
#include <functional>

class QPushButton;
class QStackedWidget;

namespace services {
class AppSettings;
}

namespace ui {

class WelcomeScreen final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSlides = 6;

    // settings is only used for the language switch of a first run.
    WelcomeScreen(services::AppSettings& settings, std::function<void()> done, bool firstRun,
                  QWidget* parent = nullptr);
    int page() const { return _page; }
    // Shows that slide (clamped), as the buttons and a swipe do.
    void go(int page);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void refresh();
    void addKeys();

    std::function<void()> _done;
    QStackedWidget* _pager;
    QList<QWidget*> _dots;
    QPushButton* _skip;
    QPushButton* _back;
    QPushButton* _next;
    int _page = 0;
    int _pressX = -1;
};

class GuideScreen final : public QWidget {
    Q_OBJECT

  public:
    explicit GuideScreen(services::AppSettings& settings, QWidget* parent = nullptr);
    // The slides shown again over the guide, or null.
    WelcomeScreen* slides() const { return _slides; }
    // Shows the slides again (the first card's button).
    void showSlides();

  private:
    services::AppSettings& _settings;
    QStackedWidget* _stack;
    WelcomeScreen* _slides = nullptr;
};

// Lays a guide card's picture beside its text from this width up, above it below.
inline constexpr int kGuideCardWideFrom = 560;

}  // namespace ui
