#include "ui/scanner/scan_rhythm.h"

#include <QKeyEvent>

namespace ui {

bool ScanRhythm::isEndKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

bool ScanRhythm::letGoAtOnce(const QKeyEvent& release) const {
    const quint64 time = release.timestamp();
    const auto press = _presses.constFind(release.key());
    if (time == 0 || press == _presses.cend() || press->down == 0 || time < press->down) return false;
    return time - press->down < quint64(kLetGoAtOnceMs);
}

bool ScanRhythm::repeats(const QKeyEvent& key) const {
    const quint64 time = key.timestamp();
    if (time == 0) return key.isAutoRepeat();
    const auto press = _presses.constFind(key.key());
    // The window system marks a release and a press of one key in one millisecond as a repeat by
    // their times alone; a scanner sends just that for a code's doubled digit.
    const bool pair = press != _presses.cend() && press->up == time;
    if (!key.isAutoRepeat() && !pair) return false;
    if (press == _presses.cend() || press->down == 0) return true;  // down since before we knew
    const quint64 until = press->up != 0 ? press->up : time;
    return until < press->down || until - press->down >= quint64(kLetGoAtOnceMs);
}

bool ScanRhythm::scannerKey(const QKeyEvent& key) const {
    if (key.timestamp() == 0 || repeats(key)) return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return isEndKey(key.key()) || (!key.text().isEmpty() && key.text().at(0).isPrint());
}

void ScanRhythm::letGo(const QKeyEvent& key) {
    const quint64 time = key.timestamp();
    if (time == 0) return;
    Press& press = _presses[key.key()];
    if ((press.up == 0 || (press.again && time > press.up)) && time >= press.down) {
        press.up = time;
        press.again = false;
    }
    const auto down = _runDown.find(key.key());
    if (down == _runDown.end() || time < *down) return;
    if (time - *down >= quint64(kLetGoAtOnceMs)) _runHeld = true;
    _runDown.erase(down);
}

bool ScanRhythm::runLetGo() const {
    // A key of the run still down at a stall has been held past a scanner's hold.
    return !_runHeld && _runDown.isEmpty();
}

ScanRhythm::Beat ScanRhythm::hear(const QKeyEvent& key) {
    const quint64 time = key.timestamp();
    if (time != 0) {
        Press& press = _presses[key.key()];
        if (repeats(key))
            press.again = true;  // down again, held since its press
        else if (press.down != time)  // not heard before (its shortcut question, then the press)
            press = {time, 0};
    }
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
    // After an end key the next code starts a run of its own.
    const bool stall = after && !_lastEnd && !end && !paced && gap <= kStallMs && runLetGo();
    // Once per code: a scan's end key, not a second one after it.
    const bool late = !paced && after && end && _scan && !_lastEnd && gap < kEndWindowMs;
    // A code may go on after a longer stall too: the keys after it tell by their holds.
    const quint64 head = after && !_lastEnd && !end && gap > kStallMs && runLetGo() ? _runStart : 0;
    if (paced || stall) {
        ++_keys;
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
        _runHeld = false;
        _runDown.clear();
    }
    // A key pressed again before its release was seen (the release went to another window).
    if (_runDown.contains(key.key())) _runHeld = true;
    _runDown.insert(key.key(), time);
    if (!_scan && _keys >= kScanKeys && _paceGaps >= kScanKeys - 2 &&
        double(_paceSum) / _paceGaps <= kScanMeanGapMs)
        _scan = true;
    _last = time;
    _lastEnd = end;
    _beat = {_runStart, _keys, _scan, end, late, stall, paced || stall ? gap : -1, head};
    return _beat;
}

}  // namespace ui
