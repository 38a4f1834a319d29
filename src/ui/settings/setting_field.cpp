#include "ui/settings/setting_field.h"

#include "core/digits.h"
#include "core/i18n.h"
#include "services/settings/app_settings.h"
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
    bool ok = false;
    const qint64 v = core::toWesternDigits(text).toLongLong(&ok);
    if (!ok) return;  // empty, a fraction, letters: the stored value stays, the text too
    if (v < _spec.min || v > _spec.max) {
        // A number the readers of the key cannot use (a label 0 mm wide, minus days) is refused
        // like one that does not read.
        const QString range =
            _spec.max == std::numeric_limits<qint64>::max()
                ? i18n::trf(QStringLiteral("القيمة لازم تكون {0} أو أكتر"), {_spec.min})
                : i18n::trf(QStringLiteral("القيمة لازم تكون من {0} لـ {1}"), {_spec.min, _spec.max});
        toast(this, range, true);
        return;
    }
    if (!writeSetting(this, _settings, *setting, v)) _edit->setText(storedText());
}

LiveField::LiveField(services::AppSettings& settings, const services::TextSetting& setting,
                     const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent), _settings(settings), _setting(setting) {
    setObjectName(QStringLiteral("field_") + _setting.keyText());
    _edit = labelledEdit(this, label, hint, {});
    _edit->setObjectName(_setting.keyText());
    _edit->setText(_settings.get(_setting));
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!writeSetting(this, _settings, _setting, text)) _edit->setText(_settings.get(_setting));
    });
}

}  // namespace ui
