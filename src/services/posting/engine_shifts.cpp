// Shifts, drawer cash moves and expenses, and the shift summary computed from what is stored.
// None of them touches the derived stores, so they are direct writes rather than postings.
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "data/cash_move.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/history/sale_tally.h"
#include "services/posting/engine.h"
#include "services/posting/open_shift_check.h"
#include "services/posting/purchase_rules.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"

#include <algorithm>

namespace services {
namespace {

using data::Shift;
using mireld::ValueMap;

using stores::kShifts;
using stores::kCashMoves;
using stores::kExpenses;

// How far outside a shift's opening and closing times its records are still looked for: a sale
// stamped a moment before the opening or after the close still belongs to the shift.
constexpr qint64 kWindowSlackMs = 1000;

}  // namespace

// The open shift is looked up before the amount is checked, so a repeat open with any opening
// cash, even a negative one, answers the stored shift instead of refusing.
data::Shift Engine::openShift(const Actor& actor, qint64 openingCash) {
    const QString deviceId = _settings.deviceId();
    if (auto open = openShiftOf(deviceId)) return *open;
    // A drawer holds nothing at the least.
    checkCountedAmount(openingCash);

    const qint64 now = _clock.nowMs();
    Shift shift;
    // The opening move's id is derived from this id plus ":open", so each shift has at most one
    // opening move.
    shift.id = core::uuidV7(now);
    shift.deviceId = deviceId;
    shift.cashierId = actor.userId;
    shift.cashierName = actor.name;
    shift.openedAt = now;
    shift.openingCash = openingCash;

    // The opening cash first: a shift record that exists always has its opening cash counted.
    // Should the shift record then fail, the lone move belongs to no shift and counts nowhere.
    const data::CashMove opening{
        .id = shift.id + QStringLiteral(":open"),
        .ts = now,
        .shiftId = shift.id,
        .type = QStringLiteral("opening"),
        .amount = openingCash,
        .ref = {},
        .note = {},
        .userName = actor.name,
    };
    // The move goes to the month ledger of now and the shift to the main database, as two separate
    // writes with no shared transaction; the order of the two is what keeps an open shift from
    // lacking its opening cash.
    data::dbPut(_db.ledgerAtMs(now), data::st(kCashMoves), opening.id, opening.toMap());
    data::dbPut(_db.main(), data::st(kShifts), shift.id, shift.toMap());

    audit(actor, QStringLiteral("shift_open"),
          i18n::trf(QStringLiteral("رصيد افتتاحي {0}"), {core::fmtMoney(openingCash)}));
    // Audit, journal line and signal come only after both writes succeeded; a throwing dbPut
    // leaves none of them.
    _db.journal(QStringLiteral("shift_open"), shift.toMap());
    _bump();
    return shift;
}

ShiftSummary Engine::closeShift(const data::Shift& shift, qint64 countedCash, const Actor& actor,
                                const QString& note) {
    // The stored record decides: the screen's copy may predate a close made elsewhere.
    const auto stored = data::dbGet(_db.main(), data::st(kShifts), shift.id);
    // A shift with no stored record counts as not closed (0), so a closing is not refused for a
    // missing record.
    const qint64 storedClosedAt = stored ? Shift::fromMap(*stored).closedAt : 0;
    if (shift.closedAt != 0 || storedClosedAt != 0)
        throw EngineError(i18n::tr(QStringLiteral("الوردية دي اتقفلت قبل كده")));
    checkCountedAmount(countedCash);

    // Taken while the shift is still open (closedAt 0), so the summary's window ends at now plus
    // the slack.
    ShiftSummary summary = shiftSummary(shift);
    const qint64 now = _clock.nowMs();
    Shift closed = shift;
    closed.closedAt = now;
    closed.countedCash = countedCash;
    closed.expectedCash = summary.expectedCash;
    // Worked example: expected 5000 and counted 4800 give a variance of -200, a shortage; counted
    // 5100 gives +100.
    closed.variance = countedCash - summary.expectedCash;
    closed.closeNote = note;
    closed.closedBy = actor.name;
    // The whole record is replaced by the caller's copy with the close fields set, so any other
    // field comes from the screen's copy rather than the stored one.
    data::dbPut(_db.main(), data::st(kShifts), closed.id, closed.toMap());

    audit(actor, QStringLiteral("shift_close"),
          i18n::trf(QStringLiteral("متوقع {0} · فعلي {1} · فرق {2}"),
                    {core::fmtMoney(closed.expectedCash), core::fmtMoney(countedCash),
                     core::fmtMoney(closed.variance)}));
    _db.journal(QStringLiteral("shift_close"), closed.toMap());
    _bump();
    summary.shift = closed;
    return summary;
}

data::CashMove Engine::cashMove(const QString& type, qint64 amount, const Actor& actor,
                                const data::Shift& shift, const QString& note) {
    // The amount is refused before the shift is checked, so a bad amount on a closed shift reports
    // the amount.
    checkPaymentAmount(amount);
    requireOpenShift(_db, &shift);
    const qint64 now = _clock.nowMs();
    // Deposits are stored positive and every other type negative (a withdraw of 300 as -300), so
    // shiftSummary can sum the stored amounts directly into expected cash; the audit line below
    // shows the unsigned amount.
    const data::CashMove move{
        .id = core::uuidV7(now),
        .ts = now,
        .shiftId = shift.id,
        .type = type,
        .amount = type == u"deposit" ? amount : -amount,
        .ref = {},
        .note = note,
        .userName = actor.name,
    };
    data::dbPut(_db.ledgerAtMs(now), data::st(kCashMoves), move.id, move.toMap());
    audit(actor, QStringLiteral("cash_") + type, core::fmtMoney(amount) + u' ' + note);
    _db.journal(QStringLiteral("cash_move"), move.toMap());
    _bump();
    return move;
}

data::Expense Engine::_addExpense(const Actor& actor, qint64 amount, const QString& category, bool fromDrawer,
                                  const QString& note, const std::optional<data::Shift>& shift) {
    checkPaymentAmount(amount);
    // A drawer expense with no shift gets its own message before requireOpenShift runs.
    if (fromDrawer && !shift)
        throw EngineError(i18n::tr(QStringLiteral("افتح وردية الأول عشان تصرف من الدرج")));
    if (fromDrawer) requireOpenShift(_db, &*shift);

    const qint64 now = _clock.nowMs();
    // shiftId is recorded whenever a shift is passed, even for an expense not paid from the
    // drawer; only a drawer expense gets a cash move.
    const data::Expense expense{
        .id = core::uuidV7(now),
        .ts = now,
        .category = category,
        .amount = amount,
        .note = note,
        .shiftId = shift ? shift->id : QString(),
        .fromDrawer = fromDrawer,
        .userName = actor.name,
    };
    // The expense and its cash move are written in one ledger transaction, so either both are
    // stored or neither is.
    _db.ledgerAtMs(now)->transaction([&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(kExpenses), expense.id, expense.toMap());
        if (fromDrawer && shift) {
            // The id is derived from the expense's id, the amount is negative so it lowers
            // expected cash, and the category is kept as ref.
            const data::CashMove cash{
                .id = expense.id + QStringLiteral(":cash"),
                .ts = now,
                .shiftId = shift->id,
                .type = QStringLiteral("expense"),
                .amount = -amount,
                .ref = category,
                .note = note,
                .userName = actor.name,
            };
            data::dbPut(txn, data::st(kCashMoves), cash.id, cash.toMap());
        }
    });
    audit(actor, QStringLiteral("expense"), category + u' ' + core::fmtMoney(amount));
    _db.journal(QStringLiteral("expense"), expense.toMap());
    _bump();
    return expense;
}

ShiftSummary Engine::shiftSummary(const data::Shift& shift) {
    ShiftSummary s;
    s.shift = shift;
    // Worked example: opened at 1,000,000 ms and closed at 2,000,000 ms, the range asked for runs
    // from 999,000 to 2,001,000.
    const qint64 start = shift.openedAt - kWindowSlackMs;
    const qint64 end = (shift.closedAt != 0 ? shift.closedAt : _clock.nowMs()) + kWindowSlackMs;
    // Records stamped in the window but carrying another shift's id are left out.
    const auto ofShift = [&shift](const ValueMap& r) { return r.value(u"shiftId").asText() == shift.id; };

    for (const ValueMap& record : _db.queryRange(stores::kSales, start, end, ofShift))
        tallySale(s, data::Sale::fromMap(record));
    // Each move's signed amount adds to its type's total and to expectedCash: opening 1000,
    // deposit 200 and withdraw -300 add 900.
    for (const ValueMap& record : _db.queryRange(kCashMoves, start, end, ofShift)) {
        const qint64 amount = _n(record.value(u"amount"));
        s.cashByType[record.value(u"type").asText()] += amount;
        s.expectedCash += amount;
    }
    return s;
}

// A full scan of every shift record in key order; the first open one for the device is answered,
// even if a second is open.
std::optional<data::Shift> Engine::openShiftOf(const QString& deviceId) {
    for (const ValueMap& record : data::dbAll(_db.main(), data::st(kShifts))) {
        Shift shift = Shift::fromMap(record);
        if (shift.closedAt == 0 && shift.deviceId == deviceId) return shift;
    }
    return std::nullopt;
}

QList<data::Shift> Engine::allShifts() {
    QList<Shift> out;
    for (const ValueMap& record : data::dbAll(_db.main(), data::st(kShifts)))
        out.append(Shift::fromMap(record));
    // stable_sort keeps shifts with the same opening time in key order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Shift& a, const Shift& b) { return a.openedAt > b.openedAt; });
    return out;
}

}  // namespace services
