// Sales, returns and voids: the checks, the sale record, and its posting through the journal.
#include "services/posting/sale_postings.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/rounding.h"
#include "data/cash_move.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/ledger_entry.h"
#include "data/stock_move.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/pricing/payment_sum.h"
#include "services/pricing/refund_sources.h"
#include "services/pricing/sale_points.h"
#include "services/pricing/return_plan.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"

#include <QDebug>
#include <QRegularExpression>
#include <algorithm>

namespace services {
namespace {

using data::Payment;
using data::Sale;
using data::SaleLine;
using mireld::ValueMap;

const QString kCash = QStringLiteral("cash");
const QString kCredit = QStringLiteral("credit");
const QString kPoints = QStringLiteral("points");

QList<Payment> keptPayments(const QList<Payment>& payments) {
    QList<Payment> out;
    for (const Payment& p : payments)
        if (p.amount > 0) out.append(p);
    return out;
}

qint64 sumOf(const QList<Payment>& payments, const QString& method = {}) {
    qint64 sum = 0;
    for (const Payment& p : payments)
        if (method.isEmpty() || p.method == method) sum += p.amount;
    return sum;
}

[[noreturn]] void refuse(const QString& message) {
    throw EngineError(message);
}

// The sum of the kept payments; refused past the limit, where it would post a wrapped amount.
qint64 tenderedOf(const QList<Payment>& kept) {
    const std::optional<qint64> sum = paymentSum(kept);
    if (!sum) refuse(core::aboveMoneyLimit());
    return *sum;
}

}  // namespace

qint64 SalePostings::_pointsFor(qint64 amount) const {
    if (!_settings.pointsEnabled()) return 0;
    // A setting stored past its range (by an older build) counts as its nearest end: it spoils
    // its own figure, never a customer's points.
    const qint64 every = qMin(_settings.pointsEveryPounds(), setting::kMaxPointsEveryPounds);
    if (every <= 0) return 0;
    const qint64 perStep = qBound<qint64>(0, _settings.pointsPerPound(), setting::kMaxPointsPerPound);
    return core::heldTo64(core::Wide(amount / (every * 100)) * perStep);
}

Sale SalePostings::commitSale(const Actor& actor, const CartTotals& totals, const QList<Payment>& payments,
                        const data::Shift& shift, const QString& note,
                        const std::optional<data::Customer>& chosen) {
    // The picker's walk-in choice is a customer without an id: no customer at all.
    const std::optional<data::Customer> customer =
        chosen && !chosen->id.isEmpty() ? chosen : std::optional<data::Customer>();
    // The balance, points and levels checked below include a sale still pending.
    _finishPending();
    if (totals.lines.isEmpty()) refuse(i18n::tr(QStringLiteral("الفاتورة فاضية")));
    const QList<Payment> kept = keptPayments(payments);
    const qint64 tendered = tenderedOf(kept);
    if (tendered < totals.total) refuse(i18n::tr(QStringLiteral("المدفوع أقل من الإجمالي")));
    const qint64 change = tendered - totals.total;
    if (change > sumOf(kept, kCash)) refuse(i18n::tr(QStringLiteral("الباقي أكبر من النقدي المدفوع")));
    const qint64 credit = sumOf(kept, kCredit);
    if (credit > 0) {
        if (!customer) refuse(i18n::tr(QStringLiteral("الآجل محتاج عميل")));
        // The stored customer decides: the cart took its copy when the customer was picked (a
        // held cart keeps it for hours), before a lower limit or a stop the shop set since.
        const auto stored = data::dbGet(_db.main(), data::st(stores::kCustomers), customer->id);
        if (!stored) refuse(i18n::tr(QStringLiteral("العميل مش موجود")));
        const data::Customer asStored = data::Customer::fromMap(*stored);
        if (!asStored.active)
            refuse(i18n::trf(QStringLiteral("العميل «{0}» متوقف — مينفعش يشتري آجل"), {asStored.name}));
        const qint64 limit = asStored.creditLimit;
        _requireBalanceWithin(_catalog.balanceOf(customer->id), credit);
        if (limit <= 0 || _catalog.balanceOf(customer->id) + credit > limit)
            refuse(i18n::trf(QStringLiteral("تجاوز حد الآجل للعميل ({0})"), {core::fmtMoney(limit)}));
    }
    const qint64 pointsPaid = sumOf(kept, kPoints);
    if (pointsPaid > 0) {
        if (!customer) refuse(i18n::tr(QStringLiteral("النقاط محتاجة عميل")));
        const qint64 value = _settings.pointValue();
        if (value <= 0 || core::pointsWorth(_catalog.pointsOf(customer->id), value) < pointsPaid)
            refuse(i18n::tr(QStringLiteral("نقاط العميل مش كفاية")));
        // Part of a point's worth cannot be spent: the customer would lose the rest of it.
        if (pointsPaid % value != 0)
            refuse(i18n::trf(QStringLiteral("النقاط بتتدفع بالنقطة الكاملة (النقطة بـ {0})"),
                             {core::fmtMoney(value)}));
    }
    if (!_settings.allowNegativeStock()) {
        for (const SaleLine& line : totals.lines)
            if (_catalog.levelOf(line.productId) < line.qty)
                refuse(i18n::trf(QStringLiteral("المخزون مش كفاية: {0}"), {line.name}));
    }
    _requireOpenShift(&shift);

    const qint64 now = _clock.nowMs();
    const QString deviceId = _settings.deviceId();
    const QString no = _takeInvoiceNo(false);
    Sale sale;
    sale.id = core::uuidV7(now);
    sale.no = no;
    sale.kind = QStringLiteral("sale");
    sale.ts = now;
    sale.shiftId = shift.id;
    sale.deviceId = deviceId;
    sale.cashierId = actor.userId;
    sale.cashierName = actor.name;
    if (customer) {
        sale.customerId = customer->id;
        sale.customerName = customer->name;
    }
    sale.lines = totals.lines;
    sale.payments = kept;
    sale.subtotal = totals.subtotal;
    sale.invoiceDiscount = totals.discount;
    sale.tax = totals.tax;
    sale.rounding = totals.rounding;
    sale.total = totals.total;
    sale.paid = totals.total;
    sale.change = change;
    sale.cost = totals.cost;
    sale.pointsEarned = customer ? _pointsFor(totals.total) : 0;
    // Kept on the sale, so that its returns and its void give back what it spent.
    sale.pointsSpent = pointsPaid > 0 ? pointsPaid / _settings.pointValue() : 0;
    sale.note = note;
    sale.pricesIncludeTax = totals.pricesIncludeTax;
    _postSale(sale, QStringLiteral("sale"));
    return sale;
}

Sale SalePostings::commitReturn(const Actor& actor, const QList<SaleLine>& lines,
                                const QList<Payment>& payments, const std::optional<data::Shift>& shift,
                                const QString& note, const std::optional<Sale>& given) {
    _finishPending();
    if (lines.isEmpty()) refuse(i18n::tr(QStringLiteral("مفيش أصناف للمرتجع")));
    // The stored sale decides: the caller's copy may predate a void or be a return itself, and
    // goods and money must never come back twice.
    std::optional<Sale> original;
    if (given) {
        original = getSaleById(given->id, given->ts);
        if (!original) refuse(i18n::tr(QStringLiteral("الفاتورة مش موجودة")));
        if (original->status == u"void") refuse(i18n::tr(QStringLiteral("الفاتورة ملغية بالفعل")));
        if (original->kind == u"return") refuse(i18n::tr(QStringLiteral("مينفعش مرتجع على مرتجع")));
    }
    const QList<Payment> kept = keptPayments(payments);
    const qint64 refund = tenderedOf(kept);
    // Cash handed back leaves a drawer, and a drawer is counted per shift.
    if (sumOf(kept, kCash) > 0) _requireOpenShift(shift ? &*shift : nullptr);
    // Credit and points given back belong to someone's account; without one they vanish.
    const bool withCustomer = original && !original->customerId.isEmpty();
    if (sumOf(kept, kCredit) > 0 && !withCustomer) refuse(i18n::tr(QStringLiteral("الآجل محتاج عميل")));
    if (sumOf(kept, kPoints) > 0 && !withCustomer) refuse(i18n::tr(QStringLiteral("النقاط محتاجة عميل")));
    if (withCustomer) _requireBalanceWithin(_catalog.balanceOf(original->customerId), -sumOf(kept, kCredit));
    // Without a sale nothing else bounds the goods or the money: each line is held to one line's
    // most and the money limit, and the refund to what the lines cost at today's pricing.
    if (!original) {
        const QString why = ReturnPlan::refusalWithoutInvoice(lines, _settings.pricesIncludeTax());
        if (!why.isEmpty()) refuse(why);
    }

    qint64 gross = 0, discount = 0, tax = 0, net = 0, cost = 0;
    for (const SaleLine& l : lines) {
        gross += l.gross;
        discount += l.discount;
        tax += l.tax;
        net += l.net;
        cost += core::lineGross(l.unitCost, l.qty);
    }

    // The lines' amount as the customer paid it (taxes added when prices excluded them): priced
    // as the sale was, whatever the setting says now; without a sale, at today's pricing.
    const bool pricesIncludeTax = original ? original->pricesIncludeTax : _settings.pricesIncludeTax();
    const qint64 linesAmount = net + (pricesIncludeTax ? 0 : tax);
    SaleReturns before;
    if (original) {
        // A second press, a second open return dialog or a return in parts must never take back
        // more goods or money than the sale had: every check counts what earlier returns took.
        before = returnsOf(*original);
        const QHash<QString, LineSums> sold = sumsByProduct(original->lines);
        const QHash<QString, LineSums> asked = sumsByProduct(lines);
        QStringList askedOrder;
        QHash<QString, QString> names;
        for (const SaleLine& l : lines)
            if (!names.contains(l.productId)) {
                askedOrder.append(l.productId);
                names.insert(l.productId, l.name);
            }
        for (const QString& p : std::as_const(askedOrder)) {
            const LineSums a = asked.value(p), s = sold.value(p), t = before.taken.value(p);
            const QString& name = names[p];
            const qint64 left = qMax<qint64>(0, s.qty - t.qty);
            if (a.qty > left)
                refuse(i18n::trf(QStringLiteral("الكمية المرتجعة من «{0}» أكبر من المتاح ({1})"),
                                 {name, core::fmtQty(left)}));
            // Amounts of 0 pass: returns stored by an older build may have given a piaster too
            // much already, and the goods must still be able to come back.
            const qint64 netLeft = qMax<qint64>(0, s.net - t.net);
            const qint64 taxLeft = qMax<qint64>(0, s.tax - t.tax);
            if ((a.net > 0 && a.net > netLeft) || (a.tax > 0 && a.tax > taxLeft))
                refuse(i18n::trf(QStringLiteral("قيمة المرتجع من «{0}» أكبر من الباقي منها ({1})"),
                                 {name, core::fmtMoney(netLeft)}));
        }
        // What is due is reckoned as the return dialog reckons it. A part may come back up to one
        // rounding step above its lines, which the sale's own rounding may have added (also when
        // rounding was switched off since); nothing ever above what the sale took, less what its
        // returns already gave back.
        const qint64 due = ReturnPlan::refundDue(*original, before, lines);
        const qint64 paidLeft = qMax<qint64>(0, original->total - before.refunded);
        const qint64 step = qMax<qint64>(0, qMax(_settings.roundingEnabled() ? _settings.roundingStep() : 0,
                                                 original->rounding));
        const qint64 most = qMin(paidLeft, qMax(due, linesAmount + step));
        if (refund > most && most < paidLeft)
            refuse(i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من قيمة الأصناف ({0})"),
                             {core::fmtMoney(linesAmount)}));
        if (refund > most)
            refuse(i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من الباقي من الفاتورة ({0})"),
                             {core::fmtMoney(paidLeft)}));
        // The refund goes back where the sale's money came from: what it never took in money is
        // never paid out of the drawer.
        const QString elsewhere = RefundSources::left(*original, before).refusal(kept);
        if (!elsewhere.isEmpty()) refuse(elsewhere);
    } else if (refund > linesAmount) {
        refuse(i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من قيمة الأصناف ({0})"),
                         {core::fmtMoney(linesAmount)}));
    }

    const qint64 now = _clock.nowMs();
    const QString deviceId = _settings.deviceId();
    const QString no = _takeInvoiceNo(true);
    Sale ret;
    ret.id = core::uuidV7(now);
    ret.no = no;
    ret.kind = QStringLiteral("return");
    ret.ts = now;
    ret.shiftId = shift ? shift->id : QString();
    ret.deviceId = deviceId;
    ret.cashierId = actor.userId;
    ret.cashierName = actor.name;
    if (original) {
        ret.customerId = original->customerId;
        ret.customerName = original->customerName;
        ret.refSaleId = original->id;
        ret.refSaleNo = original->no;
    }
    ret.lines = lines;
    ret.payments = kept;
    ret.subtotal = gross;
    ret.invoiceDiscount = discount;
    ret.tax = tax;
    // As a sale's: the refund less what the lines add up to, taxes added on top included.
    ret.rounding = refund - linesAmount;
    ret.total = refund;
    ret.paid = refund;
    ret.change = 0;
    ret.cost = cost;
    // The sale's points come back as it moved them, whatever a point is worth today.
    if (original && !ret.customerId.isEmpty()) {
        const PointsBack back = pointsBack(*original, pointsMoved(*original, _settings.pointValue()), before,
                                           refund, sumOf(kept, kPoints));
        ret.pointsEarned = back.earned;
        ret.pointsSpent = back.spent;
    } else {
        ret.pointsEarned = 0;
        ret.pointsSpent = 0;
    }
    ret.note = note;
    ret.pricesIncludeTax = pricesIncludeTax;
    _postSale(ret, QStringLiteral("sale"));
    return ret;
}

void SalePostings::voidSale(Sale& sale, const QString& reason, const Actor& actor, const data::Shift& shift) {
    _finishPending();
    // The stored sale decides: the caller's copy may predate a void made meanwhile.
    const std::optional<Sale> stored = getSaleById(sale.id, sale.ts);
    if (!stored) refuse(i18n::tr(QStringLiteral("الفاتورة مش موجودة")));
    if (stored->status == u"void") refuse(i18n::tr(QStringLiteral("الفاتورة ملغية بالفعل")));
    if (stored->shiftId != shift.id)
        refuse(i18n::tr(QStringLiteral("الإلغاء متاح في نفس الوردية فقط — استخدم المرتجع")));
    if (stored->kind == u"return") refuse(i18n::tr(QStringLiteral("مينفعش إلغاء مرتجع")));
    // A void posts the whole sale back; what its returns already gave back would come back twice.
    if (!returnedQtyFor(*stored).isEmpty())
        refuse(i18n::tr(QStringLiteral("الفاتورة عليها مرتجع — كمّل بالمرتجع")));
    // The void's cash leaves the drawer now: a closed shift's count could not hold it.
    _requireOpenShift(&shift);
    if (!stored->customerId.isEmpty())
        _requireBalanceWithin(_catalog.balanceOf(stored->customerId), -stored->amountBy(kCredit));
    // The caller's sale changes only once the void is stored: a failed posting must not leave a
    // screen showing a void that did not happen.
    Sale voided = *stored;
    // What it spent is given back as it was spent, whatever a point is worth today.
    voided.pointsSpent = pointsMoved(*stored, _settings.pointValue());
    voided.status = QStringLiteral("void");
    voided.voidReason = reason;
    _thenTrail([&] { _postSale(voided, QStringLiteral("void")); }, [&] {
        sale = voided;
        audit(actor, QStringLiteral("void_sale"), sale.no + QStringLiteral(" — ") + reason);
    });
}

void SalePostings::_postSale(const Sale& sale, const QString& op) {
    const bool isReturn = sale.kind == u"return";
    const bool isVoid = op == u"void";
    const qint64 s = (isReturn ? 1 : -1) * (isVoid ? -1 : 1);
    const qint64 c = (isReturn ? -1 : 1) * (isVoid ? -1 : 1);
    const QString e = sale.id + u':' + op;
    const qint64 credit = sale.amountBy(kCredit);
    // As the record keeps them: a void and a return move back what the sale moved.
    const qint64 pointsUsed = pointsMoved(sale, _settings.pointValue());

    Effects effects;
    effects.id = e;
    for (const SaleLine& l : sale.lines) effects.stock.append(StockEffect{l.productId, s * l.qty});
    if (!sale.customerId.isEmpty())
        effects.cust = Effects::Party{sale.customerId, c * credit, c * (sale.pointsEarned - pointsUsed)};
    if (!isVoid) effects.index = Effects::Index{sale.no, sale.id, sale.ts};
    if (isReturn && !isVoid && !sale.refSaleId.isEmpty())
        effects.returned = Effects::Returned{sale.refSaleId, sale.id, sale.ts};
    effects.outbox = Effects::Outbox{isVoid ? QStringLiteral("sale_void") : QStringLiteral("sale"), sale.id,
                                     sale.ts, core::monthKey(sale.ts)};

    const qint64 movesTs = isVoid ? _clock.nowMs() : sale.ts;
    const QString moveType = isVoid     ? QStringLiteral("void")
                             : isReturn ? QStringLiteral("return")
                                        : QStringLiteral("sale");
    const qint64 netCash = sale.amountBy(kCash) - (isReturn ? 0 : sale.change);

    const auto writer = [&](mireld::MireldTransaction& txn) {
        data::dbPut(txn, data::st(stores::kSales), sale.id, sale.toMap());
        const mireld::MireldStoreRef moves = data::st(stores::kStockMoves);
        for (qsizetype i = 0; i < sale.lines.size(); ++i) {
            const SaleLine& l = sale.lines[i];
            const data::StockMove move{
                .id = e + u':' + QString::number(i),
                .ts = movesTs,
                .productId = l.productId,
                .productName = l.name,
                .type = moveType,
                .qty = s * l.qty,
                .unitCost = l.unitCost,
                .ref = sale.no,
                .reason = {},
                .userName = sale.cashierName,
            };
            data::dbPut(txn, moves, move.id, move.toMap());
        }
        if (netCash != 0) {
            const data::CashMove cash{
                .id = e + QStringLiteral(":cash"),
                .ts = movesTs,
                .shiftId = sale.shiftId,
                .type = isVoid     ? QStringLiteral("void")
                        : isReturn ? QStringLiteral("refund")
                                   : QStringLiteral("sale"),
                .amount = netCash * (isReturn ? -1 : 1) * (isVoid ? -1 : 1),
                .ref = sale.no,
                .note = {},
                .userName = sale.cashierName,
            };
            data::dbPut(txn, data::st(stores::kCashMoves), cash.id, cash.toMap());
        }
        if (credit != 0 && !sale.customerId.isEmpty()) {
            const data::LedgerEntry entry{
                .id = e + QStringLiteral(":led"),
                .ts = movesTs,
                .partyId = sale.customerId,
                .partyName = sale.customerName,
                .kind = isVoid     ? QStringLiteral("void_credit")
                        : isReturn ? QStringLiteral("return_credit")
                                   : QStringLiteral("sale_credit"),
                .amount = c * credit,
                .ref = sale.no,
                .note = {},
            };
            data::dbPut(txn, data::st(stores::kCustLedger), entry.id, entry.toMap());
        }
    };
    const auto trail = [&] {
        _db.journal(isVoid     ? QStringLiteral("sale_void")
                    : isReturn ? QStringLiteral("return")
                               : QStringLiteral("sale"),
                    sale.toMap());
        _bump();
    };
    // Stored with its effects waiting, the sale travels with the failure: it is named, and its
    // receipt printed, as one completed at once.
    try {
        _commit(effects, sale.ts, writer, trail);
    } catch (const PostingIncomplete& waiting) {
        throw PostingIncomplete(waiting, sale);
    }
}

std::optional<Sale> SalePostings::getSaleById(const QString& id, qint64 ts) {
    const auto record = data::dbGet(_db.ledgerAtMs(ts), data::st(stores::kSales), id);
    if (!record) return std::nullopt;
    return Sale::fromMap(*record);
}

QList<Sale> SalePostings::salesBetween(qint64 from, qint64 to, bool includeVoid) {
    QList<Sale> out;
    for (const ValueMap& record : _db.queryRange(stores::kSales, from, to)) {
        Sale sale = Sale::fromMap(record);
        if (!includeVoid && sale.status == u"void") continue;
        out.append(std::move(sale));
    }
    std::stable_sort(out.begin(), out.end(), [](const Sale& a, const Sale& b) { return a.ts > b.ts; });
    return out;
}

SaleReturns SalePostings::returnsOf(const Sale& sale) {
    SaleReturns out;
    const qint64 pointValue = _settings.pointValue();
    for (Sale ret : _returns.of(sale.id)) {
        if (ret.status == u"void") continue;
        ret.pointsSpent = pointsMoved(ret, pointValue);
        out.add(ret);
    }
    return out;
}

QHash<QString, qint64> SalePostings::returnedQtyFor(const Sale& sale) {
    return returnsOf(sale).quantities();
}

}  // namespace services
