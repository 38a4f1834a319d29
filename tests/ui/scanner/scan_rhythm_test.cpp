// The scanner rhythm against the keys of real scanners and of people, each press and release
// stamped with its own time: one table of rhythms and the verdict on each.
#include "ui/scanner/scan_rhythm.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// One key of a rhythm: pressed gapMs after the press before, held holdMs.
struct Key {
    int gapMs;
    QChar ch;  // '\r' Enter, '\n' keypad Enter, '\t' Tab, else the character typed
    int holdMs = 2;
};

// How long a scanner may hold its keys: 8 to 22 ms, longer than its gap at 5 ms a key, so it
// presses the next key before letting go of the last.
const std::vector<int> kHeld822 = {8, 22, 15, 11, 19, 13, 22, 9, 17, 20, 12, 14, 21};

// A code as a scanner sends it: gaps cycled over the code, stalls keys in a row from stallBefore
// on late by a stall, an end key; each key let go at once, or held as holds says (cycled).
std::vector<Key> scanner(const QString& code, std::vector<int> gaps, QChar end = u'\r', int stallBefore = -1,
                         int stallMs = 40, std::vector<int> holds = {2}, int stalls = 1) {
    std::vector<Key> keys;
    const auto gapBefore = [&](qsizetype i) {
        return i >= stallBefore && i < stallBefore + stalls ? stallMs : gaps[size_t(i - 1) % gaps.size()];
    };
    for (qsizetype i = 0; i < code.size(); ++i)
        keys.push_back({i == 0 ? 1000 : gapBefore(i), code.at(i), holds[size_t(i) % holds.size()]});
    if (end != QChar()) keys.push_back({gapBefore(code.size()), end});
    return keys;
}

// A person's keys: each gap from the list in turn, each key held from the list of holds.
std::vector<Key> person(const QString& text, std::vector<int> gaps, std::vector<int> holds = {85, 70, 100, 60, 95}) {
    std::vector<Key> keys;
    for (qsizetype i = 0; i < text.size(); ++i)
        keys.push_back({i == 0 ? 1000 : gaps[size_t(i - 1) % gaps.size()], text.at(i), holds[size_t(i) % holds.size()]});
    return keys;
}

Qt::Key keyOf(QChar ch) {
    switch (ch.unicode()) {
        case u'\r':
            return Qt::Key_Return;
        case u'\n':
            return Qt::Key_Enter;
        case u'\t':
            return Qt::Key_Tab;
        default:
            return ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode())) : Qt::Key_unknown;
    }
}

// Plays keys into a fresh rhythm, presses and releases in the order of their times, and answers
// the beat of each press. A machine's key still down when it is pressed again is let go at that
// time (a scanner's doubled digit), and such a release and press are marked as the keyboard's
// repeat, as the window system marks them.
std::vector<ui::ScanRhythm::Beat> play(const std::vector<Key>& keys) {
    struct Event {
        quint64 time;
        bool press;
        size_t index;
        bool repeat = false;
    };
    std::vector<Event> events;
    std::vector<quint64> pressed;
    quint64 time = 5'000'000;
    for (size_t i = 0; i < keys.size(); ++i) {
        time += quint64(keys[i].gapMs);
        pressed.push_back(time);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        quint64 up = pressed[i] + quint64(keys[i].holdMs);
        bool repeat = false;
        for (size_t j = i + 1; j < keys.size(); ++j) {
            if (keyOf(keys[j].ch) != keyOf(keys[i].ch)) continue;
            if (pressed[j] <= up && keys[i].holdMs < ui::ScanRhythm::kMachineHoldMs) {
                up = pressed[j];
                repeat = true;
            }
            break;
        }
        events.push_back({pressed[i], true, i});
        events.push_back({up, false, i, repeat});
    }
    // The press after a release marked a repeat is marked too.
    for (Event& e : events)
        if (e.press)
            for (const Event& r : events)
                if (!r.press && r.repeat && r.time == e.time &&
                    keyOf(keys[r.index].ch) == keyOf(keys[e.index].ch))
                    e.repeat = true;
    // A release due at a press's time comes first, as the keyboard sends it.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time < b.time || (a.time == b.time && !a.press && b.press);
    });
    ui::ScanRhythm rhythm;
    std::vector<ui::ScanRhythm::Beat> beats(keys.size());
    for (const Event& e : events) {
        const QChar ch = keys[e.index].ch;
        const Qt::Key key = keyOf(ch);
        const QString text = ch == u'\n' ? QStringLiteral("\r") : QString(ch);
        QKeyEvent event(e.press ? QEvent::KeyPress : QEvent::KeyRelease, key,
                        ch == u'\n' ? Qt::KeypadModifier : Qt::NoModifier, text, e.repeat);
        event.setTimestamp(e.time);
        if (e.press)
            beats[e.index] = rhythm.hear(event);
        else
            rhythm.letGo(event);
    }
    return beats;
}

TEST(ScanRhythm, TellsScannersFromPeople) {
    const QString code = QStringLiteral("6221234567890");
    const std::vector<int> jitter = {19, 33, 24, 31, 21, 28, 33, 19, 26, 30, 22, 33};
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool scan;  // every key of it one burst, a scan by its sixth key on, its end key with it
    } cases[] = {
        {"5 ms a key, Enter", scanner(code, {5}), true},
        {"20 ms a key, Enter", scanner(code, {20}), true},
        {"28 ms a key, Enter", scanner(code, {28}), true},
        {"28 ms a key, keypad Enter", scanner(code, {28}, u'\n'), true},
        {"jitter 19-33 ms, Enter", scanner(code, jitter), true},
        {"28 ms, a 40 ms stall early, Enter", scanner(code, {28}, u'\r', 2), true},
        {"jitter 19-33 ms, a 40 ms stall, Enter", scanner(code, jitter, u'\r', 7), true},
        {"28 ms a key, Tab", scanner(code, {28}, u'\t'), true},
        {"5 ms a key, each held 8-22 ms (the next goes down first), Enter",
         scanner(code, {5}, u'\r', -1, 40, kHeld822), true},
        {"5 ms a key, each let go as the next goes down (a doubled digit marked a repeat), Enter",
         scanner(code, {5}, u'\r', -1, 40, {5}), true},
        {"25 ms a key, no end key", scanner(code, {25}, QChar()), true},
        {"six digits at 28 ms, no end key", scanner(QStringLiteral("000077"), {28}, QChar()), true},
        {"an invoice number at 20 ms, Enter", scanner(QStringLiteral("TOVRA|P1-000002"), {20}), true},
        {"Enter a second after the scan's last key", [&] { auto k = scanner(code, {5}, QChar()); k.push_back({1000, u'\r'}); return k; }(), true},
        {"three digits and Enter at 5 ms", scanner(QStringLiteral("123"), {5}), false},
        {"13 digits at 36 ms: slower than any scanner", scanner(code, {36}), false},
        {"a person's digits, held 60-100 ms, 80-150 ms apart, Enter", person(QStringLiteral("6221234\r"), {80, 150, 95, 120}),
         false},
        {"a fast typist 35-60 ms apart, held 25-45 ms, rolling over",
         person(QStringLiteral("62212345678\r"), {42, 55, 38, 60, 47, 35, 50, 44, 58, 36, 52}, {30, 45, 25, 42, 35, 44, 28, 40}),
         false},
        {"a light touch, held under 40 ms, 80-150 ms apart", person(QStringLiteral("62212345678\r"), {80, 150, 95, 120, 110}, {20, 35, 12, 30}),
         false},
        {"an on-screen keyboard, let go at once 120 ms apart", person(QStringLiteral("Item 12345\r"), {120}, {1}), false},
        {"a person rolling two keys over", person(QStringLiteral("62212345\r"), {80, 25, 90, 20, 100, 22, 85}),
         false},
        {"a person's three keys at once", person(QStringLiteral("6221234\r"), {110, 9, 12, 130, 8, 11}), false},
        {"the keypad's 00 key, Enter rolled over", person(QStringLiteral("100100\r"), {80, 2, 80, 80, 2, 21}), false},
        {"the keypad's 000 key twice", person(QStringLiteral("1000000"), {80, 2, 2, 90, 2, 2}), false},
        {"a person's PIN and Enter", person(QStringLiteral("1234\r"), {120, 95, 140, 110}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ui::ScanRhythm::Beat> beats = play(c.keys);
        const bool ended = ui::ScanRhythm::isEndKey(keyOf(c.keys.back().ch));
        EXPECT_EQ(beats.back().end, ended);
        if (!c.scan) {
            for (const ui::ScanRhythm::Beat& b : beats) EXPECT_FALSE(b.scan);
            continue;
        }
        // One burst from the first key to the end key: a late key does not split it.
        for (size_t i = 0; i < beats.size(); ++i) {
            EXPECT_EQ(beats[i].burst, beats.front().burst) << i;
            EXPECT_EQ(beats[i].scan, i + 1 >= size_t(ui::ScanRhythm::kScanKeys)) << i;
            EXPECT_EQ(beats[i].proves, i + 1 == size_t(ui::ScanRhythm::kScanKeys)) << i;
        }
    }
}

// A wireless scanner's radio stalls now and then, up to a second, once or twice in a row: a stall
// never splits a burst whose keys are each let go at once (held 8-22 ms, the next key going down
// first, too), wherever it comes, and the keys after it are the scan's. A key held as a person
// holds one ends the burst, whatever the gap; so does a gap past the longest stall, and an end key.
TEST(ScanRhythm, AStallJoinsABurstOfKeysLetGoAtOnce) {
    const QString code = QStringLiteral("6220000000017");
    struct Case {
        int pace;
        int stallMs;
        int stallBefore;
        std::vector<int> holds;
        int stalls;  // keys late in a row
        bool joined;
    };
    std::vector<Case> cases;
    for (const int pace : {5, 19, 28})
        for (const int stallMs : {40, 55, 150, 300, 400, 700, 1000, 1100})
            for (const int stallBefore : {1, 3, 9})
                for (const int stalls : {1, 2}) {
                    cases.push_back({pace, stallMs, stallBefore, {2}, stalls, true});
                    cases.push_back({pace, stallMs, stallBefore, kHeld822, stalls, true});
                    // A person's keys, each held 80 ms (no one presses six keys within 40 ms):
                    // never one burst past the first key held.
                    if (pace > 5) cases.push_back({pace, stallMs, stallBefore, {80}, stalls, false});
                }
    cases.push_back({5, 1201, 9, {2}, 1, false});  // longer than any stall: the next code
    cases.push_back({19, 1500, 1, kHeld822, 1, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pace << " ms a key, " << c.stalls << " stall(s) of " << c.stallMs
                                        << " ms from key " << c.stallBefore << ", keys held " << c.holds.front()
                                        << (c.holds.size() > 1 ? "-22" : "") << " ms");
        // A person's rolling keys are different keys: one key is let go before it goes down again.
        const QString keys =
            c.holds.front() < ui::ScanRhythm::kMachineHoldMs ? code : QStringLiteral("qwertyuiopasd");
        const std::vector<ui::ScanRhythm::Beat> beats =
            play(scanner(keys, {c.pace}, u'\r', c.stallBefore, c.stallMs, c.holds, c.stalls));
        const ui::ScanRhythm::Beat& after = beats[size_t(c.stallBefore)];
        EXPECT_EQ(after.burst == beats.front().burst, c.joined);
        if (!c.joined) {
            for (const ui::ScanRhythm::Beat& b : beats) EXPECT_FALSE(b.scan && c.holds.front() >= 40);
            continue;
        }
        // A scan by its sixth key on, a seventh or eighth when its first gaps were stalls.
        int paced = 0;
        size_t firstScan = 0;
        for (size_t i = 1; i < beats.size() && !firstScan; ++i) {
            paced += beats[i].gap < ui::ScanRhythm::kPaceGapMs;
            if (i + 1 >= size_t(ui::ScanRhythm::kScanKeys) && paced >= ui::ScanRhythm::kScanKeys - 2) firstScan = i;
        }
        for (size_t i = 0; i < beats.size(); ++i) {
            EXPECT_EQ(beats[i].burst, beats.front().burst) << i;
            EXPECT_EQ(beats[i].scan, i >= firstScan) << i;
        }
        EXPECT_TRUE(beats.back().end);
    }

    // Two codes without an end key, the second 60 to 1000 ms after the first: one burst, a scan
    // throughout, the stall at the second code's first key for the counter to see.
    for (const int gap : {60, 400, 1000}) {
        std::vector<Key> two = scanner(code, {5}, QChar());
        for (Key k : scanner(QStringLiteral("6220000000024"), {5}, QChar())) two.push_back(k);
        two[size_t(code.size())].gapMs = gap;
        const std::vector<ui::ScanRhythm::Beat> beats = play(two);
        EXPECT_EQ(beats.back().burst, beats.front().burst);
        EXPECT_TRUE(beats.back().scan);
        EXPECT_EQ(beats[size_t(code.size())].gap, gap);
    }

    // A code right after an end key starts a burst of its own, and proves itself.
    std::vector<Key> ended = scanner(code, {5});
    for (Key k : scanner(code, {5})) ended.push_back(k);
    ended[size_t(code.size()) + 1].gapMs = 60;
    const std::vector<ui::ScanRhythm::Beat> after = play(ended);
    EXPECT_NE(after.back().burst, after.front().burst);
    EXPECT_TRUE(after[size_t(code.size()) + 1 + 5].proves);
}

// A person's key after a scan ends its burst, and what they type next is theirs: light keys,
// an Enter, a PIN.
TEST(ScanRhythm, APersonsKeyEndsAScan) {
    const QString code = QStringLiteral("6221234567890");
    std::vector<Key> keys = scanner(code, {5}, QChar());
    for (Key k : person(QStringLiteral("1234\r"), {100})) keys.push_back(k);
    keys[size_t(code.size())].gapMs = 300;
    const std::vector<ui::ScanRhythm::Beat> beats = play(keys);
    // The first key after the stall may still be the scan's by its time; its hold says it is not.
    EXPECT_TRUE(beats[size_t(code.size())].scan);
    for (size_t i = size_t(code.size()) + 1; i < beats.size(); ++i) EXPECT_FALSE(beats[i].scan) << i;
}

// What a scanner never sends is not heard: a release, a key with Control held, a key without a
// timestamp, the keyboard's repeat of a held key.
TEST(ScanRhythm, HearsOnlyWhatAScannerSends) {
    ui::ScanRhythm rhythm;
    // The beat of a press at time.
    const auto hear = [&rhythm](Qt::Key k, const QString& text, quint64 time,
                                Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent e(QEvent::KeyPress, k, mods, text, repeat);
        e.setTimestamp(time);
        return rhythm.hear(e);
    };
    EXPECT_EQ(hear(Qt::Key_1, "1", 0).burst, 0u);
    EXPECT_EQ(hear(Qt::Key_A, "\x01", 100, Qt::ControlModifier).burst, 0u);
    EXPECT_EQ(hear(Qt::Key_F12, "", 110).burst, 0u);
    EXPECT_EQ(hear(Qt::Key_1, "1", 120, Qt::NoModifier, true).burst, 0u);
    EXPECT_EQ(hear(Qt::Key_1, "1", 130).burst, 130u);
    // Heard again (its shortcut question, then the press): the same beat, counted once.
    EXPECT_EQ(hear(Qt::Key_1, "1", 130).keys, 1);
    // A release and a press at one time of the same key: the keyboard repeating it, unmarked.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1");
    release.setTimestamp(800);
    rhythm.letGo(release);
    EXPECT_EQ(hear(Qt::Key_1, "1", 800).burst, 0u);
    EXPECT_EQ(hear(Qt::Key_2, "2", 800).burst, 800u);
    // A scanner lets go of a key and presses it again in one millisecond: a new press, never the
    // keyboard's repeat (a repeat is of a key held down).
    QKeyEvent quick(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2");
    quick.setTimestamp(805);
    rhythm.letGo(quick);
    EXPECT_EQ(hear(Qt::Key_2, "2", 805).burst, 800u);
    EXPECT_EQ(hear(Qt::Key_2, "2", 805).keys, 2);
    // The window system marks such a release and press as a repeat by their times alone: the
    // mark is no repeat when the key was let go at once...
    QKeyEvent marked(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2", true);
    marked.setTimestamp(810);
    rhythm.letGo(marked);
    EXPECT_EQ(hear(Qt::Key_2, "2", 810, Qt::NoModifier, true).keys, 3);
    // ...and is one when the key was held down, as a person holds it.
    QKeyEvent held(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2", true);
    held.setTimestamp(1470);
    rhythm.letGo(held);
    EXPECT_EQ(hear(Qt::Key_2, "2", 1470, Qt::NoModifier, true).burst, 0u);
}

// Whether a key was let go at once is its own hold, from its press to its release, whatever went
// down in between; a key whose press was never heard has been held since before.
TEST(ScanRhythm, LetGoAtOnceIsEachKeysOwnHold) {
    ui::ScanRhythm rhythm;
    const auto press = [&](Qt::Key k, quint64 time) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(QChar(char16_t(k))));
        e.setTimestamp(time);
        rhythm.hear(e);
    };
    // Whether the release of k at time lets it go at once; it is noted as let go.
    const auto atOnce = [&](Qt::Key k, quint64 time) {
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(QChar(char16_t(k))));
        release.setTimestamp(time);
        const bool answer = rhythm.letGoAtOnce(release);
        rhythm.letGo(release);
        EXPECT_EQ(rhythm.letGoAtOnce(release), answer) << "told twice";
        return answer;
    };
    press(Qt::Key_1, 1000);
    press(Qt::Key_2, 1005);
    press(Qt::Key_3, 1010);
    EXPECT_TRUE(atOnce(Qt::Key_1, 1022));   // held 22 ms, after two more went down
    EXPECT_TRUE(atOnce(Qt::Key_2, 1044));   // 39 ms
    EXPECT_FALSE(atOnce(Qt::Key_3, 1050));  // 40 ms
    EXPECT_FALSE(atOnce(Qt::Key_4, 1060));  // never seen going down
    press(Qt::Key_1, 2000);
    EXPECT_FALSE(atOnce(Qt::Key_1, 2085));  // a person's hold
    const QKeyEvent untimed(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_FALSE(rhythm.letGoAtOnce(untimed));
    // Whose a key is, by its hold so far.
    using Whose = ui::ScanRhythm::Whose;
    EXPECT_EQ(ui::ScanRhythm::whose(3000, 0, 3020), Whose::Unknown);
    EXPECT_EQ(ui::ScanRhythm::whose(3000, 0, 3040), Whose::Person);  // still down
    EXPECT_EQ(ui::ScanRhythm::whose(3000, 3012, 3900), Whose::Machine);
    EXPECT_EQ(ui::ScanRhythm::whose(3000, 3060, 3060), Whose::Person);
    EXPECT_EQ(ui::ScanRhythm::whose(3000, 0, 0), Whose::Person);  // never let go
}

}  // namespace
