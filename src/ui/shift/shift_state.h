#pragma once
// The shift open on this computer, for every screen of the shop face: the header's pill, the
// checkout and every other operation that moves drawer cash (ensureOpen first), and the shift
// page. changed() follows every change of the shift held.
//
// The shift is read again on every change the posting engine reports, so a shift closed
// elsewhere (from the manager's phone, from another screen) is dropped here at once and no
// sale is posted into it; a closed shift read back counts as none.
#include "data/shift.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class QWidget;

namespace ui {

// How the shift is read and opened: by the posting engine in the program, by a test's own
// functions otherwise.
struct ShiftBook {
    // The open shift of this computer, or none.
    std::function<std::optional<data::Shift>()> openShift;
    // Opens a shift with the opening cash (piasters) under the signed-in user, or answers the
    // one already open. Throws the engine's errors.
    std::function<data::Shift(qint64 openingCash)> open;
};

class ShiftState final : public QObject {
    Q_OBJECT

  public:
    explicit ShiftState(ShiftBook book, QObject* parent = nullptr);

    const std::optional<data::Shift>& shift() const { return _shift; }

    // Reads the open shift again; a shift read back closed counts as none. Notifies when what
    // is held changed. A failed read keeps what is held and reaches the caller.
    void refresh();
    // refresh() for a change notification: a failed read is written to the console.
    void refreshQuietly();

    // The open shift, or asks for the opening cash and opens one. None when the dialog was
    // cancelled or its text was not an amount. An engine error reaches the caller.
    QCoro::Task<std::optional<data::Shift>> ensureOpen(QWidget* context);

  signals:
    void changed();

  private:
    void hold(std::optional<data::Shift> shift);

    ShiftBook _book;
    std::optional<data::Shift> _shift;
};

}  // namespace ui
