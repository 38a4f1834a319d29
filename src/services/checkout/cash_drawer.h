#pragma once
// Opening the cash drawer without a sale (the shell's drawer key). Whether the signed-in user may
// is decided here, for every face: only a holder of the "openDrawer" right. An opening that was
// allowed is audited as "drawer_no_sale" whatever the pulse did, since the drawer may have been
// opened by hand.
#include <QString>
#include <functional>
#include <optional>

namespace services {

class Auth;
class Engine;

// What opening the drawer answered.
struct DrawerResult {
    enum class Kind {
        Opened,   // the pulse was sent
        Failed,   // the pulse was not sent (message: why); the opening is audited still
        Refused,  // the user does not hold the right: no pulse, no audit (message)
    };
    Kind kind = Kind::Opened;
    QString message{};
};

class CashDrawer {
  public:
    // Sends the pulse: nothing when it was sent, else why not.
    using Kick = std::function<std::optional<QString>()>;

    // The users and the engine outlive this object; it keeps no state of its own.
    CashDrawer(const Auth& auth, Engine& engine);

    // Opens the drawer for the signed-in user through kick (none: no printer is connected).
    DrawerResult openWithoutSale(const Kick& kick);

  private:
    const Auth& _auth;
    Engine& _engine;
};

}  // namespace services
