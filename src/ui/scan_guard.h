#pragma once
// Keeps a barcode scanner's burst out of a dialog over the counter. A scanner types a code as a
// quick run of keys and often an Enter: into an open dialog those keys would become an amount,
// a PIN or a confirmation ("clear the cart?" answered by a scan). Every key that carries text,
// and every Enter, reaching the dialog or any widget in it is stamped on a monotonic clock; a
// key that comes less than kBurstGapMs after the one before it, or after the dialog opened
// (the scans queued behind the one that opened it), belongs to a burst and is swallowed. The
// first key of a run passed before the run could be told from typing: when the run proves a
// burst, the dialog's undo puts back what was there before it. Each burst is met once with the
// error beep and a toast saying to finish the open window first. No person types 30 ms apart.
//
// The clock is process-wide and injectable, so tests can play any rhythm.
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QDialog;
class QLineEdit;

namespace ui {

class ScanGuard final : public QObject {
    Q_OBJECT

  public:
    // Milliseconds on a clock that never goes back.
    using MonotonicMs = std::function<qint64()>;

    static constexpr qint64 kBurstGapMs = 30;

    // Guards dialog (and everything in it) from now on; owned by the dialog.
    explicit ScanGuard(QDialog* dialog);

    // What the dialog holds before a key (save) and how to put it back (restore): used when the
    // key turns out to have been the first of a burst. Without one, a text field that took that
    // key gets its text back.
    void setUndo(std::function<QVariant()> save, std::function<void(const QVariant&)> restore);

    // The toast's text (Arabic, translated when shown) in place of the general one.
    void setRefusal(const QString& text) { _refusal = text; }

    // How many bursts were refused.
    int refused() const { return _refused; }

    // The clock every guard reads; an empty one is the process's steady clock. Answers the one
    // installed before.
    static MonotonicMs setClock(MonotonicMs clock);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inBurst(qint64 now) const { return now - _last < kBurstGapMs; }
    void refuse();

    QPointer<QDialog> _dialog;
    qint64 _last = 0;
    bool _burst = false;     // the current run is a burst (already refused once)
    QVariant _beforeRun;     // what the dialog held before the current run's first key
    QPointer<QLineEdit> _runField;  // the field that took the current run's first key
    QString _runFieldText;          // its text before that key
    std::function<QVariant()> _save;
    std::function<void(const QVariant&)> _restore;
    int _refused = 0;
    QString _refusal;
};

// The guard of a dialog, made on first call.
ScanGuard* scanGuard(QDialog* dialog);

}  // namespace ui
