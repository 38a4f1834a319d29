#include "ui/scan_guard.h"

#include "core/i18n.h"
#include "services/beep.h"
#include "ui/widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <chrono>

namespace ui {

namespace {

ScanGuard::MonotonicMs& installedClock() {
    static ScanGuard::MonotonicMs clock;
    return clock;
}

qint64 monotonicNow() {
    if (const ScanGuard::MonotonicMs& clock = installedClock()) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

ScanGuard::ScanGuard(QDialog* dialog) : QObject(dialog), _dialog(dialog), _last(monotonicNow()) {
    setObjectName(QStringLiteral("scanGuard"));
    // Every widget of the dialog: keys go to the focused one, which may be made later.
    qApp->installEventFilter(this);
}

void ScanGuard::setUndo(std::function<QVariant()> save, std::function<void(const QVariant&)> restore) {
    _save = std::move(save);
    _restore = std::move(restore);
}

ScanGuard::MonotonicMs ScanGuard::setClock(MonotonicMs clock) {
    MonotonicMs before = std::move(installedClock());
    installedClock() = std::move(clock);
    return before;
}

bool ScanGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == _dialog) {
        // Widgets of the dialog that read keys through the application (a PIN pad) were made
        // after this guard; installed again, the guard sees every key before them.
        qApp->installEventFilter(this);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!_dialog || !widget || (widget != _dialog && !_dialog->isAncestorOf(widget))) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty() && !isEnter(key->key())) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Asked before the press itself: taking the key for the widget keeps a burst's key
        // from firing a shortcut; the press that follows is then swallowed below.
        if (inBurst(monotonicNow())) event->accept();
        return false;
    }
    const qint64 now = monotonicNow();
    const bool burst = inBurst(now);
    _last = now;
    if (!burst) {
        // A key typed at a person's pace starts a new run; remember what it may overwrite.
        _burst = false;
        _beforeRun = _save ? _save() : QVariant();
        _runField = qobject_cast<QLineEdit*>(widget);
        _runFieldText = _runField ? _runField->text() : QString();
        return false;
    }
    if (!_burst) {
        _burst = true;
        if (_restore)
            _restore(_beforeRun);
        else if (_runField)
            _runField->setText(_runFieldText);
        refuse();
    }
    return true;
}

void ScanGuard::refuse() {
    ++_refused;
    services::Beep::error();
    const QString text =
        _refusal.isEmpty() ? QStringLiteral("كمّل الشاشة المفتوحة الأول — القارئ مش بيكتب هنا") : _refusal;
    toast(_dialog, i18n::tr(text), true);
}

ScanGuard* scanGuard(QDialog* dialog) {
    if (auto* guard = dialog->findChild<ScanGuard*>(QStringLiteral("scanGuard"), Qt::FindDirectChildrenOnly))
        return guard;
    return new ScanGuard(dialog);
}

}  // namespace ui
