#include "ui/scan_rhythm.h"

#include <QKeyEvent>

namespace ui {

bool ScanRhythm::isEndKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

bool ScanRhythm::repeats(const QKeyEvent& key) const {
    return key.isAutoRepeat() || (key.timestamp() != 0 && key.timestamp() == _releaseTime &&
                                  key.key() == _releaseKey && _releaseHeld);
}

bool ScanRhythm::scannerKey(const QKeyEvent& key) const {
    if (key.timestamp() == 0 || repeats(key)) return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return isEndKey(key.key()) || (!key.text().isEmpty() && key.text().at(0).isPrint());
}

void ScanRhythm::letGo(const QKeyEvent& key) {
    const quint64 time = key.timestamp();
    if (time == 0) return;
    _releaseTime = time;
    _releaseKey = key.key();
    const auto down = _downAt.constFind(key.key());
    // A key whose press was never heard has been down since before this window knew.
    _releaseHeld = down == _downAt.cend() || time < *down || time - *down >= quint64(kLetGoAtOnceMs);
    if (key.key() == _lastKey && time >= _last && time - _last < quint64(kLetGoAtOnceMs)) _lastLetGo = true;
}

ScanRhythm::Beat ScanRhythm::hear(const QKeyEvent& key) {
    const quint64 time = key.timestamp();
    if (time != 0 && !repeats(key)) _downAt.insert(key.key(), time);
    if (!scannerKey(key)) return {};
    if (time == _heardTime && key.key() == _heardKey) return _beat;
    _heardTime = time;
    _heardKey = key.key();
    const bool end = isEndKey(key.key());
    // A key timed before the last one (another keyboard's clock) starts a run of its own.
    const bool after = _keys > 0 && time >= _last;
    const qint64 gap = after ? qint64(time - _last) : -1;
    const bool paced = after && gap < kRunGapMs;
    // Only a machine lets go of every key at once: a person's keys are never joined over a stall.
    const bool letGo = _runLetGo && _lastLetGo;
    // Now and then, never two in a row; after an end key the next code starts a run of its own.
    const bool stall = after && !_lastEnd && !_lastStall && !end && !paced && gap <= kStallMs && letGo;
    // Once per code: a scan's end key, not a second one after it.
    const bool late = !paced && after && end && _scan && !_lastEnd && gap < kEndWindowMs;
    if (paced || stall) {
        ++_keys;
        _runLetGo = letGo;
        if (paced) {
            _paceSum += gap;
            ++_paceGaps;
        }
    } else if (late) {
        // The scan's, but no measure of its pace.
        ++_keys;
    } else {
        _runStart = time;
        _keys = 1;
        _paceSum = 0;
        _paceGaps = 0;
        _scan = false;
        _runLetGo = true;
    }
    if (!_scan && _keys >= kScanKeys && _paceGaps >= kScanKeys - 2 &&
        double(_paceSum) / _paceGaps <= kScanMeanGapMs)
        _scan = true;
    _last = time;
    _lastKey = key.key();
    _lastEnd = end;
    _lastLetGo = false;
    _lastStall = stall;
    _beat = {_runStart, _keys, _scan, end, late, stall, paced || stall ? gap : -1};
    return _beat;
}

}  // namespace ui
