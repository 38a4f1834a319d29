#pragma once
// One-line text fields bound to one setting.
//
// SettingField reads its setting once, when it is made, and stores when editing is finished
// (Enter, which then moves on to the next field, or leaving the field); typing stores nothing.
// It shows what is stored, and the setting's default as the hint of an empty field. An integer
// field reads with core's whole-number reader (Arabic-Indic digits taken) and stores only a
// whole number inside its range; text that does not read or a number outside the range is
// refused in an error toast, and an emptied field stores nothing; after every save the field
// shows what is stored. A stored negative number shows as an empty field. A text field stores the trimmed
// text, also when it is empty.
//
// LiveField shows the setting (its default while none is stored) and stores the text exactly as
// typed after every change; an edit back to the default it showed for a key never written leaves
// the key unwritten.
//
// A write the database refuses is said in an error toast and the stored value is shown again.
#include "services/settings/setting_keys.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <limits>
#include <variant>

namespace services {
class AppSettings;
}

namespace ui {

struct FieldSpec {
    std::variant<services::TextSetting, services::IntSetting> setting;
    QString label{};  // translated here
    QString help{};   // a line under the field; translated here
    // The integers an integer field stores.
    qint64 min = 0;
    qint64 max = std::numeric_limits<qint64>::max();
};

class SettingField final : public QWidget {
    Q_OBJECT

  public:
    SettingField(services::AppSettings& settings, FieldSpec spec, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    // Stores what the field holds, as finishing the edit does.
    void save();
    // Stores only when the text was edited since it was last stored or shown.
    void flush();

  private:
    const services::IntSetting* integer() const { return std::get_if<services::IntSetting>(&_spec.setting); }
    QString key() const;
    QString storedText() const;

    services::AppSettings& _settings;
    FieldSpec _spec;
    QLineEdit* _edit;
};

class LiveField final : public QWidget {
    Q_OBJECT

  public:
    // hint is shown as given.
    LiveField(services::AppSettings& settings, const services::TextSetting& setting, const QString& label,
              const QString& hint = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }

  private:
    services::AppSettings& _settings;
    services::TextSetting _setting;
    QLineEdit* _edit;
};

}  // namespace ui
