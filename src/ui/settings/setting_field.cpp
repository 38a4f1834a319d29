#include "ui/settings/setting_field.h"

#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "services/settings/app_settings.h"
#include "services/settings/settings_change.h"
#include "ui/settings/setting_write.h"
#include "ui/widgets/toast.h"
#include "ui_kit/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace {

QLineEdit* labelledEdit(QWidget* owner, const QString& label, const QString& hint, const QString& help) {
    auto* v = new QVBoxLayout(owner);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(3);
    auto* title = new QLabel(i18n::tr(label), owner);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    v->addWidget(title);
    auto* edit = new QLineEdit(owner);
    edit->setPlaceholderText(hint);
    v->addWidget(edit);
    if (!help.isEmpty()) {
        auto* line = new QLabel(i18n::tr(help), owner);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        setTone(line, QStringLiteral("muted"));
        v->addWidget(line);
    }
    return edit;
}

// The setting's default as an empty field's hint; none for an integer without a default.
QString defaultAsHint(const std::variant<services::TextSetting, services::IntSetting>& setting) {
    if (const auto* text = std::get_if<services::TextSetting>(&setting)) return text->defaultValue();
    const qint64 fallback = std::get<services::IntSetting>(setting).fallback;
    return fallback < 0 ? QString() : QString::number(fallback);
}

}  // namespace

SettingField::SettingField(services::AppSettings& settings, FieldSpec spec, QWidget* parent)
    : QWidget(parent), _settings(settings), _spec(std::move(spec)) {
    setObjectName(QStringLiteral("field_") + key());
    _edit = labelledEdit(this, _spec.label, defaultAsHint(_spec.setting), _spec.help);
    _edit->setObjectName(key());
    if (integer()) {
        _edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _edit->setLayoutDirection(Qt::LeftToRight);
    }
    _edit->setText(storedText());
    connect(_edit, &QLineEdit::editingFinished, this, &SettingField::save);
    connect(_edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

QString SettingField::key() const {
    return std::visit([](const auto& setting) { return setting.keyText(); }, _spec.setting);
}

QString SettingField::storedText() const {
    if (const services::IntSetting* setting = integer()) {
        const std::optional<qint64> v = _settings.stored(*setting);
        return !v || *v < 0 ? QString() : QString::number(*v);
    }
    return _settings.stored(std::get<services::TextSetting>(_spec.setting)).value_or(QString());
}

void SettingField::flush() {
    if (_edit->isModified()) save();
}

void SettingField::save() {
    _edit->setModified(false);
    const QString text = _edit->text().trimmed();
    const services::IntSetting* setting = integer();
    if (!setting) {
        if (!writeSetting(this, _settings, std::get<services::TextSetting>(_spec.setting), text))
            _edit->setText(storedText());
        return;
    }
    // Only a whole number inside the range the key's readers use is stored (a label 0 mm wide
    // or minus days is refused like text that does not read); anything else is refused in
    // words. Either way the field then shows what is stored, never a text that was not kept.
    const std::optional<qint64> v = core::parseWhole(text);
    const QString refusal = text.isEmpty() ? QString()
                            : !v           ? core::unreadFigure(i18n::tr(_spec.label))
                                           : core::wholeRefusal(*v, _spec.min, _spec.max);
    if (!refusal.isEmpty())
        toast(this, refusal, true);
    else if (v)
        writeSetting(this, _settings, *setting, *v);
    _edit->setText(storedText());
}

LiveField::LiveField(services::AppSettings& settings, const services::TextSetting& setting,
                     const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent), _settings(settings), _setting(setting) {
    setObjectName(QStringLiteral("field_") + _setting.keyText());
    _edit = labelledEdit(this, label, hint, {});
    _edit->setObjectName(_setting.keyText());
    _edit->setText(_settings.get(_setting));
    // The text is stored at each edit, so keys taken back (a scan refused, put back as an edit)
    // must store back exactly what was there: brought back to the default it showed for a key
    // never written, the key is left unwritten again, its default still following the language.
    const QString shown = _edit->text();
    const bool unwritten = !_settings.stored(_setting).has_value();
    connect(_edit, &QLineEdit::textEdited, this, [this, shown, unwritten](const QString& text) {
        const bool written =
            unwritten && text == shown
                ? writeSettings(this, _settings, services::SettingsChange().clear(_setting))
                : writeSetting(this, _settings, _setting, text);
        if (!written) _edit->setText(_settings.get(_setting));
    });
}

}  // namespace ui
