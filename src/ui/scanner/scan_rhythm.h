#pragma once
// Tells a barcode scanner's keys from a person's, the one rule every guard and the counter's code
// entry ask. Every key is timed by its event's own stamp (when the keyboard sent it, not when a
// busy program got round to it).
//
// A key's hold says whose it is: a scanner lets go of a key within kMachineHoldMs of pressing it,
// a person holds it longer. A scanner's keys form one burst while each comes within kBurstGapMs
// (the longest stall of a scanner's radio) of the one before; a person's key in it, a longer
// pause, or an end key (Enter, keypad Enter, Tab) not followed at the pace (by a code queued
// behind it) ends the burst. A burst proves a scan once it holds
// kScanKeys keys of a code (the shortest code; an end key is none of them), at least kScanKeys - 2 of its gaps under kPaceGapMs and
// those gaps kScanPaceMs apart on average (a stall is no measure of the pace); from then on every
// further machine key of the burst and the end key that closes it are the scan's.
//
// What a scanner sends is printable text (Shift held for a capital) and its end key. A release, a
// modifier, a function key, a key with Control, Alt or Meta held, the keyboard's repeats of a
// key held down, and a key without a timestamp (made by a program, not a keyboard) are not
// heard: they neither start a burst nor join one.
//
// The state is this object's own: a fresh rhythm has heard nothing.
#include <QHash>
#include <QtGlobal>

class QKeyEvent;

namespace ui {

class ScanRhythm {
  public:
    // A scanner lets go of a key within this of pressing it; a person holds a key longer.
    static constexpr qint64 kMachineHoldMs = 40;
    // The longest stall of a scanner's radio (a second, with a margin for the way the keys
    // travel): a key later than this after the last starts anew.
    static constexpr qint64 kBurstGapMs = 1200;
    // A gap under this is at a scanner's pace; a longer one, up to kBurstGapMs, is a stall.
    static constexpr qint64 kPaceGapMs = 50;
    // The slowest mean pace of a scan's paced gaps: no person keeps six keys this close.
    static constexpr double kScanPaceMs = 35.0;
    // The fewest keys of a scan: as many as the shortest code the counter takes as a scan.
    static constexpr int kScanKeys = 6;

    // Where a key press stands.
    struct Beat {
        quint64 burst = 0;    // the time of its burst's first key; 0 for a key not heard
        int keys = 0;         // the code keys of that burst so far (an end key is none)
        bool scan = false;    // the burst is a scan, proved by this key or one before
        bool proves = false;  // this key proved it
        bool end = false;     // an end key
        qint64 gap = -1;      // from the key before in the burst; -1 for its first
    };
    // Whose a key is, by its hold so far.
    enum class Whose { Unknown, Machine, Person };

    // The beat of a press. Each press is counted once: heard again (its shortcut question and the
    // press itself carry one time and key; an end key sent on as another end key at its time) it
    // answers as it did.
    Beat hear(const QKeyEvent& key);
    // Notes a release, once however often it is told.
    void letGo(const QKeyEvent& key);
    // Whose a key is by its press, its release (0: not yet) and the time now (0: no more keys
    // will tell): let go within kMachineHoldMs, a machine's; let go later or still down past it
    // (or never let go), a person's; else not known yet.
    static Whose whose(quint64 down, quint64 up, quint64 now);
    // Whether a release lets go of its key within kMachineHoldMs. A key whose press was never
    // heard has been down since before this window knew: held.
    bool letGoAtOnce(const QKeyEvent& release) const;
    // Whether a press is the keyboard repeating a key held down: one marked a repeat, or pressed
    // again at the very time it was let go, when the key was held past kMachineHoldMs.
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
    // Whether a person's key is in the burst by time now.
    bool personInBurst(quint64 now) const;

    QHash<int, Press> _presses;       // by key
    QHash<int, quint64> _burstDown;   // the burst's keys not yet let go, with their presses
    bool _burstHeld = false;          // a key of the burst was held as a person holds one
    quint64 _last = 0;                // the last key's press
    bool _lastEnd = false;            // that key was an end key
    int _keys = 0;                    // the burst's keys
    qint64 _paceSum = 0;              // its gaps under kPaceGapMs, summed
    int _paceGaps = 0;
    quint64 _heardTime = 0;           // the press heard last
    int _heardKey = 0;
    Beat _beat;
};

}  // namespace ui
