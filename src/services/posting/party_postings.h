#pragma once
// Customer and supplier accounts: payments, balance corrections and the account statements. A
// part of the engine (engine_part.h): callers reach it through the engine.
#include "data/customer.h"
#include "data/ledger_entry.h"
#include "data/shift.h"
#include "data/supplier.h"
#include "services/errors/engine_error.h"
#include "services/posting/engine_part.h"

#include <QList>
#include <QString>
#include <optional>

namespace services {

class PartyPostings : EnginePart {
  public:
    explicit PartyPostings(const PostingContext& context) : EnginePart(context) {}

    // A customer pays off the account ("CP-" reference); a cash payment goes into the shift's
    // drawer. Throws EngineError: amount below 1 or above the money limit; the balance carried
    // past the limit; cash without a shift open as stored. Answers the entry.
    data::LedgerEntry customerPayment(const Actor& actor, const data::Customer& customer, qint64 amount,
                                      const QString& method, const std::optional<data::Shift>& shift);
    // Sets off a customer's balance by a signed amount (opening balance or correction). Throws
    // EngineError: the amount or the balance it leaves beyond the money limit.
    void adjustCustomerBalance(const data::Customer& customer, qint64 amount, const Actor& actor);
    // The shop pays a supplier ("SP-" reference), from the shift's drawer or not. Throws
    // EngineError: amount below 1 or above the money limit; the balance carried past the limit;
    // from the drawer without a shift open as stored. Answers the entry.
    data::LedgerEntry supplierPayment(const Actor& actor, const data::Supplier& supplier, qint64 amount,
                                      bool fromDrawer, const std::optional<data::Shift>& shift);
    // A party's account from every month ledger, oldest first.
    QList<data::LedgerEntry> customerLedger(const QString& customerId);
    QList<data::LedgerEntry> supplierLedger(const QString& supplierId);

  private:
    QList<data::LedgerEntry> partyLedger(const QString& store, const QString& partyId);
    // Posts a checked payment of a customer (fromCustomer) or to a supplier; drawer is the
    // shift whose drawer the money passes through, none when it does not.
    data::LedgerEntry _postPayment(const Actor& actor, bool fromCustomer, const QString& partyId,
                                   const QString& partyName, qint64 amount,
                                   const std::optional<data::Shift>& drawer);
};

}  // namespace services
