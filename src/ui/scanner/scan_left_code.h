#pragma once
// A code a scan left in a code field (one sent without its end key that did not submit itself,
// one refused, one whose search only showed what it found) is replaced by the next run of keys,
// never extended: the next scan reads as itself, not as the two codes run together. Runs of keys
// are the window's scanner rhythm's (scan_rhythm.h), each key timed by its own event.
#include "ui/scanner/scan_rhythm.h"

#include <QObject>

class QLineEdit;

namespace ui {

class ScanLeftCode final : public QObject {
    Q_OBJECT

  public:
    // Watches field's keys and edits from now on; owned by field. A filter installed on field
    // after this one sees each key first.
    explicit ScanLeftCode(QLineEdit* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* _field;
    ScanRhythm::Beat _keyBeat;   // the beat of the key press whose edit comes next
    bool _runFromEmpty = false;  // the run of keys under way began in an empty (or selected) field
    bool _left = false;          // the field holds a scan's code alone
    // The key after a stall that typed last, and whether the code is left should it prove the
    // scanner's (let go at once): a person's first key right after a scan is not the scan's.
    struct {
        quint64 time = 0;
        int key = 0;
        bool left = false;
    } _stalled;
};

}  // namespace ui
