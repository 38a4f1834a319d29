#pragma once
// Texts that follow the language: a view registers how to produce its texts again, and every
// change of the UI language (broadcastLanguageChange) calls that on every open window, dialogs
// included. Only texts are produced again: typed text, focus and scroll positions stay.
#include <functional>

class QWidget;

namespace ui {

// Calls retranslate now and again on every language change that reaches widget, for as long
// as widget lives.
void onLanguageChange(QWidget* widget, std::function<void()> retranslate);

// Applies the UI language's layout direction and has every open window produce its texts
// again. Installed as the rebuild hook of i18n::setAppLang by the root window.
void broadcastLanguageChange();

// Loads the toolkit's own texts (the system print dialog, the file dialog, standard buttons) in
// the UI language, replacing the ones loaded before; English needs none. Missing translation
// files leave the toolkit in English and are written to the console once.
void loadToolkitTranslation();

}  // namespace ui
