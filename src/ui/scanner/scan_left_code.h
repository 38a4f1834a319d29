#pragma once
// A code a scan left in a code field (one sent without its end key that did not submit itself,
// one refused, one whose search only showed what it found) is replaced by the next burst of keys,
// never extended: the next scan reads as itself, not as the two codes run together. Bursts are the
// window's scanner rhythm's (scan_rhythm.h), each key timed by its own event.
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
    ScanRhythm::Beat _keyBeat;     // the beat of the key press whose edit comes next
    bool _burstFromEmpty = false;  // the burst under way began in an empty (or selected) field
    bool _left = false;            // the field holds a scan's code alone
};

}  // namespace ui
