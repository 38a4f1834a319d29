#pragma once
// Keeps a barcode scanner's code out of a dialog over the counter, or out of a screen that
// takes no codes (the sign-in screen). A scanner types a code as a quick run of keys and often
// an end key: into an open dialog those keys would become an amount, a PIN or a confirmation
// ("clear the cart?" answered by a scan), and its Tab would move the keyboard to another field.
//
// Whether a run of keys is a scan is the window's scanner rhythm's to say (scan_rhythm.h): its
// pace over the whole run, every key timed by the event's own timestamp, whichever widget took
// it, so a scan that began before a dialog opened still owns the keys that reach it.
//
// A key of a scan that reaches the dialog, or any widget in it, is swallowed, and so is the end
// key (Enter, keypad Enter, Tab) that closes it. The first keys of a run pass before the run
// can be told from typing: when the run proves a scan, the dialog's undo (or the field that
// took them) puts back what was there before the run's first key, however the run's pace
// wavered on the way. A run that never proves a scan was a person's and stays as typed. Each
// scan is met once with the error beep and a toast saying to finish the open window first.
//
// A field made for codes (a barcode, a receipt's number, a search: code_field.h) takes a scan
// as its input; the scan's Enter acts in that field only and never answers the dialog, and its
// Tab leaves the keyboard in the field.
//
// A scanner may send its end key a moment after the code (one that sends it late, a second
// command), and a person may press Enter a moment after a scan that sent none. An end key
// within kScanEnterWindowMs of a scan's last key is told by how long it is held: it is held back
// until it is let go. Let go at once (the rhythm's letGoAtOnce), as a scanner lets go of its
// keys, it ends the scan and is refused with it, wherever the scan began; held as a person holds
// a key (or followed, before it is let go, by another key that is not the scan's next at its
// pace), it is delivered then, the person's. A key that joins a refused scan after a stall of
// the scanner's radio is held back and told the same way: the scanner's is refused with its
// scan, a person's is theirs.
//
// The radio may stall longer than a run's longest stall: the keys after it start a run of their
// own (the rhythm marks its first key with the run before it). They are held back until
// ScanRhythm::kScannerRunKeys of them, at the pace, were each let go at once: then they are the
// scanner's, refused aloud as a scan (once with the run before them, when that was refused
// already), and the run before them, typed into the dialog, is taken back with them. A key held
// as a person holds one, a key off the pace, or an end key that closes the run short of them
// delivers the held keys as typed, in their order.
//
// A key held down since before the dialog showed (the Enter that opened it, held a little
// long) auto-repeats into it; those repeats are not the dialog's and are swallowed. A busy
// window system may deliver a repeat unmarked: a press at the very time of the same key's
// release is one.
//
// Keys the window system queued for the window under the dialog while the program was busy (the
// Enter that opened the dialog, then the next scan) reach that window after the dialog opened,
// which drops them: the dialog hears them as its own, and refuses a scan among them aloud.
//
// A key event travels from the focused widget up through its parents until one takes it; each
// press is judged once, at its first sighting (the shortcut question or the press), and keeps
// that verdict on its way up. A key without a timestamp (made by a program, never by a
// keyboard) cannot be timed and is taken as typed.
#include "ui/scanner/scan_watch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <functional>
#include <optional>

class QDialog;
class QKeyEvent;
class QLineEdit;
class QTimer;
class QWidget;

namespace ui {

class ScanGuard final : public QObject {
    Q_OBJECT

  public:
    // How long after a scan's last key its end key may still come: a scanner's late Enter comes
    // within a few tens of milliseconds, on a busy machine a little more.
    static constexpr qint64 kScanEnterWindowMs = ScanRhythm::kEndWindowMs;

    // What of guarded is guarded.
    enum class Scope {
        Whole,    // a window (a dialog) with everything in it; a screen inside a window, for the
                  // keys that are its own (key_handler.h): while it shows, no modal dialog lies
                  // over it, and the key is sent into its window
        Own,      // a widget inside a window that takes typing (the calculator): the keys sent to
                  // it or into it while no modal dialog lies over it
        Typing,   // a window's widgets that take typing (code_field.h), each a field of its own:
                  // a code field there takes a scan's end keys itself
    };

    // Guards guarded from now on; owned by it.
    explicit ScanGuard(QWidget* guarded, Scope scope = Scope::Whole);

    // What the dialog holds before a key (save) and how to put it back (restore): used when the
    // keys of a run turn out to have been the first of a scan. Without one, a text field that
    // took them gets its text, cursor and selection back.
    void setUndo(std::function<QVariant()> save, std::function<void(const QVariant&)> restore);

    // The toast's text (Arabic, translated when shown) in place of the general one.
    void setRefusal(const QString& text) { _refusal = text; }

    // How many scans were refused.
    int refused() const { return _refused; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Verdict {
        Pass,       // an ordinary key: on to the widget and up its parents
        Swallow,    // part of a refused scan, or a scan's Tab in a code field
        FieldOnly,  // a scan's Enter into a code field: the field sees it, the dialog does not
        Withhold,   // an end key late after a scan, a key after a refused scan's stall, or the
                    // first keys after a long stall: held back until their releases tell whose
    };
    // The verdict on a key press seen first at widget.
    Verdict judge(const QKeyEvent& key, QWidget* widget);
    bool takesScans(const QWidget* widget) const;
    // Whether watched is a window this modal dialog blocks: the keys the window system queued
    // for it while the program was busy (before the dialog opened over it) are dropped there.
    bool blocks(const QObject* watched) const;
    // Whether a key sent to widget is the guarded one's.
    bool guards(const QWidget* widget) const;
    // What the dialog holds before the first of its keys of the run that began at run: the
    // undo's, else the text of the field that takes the key.
    void saveBeforeRun(quint64 run, QWidget* widget);
    void undoRun();
    // Refuses the scan that began at run aloud: the error beep and a toast.
    void refuse(quint64 run);
    // Holds key back, of the run run (head: the run before a long stall it goes on), until the
    // releases of needed keys tell whose they are.
    void withhold(const QKeyEvent& key, QWidget* widget, quint64 run, quint64 head, int needed);
    bool isWithheld(const QKeyEvent& key) const;
    // Notes that release let go of a withheld key, then tells whose the held keys are if it can.
    void letGo(const QKeyEvent& release, bool atOnce);
    // The held keys are the scanner's: refused with their run, down to the release at time.
    void refuseWithheld(quint64 time);
    // The held keys are a person's: delivered as typed, in their order.
    void deliver();

    QPointer<QWidget> _guarded;
    Scope _scope;
    QPointer<ScanWatch> _watch;
    quint64 _run = 0;               // the run (its first key's time) whose first keys the dialog took
    quint64 _refusedRun = 0;        // the scan (its first key's time) refused last
    quint64 _refusedAloud = 0;      // the scan refused last with the beep and the toast
    QVariant _beforeRun;            // what the dialog held before its first key of the run
    QPointer<QLineEdit> _runField;  // the line that took that key (a spin box's, an editable box's)
    QPointer<QWidget> _runText;     // or the text box
    QString _runFieldText;          // its text, cursor and selection before it
    int _runFieldCursor = 0;
    int _runFieldSelStart = -1;
    int _runFieldSelLength = 0;
    std::function<QVariant()> _save;
    std::function<void(const QVariant&)> _restore;
    QSet<int> _down;  // the keys pressed while the dialog had the keyboard, not yet let go
    struct {
        quint64 time = 0;
        int key = 0;
    } _upHere;  // the last of them let go: a repeat comes as a release and a press at one time
    // The key press judged last, so its sightings (the shortcut question, the press on its way
    // up) keep the same verdict.
    struct Judged {
        quint64 time = 0;
        int key = 0;
        QWidget* first = nullptr;
        Verdict verdict = Verdict::Pass;
    } _judged;
    // A key held back, until it is let go.
    struct Held {
        quint64 time = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QPointer<QWidget> target;
        quint64 up = 0;       // its release; 0 while it is down
        bool atOnce = false;  // let go at once
    };
    // The keys held back, of one run.
    struct Withheld {
        quint64 run = 0;   // the scan they may end or be
        quint64 head = 0;  // the run before the long stall they may go on; 0: none
        int needed = 1;    // how many of them, each let go at once, are the scanner's
        QList<Held> keys;
    };
    std::optional<Withheld> _withheld;
    // When no release is seen (the keyboard went to another window), the keys are the person's.
    QTimer* _withheldTimer;
    quint64 _swallowedRelease = 0;  // the time of the release that told the scanner's keys, refused with them
    int _refused = 0;
    QString _refusal;
};

// The guard of a dialog or screen, made on first call.
ScanGuard* scanGuard(QWidget* guarded);
// The guard of a widget inside a window that takes typing (the calculator), made on first call.
ScanGuard* typingGuard(QWidget* widget);

// The window property (a bool) by which the shop's scanBeep setting reaches the guards: the
// refusal is heard only when the nearest widget up from the dialog that carries it says true,
// or when none does.
inline constexpr char kScanBeepProperty[] = "scanBeep";
// Whether the scanner's sounds are wanted over widget, by kScanBeepProperty.
bool scanSoundsWanted(const QWidget* widget);

}  // namespace ui
