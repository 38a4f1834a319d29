#include "ui/scan_guard.h"

#include "core/i18n.h"
#include "services/checkout/beep.h"
#include "ui/widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace ui {

namespace {

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// What a scanner sends: printable text and Enter. Escape, Backspace and the like are a person's.
bool scannerKey(const QKeyEvent& key) {
    return isEnter(key.key()) || (!key.text().isEmpty() && key.text().at(0).isPrint());
}

// The timestamp of the program's last key, kept from the start of the application: a guard
// made in the middle of a burst learns when the burst's last key came before it existed.
quint64 lastKeyTime = 0;

class KeyClock final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            if (const quint64 time = static_cast<QKeyEvent*>(event)->timestamp(); time != 0)
                lastKeyTime = time;
        return QObject::eventFilter(watched, event);
    }
};

void startKeyClock() {
    qApp->installEventFilter(new KeyClock(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startKeyClock)

ScanGuard::ScanGuard(QDialog* dialog) : QObject(dialog), _dialog(dialog), _last(lastKeyTime) {
    setObjectName(QStringLiteral("scanGuard"));
    // Every widget of the dialog: keys go to the focused one, which may be made later.
    qApp->installEventFilter(this);
}

void ScanGuard::setUndo(std::function<QVariant()> save, std::function<void(const QVariant&)> restore) {
    _save = std::move(save);
    _restore = std::move(restore);
}

void ScanGuard::acceptScansIn(QWidget* field) {
    _codeFields.append(field);
}

bool ScanGuard::inBurst(quint64 time) const {
    return _last != 0 && time >= _last && time - _last < quint64(kBurstGapMs);
}

bool ScanGuard::takesScans(const QWidget* widget) const {
    return std::any_of(_codeFields.cbegin(), _codeFields.cend(), [widget](const QPointer<QWidget>& field) {
        return field && (field == widget || field->isAncestorOf(widget));
    });
}

bool ScanGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == _dialog) {
        // Widgets of the dialog that read keys through the application (a PIN pad) were made
        // after this guard; installed again, the guard sees every key before them.
        qApp->installEventFilter(this);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    // The window's own sighting, before it hands the key to its focused widget, is not judged.
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const quint64 time = key->timestamp();
    if (!widget || time == 0) return false;
    const bool ours = _dialog && widget && (widget == _dialog || _dialog->isAncestorOf(widget));
    if (!ours || type == QEvent::KeyRelease) {
        // Until the dialog's own first key, the last key of the program (the one that opened
        // the dialog, its release) times it: the rest of a scan queued behind it is a burst.
        if (!_started && type != QEvent::ShortcutOverride) _last = std::max(_last, time);
        return false;
    }
    if (!scannerKey(*key)) return false;
    if (type == QEvent::ShortcutOverride) {
        // Asked before the press itself: taking the key for the widget keeps a burst's key
        // from firing a shortcut; the press that follows is judged below.
        if (inBurst(time)) event->accept();
        return false;
    }
    const bool sameEvent = _judged.event == event && _judged.time == time && _judged.key == key->key();
    if (!sameEvent) _judged = {event, time, key->key(), widget, judge(*key, widget)};
    switch (_judged.verdict) {
        case Verdict::Pass:
            return false;
        case Verdict::Swallow:
            return true;
        case Verdict::FieldOnly:
            return widget != _judged.first;
    }
    return false;
}

ScanGuard::Verdict ScanGuard::judge(const QKeyEvent& key, QWidget* widget) {
    const bool burst = inBurst(key.timestamp());
    _last = key.timestamp();
    _started = true;
    if (takesScans(widget)) {
        _burst = false;
        return burst && isEnter(key.key()) ? Verdict::FieldOnly : Verdict::Pass;
    }
    if (!burst) {
        // A key typed at a person's pace starts a new run; remember what it may overwrite.
        _burst = false;
        _run = true;
        _beforeRun = _save ? _save() : QVariant();
        _runField = qobject_cast<QLineEdit*>(widget);
        _runFieldText = _runField ? _runField->text() : QString();
        return Verdict::Pass;
    }
    if (!_burst) {
        _burst = true;
        // A burst that began before the dialog opened typed nothing into it.
        if (_run && _restore)
            _restore(_beforeRun);
        else if (_run && _runField)
            _runField->setText(_runFieldText);
        refuse();
    }
    return Verdict::Swallow;
}

void ScanGuard::refuse() {
    ++_refused;
    if (scanSoundsWanted(_dialog)) services::Beep::error();
    const QString text =
        _refusal.isEmpty() ? QStringLiteral("كمّل الشاشة المفتوحة الأول — القارئ مش بيكتب هنا") : _refusal;
    toast(_dialog, i18n::tr(text), true);
}

bool scanSoundsWanted(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const QVariant wanted = w->property(kScanBeepProperty); wanted.isValid()) return wanted.toBool();
    return true;
}

ScanGuard* scanGuard(QDialog* dialog) {
    if (auto* guard = dialog->findChild<ScanGuard*>(QStringLiteral("scanGuard"), Qt::FindDirectChildrenOnly))
        return guard;
    return new ScanGuard(dialog);
}

}  // namespace ui
