/*
 * Ties view texts to QEvent::LanguageChange: a registration runs its callback at once and hangs a
 * filter on the widget that reruns it on that event, and a broadcast sends the event synchronously
 * to each top-level window. Toolkit translations are swapped separately through one static
 * translator.
 */
#include "ui/retranslate.h"

#include "core/i18n.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

namespace ui {
namespace {

class LanguageWatcher final : public QObject {
  public:
    // Parented to the widget, the watcher is deleted with it, so the callback stops with the
    // widget.
    LanguageWatcher(QWidget* widget, std::function<void()> fn) : QObject(widget), _fn(std::move(fn)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) _fn();
        // Returning false lets the widget handle the event as well.
        return false;
    }

  private:
    std::function<void()> _fn;
};

}  // namespace

void onLanguageChange(QWidget* widget, std::function<void()> retranslate) {
    retranslate();
    new LanguageWatcher(widget, std::move(retranslate));
}

void loadToolkitTranslation() {
    // The translator installed last, removed and deleted before each new load, so repeated calls
    // do not stack translators.
    static QPointer<QTranslator> loaded;
    static bool warned = false;
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
    }
    // For English, or before an application exists, the old translator is still removed and none
    // is installed.
    if (i18n::appLang() == u"en" || !QCoreApplication::instance()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(i18n::appLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        if (!warned) qWarning() << "the toolkit's own texts have no translation here; its dialogs stay in English";
        warned = true;
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    loaded = translator;
}

void broadcastLanguageChange() {
    // The direction is set before any callback runs, so rebuilt texts are laid out in the new
    // direction.
    qApp->setLayoutDirection(i18n::appDirection());
    // Sent, not posted: the texts are new before the caller goes on. A widget passes the
    // event on to its children.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

}  // namespace ui
