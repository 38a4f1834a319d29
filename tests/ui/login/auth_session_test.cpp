// Supervisor approval over the real users service and a real data folder: the approver's
// audit line lands in this month's ledger, and the device's approval lock keeps the pad shut.
#include "ui/login/auth_session.h"
#include "../ui_fixture.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "services/people/auth.h"
#include "ui/dialogs/approval.h"
#include "ui/widgets/num_pad.h"

namespace {

class AuthSessionTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _db = data::Db::openAt(_tmp.path() + "/data", mireld::databaseFactoryIo());
        _auth = std::make_unique<services::Auth>(*_db, platform::Clock::instance());
        _auth->load();
        _auth->saveUser(_auth->newUser("Owner", "owner"), "2468", {});
        _session = std::make_unique<ui::AuthSession>(*_auth, *_db);
        _root.resize(800, 600);
        _root.show();
    }
    void TearDown() override {
        _session.reset();
        UiTest::TearDown();
        _db->close();
    }
    QWidget* dialog() { return uitest::topLevel("approvalDialog"); }
    // Types the PIN into the open approval dialog and presses Enter.
    void enterPin(const QString& pin) {
        uitest::typeText(dialog(), pin);
        QTest::keyClick(dialog(), Qt::Key_Return);
    }

    QWidget _root;
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::Auth> _auth;
    std::unique_ptr<ui::AuthSession> _session;
};

TEST_F(AuthSessionTest, ApprovalIsAuditedInTheLedgerBeforeItIsAnswered) {
    auto task = ui::askApproval(&_root, *_session, "void", "إلغاء فاتورة");
    enterPin("2468");
    const auto approver = uitest::answer(task);
    ASSERT_TRUE(approver.has_value());
    EXPECT_EQ(approver->name, "Owner");
    const auto audits = data::dbAll(*_db->currentLedger(), data::st("audit"));
    ASSERT_EQ(audits.size(), 1);
    EXPECT_EQ(audits.front().value(u"action").asText(), "approval");
    EXPECT_EQ(audits.front().value(u"detail").asText(), "void — Owner — إلغاء فاتورة");
}

TEST_F(AuthSessionTest, FiveWrongPinsLockThePadForFiveMinutes) {
    auto task = ui::askApproval(&_root, *_session, "void", "سبب");
    for (int i = 0; i < 5; ++i) {
        enterPin("1111");
    }
    auto* pad = uitest::child<ui::NumPad>(dialog(), "numPad");
    EXPECT_FALSE(pad->isEnabled());
    EXPECT_EQ(_session->approvalsLockedUntil(), _clock.nowMs() + services::Auth::kLockMs);
    _clock.advance(services::Auth::kLockMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pad->isEnabled(); }, 60000));
    enterPin("2468");
    EXPECT_TRUE(uitest::answer(task).has_value());
}

// A forced approval (a discount over the user's own limit) opens even for a holder of the right,
// and that user's own PIN approves it: the owner who runs the shop alone gives a discount above
// 5 %. For a right the user lacks its own PIN is refused and another holder's approves.
TEST_F(AuthSessionTest, AForcedApprovalTakesTheOwnPinOfAHolderOnly) {
    data::AppUser cashier = _auth->newUser("Cashier", "cashier");
    cashier.perms.append("discount");
    const QString owner = _auth->users().first().id;
    cashier = _auth->saveUser(cashier, "1357", owner);
    const struct {
        const char* who;
        const char* perm;
        const char* ownPin;
        const char* approver;  // nullptr: the own PIN is refused, the owner's approves
    } cases[] = {
        {"owner", "discount", "2468", "Owner"},
        {"cashier", "discount", "1357", "Cashier"},
        {"cashier", "voidSale", "1357", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.perm);
        const bool asOwner = std::string(c.who) == "owner";
        const data::AppUser& user = asOwner ? _auth->users().first() : cashier;
        ASSERT_TRUE(_auth->login(user.id, c.ownPin).user);
        auto task = ui::askApproval(&_root, *_session, c.perm, "خصم فوق الحد", true);
        ASSERT_NE(dialog(), nullptr);  // forced: asked even of a holder
        enterPin(c.ownPin);
        if (!c.approver) {
            ASSERT_NE(dialog(), nullptr);
            EXPECT_EQ(uitest::child<QLabel>(dialog(), "approvalError")->text(),
                      "الموافقة لازم تكون من مستخدم تاني");
            enterPin("2468");
        }
        ASSERT_EQ(dialog(), nullptr)
            << uitest::child<QLabel>(dialog(), "approvalError")->text().toStdString();
        const auto approver = uitest::answer(task);
        ASSERT_TRUE(approver.has_value());
        EXPECT_EQ(approver->name, c.approver ? c.approver : "Owner");
        // The line names the signed-in user as the one who asked.
        const QString detail = QString::fromLatin1(c.perm) + " — " + approver->name + " — خصم فوق الحد";
        int lines = 0;
        for (const auto& line : data::dbAll(*_db->currentLedger(), data::st("audit")))
            if (line.value(u"action").asText() == "approval" && line.value(u"detail").asText() == detail) {
                EXPECT_EQ(line.value(u"userId").asText(), user.id);
                ++lines;
            }
        EXPECT_EQ(lines, 1);
    }
}

TEST_F(AuthSessionTest, BusinessDataIsProductsOrAnyLedger) {
    EXPECT_TRUE(_session->hasUsers());
    EXPECT_FALSE(_session->hasBusinessData());
    data::dbPut(_db->main(), data::st("products"), "p1", {{"id", "p1"}});
    EXPECT_TRUE(_session->hasBusinessData());
    data::dbDel(_db->main(), data::st("products"), "p1");
    EXPECT_FALSE(_session->hasBusinessData());
    _db->currentLedger();
    EXPECT_TRUE(_session->hasBusinessData());
}

}  // namespace
