// Who may post the back office's receipts and expenses is the engine's to decide, for every
// screen: the holder of the right or an owner; anyone else is refused in the right's words
// before anything is written.
#include "../shop_fixture.h"
#include "data/app_user.h"
#include "data/supplier.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"

#include <optional>

namespace {

using data::AppUser;
using shoptest::u8;

// The engine has no form of these postings that skips the check: none takes a bare Actor, which
// carries no rights, so no screen can pick an unchecked one.
template <typename Who>
concept ReceivesGoodsAs = requires(services::Engine& engine, const Who& who) {
    engine.receivePurchase(who, QList<data::PurchaseLine>{}, 0, false, std::nullopt, std::nullopt);
};
template <typename Who>
concept RecordsExpensesAs = requires(services::Engine& engine, const Who& who) {
    engine.addExpense(who, 0, QString(), false, QString(), std::nullopt);
};
static_assert(ReceivesGoodsAs<const AppUser*> && RecordsExpensesAs<const AppUser*>);
static_assert(!ReceivesGoodsAs<services::Actor> && !RecordsExpensesAs<services::Actor>);

class BackOfficeRightsTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        i18n::setAppLang("ar");
        addProduct(shoptest::product(QStringLiteral("A"), 1500, 1000));
    }
    // Everything a refused posting must leave as it was.
    QList<qsizetype> written() {
        const qint64 now = _clock.nowMs();
        return {ledgerAll(now, QStringLiteral("purchases")).size(), ledgerAll(now, QStringLiteral("expenses")).size(),
                ledgerAll(now, QStringLiteral("audit")).size(), mainAll(QStringLiteral("seq")).size(),
                mainAll(QStringLiteral("levels")).size()};
    }
};

TEST_F(BackOfficeRightsTest, OnlyTheRightsHolderOrAnOwnerPosts) {
    const data::Supplier supplier{.id = QStringLiteral("s1"), .name = u8("شركة النيل")};
    const struct {
        const char* name;
        QString right;
        // Posts as user; answers the name the posting was stored under.
        std::function<QString(const AppUser*)> post;
    } postings[] = {
        {"a goods receipt", services::perm::kPurchases,
         [&](const AppUser* user) {
             const data::PurchaseLine line{.productId = "A", .name = u8("صنف A"), .qty = 2000, .unitCost = 900};
             return _engine->receivePurchase(user, {line}, 0, false, std::nullopt, supplier).userName;
         }},
        {"an expense", services::perm::kExpenses,
         [&](const AppUser* user) {
             return _engine->addExpense(user, 700, u8("كهربا"), false, {}, std::nullopt).userName;
         }},
    };
    for (const auto& posting : postings) {
        const AppUser holder{.id = "u1", .name = u8("سارة"), .role = "stock", .perms = {posting.right}};
        AppUser retired = holder;
        retired.active = false;
        const struct {
            const char* name;
            std::optional<AppUser> user;
            bool allowed;
        } users[] = {
            {"holds the right", holder, true},
            {"an owner", AppUser{.id = "o1", .name = u8("عم حسن"), .role = "owner", .perms = {}}, true},
            {"neither", AppUser{.id = "c1", .name = u8("منى"), .role = "cashier", .perms = {"sell"}}, false},
            {"an inactive holder", retired, false},
            {"nobody signed in", std::nullopt, false},
        };
        for (const auto& c : users) {
            SCOPED_TRACE(std::string(posting.name) + ", " + c.name);
            const AppUser* user = c.user ? &*c.user : nullptr;
            const QList<qsizetype> before = written();
            if (c.allowed) {
                EXPECT_EQ(posting.post(user), user->name);
                EXPECT_NE(written(), before);
                continue;
            }
            EXPECT_EQ(refusal([&] { posting.post(user); }), services::perm::refusalText(posting.right));
            EXPECT_EQ(written(), before);
        }
    }
    EXPECT_EQ(services::perm::refusalText(services::perm::kExpenses), u8("مفيش صلاحية لـ «المصروفات»"));
}

}  // namespace
