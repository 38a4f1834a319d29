#include "ui/scan_rhythm.h"

#include <QKeyEvent>

namespace ui {

bool ScanRhythm::isEndKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

bool ScanRhythm::repeats(const QKeyEvent& key) const {
    return key.isAutoRepeat() ||
           (key.timestamp() != 0 && key.timestamp() == _releaseTime && key.key() == _releaseKey);
}

bool ScanRhythm::scannerKey(const QKeyEvent& key) const {
    if (key.timestamp() == 0 || repeats(key)) return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return isEndKey(key.key()) || (!key.text().isEmpty() && key.text().at(0).isPrint());
}

void ScanRhythm::letGo(const QKeyEvent& key) {
    if (key.timestamp() != 0) {
        _releaseTime = key.timestamp();
        _releaseKey = key.key();
    }
}

ScanRhythm::Beat ScanRhythm::hear(const QKeyEvent& key) {
    if (!scannerKey(key)) return {};
    const quint64 time = key.timestamp();
    if (time == _heardTime && key.key() == _heardKey) return _beat;
    _heardTime = time;
    _heardKey = key.key();
    const bool end = isEndKey(key.key());
    // A key timed before the last one (another keyboard's clock) starts a run of its own.
    const bool after = _keys > 0 && time >= _last;
    const qint64 gap = after ? qint64(time - _last) : -1;
    const bool joins = after && gap < kRunGapMs;
    // Once per code: a scan's end key, not a second one after it.
    const bool late = !joins && after && end && _scan && !_lastEnd && gap < kEndWindowMs;
    if (joins) {
        ++_keys;
        _paceSum += gap;
        ++_paceGaps;
    } else if (late) {
        // The scan's, but no measure of its pace.
        ++_keys;
    } else {
        _runStart = time;
        _keys = 1;
        _paceSum = 0;
        _paceGaps = 0;
        _scan = false;
    }
    if (!_scan && _keys >= kScanKeys && _paceGaps > 0 && double(_paceSum) / _paceGaps <= kScanMeanGapMs)
        _scan = true;
    _last = time;
    _lastEnd = end;
    _beat = {_runStart, _keys, _scan, end, late, joins ? gap : -1};
    return _beat;
}

}  // namespace ui
