#include "ui/scanner/scan_left_code.h"

#include "ui/scanner/scan_watch.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

namespace ui {

ScanLeftCode::ScanLeftCode(QLineEdit* field) : QObject(field), _field(field) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const ScanRhythm::Beat beat = std::exchange(_keyBeat, {});
        const bool left = beat.scan && _runFromEmpty && !text.isEmpty();
        _left = left && !beat.stall;
        if (beat.stall) _stalled.left = left;
    });
    // Emptied (the code was taken): nothing is left.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) _left = false;
    });
}

bool ScanLeftCode::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _field || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        if (key->key() == _stalled.key && key->timestamp() >= _stalled.time &&
            ScanWatch::of(_field)->rhythm().letGoAtOnce(*key))
            _left = _stalled.left;
        return false;
    }
    const ScanRhythm::Beat beat = ScanWatch::of(_field)->rhythm().hear(*key);
    _stalled = {beat.stall ? key->timestamp() : 0, beat.stall ? key->key() : 0, false};
    // An end key types nothing: the edit that comes next is not its.
    _keyBeat = beat.end ? ScanRhythm::Beat{} : beat;
    if (beat.keys == 1 && !beat.end) {
        if (_left) _field->selectAll();
        _runFromEmpty = _field->text().isEmpty() || _field->selectedText() == _field->text();
    }
    return false;
}

}  // namespace ui
