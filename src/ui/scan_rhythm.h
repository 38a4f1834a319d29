#pragma once
// Tells a barcode scanner from a person by the rhythm of the keys, each timed by the event's own
// timestamp (when the keyboard sent it, not when the program got round to it: a busy window
// must not turn a scan into typing, nor typing into a scan).
//
// A scanner types a code as a run of keys and often ends it with an end key (Enter, keypad
// Enter or Tab). Keys belong to one run while each comes under kRunGapMs after the one before:
// a real scanner's pace jitters and stalls now and then (a wireless one near 28 ms a key, a
// wired one whose keys reach the program with a 40 ms stall), and a late key does not split
// its code. A run is a scan once it holds kScanKeys keys and its pace over the whole run, the
// mean gap between its keys, is at most kScanMeanGapMs; from then on, every key of the run and
// the end key that closes it are the scan's. A person's keys come 80 ms and more apart, held
// 60 to 100 ms; two or three at once (a keypad's "00" key, keys rolling over) make a run too
// short to be a scan.
//
// What a scanner sends is printable text (Shift may be held, for a capital) and its end key.
// A release, a function key, a key with Control, Alt or Meta held, the keyboard's repeats of a
// key held down, and a key without a timestamp (made by a program, not a keyboard) are not
// heard: they neither start a run nor join one.
//
// A scanner may send its end key a moment after the code (a second command): an end key up to
// kEndWindowMs after a scan's last key is the scan's late end key, or a person's quick Enter;
// the caller tells them apart by how long the key is held (a scanner lets go at once).
//
// The state is this object's own: a fresh rhythm has heard nothing.
#include <QtGlobal>

class QKeyEvent;

namespace ui {

class ScanRhythm {
  public:
    // A late key of a scanner (a stall) comes well under this; a person's next key well over.
    static constexpr qint64 kRunGapMs = 50;
    // The fewest keys of a scan: as many as the shortest code the counter takes as a scan.
    static constexpr int kScanKeys = 6;
    // The slowest pace of a scanner over a whole run; no person types six keys this fast.
    static constexpr double kScanMeanGapMs = 35.0;
    // How long after a scan's last key its end key may still come.
    static constexpr qint64 kEndWindowMs = 300;

    // Where a key press stands in the rhythm.
    struct Beat {
        quint64 run = 0;    // the time of its run's first key; 0 for a key not heard
        int keys = 0;       // the keys of that run so far, this one included
        bool scan = false;  // the run has proved a scan by this key
        bool end = false;   // an end key (Enter, keypad Enter, Tab)
        bool late = false;  // an end key after a scan's pace, within kEndWindowMs of its last key
        qint64 gap = -1;    // from the key before, within the run; -1 for its first
    };

    // The beat of a press. Each press is counted once: heard again (its shortcut question and
    // the press itself carry one time and key), it answers as it did.
    Beat hear(const QKeyEvent& key);
    // Notes a release: the keyboard repeats a held key as a release and a press at one time,
    // which a busy window system does not always mark as a repeat.
    void letGo(const QKeyEvent& key);
    // Whether a press is the keyboard repeating a key held down.
    bool repeats(const QKeyEvent& key) const;
    // Whether a press is one a scanner sends: printable text or an end key, not a repeat, no
    // Control, Alt or Meta held, and timed.
    bool scannerKey(const QKeyEvent& key) const;
    static bool isEndKey(int key);

  private:
    quint64 _last = 0;        // the last key's press
    bool _lastEnd = false;    // that key was an end key
    quint64 _runStart = 0;    // the first press of its run
    int _keys = 0;            // the keys of that run
    qint64 _paceSum = 0;      // the gaps between them, a late end key's left out
    int _paceGaps = 0;
    bool _scan = false;       // the run has proved a scan
    quint64 _heardTime = 0;   // the press heard last
    int _heardKey = 0;
    quint64 _releaseTime = 0;  // the last release
    int _releaseKey = 0;
    Beat _beat;
};

}  // namespace ui
