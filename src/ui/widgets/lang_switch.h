#pragma once
// The two-way language switch, "العربية" and "English" (never translated). For the screens it
// stores the setting lang, then switches the UI language, which redraws every open view in
// the new language and direction. For receipts it sets the receipt language at once, then
// stores receiptLang. The selected side is read from the language in force at each redraw.
#include <QWidget>

class QPushButton;

namespace services {
class AppSettings;
}

namespace ui {

class LangSwitch final : public QWidget {
    Q_OBJECT

  public:
    LangSwitch(services::AppSettings& settings, bool receipt, QWidget* parent = nullptr);
    // Chooses a side as a click does.
    void choose(const QString& code);

  protected:
    // A new palette means a new theme: the segments take its colours.
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    services::AppSettings& _settings;
    bool _receipt;
    QPushButton* _ar;
    QPushButton* _en;
};

}  // namespace ui
