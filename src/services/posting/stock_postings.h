#pragma once
// Stock corrections, goods received from suppliers, and the batches about to expire. A part of
// the engine (engine_part.h): callers reach it through the engine.
#include "data/product.h"
#include "data/purchase.h"
#include "data/shift.h"
#include "data/supplier.h"
#include "mireld/value.h"
#include "services/errors/engine_error.h"
#include "services/posting/engine_part.h"

#include <QList>
#include <QString>
#include <optional>

namespace services {

// One line of a batch stock correction: the product, its signed change and why.
struct StockAdjustment {
    data::Product product{};
    qint64 delta = 0;  // thousandths
    QString reason{};
};

class StockPostings : EnginePart {
  public:
    explicit StockPostings(const PostingContext& context) : EnginePart(context) {}

    // Corrects a product's stock by delta (wins when both are given) or to newQty, counted
    // against the level once a posting left pending is finished; without either, or when the
    // change is 0, nothing is written and nobody is notified. Throws EngineError, writing
    // nothing, for a delta or newQty past one line's most (core::kMaxLineQty) either way; a
    // level stored past it is still counted back within it.
    void adjustStock(const Actor& actor, const data::Product& product, const QString& reason,
                     std::optional<qint64> delta, std::optional<qint64> newQty);
    // Many corrections by change at once (an import's opening stocks): each line with a change
    // other than 0 writes the stock move and audit line its own call would, but all of them go
    // through one posting (one ledger and one main transaction), one batch of audit lines and
    // one notification. Lines without a change are left out; nothing at all, nothing written.
    // A change past one line's most refuses them all, as the single correction does.
    void adjustStock(const Actor& actor, const QList<StockAdjustment>& lines);
    // Receives goods ("PU-" reference): stock with cost and expiry per line, the supplier's
    // account and the drawer when paid from it. Throws EngineError, in this order: no lines;
    // paid below 0 or beyond the money limit; paid from the drawer without a shift open as
    // stored; a line beyond its bounds (a unit cost below 0 among them) or the total beyond its
    // own; paid above the total; the supplier's balance carried past the money limit. Answers the
    // posted receipt.
    data::Purchase receivePurchase(const Actor& actor, const QList<data::PurchaseLine>& lines, qint64 paid,
                                   bool paidFromDrawer, const std::optional<data::Shift>& shift,
                                   const std::optional<data::Supplier>& supplier, const QString& note);
    // Batches holding stock whose expiry falls before now + days (past ones included),
    // earliest expiry first, as stored.
    QList<mireld::ValueMap> expiringBatches(qint64 days);
};

}  // namespace services
