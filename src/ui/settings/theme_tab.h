#pragma once
// The appearance tab: the screen's and the printed invoice's languages, the opening animation
// and the function-key bar, the app's colour and dark mode.
#include <QPushButton>
#include <QString>

namespace services {
class AppSettings;
}

namespace ui {

struct ShopContext;

QWidget* themeTab(ShopContext& shop, QWidget* parent);

// One palette's tile: its three colours as dots and its name; the current palette's tile has a
// thick border in the palette's main colour. A click stores the palette (also the current one).
class PaletteTile final : public QPushButton {
    Q_OBJECT

  public:
    PaletteTile(services::AppSettings& settings, QString key, QWidget* parent = nullptr);
    bool isCurrent() const;

  private:
    void refresh();

    services::AppSettings& _settings;
    QString _key;
};

}  // namespace ui
