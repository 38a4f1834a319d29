// Every door that posts, once its documents reached the ledger: the posting is stored. What fails
// after that is either housekeeping (the pending record's removal), which no caller hears of,
// or the effects themselves, which complete later; either way the posting leaves the same audit
// and journal lines, and the same change signal, as one completed at once, and a start applies
// nothing twice.
#include "core/bidi_text.h"
#include "one_product_shop.h"
#include "services/errors/error_words.h"

#include <functional>
#include <ostream>

namespace {

enum class Door { Sale, Return, Void, CustomerPayment, SupplierPayment, Purchase, StockCount, BalanceAdjustment };

struct DoorCase {
    Door door;
    const char* name;
};

const DoorCase kDoors[] = {
    {Door::Sale, "sale"},
    {Door::Return, "return without invoice"},
    {Door::Void, "void"},
    {Door::CustomerPayment, "customer payment"},
    {Door::SupplierPayment, "supplier payment"},
    {Door::Purchase, "goods receipt"},
    {Door::StockCount, "stock adjustment"},
    {Door::BalanceAdjustment, "customer balance adjustment"},
};

// What a posting leaves behind it besides its documents and effects.
struct Trail {
    QStringList audits;
    QStringList journal;
    int changed = 0;
    bool operator==(const Trail&) const = default;
};

void PrintTo(const Trail& t, std::ostream* os) {
    *os << "audits [" << t.audits.join(u',').toStdString() << "] journal [" << t.journal.join(u',').toStdString()
        << "] changed " << t.changed;
}

class StoredPostingTest : public shoptest::OneProductShop {
  protected:
    void SetUp() override {
        OneProductShop::SetUp();
        _db->currentLedger();  // open already: the faults must hit the posting, not the ledger's open
    }

    // Makes ready what the door needs (a sale to void) and answers its posting.
    std::function<void()> doorFor(Door door) {
        const data::Product a = _catalog->products().value(QStringLiteral("A"));
        switch (door) {
            case Door::Sale:
                return [this] { sell(); };
            case Door::Return:
                return [this, a] {
                    const data::SaleLine line{.productId = a.id, .name = a.name, .qty = 1000, .unitPrice = a.price,
                                              .gross = a.price, .net = a.price};
                    _engine->commitReturn(_actor, {line}, {data::Payment{QStringLiteral("cash"), a.price}}, _shift);
                };
            case Door::Void:
                return [this, sale = sell()]() mutable {
                    _engine->voidSale(sale, QStringLiteral("غلط"), _actor, _shift);
                };
            case Door::CustomerPayment:
                return [this] { _engine->customerPayment(_actor, _customer, 5000, QStringLiteral("cash"), _shift); };
            case Door::SupplierPayment:
                return [this] { _engine->supplierPayment(_actor, _supplier, 5000, true, _shift); };
            case Door::Purchase:
                return [this, a] {
                    const data::PurchaseLine line{.productId = a.id, .name = a.name, .qty = 2000, .unitCost = 1200};
                    _engine->receivePurchase(&_owner, {line}, 0, false, std::nullopt, _supplier);
                };
            case Door::StockCount:
                return [this, a] { _engine->adjustStock(_actor, a, QStringLiteral("جرد"), 1000); };
            case Door::BalanceAdjustment:
                return [this] { _engine->adjustCustomerBalance(_customer, 30000, _actor); };
        }
        return {};
    }

    // The trail post leaves: the audit actions and journal kinds it adds, and its change signals.
    // Answers also whether it threw PostingIncomplete (effects waiting).
    std::pair<Trail, bool> trailOf(const std::function<void()>& post) {
        // Audit lines are kept in time order: a later posting's lines come after those before.
        _clock.advance(1000);
        const qint64 now = _clock.nowMs();
        const qsizetype audits = auditActions(now).size();
        const qsizetype journal = journalKinds(now).size();
        shoptest::SignalCount changed(_engine.get(), &services::Engine::changed);
        bool incomplete = false;
        try {
            post();
        } catch (const services::PostingIncomplete& e) {
            EXPECT_EQ(e.ioKind(), platform::IoErrorKind::DiskFull);
            incomplete = true;
        }
        return {Trail{auditActions(now).mid(audits), journalKinds(now).mid(journal), changed.count()}, incomplete};
    }

    qsizetype pendingRecords() { return ledgerAll(_clock.nowMs(), QStringLiteral("pending")).size(); }
    // What the postings moved: A's level, the customer's and the supplier's balances.
    QList<qint64> balances() {
        const auto bal = [this](const char* store, const QString& id) {
            return mainGet(QString::fromLatin1(store), id).value_or(mireld::ValueMap()).value(u"bal").asInt();
        };
        return {level(), bal("cust_bal", _customer.id), bal("sup_bal", _supplier.id)};
    }

    const data::Customer _customer{.id = QStringLiteral("c1"), .name = QStringLiteral("منى")};
    const data::Supplier _supplier{.id = QStringLiteral("s1"), .name = QStringLiteral("المورد")};
    const data::AppUser _owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
};

// The pending record's removal fails after the effects were applied: the posting answers as
// done, with its whole trail; the record is only tidied by the next start, which changes nothing.
TEST_F(StoredPostingTest, ARemovalThatFailsAfterTheEffectsLeavesEveryDoorDone) {
    for (const DoorCase& c : kDoors) {
        SCOPED_TRACE(c.name);
        const Trail atOnce = trailOf(doorFor(c.door)).first;
        const auto post = doorFor(c.door);
        const auto id = shoptest::refuseOnce(*_engine, _fs, shoptest::Refused::Tidying);
        const auto [trail, incomplete] = trailOf(post);
        _fs.clear();
        ASSERT_FALSE(id->isEmpty());
        EXPECT_FALSE(incomplete);
        EXPECT_EQ(trail, atOnce);
        EXPECT_TRUE(mainGet(QStringLiteral("applied"), *id).has_value());
        EXPECT_TRUE(ledgerGet(_clock.nowMs(), QStringLiteral("pending"), *id).has_value());
        EXPECT_TRUE(_engine->recoveryProblem().isEmpty());
    }
    const QList<qint64> before = balances();
    restart();
    _engine->init();
    EXPECT_EQ(pendingRecords(), 0);
    EXPECT_EQ(balances(), before);
}

// The effects' write fails: the posting is stored, says so (PostingIncomplete) and leaves the
// trail of one completed at once; completing it (as the next posting does first) and a start
// write no line again and apply nothing twice.
TEST_F(StoredPostingTest, APostingCompletedLateLeavesTheTrailOfOneCompletedAtOnce) {
    for (const DoorCase& c : kDoors) {
        SCOPED_TRACE(c.name);
        const Trail atOnce = trailOf(doorFor(c.door)).first;
        const auto post = doorFor(c.door);
        shoptest::refuseOnce(*_engine, _fs, shoptest::Refused::Effects);
        const auto [trail, incomplete] = trailOf(post);
        EXPECT_TRUE(incomplete);
        EXPECT_EQ(trail, atOnce);
        EXPECT_EQ(pendingRecords(), 1);

        const Trail completing = trailOf([this] { EXPECT_TRUE(_engine->retryRecovery()); }).first;
        EXPECT_TRUE(completing.audits.isEmpty());
        EXPECT_TRUE(completing.journal.isEmpty());
        EXPECT_EQ(pendingRecords(), 0);
    }
    const qint64 now = _clock.nowMs();
    const QStringList audits = auditActions(now), journal = journalKinds(now);
    const QList<qint64> before = balances();
    restart();
    _engine->init();
    EXPECT_EQ(auditActions(now), audits);
    EXPECT_EQ(journalKinds(now), journal);
    EXPECT_EQ(balances(), before);
}

// Every door that waits says so in one sentence; a sale, a return and a void name the invoice the
// ledger holds, so the person can find it and the receipt can be printed for it.
TEST_F(StoredPostingTest, AWaitingPostingIsSaidInOneSentenceNamingItsInvoice) {
    const auto words = [](const QString& no) {
        const QString trouble = i18n::tr(QStringLiteral("الديسك مليان"));
        if (no.isEmpty())
            return i18n::trf(
                QStringLiteral("اتسجلت ولسه ما اكتملتش ({0}): هتكمل لوحدها مع العملية الجاية لما "
                               "الديسك يشتغل، متدخلهاش تاني"),
                {trouble});
        return i18n::trf(QStringLiteral("الفاتورة {0} اتسجلت ولسه ما اكتملتش ({1}): هتكمل لوحدها مع العملية "
                                        "الجاية لما الديسك يشتغل، متدخلهاش تاني"),
                         {core::isolated(no), trouble});
    };
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        i18n::setAppLang(lang);
        for (const DoorCase& c : kDoors) {
            SCOPED_TRACE(lang.toStdString() + " " + c.name);
            _clock.advance(1000);  // the door's sale the newest of the ledger
            const auto post = doorFor(c.door);
            shoptest::refuseOnce(*_engine, _fs, shoptest::Refused::Effects);
            QString said;
            try {
                post();
                ADD_FAILURE() << "completed at once";
            } catch (const services::PostingIncomplete& e) {
                said = services::storedPostingWords(e);
            }
            _fs.clear();
            EXPECT_TRUE(_engine->retryRecovery());
            const bool isSale = c.door == Door::Sale || c.door == Door::Return || c.door == Door::Void;
            // The newest sale of the ledger is the one this door stored (a void rewrites its sale).
            const QList<data::Sale> sales = _engine->salesBetween(0, _clock.nowMs() + 1000, true);
            ASSERT_FALSE(sales.isEmpty());
            EXPECT_EQ(said, words(isSale ? sales.first().no : QString()));
        }
    }
    i18n::setAppLang(QStringLiteral("ar"));
}

}  // namespace
