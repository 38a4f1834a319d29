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

bool typesText(const QKeyEvent& key) {
    return !key.text().isEmpty() && key.text().at(0).isPrint();
}

// What a scanner sends: printable text and Enter. Escape, Backspace and the like are a person's.
bool scannerKey(const QKeyEvent& key) {
    return isEnter(key.key()) || typesText(key);
}

// A key that neither types nor answers: a scanner holds Shift for a capital, between its keys.
bool modifierKey(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_Alt) || key == Qt::Key_AltGr;
}

// The timestamp of the program's last key, kept from the start of the application: a guard
// made in the middle of a burst learns when the burst's last key came before it existed.
quint64 lastKeyTime = 0;

// The rhythm of the program's key presses, whichever widget took them, so that a burst that
// began before a dialog opened still owns its Enter.
struct PressRhythm {
    quint64 last = 0;            // the last press, modifiers aside
    bool lastTyped = false;      // it carried printable text
    bool lastInBurst = false;    // it was typed under kBurstGapMs after a typed press
    bool lastEndsBurst = false;  // it was an Enter that ends a burst

    // Whether an Enter at time, the next press after the last, ends the burst the last was part
    // of: a scanner may send its Enter a moment after the code, with no other key between.
    bool enterEndsBurst(quint64 time) const {
        return lastInBurst && time >= last && time - last < quint64(ScanGuard::kScanEnterWindowMs);
    }

    void count(const QKeyEvent& key) {
        if (modifierKey(key.key())) return;
        const quint64 time = key.timestamp();
        const bool typed = typesText(key);
        lastEndsBurst = isEnter(key.key()) && enterEndsBurst(time);
        lastInBurst = typed && lastTyped && time >= last && time - last < quint64(ScanGuard::kBurstGapMs);
        lastTyped = typed;
        last = time;
    }
} rhythm;

class KeyClock final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (const quint64 time = key->timestamp(); time != 0) {
                lastKeyTime = time;
                // Counted once, where the window system hands the press to a window; the
                // widgets see it after.
                if (type == QEvent::KeyPress && watched->isWindowType()) rhythm.count(*key);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Whether an Enter pressed at time ends a burst: asked before the window counts the press (the
// shortcut question) and after it.
bool enterEndsBurst(quint64 time) {
    return time == rhythm.last ? rhythm.lastEndsBurst : rhythm.enterEndsBurst(time);
}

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

bool ScanGuard::inBurst(const QKeyEvent& key) const {
    const quint64 time = key.timestamp();
    if (_last != 0 && time >= _last && time - _last < quint64(kBurstGapMs)) return true;
    return isEnter(key.key()) && enterEndsBurst(time);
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
        if (inBurst(*key)) event->accept();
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
    const bool burst = inBurst(key);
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
