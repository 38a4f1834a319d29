#pragma once
// The sale before it is posted: the cart the cashier is building, the carts held aside, the
// rules of adding a product, and paying with what follows a storage failure. The checkout
// screen, and any other face that sells, shows this state and hands it the cashier's keys; the
// dialogs that ask a person stay with the face, the rules and their answers live here.
//
// The cart and the held carts live as long as this object (the program's: its whole run), so
// leaving the checkout page and coming back finds them as they were. Nothing here is stored:
// a held cart is lost with the process, as the shop expects of a cart not yet paid.
#include "data/app_user.h"
#include "data/customer.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/payment_terms.h"
#include "services/errors/engine_error.h"
#include "services/people/auth.h"
#include "services/pricing/cart.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Clock;
}

namespace services {

class AppSettings;
class Catalog;
class Engine;

// A cart put aside at the counter ("held invoices"), kept whole so resuming it gives back
// exactly the cart that was held.
struct HeldCart {
    qint64 seq = 0;  // unique within this checkout, so a dialog can name one held cart
    qint64 heldAt = 0;
    QList<CartLine> lines;
    std::optional<data::Customer> customer;
    qint64 discountAmount = 0;   // piasters
    qint64 discountPercent = 0;  // basis points
    std::optional<DiscountApproval> discountApproval;  // of the invoice discount, beyond its giver's limit
};

// The carts not yet paid, which end with the program: nothing of them is stored.
struct UnpaidCarts {
    bool current = false;  // the cart being built has lines
    qsizetype held = 0;    // carts put aside
    qsizetype count() const { return held + (current ? 1 : 0); }
};

// What adding a product answered.
struct AddResult {
    enum Kind {
        Added,
        ZeroPrice,  // a product without a price is not sold at the counter
        BadQty,     // zero, negative, or more than one line can hold at its price
    };
    Kind kind = Added;
    // Added, but the cart now holds more of the product than the stock (when the shop does not
    // sell below zero): the screen warns, the sale goes on.
    bool stockShort = false;
    // What the cashier is told: the refusal, or the stock warning; empty otherwise.
    QString message{};
};

// Who works the till, as the rules of a change to the cart see them.
struct Cashier {
    QStringList rights{};       // the rights they hold (every one for an owner)
    qint64 maxDiscountBps = 0;  // their own largest discount without a supervisor
    // Writes an audit line under this cashier; throws when the line cannot be written.
    std::function<void(const QString& action, const QString& detail)> audit{};
    // The supervisor who approved the action at hand by PIN, when one did: its right, and the
    // discount given when the action is one. A PIN approves what its dialog named, so the
    // approver of a void or a price change covers no discount share the change lifts.
    std::optional<data::AppUser> approver{};
    // The supervisor who approved by PIN a discount the dialog named: the one given, or those
    // the action at hand lifts beyond what the cashier and each discount's own approver cover
    // (askDiscountApproval). The only one whose PIN covers a discount's share.
    std::optional<data::AppUser> discountApprover{};

    bool holds(const QString& right) const { return rights.contains(right); }
    // Whether the approver, active, holds the right (an owner holds every one); for the discount
    // right, the discount's approver too, who was asked for a discount.
    bool approvedFor(const QString& right) const {
        const auto holder = [&right](const std::optional<data::AppUser>& u) {
            return perm::allows(u ? &*u : nullptr, right);
        };
        return holder(approver) || (right == perm::kDiscount && holder(discountApprover));
    }
};

// The cart actions that need a right.
enum class CartAction {
    VoidLine,         // takes a line out (a quantity brought to nothing too)
    OverridePrice,    // a price for this sale only
    DiscountLine,     // a line's manual discount, before its amount is known
    DiscountInvoice,  // the invoice discount, before its amount is known
    ClearCart,        // empties the cart
    DropHeld,         // drops a held cart
};

// What an action asks of the person at the till before it is taken.
struct Need {
    enum Kind {
        None,        // the cashier holds the right: nothing to ask
        Supervisor,  // a holder of permission approves by PIN
    };
    Kind kind = None;
    QString permission{};  // the right the action needs
};

// What the quick edit of a product from the cart may change for the cashier.
enum class QuickEdit {
    None,       // not offered
    PriceOnly,  // the price right: its permanent price only
    Full,       // the products right: its name, barcode, category and price too
};

// What a change to a line or to the whole cart answered.
struct EditResult {
    enum Kind {
        Done,
        Gone,       // the line is no longer in the cart: nothing changed
        Unchanged,  // nothing to change (a price of zero or less)
        NeedsVoid,  // a quantity of zero or less takes the line out: a void, with its approval
        TooLarge,   // past one line's most, or its amount past 64 bits: nothing changed (message)
        Failed,     // its audit line could not be written, so nothing changed (message)
        Refused,    // taken without the right or a supervisor's approval: nothing changed (message)
        // It would lift a discount's share beyond what the cashier gives alone and what its
        // approver covered: nothing changed. A supervisor who covers discount (message: its
        // words, the approval's reason) lets it through as Cashier::discountApprover; a door
        // with nobody to ask takes it as refused.
        NeedsApproval,
    };
    Kind kind = Done;
    QString message{};
    QString uid{};  // NeedsVoid from takeBackOne: the line whose void is asked
    std::optional<perm::DiscountAsk> discount{};  // NeedsApproval, and Refused for a discount given
};

// What paying answered.
struct PayResult {
    enum Kind {
        Posted,     // sale holds the posted sale; the cart is empty
        Changed,    // the cart is not what the payment was asked for: nothing posted
        Refused,    // a business rule refused it before anything was written (message)
        NotPosted,  // a storage failure that left nothing written; the same cart may be paid again
        Unknown,    // not even the ledger could be read: the cart stays, the next payment asks first
    };
    Kind kind = Posted;
    std::optional<data::Sale> sale{};
    QString message{};  // Refused: the rule's text; NotPosted, Unknown: the failure
    // Posted, but finishing its effects failed: they are finished at the next start (the failure).
    QString trouble{};
};

// What asking about a payment left unsettled answered.
struct SettleResult {
    enum Kind {
        Nothing,  // no payment was left unsettled
        Posted,   // it was stored after all: sale; the cart is cleared, not to be paid twice
        Clear,    // it was not stored: the cart may be paid
        Unknown,  // the ledger still cannot be read (message); the question stays open
    };
    Kind kind = Nothing;
    std::optional<data::Sale> sale{};
    QString message{};
};

class Checkout final : public QObject {
    Q_OBJECT

  public:
    // The settings, catalogue, engine and clock must outlive the checkout; the clock stamps the
    // held carts and bounds the ledger's look-up after a failed payment.
    Checkout(const AppSettings& settings, Catalog& catalog, Engine& engine, const platform::Clock& clock,
             QObject* parent = nullptr);

    CartState& cart() { return _cart; }
    const CartState& cart() const { return _cart; }
    // The cart's money under the settings and the promotions live now.
    CartTotals totals() const;

    // Adds qty (thousandths) of product to the cart under the counter's rules. Refused: the cart
    // is unchanged.
    AddResult add(const data::Product& product, qint64 qty);
    // Whether the counter sells product at all, asked before anything else is (the scan's beep,
    // the weight): ZeroPrice for a product without a price, else Added. Changes nothing.
    AddResult canSell(const data::Product& product) const;

    // The scanner's answer to a code taken (accepted) or refused, heard when the shop has the
    // setting scanBeep on; read at each scan, so a change is heard at the next one.
    void beep(bool accepted) const;

    // What action asks before it is taken by cashier: nothing when they hold its right, else a
    // supervisor's approval. A discount above the cashier's share asks a supervisor again once
    // its amount is known (lineDiscountApproval, invoiceDiscountApproval).
    Need needs(CartAction action, const Cashier& cashier) const;
    // What the quick edit of a product from the cart may change for cashier.
    QuickEdit quickEdit(const Cashier& cashier) const;

    // Changes to the cart's lines and to the whole cart. Each is Refused, changing nothing, when
    // taken without what needs() and the discount checks ask: the right, or an approver
    // (Cashier::approver) who holds it. A change with a trace writes its audit line first: a
    // change that could not be traced does not happen (Failed).
    //
    // A discount is judged on the cart as it stands. A change that lifts the share of a
    // discount already given (a line brought down or cheaper lifts its own; any cart that falls
    // lifts the invoice amount's) beyond what the cashier may give alone and the share the
    // discount's approval named answers NeedsApproval and changes nothing; carried out with
    // Cashier::discountApprover covering it, that supervisor is recorded as approving the share
    // it now takes. An approval covers the share it was given for, never all its approver may
    // give: the owner's approval of 15 % does not cover the 100 % a cart brought down makes of it.
    //
    // The line's quantity (thousandths); zero or less answers NeedsVoid, changing nothing.
    EditResult setLineQty(const Cashier& cashier, const QString& uid, qint64 qty);
    // Takes the line out, traced as "line_void".
    EditResult voidLine(const Cashier& cashier, const QString& uid);
    // One piece of the product back from its last line (a tile's take-back key): Done when that
    // line keeps at least a piece; NeedsVoid (uid: that line) for its last piece or a weighed
    // line, which only a void takes out; Gone when no line holds the product.
    EditResult takeBackOne(const Cashier& cashier, const QString& productId);
    // A price for this sale only, traced as "price_override" from the catalogue's price; one
    // past the money limit is TooLarge.
    EditResult overridePrice(const Cashier& cashier, const QString& uid, qint64 price);
    // The line's manual discount (piasters, negative as 0), traced as "line_discount".
    EditResult discountLine(const Cashier& cashier, const QString& uid, qint64 amount);
    // Empties the cart, traced as "cart_clear" with its line count.
    EditResult clearCart(const Cashier& cashier);
    // The invoice discount as a percentage (basis points) or an amount (piasters); negative as 0.
    // Removing it (0) asks nothing.
    EditResult discountInvoice(const Cashier& cashier, bool percent, qint64 value);
    // Judges every discount of the cart as it stands: Done when each is covered by what the
    // cashier may give alone, the share its approval named or the supervisor the cashier carries
    // (Cashier::discountApprover, recorded with the share); else NeedsApproval for the largest
    // share left, changing nothing. The counter asks it before a payment, as paying judges it.
    EditResult approveDiscounts(const Cashier& cashier);

    // The largest share of a sum the cashier may take off without a supervisor: their own
    // maximum, capped by the shop's maximum without approval (approvalDiscountBps) when set.
    qint64 discountLimitBps(const Cashier& cashier) const;
    // What a supervisor must still approve of amount off the line uid (its share of what the
    // line comes to after its promotion, which it comes off) and of the invoice amount's share
    // it lifts: nothing when the cashier holds the discount right and each share is within their
    // limit, or when the approver they carry covers it (perm::approvesDiscount); nothing for a
    // line no longer in the cart.
    std::optional<perm::DiscountAsk> lineDiscountApproval(const Cashier& cashier, const QString& uid,
                                                          qint64 amount) const;
    // The same for an invoice discount: an amount's share is taken of the sum it comes off, the
    // lines after their promotions and manual discounts; a percentage is its own share.
    std::optional<perm::DiscountAsk> invoiceDiscountApproval(const Cashier& cashier, bool percent,
                                                             qint64 value) const;

    // The terms a payment of total by customer is asked under now (canCredit: the user holds
    // the credit right), with the customer as stored now rather than as handed over. The
    // picker's walk-in answer, a customer without an id, is no customer.
    PaymentTerms paymentTerms(std::optional<data::Customer> customer, qint64 total, bool canCredit) const;

    // The held carts, oldest first.
    const QList<HeldCart>& held() const { return _held; }
    // Sets the whole cart aside (its customer and invoice discount too) and empties it; false
    // for an empty cart, which is not held.
    bool hold();
    // Puts the held cart seq back; a cart being built is held in its place. False when seq is
    // no longer held.
    bool resume(qint64 seq);
    // Drops the held cart seq (Gone when it is no longer held); Refused as a void is.
    EditResult dropHeld(const Cashier& cashier, qint64 seq);
    // What closing the program now would lose: the cart being built and the held carts.
    UnpaidCarts unpaid() const { return {!_cart.isEmpty(), _held.size()}; }

    // A payment whose posting failed in a way that left unknown what was written is asked
    // about before the cart can be paid again: the ledger says whether it was stored.
    bool unsettled() const { return _unsettled.has_value(); }
    SettleResult settle();

    // Posts the cart as the sale the payment dialog was asked for (asked: the totals it
    // showed) with its payments into shift, by actor working the till as cashier. Refused,
    // writing nothing, for a cart past the money limit, and for one with a discount whose share
    // neither the cashier may give alone nor its recorded approval named (approveDiscounts
    // records the approval asked for it). A storage failure is looked up in the ledger: a
    // sale whose record reached it is posted (its effects are finished now, or at the next
    // start), one that did not left nothing. Never throws.
    PayResult pay(const Cashier& cashier, const Actor& actor, const CartTotals& asked,
                  const QList<data::Payment>& payments, const data::Shift& shift,
                  const std::optional<data::Customer>& customer);

  signals:
    // After every change of the held carts.
    void heldChanged();

  private:
    // The discount rules' view of a cart (Draft), of one discount in it (Given) and of a change
    // (Judgement): defined beside them.
    struct Draft;
    struct Given;
    struct Judgement;
    Draft draft() const;
    QList<Given> given(const Draft& draft) const;
    // Judges the discounts of after whose share is lifted from before (every one of after not in
    // before): covered by what cashier gives alone, their own approver, or the supervisor cashier
    // carries.
    Judgement judge(const Cashier& cashier, const QList<Given>& before, const QList<Given>& after) const;
    // Judges a change that leaves the cart as after: the discounts whose share it lifts.
    Judgement lifts(const Cashier& cashier, const Draft& after) const;
    // A line's manual discount of off, and an invoice discount, given anew.
    Judgement judgeLineDiscount(const Cashier& cashier, const QString& uid, qint64 off) const;
    Judgement judgeInvoice(const Cashier& cashier, bool percent, qint64 value) const;
    std::optional<perm::DiscountAsk> askOf(const Judgement& judgement) const;
    // Records the supervisors a judgement found covering the discounts they were carried for.
    void record(const Judgement& judgement);
    // NeedsApproval for the largest share a judgement found nobody covers.
    EditResult needsApproval(const Judgement& judgement) const;
    qint64 shopCapBps() const;

    std::optional<data::Sale> findPosted(const data::Shift& shift, const CartTotals& totals, qint64 since) const;
    const CartLine* lineOf(const QString& uid) const;
    // Refused with its text when cashier may not take action: neither holds its right nor
    // carries an approver who does.
    std::optional<EditResult> refusal(CartAction action, const Cashier& cashier) const;
    // Writes the trace, then makes the change; a trace that fails leaves the cart as it was.
    EditResult traced(const Cashier& cashier, const QString& action, const QString& detail,
                      const std::function<void()>& change);

    const AppSettings& _settings;
    Catalog& _catalog;
    Engine& _engine;
    const platform::Clock& _clock;
    CartState _cart;
    QList<HeldCart> _held;
    qint64 _heldSeq = 0;
    struct Unsettled {
        data::Shift shift;
        CartTotals totals;
        qint64 since = 0;
    };
    std::optional<Unsettled> _unsettled;
};

}  // namespace services
