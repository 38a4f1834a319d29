#pragma once
// One-line text fields bound to one setting.
//
// SettingField reads its key once, when it is made, and stores when editing is finished (Enter,
// which then moves on to the next field, or leaving the field); typing stores nothing. An
// integer field takes Arabic-Indic digits, stores only a whole number inside its range and
// otherwise stores nothing and keeps the text as typed (a number outside the range is said in
// an error toast); a stored negative number shows as an empty field. A text field stores the
// trimmed text, also when it is empty.
//
// LiveField stores the text exactly as typed after every change.
//
// A write the database refuses is said in an error toast and the stored value is shown again.
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <limits>

namespace services {
class AppSettings;
}

namespace ui {

struct FieldSpec {
    QString key{};
    QString label{};  // translated here
    QString hint{};   // shown as given
    QString help{};   // a line under the field; translated here
    bool integer = false;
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
    QString storedText() const;

    services::AppSettings& _settings;
    FieldSpec _spec;
    QLineEdit* _edit;
};

class LiveField final : public QWidget {
    Q_OBJECT

  public:
    LiveField(services::AppSettings& settings, QString key, const QString& label, const QString& hint = {},
              QString fallback = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }

  private:
    services::AppSettings& _settings;
    QString _key;
    QString _fallback;
    QLineEdit* _edit;
};

}  // namespace ui
