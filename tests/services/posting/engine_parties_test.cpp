// Customer and supplier accounts: payments by cash and otherwise with their references and
// drawer moves, balance corrections of any sign, the refusals, and statements that gather a
// party's entries from every month file.
#include "../shop_fixture.h"
#include "core/money.h"
#include "data/app_user.h"
#include "data/cash_move.h"

namespace {

using data::Customer;
using data::LedgerEntry;
using data::Shift;
using data::Supplier;
using mireld::ValueMap;
using services::Actor;
using shoptest::cairo;

// Each test starts with rounding off, product A at 15.00 with cost 10.00, two customers and a
// supplier that are not written to the store here, and shift sh1 stored as an open shift (openedAt
// set, closedAt unset). Amounts are in hundredths throughout, so 5000 is 50.00.
class PartiesTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        _settings->setMany({{"roundingEnabled", false}});
        addProduct(shoptest::product(QStringLiteral("A"), 1500, 1000));
        _customer = Customer{.id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد")};
        _customer.createdAt = 0;
        _other = Customer{.id = QStringLiteral("c2"), .name = QStringLiteral("عم سيد")};
        _other.createdAt = 0;
        _supplier = Supplier{.id = QStringLiteral("s1"), .name = QStringLiteral("شركة النيل")};
        // Written under its id so that a posting naming sh1 finds it in the store.
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
    }
    // Returns the last number handed out by the counter under key, read from the "n" field of its
    // "seq" row. A counter never used has no row and reads as 0, which is what the refusal test
    // expects of "cp" and "sp".
    qint64 seq(const char* key) {
        return mainGet(QStringLiteral("seq"), QString::fromLatin1(key))
            .value_or(ValueMap())
            .value(u"n")
            .asInt();
    }

    // The same actor posts every payment and adjustment, and its name is what drawer moves carry
    // as userName.
    const Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    // Receipts are posted by someone allowed them: an owner under the same name.
    const data::AppUser _owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    const Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
    Customer _customer, _other;
    Supplier _supplier;
};

// A customer who owes 80.00 and holds 4 points pays 50.00 in cash, then 40.00 by card. A payment
// posts as a negative ledger amount, so the balance goes 8000 → 3000 → -1000 while the points stay
// at 4.
TEST_F(PartiesTest, CustomerPaymentsInCashAndByCard) {
    putMain(QStringLiteral("cust_bal"), _customer.id, ValueMap{{"id", "c1"}, {"bal", 8000}, {"points", 4}});
    _catalog->load();
    const qint64 now = _clock.nowMs();
    // Counts emissions of changed: one payment must signal exactly once.
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    const LedgerEntry cash =
        _engine->customerPayment(_actor, _customer, 5000, QStringLiteral("cash"), _shift);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(cash, (LedgerEntry{.id = cash.id,
                                 .ts = now,
                                 .partyId = _customer.id,
                                 .partyName = _customer.name,
                                 .kind = QStringLiteral("payment"),
                                 .amount = -5000,
                                 .ref = "CP-000001"}));
    EXPECT_EQ(*ledgerGet(now, QStringLiteral("cust_ledger"), cash.id), cash.toMap());
    // The drawer move's id is the entry id with ":cash" appended. It carries +5000 because the
    // money goes into the drawer, while the ledger entry carries -5000 against the account; both
    // share the CP reference.
    EXPECT_EQ(*ledgerGet(now, QStringLiteral("cash_moves"), cash.id + QStringLiteral(":cash")),
              (data::CashMove{.id = cash.id + QStringLiteral(":cash"),
                              .ts = now,
                              .shiftId = _shift.id,
                              .type = QStringLiteral("cust_payment"),
                              .amount = 5000,
                              .ref = "CP-000001",
                              .note = _customer.name,
                              .userName = _actor.name}
                   .toMap()));
    // The catalog's figure and the stored cust_bal row must both show 3000, and the row keeps the
    // points as they were.
    EXPECT_EQ(_catalog->balanceOf(_customer.id), 3000);
    EXPECT_EQ(*mainGet(QStringLiteral("cust_bal"), _customer.id),
              (ValueMap{{"id", "c1"}, {"bal", 3000}, {"points", 4}}));
    // The payment is marked as applied by a row keyed "cp:" plus the entry id.
    EXPECT_TRUE(mainGet(QStringLiteral("applied"), QStringLiteral("cp:") + cash.id).has_value());

    // By card, with no shift: the account moves, the drawer does not; paying more than is owed
    // leaves the customer in credit.
    _clock.advance(1000);
    const LedgerEntry card =
        _engine->customerPayment(_actor, _customer, 4000, QStringLiteral("card"), std::nullopt);
    // The card payment takes the next number, so the CP counter counts every customer payment
    // whatever its method.
    EXPECT_EQ(card.ref, "CP-000002");
    EXPECT_FALSE(ledgerGet(now, QStringLiteral("cash_moves"), card.id + QStringLiteral(":cash")).has_value());
    EXPECT_EQ(_catalog->balanceOf(_customer.id), -1000);
    // Both payments reach the month's journal under the same kind, whether cash or card.
    EXPECT_EQ(journalKinds(now), (QStringList{"cust_payment", "cust_payment"}));
    const QList<ValueMap> audit = ledgerAll(now, QStringLiteral("audit"));
    // The first audit row belongs to the cash payment; its detail is the customer's name followed
    // by the amount written as 50.00.
    EXPECT_EQ(audit.first().value(u"action").asText(), QStringLiteral("cust_payment"));
    EXPECT_EQ(audit.first().value(u"detail").asText(), _customer.name + QStringLiteral(" 50.00"));
}

// A supplier pays 120.00 from the drawer, then 30.00 and 0.01 not from it. Supplier payments also
// post negative, so the balance ends at -12000 - 3000 - 1 = -15001.
TEST_F(PartiesTest, SupplierPaymentsFromTheDrawerOrNot) {
    const qint64 now = _clock.nowMs();
    const LedgerEntry drawer = _engine->supplierPayment(_actor, _supplier, 12000, true, _shift);
    EXPECT_EQ(drawer, (LedgerEntry{.id = drawer.id,
                                   .ts = now,
                                   .partyId = _supplier.id,
                                   .partyName = _supplier.name,
                                   .kind = QStringLiteral("sup_payment"),
                                   .amount = -12000,
                                   .ref = "SP-000001"}));
    EXPECT_EQ(*ledgerGet(now, QStringLiteral("sup_ledger"), drawer.id), drawer.toMap());
    // Unlike a customer payment, this drawer move is negative, -12000, because the money leaves
    // the drawer.
    EXPECT_EQ(*ledgerGet(now, QStringLiteral("cash_moves"), drawer.id + QStringLiteral(":cash")),
              (data::CashMove{.id = drawer.id + QStringLiteral(":cash"),
                              .ts = now,
                              .shiftId = _shift.id,
                              .type = QStringLiteral("sup_payment"),
                              .amount = -12000,
                              .ref = "SP-000001",
                              .note = _supplier.name,
                              .userName = _actor.name}
                   .toMap()));
    _clock.advance(1000);
    // From the safe: a shift given or not, no drawer move.
    const LedgerEntry safe = _engine->supplierPayment(_actor, _supplier, 3000, false, _shift);
    EXPECT_EQ(safe.ref, "SP-000002");
    EXPECT_FALSE(ledgerGet(now, QStringLiteral("cash_moves"), safe.id + QStringLiteral(":cash")).has_value());
    // A payment not taken from the drawer needs no shift, and it still takes the next SP number.
    EXPECT_EQ(_engine->supplierPayment(_actor, _supplier, 1, false, std::nullopt).ref, "SP-000003");
    EXPECT_EQ(_catalog->supplierBalance(_supplier.id), -15001);
    // All three payments are journaled, whether from the drawer or not.
    EXPECT_EQ(journalKinds(now), (QStringList{"sup_payment", "sup_payment", "sup_payment"}));
    EXPECT_EQ(ledgerAll(now, QStringLiteral("audit")).first().value(u"detail").asText(),
              _supplier.name + QStringLiteral(" 120.00"));
}

// Each case is built so that the refusal it expects is the first one reached. A zero amount with
// no shift gets the amount message, which shows the amount is checked before the shift.
TEST_F(PartiesTest, PaymentRefusalsInOrderWriteNothingAndTakeNoNumber) {
    const QString zero = i18n::tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر"));
    const QString shift = i18n::tr(QStringLiteral("افتح وردية الأول"));
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const Case cases[] = {
        {"customer: 0, before the shift",
         [&] { _engine->customerPayment(_actor, _customer, 0, QStringLiteral("cash"), std::nullopt); }, zero},
        {"customer: negative",
         [&] { _engine->customerPayment(_actor, _customer, -1, QStringLiteral("card"), _shift); }, zero},
        {"customer: cash without a shift",
         [&] { _engine->customerPayment(_actor, _customer, 100, QStringLiteral("cash"), std::nullopt); },
         shift},
        {"supplier: 0, before the shift",
         [&] { _engine->supplierPayment(_actor, _supplier, 0, true, std::nullopt); }, zero},
        {"supplier: drawer without a shift",
         [&] { _engine->supplierPayment(_actor, _supplier, 100, true, std::nullopt); }, shift},
    };
    shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // refusal runs the call and returns the message it was refused with, or "<accepted>" when
        // the call goes through.
        EXPECT_EQ(refusal(c.call), c.message);
    }
    // None of the refusals signals, takes a CP or SP number, or creates a month file.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(seq("cp"), 0);
    EXPECT_EQ(seq("sp"), 0);
    EXPECT_TRUE(_db->months().isEmpty());
}

// Adjustments of 250.00, 0 and -70.00 each post, the zero one included. The running balance is
// 25000, 25000, then 18000, with one signal each.
TEST_F(PartiesTest, BalanceAdjustmentsOfAnySignArePosted) {
    const qint64 amounts[] = {25000, 0, -7000};
    qint64 balance = 0;
    for (const qint64 amount : amounts) {
        SCOPED_TRACE(amount);
        // Each adjustment gets its own second, so every entry has a distinct time.
        _clock.advance(1000);
        shoptest::SignalCount spy(_engine.get(), &services::Engine::changed);
        _engine->adjustCustomerBalance(_customer, amount, _actor);
        EXPECT_EQ(spy.count(), 1);
        balance += amount;
        EXPECT_EQ(_catalog->balanceOf(_customer.id), balance);
        const LedgerEntry entry =
            LedgerEntry::fromMap(ledgerAll(_clock.nowMs(), QStringLiteral("cust_ledger")).last());
        // An adjustment keeps its signed amount as given, takes no reference number and carries a
        // fixed note.
        EXPECT_EQ(entry, (LedgerEntry{.id = entry.id,
                                      .ts = _clock.nowMs(),
                                      .partyId = _customer.id,
                                      .partyName = _customer.name,
                                      .kind = QStringLiteral("adjust"),
                                      .amount = amount,
                                      .ref = {},
                                      .note = i18n::tr(QStringLiteral("رصيد افتتاحي / تسوية"))}));
        // The applied marker of an adjustment is keyed "ca:" plus the entry id, separate from the
        // "cp:" of payments.
        EXPECT_TRUE(mainGet(QStringLiteral("applied"), QStringLiteral("ca:") + entry.id).has_value());
        const ValueMap audit = ledgerAll(_clock.nowMs(), QStringLiteral("audit")).last();
        EXPECT_EQ(audit.value(u"action").asText(), QStringLiteral("cust_adjust"));
        // The audit detail writes the amount through core::fmtMoney, whatever its sign.
        EXPECT_EQ(audit.value(u"detail").asText(), _customer.name + u' ' + core::fmtMoney(amount));
    }
    EXPECT_TRUE(journalKinds(_clock.nowMs()).isEmpty());  // corrections are not journaled
}

// A statement reads every month file there is, also months that recovery no longer looks at,
// and leaves out other parties.
TEST_F(PartiesTest, StatementsGatherEveryMonthOldestFirst) {
    // Five moments in five months, out of order. Each pass writes c1's card payment, an adjustment
    // for c2 and adjustments for the two look-alike ids, then a supplier payment one second later.
    const char* months[] = {"2025-10-15T09:00:00", "2026-03-02T09:00:00", "2025-12-01T09:00:00",
                            "2026-01-20T09:00:00", "2026-02-28T23:59:00"};
    QList<qint64> custTimes, supTimes;
    for (const char* m : months) {
        _clock.set(cairo(m));
        _engine->customerPayment(_actor, _customer, 100, QStringLiteral("card"), std::nullopt);
        _engine->adjustCustomerBalance(_other, 50, _actor);
        // Ids that a plain text search would confuse with c1's or that the file escapes.
        for (const char* id : {"c10", "c\"1\\"})
            _engine->adjustCustomerBalance(Customer{.id = QString::fromUtf8(id), .name = QStringLiteral("x")}, 7,
                                           _actor);
        // Only c1's payment time is kept for the customer; the other parties' entries must stay
        // out of its statement.
        custTimes.append(_clock.nowMs());
        _clock.advance(1000);
        _engine->supplierPayment(_actor, _supplier, 200, false, std::nullopt);
        supTimes.append(_clock.nowMs());
    }
    // A goods receipt brings the supplier's invoice and payment entries in a month of its own.
    _clock.set(cairo("2026-03-04T12:00:00"));
    // Receives 2 pieces of A at 10.00 with 5.00 paid, which writes a purchase entry and a payment
    // entry for the supplier, both at p.ts. Since 2026-03-04 is later than every supplier payment,
    // these two are appended after the sort.
    const data::Purchase p = _engine->receivePurchase(
        &_owner, {data::PurchaseLine{.productId = "A", .name = "A", .qty = 2000, .unitCost = 1000}}, 500,
        false, std::nullopt, _supplier);
    // A credit sale of the customer written by a sale, in the month before.
    _clock.set(cairo("2026-02-10T10:00:00"));
    // A stored credit limit of 1,000.00 lets the 15.00 credit sale through; the sale writes a
    // sale_credit entry into February's month.
    _customer.creditLimit = 100000;
    putMain(QStringLiteral("customers"), _customer.id, _customer.toMap());
    // One line L1: 1000 thousandths (one piece) of A at 15.00, with 0 as its last field.
    const services::CartTotals totals =
        services::calcCart({services::CartLine{QStringLiteral("L1"),
                                               _catalog->products().value(QStringLiteral("A")), 1000, 1500, 0}},
                           *_settings, {});
    _engine->commitSale(_actor, totals, {data::Payment{QStringLiteral("credit"), 1500, {}}}, _shift, {},
                        _customer);
    custTimes.append(_clock.nowMs());
    // Sorted, the customer times run October, December, January, the credit sale of 10 February,
    // 28 February and 2 March. The statement's entry at index 3 is therefore the sale.
    std::sort(custTimes.begin(), custTimes.end());
    std::sort(supTimes.begin(), supTimes.end());
    supTimes.append(p.ts);
    supTimes.append(p.ts);
    // The moments fall into 2025-10, 2025-12, 2026-01, 2026-02 and 2026-03.
    EXPECT_EQ(_db->months().size(), 5);

    // Collects each entry's timestamp so that a statement can be compared, in order, with the
    // expected times.
    const auto times = [](const QList<LedgerEntry>& entries) {
        QList<qint64> out;
        for (const LedgerEntry& e : entries) out.append(e.ts);
        return out;
    };
    const QList<LedgerEntry> customer = _engine->customerLedger(_customer.id);
    EXPECT_EQ(times(customer), custTimes);
    for (const LedgerEntry& e : customer) EXPECT_EQ(e.partyId, _customer.id);
    // Oldest first: the first entry is October's payment, the first ever posted, numbered
    // CP-000001.
    EXPECT_EQ(customer.first().ref, "CP-000001");
    EXPECT_EQ(customer[3].kind, QStringLiteral("sale_credit"));
    const QList<LedgerEntry> supplier = _engine->supplierLedger(_supplier.id);
    EXPECT_EQ(times(supplier), supTimes);
    EXPECT_EQ(supplier[supplier.size() - 2].kind, QStringLiteral("purchase"));
    EXPECT_EQ(supplier.last().amount, -500);
    qint64 owed = 0;
    for (const LedgerEntry& e : supplier) owed += e.amount;
    // The five payments, the purchase entry and the receipt's -500 add up to the catalog's
    // supplier balance.
    EXPECT_EQ(owed, _catalog->supplierBalance(_supplier.id));
    // c2 got one adjustment per pass, five in all.
    EXPECT_EQ(_engine->customerLedger(_other.id).size(), 5);
    // The id holding a quote and a backslash matches only its own five adjustments, never c1's
    // entries.
    EXPECT_EQ(_engine->customerLedger(QStringLiteral("c\"1\\")).size(), 5);
    EXPECT_TRUE(_engine->customerLedger(QStringLiteral("nobody")).isEmpty());

    // After a restart the months are read from their files, none of them loaded, and answer alike.
    restart();
    EXPECT_EQ(_engine->customerLedger(_customer.id), customer);
    EXPECT_EQ(_engine->supplierLedger(_supplier.id), supplier);
    EXPECT_EQ(_engine->customerLedger(QStringLiteral("c\"1\\")).size(), 5);
    EXPECT_EQ(_engine->customerLedger(QStringLiteral("c10")).size(), 5);
    // Answering the statements opened no month database: the factory still reports null for each
    // month's path.
    for (const QString& month : _db->months())
        EXPECT_EQ(_factory->openedDatabase(_db->dir() + QStringLiteral("/ledger/") + month + QStringLiteral(".db")),
                  nullptr)
            << qPrintable(month);
}

}  // namespace
