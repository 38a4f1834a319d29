#pragma once
// Writing settings from the settings screen's controls, and the screen's two layout helpers.
//
// A control writes its key as soon as the person changes it. A write the database refuses (a
// full disk, a file held by another program) must not leave the control showing a value that
// was never stored: the writers here catch the failure, say why in an error toast and answer
// false, and the control then shows the stored value again.
#include <QString>
#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace services {
class AppSettings;
class SettingsChange;
struct FlagSetting;
struct IntSetting;
struct TextSetting;
}  // namespace services

namespace ui {

// Runs write, which stores settings; on failure shows the error toast over context and
// answers false. what names the write in the console's line.
bool guardedSettingsWrite(QWidget* context, const QString& what, const std::function<void()>& write);

// Stores one setting; on failure shows the error toast over context and answers false.
bool writeSetting(QWidget* context, services::AppSettings& settings, const services::TextSetting& setting,
                  const QString& value);
bool writeSetting(QWidget* context, services::AppSettings& settings, const services::FlagSetting& setting,
                  bool value);
bool writeSetting(QWidget* context, services::AppSettings& settings, const services::IntSetting& setting,
                  qint64 value);
// The same for several settings in one write.
bool writeSettings(QWidget* context, services::AppSettings& settings, const services::SettingsChange& change);

// A tab that is one card: a scrolling page holding one card whose controls are stacked in
// column, stretched to the card's width.
struct Pad {
    QWidget* page;
    QVBoxLayout* column;
};
Pad makePad(QWidget* parent, const QString& objectName);

// A vertical scroll area without a frame showing inner at its width.
QScrollArea* scrollingPage(QWidget* inner, QWidget* parent);

// An empty vertical space in column.
void addGap(QVBoxLayout* column, int height = 10);
// A thin line across column.
void addDivider(QVBoxLayout* column);
// A bold heading; source is translated.
void addHeading(QVBoxLayout* column, const QString& source);
// A grey note that wraps; source is translated.
void addNote(QVBoxLayout* column, const QString& source);

// A button of the theme's kind ("filled", "outlined", "text", "danger") that tests and pictures
// find by name, at least height tall.
QPushButton* namedButton(const QString& text, const QString& kind, const QString& name, QWidget* parent,
                         int height = 44);

}  // namespace ui
