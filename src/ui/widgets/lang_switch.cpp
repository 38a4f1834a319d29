/*
 * Implements LangSwitch, two checkable buttons that set either the screen language or the receipt
 * language and style themselves as one segmented control. Clicks go through choose, which writes
 * the setting and the i18n state and then calls refresh. refresh also runs on settings changes,
 * language changes and palette changes, and it reads the language in force rather than any state
 * of its own.
 */
#include "ui/widgets/lang_switch.h"

#include "core/i18n.h"
#include "services/settings/app_settings.h"
#include "ui/retranslate.h"
#include "ui_kit/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace ui {

LangSwitch::LangSwitch(services::AppSettings& settings, bool receipt, QWidget* parent)
    : QWidget(parent), _settings(settings), _receipt(receipt) {
    setObjectName(receipt ? QStringLiteral("receiptLangSwitch") : QStringLiteral("langSwitch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _ar = new QPushButton(QStringLiteral("العربية"), this);
    _ar->setObjectName(QStringLiteral("langAr"));
    _en = new QPushButton(QStringLiteral("English"), this);
    _en->setObjectName(QStringLiteral("langEn"));
    for (QPushButton* b : {_ar, _en}) {
        b->setCheckable(true);
        // The segments are not auto-default, so Enter in a dialog that holds the switch does not
        // press one of them.
        b->setAutoDefault(false);
        b->setMinimumHeight(36);
        row->addWidget(b);
    }
    connect(_ar, &QPushButton::clicked, this, [this] { choose(QStringLiteral("ar")); });
    connect(_en, &QPushButton::clicked, this, [this] { choose(QStringLiteral("en")); });
    // Any change to the settings also redraws the switch, so a language set elsewhere moves the
    // checked side.
    connect(&_settings, &services::AppSettings::changed, this, &LangSwitch::refresh);
    onLanguageChange(this, [this] { refresh(); });
}

void LangSwitch::choose(const QString& code) {
    if (_receipt) {
        i18n::setReceiptLang(code);
        _settings.set(services::setting::kReceiptLang, code);
    } else {
        _settings.set(services::setting::kLang, code);
        i18n::setAppLang(code);
    }
    refresh();
}

void LangSwitch::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

void LangSwitch::refresh() {
    const QString current = _receipt ? i18n::receiptLang() : i18n::appLang();
    const Theme& theme = TovraTheme::current();
    const QColor primary = theme.colors.primary;
    const QColor text = theme.dark ? theme.colors.light : primary;
    const QString on = QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1; }")
                           .arg(primary.name());
    const QString off =
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; }")
            .arg(text.name(), theme.line.name());
    // start chooses rounding on the left corners, otherwise on the right; both rules also give the
    // segment a minimum width of 80 px.
    const auto corner = [](bool start) {
        return start ? QStringLiteral(
                           " QPushButton { border-top-left-radius: 10px; border-bottom-left-radius: 10px;"
                           " border-top-right-radius: 0; border-bottom-right-radius: 0; min-width: 80px; }")
                     : QStringLiteral(
                           " QPushButton { border-top-right-radius: 10px; border-bottom-right-radius: 10px;"
                           " border-top-left-radius: 0; border-bottom-left-radius: 0; min-width: 80px; }");
    };
    // The layout puts _ar first, which in right-to-left is the right side, so the Arabic segment
    // takes the right corners there and the left ones in left-to-right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A language code other than "ar" or "en" leaves both segments unchecked and styled as
    // unselected.
    _ar->setChecked(current == u"ar");
    _en->setChecked(current == u"en");
    _ar->setStyleSheet((current == u"ar" ? on : off) + corner(!rtl));
    _en->setStyleSheet((current == u"en" ? on : off) + corner(rtl));
}

}  // namespace ui
