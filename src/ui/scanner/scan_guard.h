#pragma once
// Keeps a barcode scanner's code out of every widget not made for codes: a dialog over the
// counter, a screen that takes no codes (the sign-in screen), and in a window each widget that
// acts on keys (a field that takes typing, a list, a box's choices, a menu, each popup of theirs
// included). Into those a scan's keys would become an amount, a PIN, a confirmation or a row
// opened, and its Tab would move the keyboard away.
//
// Whose a key is, is the window's scanner rhythm's to say (scan_rhythm.h), whichever widget took
// it: a scan that began before a dialog opened still owns the keys that reach the dialog.
//
// A burst's keys pass while it is not yet a scan; the key that proves it a scan is swallowed, and
// the dialog's undo (or the field that took them) puts back what was there before the burst's
// first key here. Every later key of that scan (the keys after a stall of its radio, its end key
// however late) is held back until its hold tells whose it is: let go at once it is the scan's
// and swallowed; held as a person holds a key it is theirs and delivered, in its order. Each scan
// is refused once, aloud: the error beep and a toast saying to finish the open window first.
//
// A field made for codes (code_field.h) takes a scan whole, as the counter's field does: the
// scan's Enter acts in that field only and never answers a dialog, and its Tab is that field's
// Enter, the keyboard left in the field for the next code.
//
// A key held down since before the dialog showed (the Enter that opened it, held a little long)
// auto-repeats into it: those repeats are not the dialog's and are swallowed. Keys the window
// system queued for the window under the dialog while the program was busy reach that window
// after the dialog opened, which drops them: the dialog hears them as its own. Each press is
// judged once, at its first sighting, and keeps that verdict on its way up its parents. A key
// without a timestamp (made by a program, never by a keyboard) is taken as typed.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <deque>
#include <functional>

class QDialog;
class QKeyEvent;
class QLineEdit;
class QTimer;
class QWidget;

namespace ui {

class ScanWatch;

class ScanGuard final : public QObject {
    Q_OBJECT

  public:
    // What of guarded is guarded.
    enum class Scope {
        Whole,    // a window (a dialog) with everything in it; a screen inside a window, for the
                  // keys that are its own (key_handler.h): while it shows, no modal dialog lies
                  // over it, and the key is sent into its window
        Own,      // a widget inside a window that takes typing (the calculator): the keys sent to
                  // it or into it while no modal dialog lies over it
        Typing,   // a window's widgets that act on keys, each of its own: a field that takes
                  // typing, a list, a box's choices, a menu; a code field takes a scan whole
    };

    // Guards guarded from now on; owned by it.
    explicit ScanGuard(QWidget* guarded, Scope scope = Scope::Whole);

    // What the dialog holds before a key (save) and how to put it back (restore): used when the
    // keys of a burst turn out to have been the first of a scan. Without one, a text field that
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
        Swallow,    // the key that proves a scan here
        FieldOnly,  // a scan's Enter into a code field: the field sees it, the dialog does not
        AsEnter,    // a scan's Tab into a code field: that field's Enter instead
        Withhold,   // a later key of a scan: held back until its hold tells whose it is
    };
    // What becomes of a key held back once the keys before it are told.
    enum class Fate { Tell, Deliver, Drop };
    // The verdict on a key press seen first at widget.
    Verdict judge(const QKeyEvent& key, QWidget* widget);
    bool takesScans(const QWidget* widget) const;
    // Whether widget acts on a key a scanner sends, by what it is.
    static bool actsOnKeys(const QWidget* widget);
    // Whether watched is a window this modal dialog blocks: the keys the window system queued
    // for it while the program was busy (before the dialog opened over it) are dropped there.
    bool blocks(const QObject* watched) const;
    // Whether a key sent to widget is the guarded one's.
    bool guards(const QWidget* widget) const;
    // What the dialog holds before the first of its keys of the burst that began at run: the
    // undo's, else the text of the field that takes the key.
    void saveBeforeRun(quint64 run, QWidget* widget);
    void undoRun();
    // Refuses the scan that began at burst aloud, once: the error beep and a toast.
    void refuse(quint64 burst);
    void withhold(const QKeyEvent& key, QWidget* widget, quint64 burst, Fate fate);
    // Tells the keys held back, first to last, as far as their holds are known by time now
    // (0: none will come, each still unknown is a person's); true when the release at now told
    // a key of a scan.
    bool tell(quint64 now);
    // Sends press to target as if no guard had seen it; only target sees it when fieldOnly.
    void deliver(QWidget* target, QKeyEvent& press, bool fieldOnly = false);

    QPointer<QWidget> _guarded;
    Scope _scope;
    QPointer<ScanWatch> _watch;
    quint64 _run = 0;               // the burst (its first key's time) whose first keys the dialog took
    quint64 _refusedAloud = 0;      // the scan refused last
    QVariant _beforeRun;            // what the dialog held before its first key of the burst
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
    // A key held back, in the order the keys came.
    struct Held {
        quint64 time = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QPointer<QWidget> target;
        quint64 burst = 0;
        Fate fate = Fate::Tell;
        quint64 up = 0;  // its release; 0 while it is down
    };
    std::deque<Held> _held;
    // When no release comes (the keyboard went to another window), the held keys are a person's.
    QTimer* _heldTimer;
    QWidget* _fieldOnly = nullptr;  // the only widget that sees the press sent now
    int _refused = 0;
    QString _refusal;
};

// The window of widget hears the scanner from now on: every widget in it that acts on keys and is
// not made for codes refuses a scan, and so does every modal dialog that shows over it. Answers
// the window's watch.
ScanWatch* guardWindow(QWidget* widget);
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
