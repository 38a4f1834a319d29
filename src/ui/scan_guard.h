#pragma once
// Keeps a barcode scanner's burst out of a dialog over the counter. A scanner types a code as a
// quick run of keys and often an Enter: into an open dialog those keys would become an amount,
// a PIN or a confirmation ("clear the cart?" answered by a scan). Every key that carries
// printable text, and every Enter, reaching the dialog or any widget in it is timed by the
// event's own timestamp (when the keyboard sent it, not when it was processed: a busy counter
// must not turn a person's keys into a burst); a key that comes less than kBurstGapMs after the
// one before it (or after the key that opened the dialog: the scans queued behind it) belongs to
// a burst and is swallowed. The first key of a run passed before the run could be told from
// typing: when the run proves a burst, the dialog's undo puts back what was there before it.
// Each burst is met once with the error beep and a toast saying to finish the open window
// first. No person types 30 ms apart.
//
// A field made for codes (a barcode, a receipt's number, a search) takes a burst as its input;
// the burst's Enter acts in that field only and never answers the dialog.
//
// A dialog may open while a scan is under way (an action that runs a moment after its key, the
// scan's keys still coming): the program's last key before the dialog, whichever widget took
// it, times the dialog's first key, so the rest of the burst, its Enter alone included, is
// refused too.
//
// A scanner may send its Enter a moment after the code (one that sends it late, a second
// command): an Enter that follows a key of a burst, with no other key between, within
// kScanEnterWindowMs of it ends that burst and is refused with it, wherever the burst began:
// before the dialog opened, as it opened, or in it. A person's Enter follows a person's key or a
// pause longer than that, and answers.
//
// A key event travels from the focused widget up through its parents until one takes it; each
// event is judged once, at its first sighting, and keeps that verdict on its way up. A key
// without a timestamp (made by a program, never by a keyboard) cannot be timed and is taken as
// typed.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QDialog;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ui {

class ScanGuard final : public QObject {
    Q_OBJECT

  public:
    static constexpr qint64 kBurstGapMs = 30;
    // How long after a burst's last key its Enter may still come: a scanner's late Enter comes
    // within a few tens of milliseconds, a person who sees a dialog and answers it takes longer.
    static constexpr qint64 kScanEnterWindowMs = 300;

    // Guards dialog (and everything in it) from now on; owned by the dialog.
    explicit ScanGuard(QDialog* dialog);

    // What the dialog holds before a key (save) and how to put it back (restore): used when the
    // key turns out to have been the first of a burst. Without one, a text field that took that
    // key gets its text back.
    void setUndo(std::function<QVariant()> save, std::function<void(const QVariant&)> restore);

    // The toast's text (Arabic, translated when shown) in place of the general one.
    void setRefusal(const QString& text) { _refusal = text; }

    // field is made for codes: a scanner's burst types into it, and the burst's Enter reaches
    // the field alone.
    void acceptScansIn(QWidget* field);

    // How many bursts were refused.
    int refused() const { return _refused; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Verdict {
        Pass,       // an ordinary key: on to the widget and up its parents
        Swallow,    // part of a refused burst
        FieldOnly,  // a burst's Enter into a code field: the field sees it, the dialog does not
    };
    // The verdict on a key press seen first at widget.
    Verdict judge(const QKeyEvent& key, QWidget* widget);
    // Whether the key belongs to a burst: it came under kBurstGapMs after the key before it, or
    // it is the Enter that ends one.
    bool inBurst(const QKeyEvent& key) const;
    bool takesScans(const QWidget* widget) const;
    void refuse();

    QPointer<QDialog> _dialog;
    quint64 _last = 0;       // timestamp of the last key timed (0: none yet), first the program's
    bool _started = false;   // a key of the dialog was timed; before it, any key of the program seeds _last
    bool _burst = false;     // the current run is a burst (already refused once)
    bool _run = false;       // a run of the dialog's own keys began (there is something to undo)
    QVariant _beforeRun;     // what the dialog held before the current run's first key
    QPointer<QLineEdit> _runField;  // the field that took the current run's first key
    QString _runFieldText;          // its text before that key
    std::function<QVariant()> _save;
    std::function<void(const QVariant&)> _restore;
    QList<QPointer<QWidget>> _codeFields;
    // The key press judged last, so its sightings on the way up keep the same verdict.
    struct Judged {
        const QEvent* event = nullptr;
        quint64 time = 0;
        int key = 0;
        QWidget* first = nullptr;
        Verdict verdict = Verdict::Pass;
    } _judged;
    int _refused = 0;
    QString _refusal;
};

// The guard of a dialog, made on first call.
ScanGuard* scanGuard(QDialog* dialog);

// The window property (a bool) by which the shop's scanBeep setting reaches the guards: the
// refusal is heard only when the nearest widget up from the dialog that carries it says true,
// or when none does.
inline constexpr char kScanBeepProperty[] = "scanBeep";
// Whether the scanner's sounds are wanted over widget, by kScanBeepProperty.
bool scanSoundsWanted(const QWidget* widget);

}  // namespace ui
