#pragma once
// Keys as the window system delivers them: to the window on top (the modal dialog, else the
// active window), each stamped with the time the keyboard sent it, the shortcut question
// first, then the press; the release comes when the key is let go, to whatever window is on top
// by then. The times are the test's own. A person holds each key 60 to 100 ms and presses the
// next one before letting go of the last when typing quickly (rolling over); a scanner sends
// its keys 5 to 30 ms apart, jittering and now and then late, each let go at once. The times
// run on through the test program, as a real keyboard's do; what hears them (the scanner
// rhythm) is each test's window's own, so no key of an earlier test counts in a later one. A
// machine's stall (a gap of 50 ms and more inside a scan, an end key sent late) passes on the
// clock too, so timers fire inside it as they do at a real counter.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace uitest {

// How a scanner sends a code: the gap before each key after the first (the list over again for
// a longer code), keys late by a stall, and the end key after the last, at the pace.
struct ScannerPace {
    const char* name;
    std::vector<int> gaps;
    int stallBefore = -1;  // the first key that comes late (its index in the code); -1: none
    int stallMs = 40;      // its gap
    Qt::Key end = Qt::Key_Return;  // Qt::Key_unknown: none
    // How long each key is down, the list over again: a scanner lets go at once, or after the
    // next went down.
    std::vector<int> holds = {2};
    int stalls = 1;  // how many keys in a row come late, from stallBefore on
    // A second stall of its own length, at its own key (-1: none).
    int stall2Before = -1;
    int stall2Ms = 0;
    // The code it sends in place of the test's own (capitals come with Shift held around them).
    const char* code = nullptr;

    // The gap before the key at index (1 and on; the end key is at the code's length).
    int gapBefore(qsizetype index) const {
        if (index == stall2Before) return stall2Ms;
        const bool late = index >= stallBefore && index < stallBefore + stalls;
        return late ? stallMs : gaps[size_t(index - 1) % gaps.size()];
    }
    int holdOf(qsizetype index) const { return holds[size_t(index) % holds.size()]; }
};

// The scanners of the shops, for codes of 13 keys: a wired one at 5 and 20 ms a key, a wireless
// one near 28 ms, one jittering 19 to 33 ms, one whose keys reach the program with a 40 ms stall
// early or late in the code, one set to end its codes with Tab and one that sends no end key,
// wireless ones whose radio stalls 53 ms to a second before a key, early or late in the code,
// right after the first key, twice in a row, a wired one that lets go of each key in the millisecond
// the next goes down (a doubled digit comes as a release and a press at one time), and ones that
// hold each key 8 to 22 ms, pressing the next before letting go.
inline const std::vector<ScannerPace>& scannerPaces() {
    static const std::vector<int> jitter = {19, 33, 24, 31, 21, 28, 33, 19, 26, 30, 22, 33};
    static const std::vector<int> held = {8, 22, 15, 11, 19, 13, 22, 9, 17, 20, 12, 14, 21};
    static const std::vector<ScannerPace> paces = {
        {"5 ms, Enter", {5}},
        {"20 ms, Enter", {20}},
        {"28 ms, Enter", {28}},
        {"jitter 19-33 ms, Enter", jitter},
        {"28 ms, a 40 ms stall early, Enter", {28}, 2},
        {"28 ms, a 40 ms stall late, Enter", {28}, 11},
        {"28 ms, Tab", {28}, -1, 0, Qt::Key_Tab},
        {"jitter 19-33 ms, a 40 ms stall, Tab", jitter, 7, 40, Qt::Key_Tab},
        {"25 ms, no end key", {25}, -1, 0, Qt::Key_unknown},
        {"5 ms, a 55 ms stall before the last four, Enter", {5}, 9, 55},
        {"28 ms, a 120 ms stall early, Enter", {28}, 3, 120},
        {"5 ms, a 150 ms stall, Tab", {5}, 6, 150, Qt::Key_Tab},
        {"28 ms, an 80 ms stall late, no end key", {28}, 11, 80, Qt::Key_unknown},
        {"5 ms, each key let go as the next goes down, Enter", {5}, -1, 40, Qt::Key_Return, {5}},
        {"5 ms, held 8-22 ms, a 53 ms stall before the last four, Enter", {5}, 9, 53, Qt::Key_Return, held},
        {"19 ms, held 8-22 ms, a 53 ms stall early, Enter", {19}, 2, 53, Qt::Key_Return, held},
        {"5 ms, held 8-22 ms, two 70 ms stalls in a row, Enter", {5}, 6, 70, Qt::Key_Return, held, 2},
        {"5 ms, held 8-22 ms, a 180 ms stall, Enter", {5}, 9, 180, Qt::Key_Return, held},
        {"28 ms, a 200 ms stall right after the first key, Enter", {28}, 1, 200},
        {"5 ms, held 8-22 ms, a 250 ms stall, Tab", {5}, 5, 250, Qt::Key_Tab, held},
        {"19 ms, held 8-22 ms, a 300 ms stall before the last four, Enter", {19}, 9, 300, Qt::Key_Return, held},
        {"28 ms, a 400 ms stall right after the first key, Enter", {28}, 1, 400},
        {"5 ms, held 8-22 ms, a 400 ms stall before the last four, Enter", {5}, 9, 400, Qt::Key_Return, held},
        {"19 ms, held 8-22 ms, a 1 s stall right after the first key, Tab", {19}, 1, 1000, Qt::Key_Tab, held},
        {"28 ms, a 1 s stall before the last four, Enter", {28}, 9, 1000},
        {"28 ms, a 400 ms stall before the last key, Enter", {28}, 12, 400},
        {"5 ms, held 8-22 ms, a 700 ms stall before the last key, Tab", {5}, 12, 700, Qt::Key_Tab, held},
        {"19 ms, a 400 ms stall then a 100 ms one, Enter", {19}, 9, 400, Qt::Key_Return, {2}, 1, 11, 100},
        {"5 ms, Enter 320 ms late", {5}, 13, 320},
        {"28 ms, held 8-22 ms, Enter a second late", {28}, 13, 1000, Qt::Key_Return, held},
        {"5 ms, Enter 1.1 s late", {5}, 13, 1100},
        {"20 ms, capitals with Shift, a 400 ms stall, Enter", {20}, 8, 400, Qt::Key_Return, {2}, 1, -1, 0,
         "TOVRA|P1-014259"},
        {"5 ms, capitals with Shift, held 8-22 ms, a 1 s stall, no end key", {5}, 4, 1000, Qt::Key_unknown, held, 1, -1,
         0, "TOVRA|P1-014260"},
    };
    return paces;
}

class WindowKeys {
  public:
    // A person's pace, press to press: quicker than most keys are held, so they roll over.
    static constexpr int kPerson = 80;
    static constexpr int kScanner = 5;
    // The pause before the next code: longer than a scanner's radio ever stalls inside one.
    static constexpr int kNextScan = 1500;

    // Types text, a key pressed every gapMs.
    void type(const QString& text, int gapMs) {
        for (QChar c : text) {
            const Qt::Key key = c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown;
            press(key, gapMs, QString(c));
        }
    }
    // One key pressed gapMs after the last press (after letGo(), after the last release), its
    // text as a keyboard sends it. Under 30 ms after the last it is a machine's (a scanner's, a
    // keypad's "00"), let go at once; otherwise a person's, held 60 to 100 ms.
    void press(Qt::Key key, int gapMs, QString text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (text.isEmpty()) text = textOf(key, mods);
        _time += gapMs;
        down(key, text, mods, gapMs < 30 ? std::max(1, gapMs / 2) : personHold());
    }
    // A key a machine sends gapMs after the last (a scanner's Enter sent late, by a second
    // command): let go at once, however long after the last key it comes.
    void tap(Qt::Key key, int gapMs) {
        stall(gapMs);
        _time += gapMs;
        down(key, textOf(key, Qt::NoModifier), Qt::NoModifier, 2);
    }
    // A key held down holdMs, gapMs after the last press, repeating as a keyboard repeats a held
    // key: from 660 ms on, every 40 ms, a release and a press at one time, marked as repeats
    // unless marked is false (a busy window system may not tell them from the keys).
    void hold(Qt::Key key, int gapMs, int holdMs, bool marked = true) {
        letGo();
        _time += gapMs;
        const QString text = textOf(key, Qt::NoModifier);
        down(key, text, Qt::NoModifier, holdMs);
        const quint64 pressed = _time;
        for (int at = 660; at < holdMs; at += 40) {
            if (QWindow* window = target()) {
                send(window, QEvent::KeyRelease, key, text, Qt::NoModifier, pressed + quint64(at), marked);
                send(window, QEvent::KeyPress, key, text, Qt::NoModifier, pressed + quint64(at), marked);
            }
            QApplication::processEvents();
        }
        letGo();
    }
    // A key combination as a person presses it: the modifier, the key 40 ms later, the key let
    // go, then the modifier.
    void chord(Qt::Key modifier, Qt::Key key, int gapMs) {
        const Qt::KeyboardModifiers mods = modifierOf(modifier);
        _time += gapMs;
        down(modifier, {}, Qt::NoModifier, 40 + 90 + 30);
        _time += 40;
        down(key, textOf(key, mods), mods, 90);
    }
    // Lets go of every key still held, then no key for ms.
    void rest(int ms) {
        letGo();
        _time += ms;
    }
    // Lets go of every key still held; the next gap counts from the last release.
    void letGo() {
        quint64 last = _time;
        for (const Held& h : _held) last = std::max(last, h.at);
        releaseUntil(last);
        _time = last;
    }
    // A code as a scanner sends it, a while after the last key: its keys 5 ms apart, then an
    // Enter enterGapMs after the last (a scanner may send it a moment later), each let go at once.
    void scan(const QString& code, int enterGapMs = kScanner) {
        _time += kNextScan;
        type(code, kScanner);
        tap(Qt::Key_Return, enterGapMs);
    }
    // A code as the scanner of pace sends it (the pace's own code, if it has one), afterMs after
    // the last key (longer than any stall of a scanner unless told), each key let go at once; a
    // capital with Shift held around it.
    void scan(const QString& testCode, const ScannerPace& pace, int afterMs = kNextScan) {
        letGo();
        const QString code = pace.code ? QString::fromLatin1(pace.code) : testCode;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar c = code.at(i);
            const Qt::Key key = c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown;
            const int gap = i == 0 ? afterMs : pace.gapBefore(i);
            if (i > 0) stall(gap);
            _time += quint64(gap);
            downAsTyped(key, c, pace.holdOf(i));
        }
        if (pace.end != Qt::Key_unknown) tap(pace.end, pace.gapBefore(code.size()));
        // The scanner lets go of its last keys within moments; the next gap counts from its last press.
        quint64 last = _time;
        for (const Held& h : _held)
            if (h.machine) last = std::max(last, h.at);
        releaseUntil(last);
    }
    static quint64 now() { return _time; }
    // The keys from now on were queued for window while the program was busy (null: no more):
    // they reach it even when a dialog opened over it in the meantime, as the window system hands
    // them over.
    static void queuedFor(QWidget* window) { _queuedFor = window; }

    // A person's keys as the shops' people send them: each gap and hold from its lists in turn
    // (a hold under a gap rolls over), Shift held around a capital as the keyboard holds it.
    struct PersonStream {
        const char* name;
        const char* text;
        std::vector<int> gaps;
        std::vector<int> holds;
    };
    static const std::vector<PersonStream>& personStreams() {
        static const std::vector<PersonStream> streams = {
            {"a fast typist, 35-60 ms apart, held 25-45 ms, rolling over", "4712",
             {42, 55, 38, 60, 47, 35}, {30, 45, 25, 42}},
            {"a light touch, held under 40 ms, 80-150 ms apart", "4712", {80, 150, 95, 120}, {20, 35, 12, 30}},
            {"an on-screen keyboard, let go at once, 120 ms apart", "47Ab", {120}, {1}},
            {"taps with pauses", "4712", {400, 700, 250}, {15, 30}},
            {"the keypad's 00 key", "4700", {120, 90, 2}, {70, 70, 1, 1}},
        };
        return streams;
    }
    // Types a person's stream, after a pause.
    void type(const PersonStream& stream) {
        rest(1000);
        const QString text = QString::fromLatin1(stream.text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const Qt::Key key = QTest::asciiToKey(char(c.unicode()));
            const int gap = i == 0 ? 0 : stream.gaps[size_t(i - 1) % stream.gaps.size()];
            _time += quint64(gap);
            downAsTyped(key, c, stream.holds[size_t(i) % stream.holds.size()]);
        }
        letGo();
    }

  private:
    // Presses the key that types c, held holdMs; a capital with Shift held around it, Shift
    // going down a moment before.
    void downAsTyped(Qt::Key key, QChar c, int holdMs) {
        if (!c.isUpper()) return down(key, QString(c), Qt::NoModifier, holdMs, false);
        _time -= 1;
        down(Qt::Key_Shift, {}, Qt::NoModifier, 1 + holdMs + 1, false);
        _time += 1;
        down(key, QString(c), Qt::ShiftModifier, holdMs, false);
    }
    // A machine's stall passes on the clock as well: the keys due before its end are let go first.
    void stall(int gapMs) {
        if (gapMs < 50) return;
        releaseUntil(_time + quint64(gapMs) - 1);
        QTest::qWait(gapMs);
    }

    struct Held {
        quint64 at;  // when it is let go
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers mods;
        bool machine = false;  // let go at once
    };

    // Presses key at the keyboard's time, after letting go of the keys due by then; it is let
    // go holdMs later. A machine's key still down is let go first, at this time (a scanner's
    // doubled digit); the window system marks a release and a press of one key in one
    // millisecond as the keyboard's repeat.
    // Unless letGoNow is false, a machine's key is let go before anything else can happen.
    void down(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods, int holdMs, bool letGoNow = true) {
        for (Held& h : _held)
            if (h.key == key && h.machine && h.at >= _time) h.at = _time;
        const bool repeatPair =
            std::any_of(_held.begin(), _held.end(), [&](const Held& h) { return h.key == key && h.at == _time; });
        releaseUntil(_time, repeatPair ? key : Qt::Key_unknown);
        QWidget* top = targetWidget();
        if (!top) return;
        // A person sees the window before typing into it: it has the keyboard by then.
        if (!_queuedFor) (void)QTest::qWaitForWindowActive(top);
        QApplication::processEvents();
        QWindow* window = top->windowHandle();
        if (!window) return;
        if (!qt_sendShortcutOverrideEvent(window, ulong(_time), key, mods, text, repeatPair, 1))
            send(window, QEvent::KeyPress, key, text, mods, _time, repeatPair);
        _held.push_back({_time + quint64(holdMs), key, text, mods, holdMs < 30});
        QApplication::processEvents();
        if (letGoNow && holdMs < 30) releaseUntil(_time + quint64(holdMs));
    }
    // The releases due by time, in their order; that of repeated at time is marked a repeat.
    void releaseUntil(quint64 time, Qt::Key repeated = Qt::Key_unknown) {
        std::stable_sort(_held.begin(), _held.end(),
                         [](const Held& a, const Held& b) { return a.at < b.at; });
        while (!_held.empty() && _held.front().at <= time) {
            const Held h = _held.front();
            _held.erase(_held.begin());
            const bool repeat = h.key == repeated && h.at == time && repeated != Qt::Key_unknown;
            if (QWindow* window = target()) send(window, QEvent::KeyRelease, h.key, h.text, h.mods, h.at, repeat);
            QApplication::processEvents();
        }
    }
    // 60 to 100 ms, never twice the same in a row.
    int personHold() {
        static constexpr int kHolds[] = {85, 70, 100, 60, 95, 75, 90, 65};
        return kHolds[_holds++ % std::size(kHolds)];
    }
    static QWidget* targetWidget() {
        if (_queuedFor) return _queuedFor;
        QWidget* top = QApplication::activeModalWidget();
        if (!top) top = QApplication::activeWindow();
        if (!top) top = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
        return top;
    }
    static QWindow* target() {
        QWidget* top = targetWidget();
        return top ? top->windowHandle() : nullptr;
    }
    static Qt::KeyboardModifiers modifierOf(Qt::Key key) {
        switch (key) {
            case Qt::Key_Control:
                return Qt::ControlModifier;
            case Qt::Key_Alt:
                return Qt::AltModifier;
            case Qt::Key_Shift:
                return Qt::ShiftModifier;
            default:
                return Qt::NoModifier;
        }
    }
    static QString textOf(Qt::Key key, Qt::KeyboardModifiers mods) {
        // Control with a letter types its control character, as a keyboard sends it.
        if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(char16_t(key - Qt::Key_A + 1)));
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return QStringLiteral("\r");
            case Qt::Key_Tab:
                return QStringLiteral("\t");
            case Qt::Key_Escape:
                return QStringLiteral("\x1b");
            case Qt::Key_Backspace:
                return QStringLiteral("\b");
            default:
                return {};
        }
    }
    static void send(QWindow* window, QEvent::Type type, Qt::Key key, const QString& text,
                     Qt::KeyboardModifiers mods, quint64 time, bool repeat = false) {
        QKeyEvent event(type, key, mods, text, repeat);
        event.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(window, &event);
    }

    std::vector<Held> _held;  // keys down, not yet let go
    int _holds = 0;
    // The keyboard's clock: some while after the window system started.
    static inline quint64 _time = 5'000'000;
    static inline QPointer<QWidget> _queuedFor;
};

}  // namespace uitest
