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
        if (beat.burst != 0) _left = beat.scan && _burstFromEmpty && !text.isEmpty();
    });
    // Emptied (the code was taken): nothing is left.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) _left = false;
    });
}

bool ScanLeftCode::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _field || event->type() != QEvent::KeyPress) return false;
    const ScanRhythm::Beat beat = ScanWatch::of(_field)->rhythm().hear(*static_cast<QKeyEvent*>(event));
    // An end key types nothing: the edit that comes next is not its.
    _keyBeat = beat.end ? ScanRhythm::Beat{} : beat;
    if (beat.keys == 1 && !beat.end) {
        if (_left) _field->selectAll();
        _burstFromEmpty = _field->text().isEmpty() || _field->selectedText() == _field->text();
    }
    return false;
}

}  // namespace ui
