/*
 * A switch row bound to one bool setting: a click reaches store, which writes through writeSetting
 * and only on success calls afterStore, while every AppSettings::changed signal runs refresh so
 * the box mirrors the stored value whoever wrote it.
 */
#include "ui/settings/setting_switch.h"

#include "core/i18n.h"
#include "services/settings/app_settings.h"
#include "ui/settings/setting_write.h"
#include "ui/settings/toggle_switch.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

SettingSwitch::SettingSwitch(services::AppSettings& settings, const services::FlagSetting& setting,
                             const QString& title, const QString& subtitle,
                             std::function<void(bool)> afterStore, QWidget* parent)
    : QWidget(parent), _settings(settings), _setting(setting), _afterStore(std::move(afterStore)) {
    setObjectName(QStringLiteral("switch_") + _setting.keyText());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* head = new QLabel(i18n::tr(title), this);
    head->setTextFormat(Qt::PlainText);
    head->setWordWrap(true);
    texts->addWidget(head);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(i18n::tr(subtitle), this);
        sub->setTextFormat(Qt::PlainText);
        sub->setWordWrap(true);
        setTone(sub, QStringLiteral("muted"));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    _box = new ToggleSwitch(this);
    // The box gets the bare key as its object name and the row the "switch_" prefixed one, so a
    // lookup by the key finds the box itself.
    _box->setObjectName(_setting.keyText());
    row->addWidget(_box, 0, Qt::AlignVCenter);
    connect(_box, &ToggleSwitch::clicked, this, &SettingSwitch::store);
    connect(&_settings, &services::AppSettings::changed, this, &SettingSwitch::refresh);
    // Sets the box from the stored value before any changed signal has arrived.
    refresh();
}

void SettingSwitch::toggle() {
    // Goes through click rather than setChecked so the clicked signal fires and the toggle is
    // stored, then followed by afterStore, exactly as a person's click is.
    _box->click();
}

void SettingSwitch::refresh() {
    _box->setChecked(_settings.get(_setting));
}

void SettingSwitch::store(bool on) {
    if (!writeSetting(this, _settings, _setting, on)) {
        refresh();  // nothing was stored, nothing was announced: show what is stored
        return;
    }
    if (_afterStore) _afterStore(on);
}

}  // namespace ui
