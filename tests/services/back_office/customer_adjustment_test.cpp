// Who confirms an adjustment of a customer's account: a holder of the customers right with its
// own PIN, anyone else with another holder's; every refusal writes nothing. An adjustment the
// ledger holds is answered as stored, whatever the disk refuses after.
#include "services/back_office/customer_adjustment.h"
#include "../owner_fixture.h"

namespace {

using services::AdjustmentResult;
using services::CustomerAdjustment;

using shoptest::u8;

class CustomerAdjustmentTest : public shoptest::OwnerFixture {
  protected:
    void SetUp() override {
        OwnerFixture::SetUp();
        _holder = user(u8("منى"), "1111", {"customers"});
        _clerk = user(u8("علي"), "2222", {"sell"});
        _catalog->saveCustomer(_customer);
    }
    CustomerAdjustment rule() { return CustomerAdjustment(*_auth, *_engine); }

    data::AppUser _holder, _clerk;
    data::Customer _customer{.id = "c1", .name = u8("أحمد")};
};

TEST_F(CustomerAdjustmentTest, AHolderConfirmsItselfOthersNeedAnotherHolder) {
    struct Case {
        const char* what;
        data::AppUser* signedIn;
        data::AppUser* approver;
        qint64 amount;
        QString refusal;  // empty: posted
    };
    const QString otherUser = u8("الموافقة لازم تكون من مستخدم تاني");
    const Case cases[] = {
        {"the owner alone, with its own PIN", &_owner, &_owner, 5000, {}},
        {"a holder with its own PIN", &_holder, &_holder, -1000, {}},
        {"a holder with the owner's PIN", &_holder, &_owner, 250, {}},
        {"a clerk with its own PIN", &_clerk, &_clerk, 700, otherUser},
        {"a clerk with a holder's PIN", &_clerk, &_holder, 700, {}},
        {"nothing to adjust", &_owner, &_owner, 0, u8("المبلغ لازم يكون أكبر من صفر")},
    };
    qint64 balance = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _auth->logout();
        const QString pin = c.signedIn == &_owner ? "9999" : c.signedIn == &_holder ? "1111" : "2222";
        ASSERT_TRUE(_auth->login(c.signedIn->id, pin).user);
        EXPECT_EQ(rule().confirmation(), c.signedIn == &_clerk ? CustomerAdjustment::Confirmation::AnotherUser
                                                               : CustomerAdjustment::Confirmation::OwnPin);
        const AdjustmentResult r = rule().adjust(_customer, c.amount, *c.approver);
        EXPECT_EQ(r.message, c.refusal);
        EXPECT_EQ(r.kind, c.refusal.isEmpty() ? AdjustmentResult::Kind::Posted : AdjustmentResult::Kind::Refused);
        if (c.refusal.isEmpty()) balance += c.amount;
        EXPECT_EQ(_catalog->balanceOf("c1"), balance);
    }
    // An approver without the right is refused whoever asks.
    ASSERT_TRUE(_auth->login(_holder.id, "1111").user);
    EXPECT_EQ(rule().adjust(_customer, 100, _clerk).message, u8("مفيش صلاحية (customers)"));
    EXPECT_EQ(_catalog->balanceOf("c1"), balance);
}

// Once its line is in the ledger the adjustment is stored: a refusal of the disk that comes
// after it is no refusal of the adjustment. Waiting effects are said as the other postings say
// them, and the next posting applies them, once.
TEST_F(CustomerAdjustmentTest, AnAdjustmentTheLedgerHoldsIsAnsweredAsStored) {
    ASSERT_TRUE(_auth->login(_owner.id, "9999").user);
    _db->currentLedger();  // open already: the faults must hit the adjustment
    struct Case {
        const char* what;
        shoptest::Refused refused;
        AdjustmentResult::Kind kind;
        qint64 balance;  // right after
    };
    const Case cases[] = {
        {"its tidying refused", shoptest::Refused::Tidying, AdjustmentResult::Kind::Posted, 5000},
        {"its effects refused", shoptest::Refused::Effects, AdjustmentResult::Kind::Stored, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shoptest::refuseOnce(*_engine, _fs, c.refused);
        const AdjustmentResult r = rule().adjust(_customer, 5000, _owner);
        _fs.clear();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, c.kind == AdjustmentResult::Kind::Stored
                                 ? u8("اتسجلت ولسه ما اكتملتش (الديسك مليان): هتكمل لوحدها مع العملية الجاية لما "
                                      "الديسك يشتغل، متدخلهاش تاني")
                                 : QString());
        EXPECT_EQ(_catalog->balanceOf("c1"), c.balance);
    }
    EXPECT_EQ(_engine->customerLedger("c1").size(), 2);
    EXPECT_EQ(rule().adjust(_customer, 100, _owner).kind, AdjustmentResult::Kind::Posted);
    EXPECT_EQ(_catalog->balanceOf("c1"), 10100);
}

}  // namespace
