#include "ui/scanner/scan_guard.h"

#include "core/i18n.h"
#include "services/checkout/beep.h"
#include "ui/scanner/code_field.h"
#include "ui/key_handler.h"
#include "ui/widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace ui {

ScanGuard::ScanGuard(QWidget* guarded, Scope scope)
    : QObject(guarded),
      _guarded(guarded),
      _scope(scope),
      _watch(ScanWatch::of(guarded)),
      _withheldTimer(new QTimer(this)) {
    setObjectName(scope == Scope::Whole ? QStringLiteral("scanGuard") : QStringLiteral("typingGuard"));
    // Far longer than any scanner holds a key: an end key whose release never reaches the dialog
    // (the keyboard went to another window) is the person's.
    _withheldTimer->setSingleShot(true);
    _withheldTimer->setInterval(500);
    connect(_withheldTimer, &QTimer::timeout, this, [this] { deliver(); });
    // Every widget of the dialog: keys go to the focused one, which may be made later.
    qApp->installEventFilter(this);
}

void ScanGuard::setUndo(std::function<QVariant()> save, std::function<void(const QVariant&)> restore) {
    _save = std::move(save);
    _restore = std::move(restore);
}

bool ScanGuard::takesScans(const QWidget* widget) const {
    return isCodeField(widget);
}

bool ScanGuard::blocks(const QObject* watched) const {
    const auto* window = qobject_cast<const QWindow*>(watched);
    if (!window || !_guarded || !_guarded->isWindow() || QApplication::activeModalWidget() != _guarded) return false;
    // The dialog's own windows (its popups) hand the key on to its widgets.
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == _guarded->windowHandle()) return false;
    return true;
}

bool ScanGuard::guards(const QWidget* widget) const {
    if (!_guarded) return false;
    const bool inside = widget == _guarded || _guarded->isAncestorOf(widget);
    switch (_scope) {
        case Scope::Whole:
            return _guarded->isWindow() ? inside : screenIsCurrent(_guarded, widget);
        case Scope::Own:
            return inside && screenIsCurrent(_guarded, widget);
        case Scope::Typing:
            // A field of its own: judged while it has the keyboard; what it lets pass on to its
            // parents is its own too.
            return inside && isTyped(widget);
    }
    return false;
}

bool ScanGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == _guarded) {
        // Widgets of the dialog that read keys through the application (a PIN pad) were made
        // after this guard; installed again, the guard sees every key before them.
        qApp->installEventFilter(this);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // The window's own sighting, before it hands the key to its focused widget, is not judged; a
    // window this dialog blocks drops the key there unheard, so the dialog hears it.
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget && blocks(watched)) widget = _guarded;
    const auto* key = static_cast<QKeyEvent*>(event);
    const quint64 time = key->timestamp();
    if (!_watch || _watch->replaying() || !widget || time == 0) return false;
    ScanRhythm& rhythm = _watch->rhythm();
    const bool ours = guards(widget);
    if (type == QEvent::KeyRelease) {
        // Heard here first: the rhythm knows this key's hold before a later key is judged, also
        // when the release is swallowed below.
        rhythm.letGo(*key);
        if (ours && _down.remove(key->key())) _upHere = {time, key->key()};
        if (_withheld) letGo(*key, rhythm.letGoAtOnce(*key));
        // The scanner's end key is refused down to its release.
        return time == _swallowedRelease;
    }
    if (rhythm.repeats(*key)) {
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
    // Another key first: the person's, unless it goes on the withheld keys' run at a scanner's
    // pace (a scanner may press its next key before letting go of the last).
    if (_withheld && !isWithheld(*key)) {
        const ScanRhythm::Beat beat = rhythm.hear(*key);
        const bool paced =
            beat.run == _withheld->run && !beat.stall && beat.gap >= 0 && beat.gap < ScanRhythm::kRunGapMs;
        if (!paced) deliver();
    }
    if (!ours || !rhythm.scannerKey(*key)) return false;
    if (_judged.time != time || _judged.key != key->key())
        _judged = {time, key->key(), widget, judge(*key, widget)};
    if (type == QEvent::ShortcutOverride) {
        // Asked before the press itself: taking the key for the widget keeps a scan's key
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
    const ScanRhythm::Beat beat = _watch->rhythm().hear(key);
    if (takesScans(widget)) {
        // A field of a screen is its own, end keys too (the counter's takes a scan's Tab as its
        // Enter): no dialog around it to answer.
        if (!beat.scan || !beat.end || _scope == Scope::Typing) return Verdict::Pass;
        // A scan's Tab would take the keyboard off the field its code is in.
        return key.key() == Qt::Key_Tab ? Verdict::Swallow : Verdict::FieldOnly;
    }
    // The next key of a run held back after a long stall, at the pace: held back with it.
    if (_withheld && _withheld->head != 0 && beat.run == _withheld->run) {
        withhold(key, widget, beat.run, _withheld->head, _withheld->needed);
        return Verdict::Withhold;
    }
    // A key after a stall, once its run is refused: the scanner's, let go at once, or a person's.
    if (beat.late || (beat.stall && beat.run == _refusedRun)) {
        withhold(key, widget, beat.run, 0, 1);
        return Verdict::Withhold;
    }
    if (beat.run == _refusedRun) {
        // Refused silently with the scan before a long stall, it is heard once it is a whole scan
        // itself (the next code of a scanner that sends no end key).
        if (beat.scan && beat.run != _refusedAloud) refuse(beat.run);
        return Verdict::Swallow;
    }
    // The first key after a stall too long to join its run: the scanner's code may go on here.
    // Taken back with it, if it proves the scanner's, is what the dialog took of the run before.
    if (beat.head != 0) {
        if (beat.head == _run)
            _run = beat.run;
        else
            saveBeforeRun(beat.run, widget);
        withhold(key, widget, beat.run, beat.head, ScanRhythm::kScannerRunKeys);
        return Verdict::Withhold;
    }
    if (!beat.scan) {
        // The dialog's first key of a run: the run may yet prove a scan, so remember what its
        // keys may overwrite.
        if (beat.run != _run) saveBeforeRun(beat.run, widget);
        return Verdict::Pass;
    }
    if (beat.run != _refusedRun) {
        _refusedRun = beat.run;
        // The run's first keys got in before it showed; a scan that began before the dialog
        // opened typed nothing into it.
        if (beat.run == _run) undoRun();
        refuse(beat.run);
    }
    return Verdict::Swallow;
}

void ScanGuard::saveBeforeRun(quint64 run, QWidget* widget) {
    _run = run;
    _beforeRun = _save ? _save() : QVariant();
    _runField = qobject_cast<QLineEdit*>(widget);
    // A spin box and an editable box type into a line of their own.
    if (!_runField && widget) _runField = widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    _runText = nullptr;
    if (auto* box = qobject_cast<QTextEdit*>(widget)) {
        _runText = box;
        _runFieldText = box->toPlainText();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        _runText = plain;
        _runFieldText = plain->toPlainText();
    }
    if (!_runField) return;
    _runFieldText = _runField->text();
    _runFieldCursor = _runField->cursorPosition();
    _runFieldSelStart = _runField->selectionStart();
    _runFieldSelLength = _runField->selectionLength();
}

void ScanGuard::undoRun() {
    if (_restore) return _restore(_beforeRun);
    if (auto* box = qobject_cast<QTextEdit*>(_runText.data())) return box->setPlainText(_runFieldText);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(_runText.data())) return plain->setPlainText(_runFieldText);
    if (!_runField) return;
    // As the person left it: a selected amount is still replaced by what they type next.
    _runField->setText(_runFieldText);
    if (_runFieldSelStart >= 0)
        _runField->setSelection(_runFieldSelStart, _runFieldSelLength);
    else
        _runField->setCursorPosition(_runFieldCursor);
}

void ScanGuard::withhold(const QKeyEvent& key, QWidget* widget, quint64 run, quint64 head, int needed) {
    if (!_withheld) _withheld = Withheld{run, head, needed, {}};
    _withheld->keys.append(Held{key.timestamp(), key.key(), key.modifiers(), key.text(), widget});
    _withheldTimer->start();
}

bool ScanGuard::isWithheld(const QKeyEvent& key) const {
    return _withheld && std::any_of(_withheld->keys.cbegin(), _withheld->keys.cend(), [&key](const Held& held) {
               return held.time == key.timestamp() && held.key == key.key();
           });
}

void ScanGuard::letGo(const QKeyEvent& release, bool atOnce) {
    const quint64 time = release.timestamp();
    const auto held = std::find_if(_withheld->keys.begin(), _withheld->keys.end(), [&](const Held& h) {
        return h.key == release.key() && h.up == 0 && time >= h.time;
    });
    if (held == _withheld->keys.end()) return;
    held->up = time;
    held->atOnce = atOnce;
    // A key held is a person's; enough let go at once are the scanner's; an end key let go closes
    // the run, short of them a person's.
    int letGoAtOnce = 0;
    bool allUp = true;
    bool ended = false;
    for (const Held& h : std::as_const(_withheld->keys)) {
        if (h.up == 0) {
            allUp = false;
            continue;
        }
        if (!h.atOnce) return deliver();
        ++letGoAtOnce;
        ended = ended || ScanRhythm::isEndKey(h.key);
    }
    if (letGoAtOnce >= _withheld->needed) return refuseWithheld(time);
    if (ended && allUp) deliver();
}

void ScanGuard::refuseWithheld(quint64 time) {
    const Withheld held = *_withheld;
    _withheld.reset();
    _withheldTimer->stop();
    _swallowedRelease = time;
    // Refused once: a run that goes on one refused already is refused with it, silently.
    const bool refusedAlready = held.run == _refusedRun || (held.head != 0 && held.head == _refusedRun);
    _refusedRun = held.run;
    if (refusedAlready) return;
    if (held.head != 0 && held.run == _run) undoRun();
    refuse(held.run);
}

void ScanGuard::deliver() {
    if (!_withheld) return;
    const Withheld held = *_withheld;
    _withheld.reset();
    _withheldTimer->stop();
    for (const Held& h : held.keys) {
        if (!h.target || !_watch) continue;
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        press.setTimestamp(h.time);
        _watch->replay(h.target, press);
    }
}

void ScanGuard::refuse(quint64 run) {
    _refusedAloud = run;
    ++_refused;
    if (scanSoundsWanted(_guarded)) services::Beep::error();
    const QString text =
        _refusal.isEmpty() ? QStringLiteral("كمّل الشاشة المفتوحة الأول — القارئ مش بيكتب هنا") : _refusal;
    toast(_guarded, i18n::tr(text), true);
}

bool scanSoundsWanted(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const QVariant wanted = w->property(kScanBeepProperty); wanted.isValid()) return wanted.toBool();
    return true;
}

ScanGuard* scanGuard(QWidget* guarded) {
    if (auto* guard = guarded->findChild<ScanGuard*>(QStringLiteral("scanGuard"), Qt::FindDirectChildrenOnly))
        return guard;
    return new ScanGuard(guarded);
}

ScanGuard* typingGuard(QWidget* widget) {
    if (auto* guard = widget->findChild<ScanGuard*>(QStringLiteral("typingGuard"), Qt::FindDirectChildrenOnly))
        return guard;
    return new ScanGuard(widget, widget->isWindow() ? ScanGuard::Scope::Typing : ScanGuard::Scope::Own);
}

}  // namespace ui
