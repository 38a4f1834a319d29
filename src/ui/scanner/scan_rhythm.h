#pragma once
// Tells a barcode scanner from a person by the rhythm of the keys, each timed by the event's own
// timestamp (when the keyboard sent it, not when the program got round to it: a busy window
// must not turn a scan into typing, nor typing into a scan).
//
// A scanner types a code as a run of keys and often ends it with an end key (Enter, keypad
// Enter or Tab), letting go of each key at once; a person holds a key 60 to 100 ms. Whether a key
// was let go at once is its own hold, from its press to its release, whatever went down in
// between: a scanner may hold each key up to 22 ms and press the next before letting go.
// Keys belong to one run while each comes under kRunGapMs after the one before, and a real
// scanner's pace jitters on the way (a wired one's keys may reach the program with a 40 ms
// stall). A wireless scanner's radio stalls longer now and then, up to kStallMs, once or several
// times in a row: a key that late still joins its run when every key of the run so far was let
// go at once, as only a machine lets go; a person's held keys are split by such a gap as ever.
//
// A run is a scan once it holds kScanKeys keys, all but their stalls' gaps under kRunGapMs (at
// least kScanKeys - 2 of them), and its pace, the mean of those gaps (a stall is no measure of
// it), is at most kScanMeanGapMs; from then on, every key of the run and the end key that closes
// it are the scan's. A stall after an
// end key joins nothing: the next code starts a run of its own (keys at the pace right after it
// are the same run: a scan queued behind the Enter that opened a dialog). Two codes sent without
// an end key, the second a stall after the first, are one run; the key after the stall is
// marked, for a caller that can tell a finished code from a stalled one. A person's keys come
// 80 ms and more apart; two or three at once (a keypad's "00" key, keys rolling over) make a run
// too short to be a scan.
//
// What a scanner sends is printable text (Shift may be held, for a capital) and its end key.
// A release, a function key, a key with Control, Alt or Meta held, the keyboard's repeats of a
// key held down, and a key without a timestamp (made by a program, not a keyboard) are not
// heard: they neither start a run nor join one. A repeat is of a key held down: a press at the
// very time the same key was let go, marked as a repeat or not (the window system marks such a
// pair as the keyboard's repeat by its times alone), is a new press when the key was let go at
// once.
//
// A stall longer than kStallMs ends a run, yet the scanner's code may go on after it: the key
// that starts a run after such a stall, when every key of the run before it was let go at once
// and no end key closed it, is marked with that run (its head). Whether the keys after the stall
// are the scanner's is told by their holds: kScannerRunKeys of them at the pace, each let go at
// once, are a machine's; a person's key is held.
//
// A scanner may send its end key a moment after the code (a second command): an end key up to
// kEndWindowMs after a scan's last key is the scan's late end key, or a person's quick Enter;
// the caller tells them apart by how long the key is held (letGoAtOnce, a scanner's).
//
// The state is this object's own: a fresh rhythm has heard nothing.
#include <QHash>
#include <QtGlobal>

class QKeyEvent;

namespace ui {

class ScanRhythm {
  public:
    // A scanner's next key comes well under this; a person's next key well over.
    static constexpr qint64 kRunGapMs = 50;
    // The longest stall of a scanner's radio that still joins the key after it to its run.
    static constexpr qint64 kStallMs = 300;
    // A scanner lets go of a key within a few milliseconds of pressing it (a second command's
    // Enter within ten, twenty on a busy machine); a person holds a key 60 ms and more.
    static constexpr qint64 kLetGoAtOnceMs = 40;
    // The fewest keys of a scan: as many as the shortest code the counter takes as a scan.
    static constexpr int kScanKeys = 6;
    // The slowest pace of a scanner over a whole run; no person types six keys this fast.
    static constexpr double kScanMeanGapMs = 35.0;
    // How long after a scan's last key its end key may still come.
    static constexpr qint64 kEndWindowMs = 300;
    // The fewest keys in a row at the pace, each let go at once, that only a machine sends: a
    // person's two at once (a keypad's "00", keys rolling over) are fewer, or held.
    static constexpr int kScannerRunKeys = 3;

    // Where a key press stands in the rhythm.
    struct Beat {
        quint64 run = 0;    // the time of its run's first key; 0 for a key not heard
        int keys = 0;       // the keys of that run so far, this one included
        bool scan = false;  // the run has proved a scan by this key
        bool end = false;   // an end key (Enter, keypad Enter, Tab)
        bool late = false;  // an end key after a scan's pace, within kEndWindowMs of its last key
        bool stall = false; // joined its run after a stall (kRunGapMs to kStallMs)
        qint64 gap = -1;    // from the key before, within the run; -1 for its first
        quint64 head = 0;   // the first key of a run after a stall past kStallMs: the run before
                            // it (every key let go at once, no end key), which it may go on
    };

    // The beat of a press. Each press is counted once: heard again (its shortcut question and
    // the press itself carry one time and key), it answers as it did.
    Beat hear(const QKeyEvent& key);
    // Notes a release, once however often it is told: the key's hold, and whether the run it
    // belongs to was let go at once.
    void letGo(const QKeyEvent& key);
    // Whether a release lets go of its key at once, under kLetGoAtOnceMs after that key's own
    // press, as only a machine does. A key whose press was never heard has been down since
    // before this window knew: held.
    bool letGoAtOnce(const QKeyEvent& release) const;
    // Whether a press is the keyboard repeating a key held down: one marked a repeat, or pressed
    // again at the very time it was let go, when the key was held past kLetGoAtOnceMs.
    bool repeats(const QKeyEvent& key) const;
    // Whether a press is one a scanner sends: printable text or an end key, not a repeat, no
    // Control, Alt or Meta held, and timed.
    bool scannerKey(const QKeyEvent& key) const;
    static bool isEndKey(int key);

  private:
    // A key's last press that was not a repeat, and its release (0 while it is down).
    struct Press {
        quint64 down = 0;  // 0: its press was never heard
        quint64 up = 0;
        bool again = false;  // repeated down after that release: its next release is the key's
    };
    // Whether every key of the run so far was let go at once.
    bool runLetGo() const;

    quint64 _last = 0;        // the last key's press
    bool _lastEnd = false;    // that key was an end key
    quint64 _runStart = 0;    // the first press of its run
    int _keys = 0;            // the keys of that run
    qint64 _paceSum = 0;      // the gaps between them, a stall's and a late end key's left out
    int _paceGaps = 0;
    bool _scan = false;       // the run has proved a scan
    quint64 _heardTime = 0;   // the press heard last
    int _heardKey = 0;
    QHash<int, Press> _presses;  // by key
    QHash<int, quint64> _runDown;  // the run's keys not yet let go, with their presses
    bool _runHeld = false;         // a key of the run was held past kLetGoAtOnceMs
    Beat _beat;
};

}  // namespace ui
