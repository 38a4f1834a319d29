#pragma once
// Several settings written together: one stored write, one notification (AppSettings::setMany).
// Entries keep the order they were put in; putting a setting again replaces its value in place.
#include "mireld/value.h"
#include "services/settings/setting_keys.h"

namespace services {

class AppSettings;

class SettingsChange {
  public:
    SettingsChange& put(const TextSetting& setting, const QString& value);
    SettingsChange& put(const FlagSetting& setting, bool value);
    SettingsChange& put(const IntSetting& setting, qint64 value);
    // Puts the setting's default: a reset that reads as if the key were never written.
    SettingsChange& putDefault(const TextSetting& setting) { return put(setting, setting.defaultValue()); }
    SettingsChange& putDefault(const FlagSetting& setting) { return put(setting, setting.fallback); }
    SettingsChange& putDefault(const IntSetting& setting) { return put(setting, setting.fallback); }
    // Stores null under the key: a setting of an earlier version leaves the record.
    SettingsChange& clear(const TextSetting& setting);

    bool isEmpty() const { return _entries.isEmpty(); }

  private:
    friend class AppSettings;
    mireld::ValueMap _entries;
};

}  // namespace services
