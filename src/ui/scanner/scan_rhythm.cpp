#include "ui/scanner/scan_rhythm.h"

#include <QKeyEvent>

namespace ui {

bool ScanRhythm::isEndKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

ScanRhythm::Whose ScanRhythm::whose(quint64 down, quint64 up, quint64 now) {
    if (up != 0) return up >= down && up - down < quint64(kMachineHoldMs) ? Whose::Machine : Whose::Person;
    return now == 0 || (now >= down && now - down >= quint64(kMachineHoldMs)) ? Whose::Person : Whose::Unknown;
}

bool ScanRhythm::letGoAtOnce(const QKeyEvent& release) const {
    const quint64 time = release.timestamp();
    const auto press = _presses.constFind(release.key());
    if (time == 0 || press == _presses.cend() || press->down == 0 || time < press->down) return false;
    return time - press->down < quint64(kMachineHoldMs);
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
    return until < press->down || until - press->down >= quint64(kMachineHoldMs);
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
    const auto down = _burstDown.find(key.key());
    if (down == _burstDown.end() || time < *down) return;
    if (time - *down >= quint64(kMachineHoldMs)) _burstHeld = true;
    _burstDown.erase(down);
}

bool ScanRhythm::personInBurst(quint64 now) const {
    if (_burstHeld) return true;
    for (const quint64 down : _burstDown)
        if (now >= down && now - down >= quint64(kMachineHoldMs)) return true;
    return false;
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
    const bool end = isEndKey(key.key());
    // Heard already: the same press asked twice, or an end key sent on as another at its time.
    if (time == _heardTime && (key.key() == _heardKey || (end && _beat.end))) return _beat;
    _heardTime = time;
    _heardKey = key.key();
    // A key timed before the last one (another keyboard's clock) starts a burst of its own.
    // After an end key only a key at the pace joins: the next code, queued behind it.
    const bool joins = _keys > 0 && time >= _last && time - _last <= quint64(_lastEnd ? kPaceGapMs - 1 : kBurstGapMs) &&
                       !personInBurst(time);
    const qint64 gap = joins ? qint64(time - _last) : -1;
    const bool wasScan = joins && _beat.scan;
    // An end key closes a code; it is none of its keys.
    if (joins) {
        _keys += end ? 0 : 1;
        if (gap < kPaceGapMs && !end) {
            _paceSum += gap;
            ++_paceGaps;
        }
    } else {
        _beat.burst = time;
        _keys = end ? 0 : 1;
        _paceSum = 0;
        _paceGaps = 0;
        _burstHeld = false;
        _burstDown.clear();
    }
    // A key pressed again before its release was seen (the release went to another window).
    if (_burstDown.contains(key.key())) _burstHeld = true;
    _burstDown.insert(key.key(), time);
    const bool scan = wasScan || (_keys >= kScanKeys && _paceGaps >= kScanKeys - 2 &&
                                  double(_paceSum) / _paceGaps <= kScanPaceMs);
    _last = time;
    _lastEnd = end;
    _beat = {_beat.burst, _keys, scan, scan && !wasScan, end, gap};
    return _beat;
}

}  // namespace ui
