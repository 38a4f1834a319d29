#include "ui/scanner/scan_guard.h"

#include "core/i18n.h"
#include "services/checkout/beep.h"
#include "ui/key_handler.h"
#include "ui/put_back_text.h"
#include "ui/scanner/code_field.h"
#include "ui/scanner/scan_watch.h"
#include "ui/widgets/toast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace ui {

namespace {

// Whether widget lies in guarded, a popup of a widget in it (a box's list, a menu) included.
bool within(const QWidget* guarded, const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == guarded) return true;
        if (w->isWindow() && w->windowType() != Qt::Popup) return false;
    }
    return false;
}

}  // namespace

ScanGuard::ScanGuard(QWidget* guarded, Scope scope)
    : QObject(guarded),
      _guarded(guarded),
      _scope(scope),
      _watch(ScanWatch::of(guarded)),
      _heldTimer(new QTimer(this)) {
    setObjectName(scope == Scope::Whole ? QStringLiteral("scanGuard") : QStringLiteral("typingGuard"));
    // Far longer than any key is held before the next comes: a key whose release never reaches
    // the window (the keyboard went to another) is a person's.
    _heldTimer->setSingleShot(true);
    _heldTimer->setInterval(250);
    connect(_heldTimer, &QTimer::timeout, this, [this] { tell(0); });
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

bool ScanGuard::actsOnKeys(const QWidget* widget) {
    // A popup (a menu, a box's open list) takes the keyboard while it shows.
    return isTyped(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || widget->windowType() == Qt::Popup;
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
    const bool inside = within(_guarded, widget);
    switch (_scope) {
        case Scope::Whole:
            return _guarded->isWindow() ? inside : screenIsCurrent(_guarded, widget);
        case Scope::Own:
            return inside && screenIsCurrent(_guarded, widget);
        case Scope::Typing:
            // A widget of its own: judged while it has the keyboard; what it lets pass on to its
            // parents is its own too.
            return inside && actsOnKeys(widget);
    }
    return false;
}

bool ScanGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        // Widgets of the dialog that read keys through the application (a PIN pad) were made
        // after this guard; installed again, the guard sees every key before them.
        if (watched == _guarded) qApp->installEventFilter(this);
        // A window's guard guards every modal dialog that shows over it, one that no screen of
        // ours made too (the platform's print dialog): a scan is refused by every window over it.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (_scope == Scope::Typing && dialog && dialog->isModal() && dialog != _guarded &&
            ScanWatch::topOf(dialog) == _guarded)
            scanGuard(dialog);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A press sent on to one field alone: the parents it passes up to do not see it.
    if (_fieldOnly && type != QEvent::KeyRelease) return watched != _fieldOnly && watched->isWidgetType();
    // The window's own sighting, before it hands the key to its focused widget, is not judged; a
    // window this dialog blocks drops the key there unheard, so the dialog hears it.
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget && blocks(watched)) widget = _guarded;
    const quint64 time = key->timestamp();
    if (!_watch || _watch->replaying() || !widget || time == 0) return false;
    ScanRhythm& rhythm = _watch->rhythm();
    const bool ours = guards(widget);
    if (type == QEvent::KeyRelease) {
        // Heard here first: the rhythm knows this key's hold before a later key is judged, also
        // when the release is swallowed below.
        rhythm.letGo(*key);
        if (ours && _down.remove(key->key())) _upHere = {time, key->key()};
        if (_held.empty()) return false;
        for (Held& h : _held)
            if (h.key == key->key() && h.up == 0 && time >= h.time) {
                h.up = time;
                break;
            }
        // The release that tells a scan's key is swallowed with it.
        return tell(time);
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
    if (_judged.time != time || _judged.key != key->key()) {
        // The keys held back before it are told first, as far as this key's time tells them.
        if (!_held.empty()) tell(time);
        const bool judged = ours && rhythm.scannerKey(*key);
        _judged = {time, key->key(), widget, judged ? judge(*key, widget) : Verdict::Pass};
        // Behind keys still held back, this one waits its turn.
        if (!_held.empty() && _judged.verdict != Verdict::Withhold && judged) {
            const Fate fate = _judged.verdict == Verdict::Swallow ? Fate::Drop : Fate::Deliver;
            withhold(*key, widget, 0, fate);
            _judged.verdict = Verdict::Withhold;
        }
    }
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
        case Verdict::AsEnter:
            if (widget == _judged.first) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                enter.setTimestamp(time);
                deliver(widget, enter, true);
            }
            return true;
    }
    return false;
}

ScanGuard::Verdict ScanGuard::judge(const QKeyEvent& key, QWidget* widget) {
    const ScanRhythm::Beat beat = _watch->rhythm().hear(key);
    if (takesScans(widget)) {
        // A field made for codes takes the scan whole; its end key is that field's alone, and
        // the counter's field has no dialog around it to keep the Enter from.
        if (!beat.scan || !beat.end) return Verdict::Pass;
        if (key.key() == Qt::Key_Tab) return Verdict::AsEnter;
        return _scope == Scope::Typing ? Verdict::Pass : Verdict::FieldOnly;
    }
    if (!beat.scan) {
        // The first key here of a burst that may yet prove a scan: remember what its keys may
        // overwrite.
        if (beat.burst != _run) saveBeforeRun(beat.burst, widget);
        return Verdict::Pass;
    }
    if (beat.proves) {
        // The burst's first keys got in before it showed; a scan that began before the dialog
        // opened typed nothing into it.
        if (beat.burst == _run) undoRun();
        refuse(beat.burst);
        return Verdict::Swallow;
    }
    withhold(key, widget, beat.burst, Fate::Tell);
    return Verdict::Withhold;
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
    putBackText(_runField, _runFieldText);
    if (_runFieldSelStart >= 0)
        _runField->setSelection(_runFieldSelStart, _runFieldSelLength);
    else
        _runField->setCursorPosition(_runFieldCursor);
}

void ScanGuard::withhold(const QKeyEvent& key, QWidget* widget, quint64 burst, Fate fate) {
    _held.push_back(Held{key.timestamp(), key.key(), key.modifiers(), key.text(), widget, burst, fate});
    _heldTimer->start();
}

bool ScanGuard::tell(quint64 now) {
    bool scans = false;
    while (!_held.empty()) {
        const Held h = _held.front();
        if (h.fate == Fate::Tell) {
            const ScanRhythm::Whose whose = ScanRhythm::whose(h.time, h.up, now);
            if (whose == ScanRhythm::Whose::Unknown) break;
            _held.pop_front();
            if (whose == ScanRhythm::Whose::Machine) {
                // The scan's: refused with it (aloud, when it was proved where it was taken).
                scans = true;
                refuse(h.burst);
                continue;
            }
        } else {
            _held.pop_front();
        }
        if (h.fate == Fate::Drop || !h.target) continue;
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        press.setTimestamp(h.time);
        deliver(h.target, press);
    }
    if (_held.empty()) _heldTimer->stop();
    return scans;
}

void ScanGuard::deliver(QWidget* target, QKeyEvent& press, bool fieldOnly) {
    if (!_watch) return;
    _fieldOnly = fieldOnly ? target : nullptr;
    _watch->replay(target, press);
    _fieldOnly = nullptr;
}

void ScanGuard::refuse(quint64 burst) {
    if (burst == _refusedAloud) return;
    _refusedAloud = burst;
    ++_refused;
    if (scanSoundsWanted(_guarded)) services::Beep::error();
    const QString text =
        _refusal.isEmpty() ? QStringLiteral("كمّل الشاشة المفتوحة الأول — القارئ مش بيكتب هنا") : _refusal;
    toast(_guarded, i18n::tr(text), true);
}

ScanWatch* guardWindow(QWidget* widget) {
    ScanWatch* watch = ScanWatch::of(widget);
    // A dialog guards all of itself; every other window, each of its widgets that acts on keys.
    QWidget* top = ScanWatch::topOf(widget);
    if (!qobject_cast<QDialog*>(top)) typingGuard(top);
    return watch;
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
