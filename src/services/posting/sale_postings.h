#pragma once
// Sales, returns and voids: their checks, the sale record, and its posting through the journal;
// and the reading of stored sales those checks rely on. A part of the engine (engine_part.h):
// callers reach it through the engine. A sale, return or void stored whose effects wait throws
// PostingIncomplete carrying it as the ledger holds it (PostingIncomplete::sale).
#include "data/customer.h"
#include "data/sale.h"
#include "data/shift.h"
#include "services/errors/engine_error.h"
#include "services/posting/engine_part.h"
#include "services/posting/returns_index.h"
#include "services/pricing/cart.h"
#include "services/pricing/sale_returns.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace services {

class SalePostings : EnginePart {
  public:
    explicit SalePostings(const PostingContext& context) : EnginePart(context), _returns(_db) {}

    // Posts a sale of the cart's totals paid by payments (only amounts above 0 count and are
    // kept), checked against the balances, points and levels once a posting left pending is
    // finished. Throws EngineError, in this order: no lines; the payments beyond the money limit;
    // paid below the total; change above the cash paid; credit without a customer, for a
    // customer not stored or stopped, carrying the balance past the money limit or beyond the
    // credit limit (the customer as stored decides, not the caller's copy); points
    // without a customer, beyond the customer's points or not a whole number of points; with
    // negative stock not allowed, a line above its product's level; the shift not open as
    // stored. Answers the posted sale once its effects are applied.
    data::Sale commitSale(const Actor& actor, const CartTotals& totals, const QList<data::Payment>& payments,
                          const data::Shift& shift, const QString& note,
                          const std::optional<data::Customer>& customer);
    // Posts a return of lines refunded by payments. Throws EngineError: no lines; the original
    // sale given but not stored, void, or a return itself (its stored record decides); a cash
    // refund without a shift open as stored; credit or points refunded without the original
    // sale's customer; credit carrying the customer's balance past the money limit; with the
    // original sale, counting what earlier (not voided) returns took back: a product's quantity,
    // net or tax above what is left of it, a refund above what is due (ReturnPlan::refundDue;
    // for a part, its lines' amount plus one rounding step), or above what is left of the
    // sale's total; a refund not going back where the sale's money came from (RefundSources:
    // money paid out beyond what the sale took in money, the account or points beyond theirs).
    // The return gives back its share of the points the sale spent and takes back its share of
    // the points it earned (sale_points.h), as the sale moved them.
    data::Sale commitReturn(const Actor& actor, const QList<data::SaleLine>& lines,
                            const QList<data::Payment>& payments, const std::optional<data::Shift>& shift,
                            const QString& note, const std::optional<data::Sale>& original);
    // Cancels a sale of the given shift; its stored record decides, not the caller's copy.
    // Throws EngineError, in this order: not stored; already void; another shift; a return; a
    // return of it that is not void (the return goes on instead); the shift not open as stored;
    // its credit carrying the customer's balance past the money limit.
    // The caller's sale becomes the stored one, void, only once the void is stored (also when
    // its effects wait, PostingIncomplete), so a failure that stored nothing leaves it as it was.
    void voidSale(data::Sale& sale, const QString& reason, const Actor& actor, const data::Shift& shift);

    // Loyalty points earned by an amount (0 while points are off).
    qint64 _pointsFor(qint64 amount) const;

    // The sale from the ledger of ts's month; none when absent.
    std::optional<data::Sale> getSaleById(const QString& id, qint64 ts);
    // Sales stamped within from..to (both included), newest first.
    QList<data::Sale> salesBetween(qint64 from, qint64 to, bool includeVoid);
    // What the sale's returns that are not void took back: per product, the refunds and the
    // points; every return of it, whatever time the till's clock stamped on it (ReturnsIndex).
    SaleReturns returnsOf(const data::Sale& sale);
    // Product id -> thousandths already taken back by the sale's returns that are not void.
    QHash<QString, qint64> returnedQtyFor(const data::Sale& sale);

  private:
    void _postSale(const data::Sale& sale, const QString& op);

    ReturnsIndex _returns;
};

}  // namespace services
