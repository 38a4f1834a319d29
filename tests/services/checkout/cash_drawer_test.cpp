// Opening the drawer without a sale: only a holder of the drawer right; an allowed opening is
// audited whatever the pulse did, a refused one sends no pulse and writes nothing.
#include "services/checkout/cash_drawer.h"
#include "../owner_fixture.h"

namespace {

using services::CashDrawer;
using services::DrawerResult;
using shoptest::u8;

class CashDrawerTest : public shoptest::OwnerFixture {
  protected:
    void signIn(const QStringList& perms) {
        const QString pin = QString::number(1000 + ++_users);  // a PIN no other user has
        const data::AppUser u = user(u8("منى"), pin, perms);
        ASSERT_TRUE(_auth->login(u.id, pin).user);
    }

    int _users = 0;
};

TEST_F(CashDrawerTest, OnlyAHolderOpensItAndEveryOpeningIsAudited) {
    struct Case {
        const char* what;
        QStringList perms;
        std::optional<QString> pulse;  // what the kick answers
        bool printer;                  // a kick is given at all
        DrawerResult::Kind kind;
        QString message;
    };
    const Case cases[] = {
        {"a holder, sent", {"openDrawer"}, std::nullopt, true, DrawerResult::Kind::Opened, {}},
        {"a holder, not sent",
         {"openDrawer"},
         u8("الطابعة مش موجودة"),
         true,
         DrawerResult::Kind::Failed,
         u8("الطابعة مش موجودة")},
        {"a holder, no printer",
         {"openDrawer"},
         std::nullopt,
         false,
         DrawerResult::Kind::Failed,
         u8("الطابعة مش متوصلة")},
        {"without the right",
         {"sell"},
         std::nullopt,
         true,
         DrawerResult::Kind::Refused,
         u8("مفيش صلاحية لفتح الدرج")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(c.perms);
        int pulses = 0;
        CashDrawer::Kick kick;
        if (c.printer)
            kick = [&] {
                ++pulses;
                return c.pulse;
            };
        const auto drawerLines = [&] {
            return auditActions(_clock.nowMs()).count(QStringLiteral("drawer_no_sale"));
        };
        const qsizetype before = drawerLines();
        const DrawerResult got = CashDrawer(*_auth, *_engine).openWithoutSale(kick);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.message, c.message);
        const bool refused = c.kind == DrawerResult::Kind::Refused;
        EXPECT_EQ(pulses, c.printer && !refused ? 1 : 0);
        EXPECT_EQ(drawerLines(), before + (refused ? 0 : 1));
        _auth->logout();
    }
}

}  // namespace
