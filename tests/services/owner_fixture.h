// A shop with its users' service loaded and an owner, for the rules that ask who acts.
#pragma once

#include "services/people/auth.h"
#include "shop_fixture.h"

#include <memory>

namespace shoptest {

class OwnerFixture : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        i18n::setAppLang("ar");
        _auth = std::make_unique<services::Auth>(*_db, platform::Clock::instance());
        _auth->load();
        _owner = _auth->saveUser(_auth->newUser(u8("المالك"), "owner"), "9999", {});
    }
    void TearDown() override {
        _auth.reset();
        ShopFixture::TearDown();
    }
    // A cashier holding perms, saved by the owner.
    data::AppUser user(const QString& name, const QString& pin, const QStringList& perms) {
        data::AppUser u = _auth->newUser(name, "cashier");
        u.perms = perms;
        return _auth->saveUser(u, pin, _owner.id);
    }

    std::unique_ptr<services::Auth> _auth;
    data::AppUser _owner;
};

}  // namespace shoptest
