#pragma once
// Adjusting a customer's account (a balance from before the program, or a correction) writes
// money on or off it without a sale or a payment, so it is confirmed by PIN every time. Who
// may confirm is decided here, for every face: a holder of the "customers" right confirms with
// their own PIN, as the owner's data maintenance is confirmed, so a shop run by its owner alone
// can enter its customers' old balances; anyone else needs another user who holds it.
#include "data/app_user.h"
#include "data/customer.h"

#include <QString>

namespace services {

class Auth;
class Engine;

// What an adjustment answered.
struct AdjustmentResult {
    enum class Kind {
        Posted,   // the account moved by the amount
        Refused,  // nothing written (message)
        Stored,   // stored; the account moves with the next posting, not to be entered again (message)
    };
    Kind kind = Kind::Posted;
    QString message{};
};

class CustomerAdjustment {
  public:
    enum class Confirmation {
        OwnPin,       // the signed-in user's own PIN answers (another holder's too)
        AnotherUser,  // only another user who holds the right
    };

    // The users and the engine outlive this object; it keeps no state of its own.
    CustomerAdjustment(const Auth& auth, Engine& engine);

    // What the signed-in user must ask for before adjusting.
    Confirmation confirmation() const;

    // Posts amount (piasters, signed: above 0 the customer owes more) on the customer's account
    // for the signed-in user, confirmed by approver, the user whose PIN was given. Refused,
    // before anything is written: an amount of 0; an approver who is not an active holder of
    // the right; the signed-in user's own PIN when it does not hold the right itself. A failed
    // write is refused with its reason; one whose entry reached the ledger is Stored.
    AdjustmentResult adjust(const data::Customer& customer, qint64 amount, const data::AppUser& approver);

  private:
    const Auth& _auth;
    Engine& _engine;
};

}  // namespace services
