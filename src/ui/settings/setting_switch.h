#pragma once
// A switch bound to one bool setting: it shows the stored value (the setting's default while the
// key holds no bool), follows every change of the settings, and stores the new value as soon as
// it is toggled. A toggle the database refuses is undone on screen (with the error toast).
#include "services/settings/setting_keys.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace services {
class AppSettings;
}

namespace ui {

class ToggleSwitch;

class SettingSwitch final : public QWidget {
    Q_OBJECT

  public:
    // title and subtitle are translated here. afterStore, when given, runs after a toggle was
    // stored, with the new value.
    SettingSwitch(services::AppSettings& settings, const services::FlagSetting& setting, const QString& title,
                  const QString& subtitle = {}, std::function<void(bool)> afterStore = {},
                  QWidget* parent = nullptr);

    ToggleSwitch* box() const { return _box; }
    // Toggles as a click does.
    void toggle();

  private:
    void refresh();
    void store(bool on);

    services::AppSettings& _settings;
    services::FlagSetting _setting;
    std::function<void(bool)> _afterStore;
    ToggleSwitch* _box;
};

}  // namespace ui
