#include "ui/scan_guard.h"

#include "core/i18n.h"
#include "services/checkout/beep.h"
#include "ui/widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace ui {

namespace {

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool typesText(const QKeyEvent& key) {
    return !key.text().isEmpty() && key.text().at(0).isPrint();
}

// The last release of the program: the keyboard repeats a held key as a release and a press at
// one time, which a busy window system does not always mark as a repeat.
struct {
    quint64 time = 0;
    int key = 0;
} lastRelease;

// Whether a press is the keyboard repeating a key held down.
bool repeats(const QKeyEvent& key) {
    return key.isAutoRepeat() ||
           (key.timestamp() != 0 && key.timestamp() == lastRelease.time && key.key() == lastRelease.key);
}

// What a scanner sends: printable text (Shift held for a capital) and Enter, each key pressed
// once. Escape, Backspace, the function keys, any key with Control, Alt or Meta held and the
// repeats of a key held down are a person's.
bool scannerKey(const QKeyEvent& key) {
    if (repeats(key)) return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return isEnter(key.key()) || typesText(key);
}

// Where a press stands in the scanner's rhythm.
struct Beat {
    quint64 run = 0;         // the time of the first key of its run; 0 for a key not timed
    bool burst = false;      // the run has reached a burst's length by this key
    bool lateEnter = false;  // an Enter that came after the burst's pace, within its window
};

// The rhythm of the program's scanner keys, whichever widget took them, so that a burst that
// began before a dialog opened still owns its last keys and its Enter. Nothing but a scanner's
// keys is counted: a person's other keys and every release leave it as it was.
class ScannerRhythm {
  public:
    // The beat of a press, counted at its first sighting only (the shortcut question and the
    // press of one key carry the same time and key).
    Beat count(const QKeyEvent& key) {
        const quint64 time = key.timestamp();
        if (time == 0 || !scannerKey(key)) return {};
        if (time == _countedTime && key.key() == _countedKey) return _beat;
        _countedTime = time;
        _countedKey = key.key();
        const bool enter = isEnter(key.key());
        const bool after = _keys > 0 && time >= _last;
        const bool close = after && time - _last < quint64(ScanGuard::kBurstGapMs);
        // A scanner's Enter may come a moment after its code, once per code.
        const bool lateEnter = after && enter && !_lastEnter && _keys >= ScanGuard::kBurstKeys &&
                               time - _last < quint64(ScanGuard::kScanEnterWindowMs);
        if (close || lateEnter) {
            ++_keys;
        } else {
            _keys = 1;
            _runStart = time;
        }
        _last = time;
        _lastEnter = enter;
        _beat = {_runStart, _keys >= ScanGuard::kBurstKeys, lateEnter && !close};
        return _beat;
    }

  private:
    quint64 _last = 0;      // the last scanner key's press
    quint64 _runStart = 0;  // the first press of its run
    int _keys = 0;          // the keys of that run so far
    bool _lastEnter = false;
    quint64 _countedTime = 0;
    int _countedKey = 0;
    Beat _beat;
};

ScannerRhythm rhythm;

// A withheld Enter delivered at last, the person's: no guard judges it again, and the rhythm
// counted it when it came.
bool replaying = false;

class KeyClock final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            if (key->timestamp() != 0) lastRelease = {key->timestamp(), key->key()};
        } else if (!replaying) {
            rhythm.count(*key);
        }
        return QObject::eventFilter(watched, event);
    }
};

void startKeyClock() {
    qApp->installEventFilter(new KeyClock(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startKeyClock)

ScanGuard::ScanGuard(QDialog* dialog) : QObject(dialog), _dialog(dialog), _withheldTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("scanGuard"));
    // Far longer than any scanner holds a key: an Enter whose release never reaches the dialog
    // (the keyboard went to another window) is the person's.
    _withheldTimer->setSingleShot(true);
    _withheldTimer->setInterval(500);
    connect(_withheldTimer, &QTimer::timeout, this, [this] { letGo(0); });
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
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // The window's own sighting, before it hands the key to its focused widget, is not judged.
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const quint64 time = key->timestamp();
    if (replaying || !widget || time == 0) return false;
    const bool ours = _dialog && (widget == _dialog || _dialog->isAncestorOf(widget));
    if (type == QEvent::KeyRelease) {
        if (ours && _down.remove(key->key())) _upHere = {time, key->key()};
        if (_withheld && key->key() == _withheld->key && time >= _withheld->time) letGo(time);
        // The scanner's Enter is refused down to its release.
        return time == _swallowedRelease;
    }
    if (repeats(*key)) {
        // A key held down since before the dialog showed (the Enter that opened it, held a
        // little long) repeats into it: its repeats are not the dialog's to answer.
        if (!ours) return false;
        if (_down.contains(key->key()) || (_upHere.time == time && _upHere.key == key->key())) {
            if (type == QEvent::KeyPress) _down.insert(key->key());
            return false;
        }
        if (type == QEvent::ShortcutOverride) event->accept();
        return type == QEvent::KeyPress;
    }
    if (ours && type == QEvent::KeyPress) _down.insert(key->key());
    // A scanner lets go of its Enter before its next key: any other key first makes it a person's.
    if (_withheld && (time != _withheld->time || key->key() != _withheld->key)) letGo(0);
    if (!ours || !scannerKey(*key)) return false;
    if (_judged.time != time || _judged.key != key->key())
        _judged = {time, key->key(), widget, judge(*key, widget)};
    if (type == QEvent::ShortcutOverride) {
        // Asked before the press itself: taking the key for the widget keeps a burst's key
        // from firing a shortcut; the press that follows keeps this verdict.
        if (_judged.verdict != Verdict::Pass) event->accept();
        return false;
    }
    switch (_judged.verdict) {
        case Verdict::Pass:
            return false;
        case Verdict::Swallow:
        case Verdict::Withhold:
            return true;
        case Verdict::FieldOnly:
            return widget != _judged.first;
    }
    return false;
}

ScanGuard::Verdict ScanGuard::judge(const QKeyEvent& key, QWidget* widget) {
    const Beat beat = rhythm.count(key);
    if (takesScans(widget)) return beat.burst && isEnter(key.key()) ? Verdict::FieldOnly : Verdict::Pass;
    if (beat.lateEnter) {
        _withheld = Withheld{key.timestamp(), key.key(), key.modifiers(), key.text(), beat.run, widget};
        _withheldTimer->start();
        return Verdict::Withhold;
    }
    if (!beat.burst) {
        // The dialog's first key of a run: the run may yet prove a burst, so remember what its
        // keys may overwrite.
        if (beat.run != _run) saveBeforeRun(beat.run, widget);
        return Verdict::Pass;
    }
    if (beat.run != _refusedRun) {
        _refusedRun = beat.run;
        // The run's first keys got in before it showed; a burst that began before the dialog
        // opened typed nothing into it.
        if (beat.run == _run) undoRun();
        refuse();
    }
    return Verdict::Swallow;
}

void ScanGuard::saveBeforeRun(quint64 run, QWidget* widget) {
    _run = run;
    _beforeRun = _save ? _save() : QVariant();
    _runField = qobject_cast<QLineEdit*>(widget);
    if (!_runField) return;
    _runFieldText = _runField->text();
    _runFieldCursor = _runField->cursorPosition();
    _runFieldSelStart = _runField->selectionStart();
    _runFieldSelLength = _runField->selectionLength();
}

void ScanGuard::undoRun() {
    if (_restore) return _restore(_beforeRun);
    if (!_runField) return;
    // As the person left it: a selected amount is still replaced by what they type next.
    _runField->setText(_runFieldText);
    if (_runFieldSelStart >= 0)
        _runField->setSelection(_runFieldSelStart, _runFieldSelLength);
    else
        _runField->setCursorPosition(_runFieldCursor);
}

void ScanGuard::letGo(quint64 time) {
    if (!_withheld) return;
    const Withheld enter = *_withheld;
    _withheld.reset();
    _withheldTimer->stop();
    if (time != 0 && time - enter.time < quint64(kScannerHoldMs)) {
        _swallowedRelease = time;
        if (enter.run != _refusedRun) {
            _refusedRun = enter.run;
            refuse();
        }
        return;
    }
    if (!enter.target) return;
    QKeyEvent press(QEvent::KeyPress, enter.key, enter.modifiers, enter.text);
    press.setTimestamp(enter.time);
    replaying = true;
    QApplication::sendEvent(enter.target, &press);
    replaying = false;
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
