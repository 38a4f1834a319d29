/*
 * Gathers typed settings into one map that AppSettings::setMany writes in a single store, so
 * several settings change with one write and one notification.
 */
#include "services/settings/settings_change.h"

namespace services {

SettingsChange& SettingsChange::put(const TextSetting& setting, const QString& value) {
    _entries.insert(setting.keyText(), value);
    return *this;
}

SettingsChange& SettingsChange::put(const FlagSetting& setting, bool value) {
    _entries.insert(setting.keyText(), value);
    return *this;
}

SettingsChange& SettingsChange::put(const IntSetting& setting, qint64 value) {
    _entries.insert(setting.keyText(), value);
    return *this;
}

SettingsChange& SettingsChange::clear(const TextSetting& setting) {
    // An empty Value: the key is stored holding null rather than removed from the map.
    _entries.insert(setting.keyText(), mireld::Value());
    return *this;
}

}  // namespace services
