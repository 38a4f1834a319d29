#include "ui/shift/shift_state.h"

#include "core/i18n.h"
#include "ui/dialogs/dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace ui {

ShiftState::ShiftState(ShiftBook book, QObject* parent) : QObject(parent), _book(std::move(book)) {}

void ShiftState::hold(std::optional<data::Shift> shift) {
    if (shift && shift->closedAt != 0) shift.reset();
    if (shift == _shift) return;
    _shift = std::move(shift);
    emit changed();
}

void ShiftState::refresh() {
    hold(_book.openShift ? _book.openShift() : std::nullopt);
}

void ShiftState::refreshQuietly() {
    try {
        refresh();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Reading the open shift failed:" << QString::fromUtf8(e.what());
    }
}

QCoro::Task<std::optional<data::Shift>> ShiftState::ensureOpen(QWidget* context) {
    // A copy, said as one: handed the member itself, the task's promise would move it out and
    // leave the held shift without its cashier's name.
    if (_shift) co_return std::optional<data::Shift>(_shift);
    if (!_book.open) {
        qWarning() << "No shift can be opened in this build";
        co_return std::nullopt;
    }
    QPointer<ShiftState> self(this);
    // Named before the wait: GCC 12 destroys an aggregate built inside a co_await's arguments
    // twice, and the English hint is the text table's own string, freed by the second time.
    const QString title = i18n::tr(QStringLiteral("فتح وردية جديدة"));
    PromptMoneyOptions options;
    options.hint = QStringLiteral("رصيد الدرج الافتتاحي (جنيه)");
    options.initial = 0;
    options.ok = QStringLiteral("افتح الوردية");
    const std::optional<qint64> amount = co_await promptMoney(context, title, options);
    if (!amount || !self) co_return std::nullopt;
    // Another screen may have opened one while the dialog was up: the engine answers it.
    data::Shift opened = _book.open(*amount);
    if (!self) co_return opened;
    hold(opened);
    co_return _shift ? _shift : std::optional<data::Shift>(opened);
}

}  // namespace ui
