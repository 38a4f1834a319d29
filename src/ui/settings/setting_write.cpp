/*
 * Every settings write from the screen's controls goes through guardedSettingsWrite, which runs
 * the write and turns a thrown std::exception into a console warning, an error toast and a false
 * answer; each writer below wraps one AppSettings call in it. The rest builds a tab's card page:
 * makePad returns a scrolling page and the card's column, which the small helpers then fill with
 * gaps, lines, headings, notes and buttons.
 */
#include "ui/settings/setting_write.h"

#include "core/i18n.h"
#include "services/errors/error_words.h"
#include "services/settings/app_settings.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

bool guardedSettingsWrite(QWidget* context, const QString& what, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "Settings: storing" << what << "failed -" << QString::fromUtf8(e.what());
        // The toast fills {0} of the translated source text with services::errorWords(e), while
        // the console line keeps the raw e.what().
        toast(context, i18n::trf(QStringLiteral("الإعداد ما اتحفظش: {0}"), {services::errorWords(e)}), true);
        return false;
    }
}

bool writeSetting(QWidget* context, services::AppSettings& settings, const services::TextSetting& setting,
                  const QString& value) {
    // The lambda captures setting and value by reference, which holds because guardedSettingsWrite
    // runs it before returning.
    return guardedSettingsWrite(context, setting.keyText(), [&] { settings.set(setting, value); });
}

bool writeSetting(QWidget* context, services::AppSettings& settings, const services::FlagSetting& setting,
                  bool value) {
    return guardedSettingsWrite(context, setting.keyText(), [&] { settings.set(setting, value); });
}

bool writeSetting(QWidget* context, services::AppSettings& settings, const services::IntSetting& setting,
                  qint64 value) {
    return guardedSettingsWrite(context, setting.keyText(), [&] { settings.set(setting, value); });
}

bool writeSettings(QWidget* context, services::AppSettings& settings,
                   const services::SettingsChange& change) {
    // One setMany call carries the whole change, so the console line names it only as several
    // keys.
    return guardedSettingsWrite(context, QStringLiteral("several keys"), [&] { settings.setMany(change); });
}

QScrollArea* scrollingPage(QWidget* inner, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // With resizing on and the horizontal bar off, inner is fitted to the viewport's width and the
    // page only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    return scroll;
}

Pad makePad(QWidget* parent, const QString& objectName) {
    auto* inner = new QWidget;
    auto* outer = new QVBoxLayout(inner);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    outer->addWidget(new TovraCard(body, 18));
    // The stretch under the card keeps the card at its own height at the top of a taller page.
    outer->addStretch();
    QScrollArea* scroll = scrollingPage(inner, parent);
    scroll->setObjectName(objectName);
    return {scroll, column};
}

void addGap(QVBoxLayout* column, int height) {
    column->addSpacing(height);
}

void addDivider(QVBoxLayout* column) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    // The colour comes through themed from its {line} entry; the 6-pixel spacing on both sides
    // sets the line evenly between its neighbours.
    line->setStyleSheet(themed(QStringLiteral("color: {line};")));
    column->addSpacing(6);
    column->addWidget(line);
    column->addSpacing(6);
}

void addHeading(QVBoxLayout* column, const QString& source) {
    column->addWidget(new SectionTitle(i18n::tr(source)));
}

void addNote(QVBoxLayout* column, const QString& source) {
    auto* note = new QLabel(i18n::tr(source));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    setTone(note, QStringLiteral("muted"));
    column->addWidget(note);
}

QPushButton* namedButton(const QString& text, const QString& kind, const QString& name, QWidget* parent, int height) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    setButtonKind(b, kind);
    // A minimum rather than a fixed height, so a taller style or text can still grow the button.
    b->setMinimumHeight(height);
    return b;
}

}  // namespace ui
