#pragma once
// The totals of one shift: its sales, returns and voids, the money taken by payment method,
// the drawer's cash moves by type and the cash the drawer should hold. Computed from the stored
// sales and cash moves by Engine::shiftSummary, shown by the shift screen, printed by the shift
// reports, stored on closing and sent to the cloud. Money is in piasters; figures marked signed
// add a sale and subtract a return. A value type: nothing in it reads or writes storage.
#include "data/shift.h"
#include "services/history/first_seen_map.h"

#include <QList>
#include <QString>

namespace services {

// One line of the drawer's cash: a kind of cash move, its label in the language of the moment
// and the shift's signed total of that kind.
struct DrawerLine {
    QString type;
    QString label;
    qint64 amount = 0;
    bool always = false;  // the opening and the cash sales: a line even at 0
};

struct ShiftSummary {
    data::Shift shift{};
    qint64 salesCount = 0;  // sales not voided
    qint64 salesTotal = 0;
    qint64 returnsCount = 0;  // returns not voided
    qint64 returnsTotal = 0;  // as stored: positive
    qint64 voidsCount = 0;
    qint64 voidsTotal = 0;
    qint64 discount = 0;  // signed
    qint64 tax = 0;       // signed
    qint64 cost = 0;      // signed
    qint64 items = 0;     // signed pieces (a weighed line counts one)
    // Payment method -> amount taken (sales less refunds, change taken off "cash").
    FirstSeenMap<QString, qint64> byMethod;
    // Cash-move type -> the signed sum of the shift's moves of that type.
    FirstSeenMap<QString, qint64> cashByType;
    qint64 expectedCash = 0;  // the sum of every cash move of the shift

    // The amount of a cash-move type; 0 when the shift never had one.
    qint64 cashOf(const QString& type) const { return cashByType.value(type, 0); }
    // The lines of every kind of cash move the shop makes, in the order the shift page and the
    // shift reports show them: what they add up to is expectedCash.
    QList<DrawerLine> drawerLines() const;
};

}  // namespace services
