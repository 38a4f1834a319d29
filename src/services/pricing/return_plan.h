#pragma once
// A return of goods from one posted sale: what each line can still give back, the quantities
// chosen, the return lines with the sale's discount and tax prorated, and the refund.
//
// What earlier returns took back is known per product only. It is taken from that product's
// lines in sale order, so a product sold on two lines offers, over both, exactly what is left
// of it (never less after a partial return, never more).
//
// The refund is what the customer paid for the lines: their nets, plus their prorated tax when
// the sale's prices excluded tax (the tax was added on top at the counter and the return records
// it as given back). The sale's own pricing decides, not today's setting. The engine checks the
// same amount when it posts.
//
// Returns in parts add up to the whole: a return that takes the last of a product takes what is
// left of its gross, net and tax (three returns of one piece of a 20.00 line give 6.67, 6.67 and
// 6.66), no part takes more than is left, and the return that takes the last of the sale
// refunds what is left of its total, the sale's rounding included.
#include "data/product.h"
#include "data/sale.h"
#include "services/pricing/sale_returns.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace services {

class ReturnPlan {
  public:
    // returned: what earlier returns that are not void took back (Engine::returnsOf). Nothing is
    // chosen at first.
    ReturnPlan(data::Sale sale, SaleReturns returned);

    const data::Sale& sale() const { return _sale; }
    int lineCount() const { return int(_sale.lines.size()); }

    // Thousandths still returnable of line i (0 for an index out of range).
    qint64 avail(int i) const;
    // The quantity chosen for line i (0 when none).
    qint64 qty(int i) const;
    // Chooses q for line i, held to 0..avail(i). The order in which lines first get a
    // quantity above 0 is the order of the return lines.
    void setQty(int i, qint64 q);
    // Chooses everything left of line i; answers that quantity.
    qint64 fillAll(int i);
    // The first line of the product with something left: chooses at most one unit of a piece
    // line, everything left of a weighed one. Answers the line, or none (nothing chosen).
    std::optional<int> preselect(const QString& productId);

    // The return line for q (above 0) of the sale line: gross, net and tax prorated by q over
    // the line's quantity (halves away from zero), discount = gross - net, no promotion.
    static data::SaleLine part(const data::SaleLine& line, qint64 q);
    // The return line of every chosen line, in the order they were first chosen; where the
    // chosen quantities take the last of a product, its lines take what is left of its amounts.
    QList<data::SaleLine> lines() const;
    // The refund of lines(): refundDue of them.
    qint64 total() const;
    // What a return of lines from sale refunds once the returns counted in returned are taken
    // into account: when the lines take the last of the sale, all that is left of its total (its
    // rounding, and whatever earlier returns gave back short, included); else what the lines
    // cost the customer (refundOf at the sale's own pricing), never more than is left of the
    // total. The return dialog offers it and the engine holds a return to it.
    static qint64 refundDue(const data::Sale& sale, const SaleReturns& returned, const QList<data::SaleLine>& lines);

    // A return without invoice of qty of the product at its current price: net = gross, tax
    // inside the price or on top of it as the setting says. Worked out wide and held to 64 bits,
    // never thrown: refusalWithoutInvoice says whether the line may be posted.
    static data::SaleLine lineWithoutInvoice(const data::Product& product, qint64 qty, bool pricesIncludeTax);
    // Why a return without invoice of lines cannot be posted, in the interface language, or empty:
    // a quantity not above 0 or past one line's most (core::kMaxLineQty), an amount of a line or
    // the refund past the money limit. Nothing bounds such a return but this: the counter asks it
    // before the approval and the engine before it posts.
    static QString refusalWithoutInvoice(const QList<data::SaleLine>& lines, bool pricesIncludeTax);
    // What the customer gets back for lines: their nets, plus their tax when prices exclude it.
    static qint64 refundOf(const QList<data::SaleLine>& lines, bool pricesIncludeTax);

  private:
    // Thousandths of the product left once the chosen quantities are taken back.
    qint64 leftAfter(const QString& productId) const;

    data::Sale _sale;
    SaleReturns _returned;
    QList<qint64> _avail;
    QHash<int, qint64> _chosen;
    QList<int> _order;
};

}  // namespace services
