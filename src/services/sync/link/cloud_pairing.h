#pragma once
// Pairing this computer with the owner's phone, on the computer's side.
//
// The computer publishes an offer at pair/<code> with its own cloud account, then polls it;
// the owner's phone writes the member and device records and confirms on the offer. The
// cloud's rules keep the offer as the computer wrote it and bind the confirmation to the
// account that wrote it (its shop is that account's, its "owner" that account's e-mail); but
// anyone who read the code can confirm from a shop of their own, so the link is taken only
// when an owner here has seen the shop and account and approves. Only one offer exists at a
// time, and it lives in memory only: a computer switched off while its offer is confirmed
// stays unlinked.
#include "data/app_user.h"
#include "platform/io_error_kind.h"
#include "services/sync/rest/fb_config.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace cloud {
class FirebaseRest;
}  // namespace cloud
namespace platform {
class Clock;
}  // namespace platform

namespace services {

class AppSettings;
class Auth;

// What an owner-only action of the link (a code, an unlink, a revocation, another cloud project)
// answered. Whoever holds this computer's link reads the shop, so only an active owner's
// approval hands it on or ends it.
struct LinkResult {
    enum class Kind {
        Done,
        Refused,    // nothing done (message: why)
        Failed,     // tried and failed (message: the owner's failure text)
        NotStored,  // a settings write failed, nothing changed (message: its error in words, storage: its kind)
    };
    Kind kind = Kind::Done;
    QString message{};
    platform::IoErrorKind storage = platform::IoErrorKind::None;

    bool done() const { return kind == Kind::Done; }
};

// The pairing offer this computer shows, from its publication to its outcome.
struct PairSession {
    QString code;
    QString payload;     // the QR text
    qint64 createdAt = 0;  // local clock, ms
    // "waiting", "confirm" (a phone confirmed; an owner of this shop must approve it here),
    // "done" or "expired".
    QString state;
    // Said to the owner beside the offer: a new device account was made because the stored one
    // could not be opened on this computer. Empty otherwise.
    QString note;
    // From the confirmation: the shop, what the phone named this computer and its branch, the
    // shop's name as the phone sent it, and the e-mail of the account that confirmed, which
    // the cloud's rules bind to that account (what the owner checks before approving).
    QString shop{};
    QString deviceName{};
    QString branch{};
    QString shopName{};
    QString owner{};
};

class CloudPairing : public QObject {
    Q_OBJECT

  public:
    // Nothing runs until begin(). changed is called after each change of the session that the
    // owner sees; linkTaken after an approved link to a shop was stored on an unlinked
    // computer, to start it with the sign-in the offer was published with (the same account).
    CloudPairing(AppSettings& settings, Auth& auth, const platform::Clock& clock,
                 cloud::FbTransport transport, std::function<void()> changed,
                 std::function<void(const cloud::FbAuth& signedIn)> linkTaken);
    ~CloudPairing() override;

    // On an owner's approval, publishes a new offer (withdrawing a waiting one) and polls it
    // every three seconds of the transport's scale. Done when the offer waits; else refused or
    // failed with the owner's text.
    QCoro::Task<LinkResult> begin(data::AppUser approver);
    // Stops waiting and withdraws a waiting or confirmed offer without waiting for the cloud;
    // no notification.
    void cancel();
    // Takes the confirmed link (state "confirm") on an owner's approval here: whoever read the
    // code off the screen could have confirmed it from a shop of their own, so only an active
    // owner who saw the confirming shop and account may hand this till to it. Audits, stores
    // the link settings, withdraws the used offer, notifies and, on an unlinked computer,
    // starts the link. None on success; else the owner's failure text, and the confirmation
    // stays to be approved again (a link write that failed, say).
    std::optional<QString> accept(const data::AppUser& approver);
    const std::optional<PairSession>& session() const { return _session; }
    // Stops polling and forgets the offer without a word to the cloud: the link ended.
    void forget();

  private:
    QCoro::Task<> _poll(std::shared_ptr<cloud::FirebaseRest> client);
    qint64 _nowMs() const;

    AppSettings& _settings;
    Auth& _auth;
    const platform::Clock& _clock;
    cloud::FbTransport _transport;
    std::function<void()> _changed;
    std::function<void(const cloud::FbAuth&)> _linkTaken;
    std::optional<PairSession> _session;
    QTimer _timer;
    std::shared_ptr<cloud::FirebaseRest> _client;
    // A read of the offer is on its way: a tick meanwhile waits for the next, so a slow network
    // never gathers a queue of reads.
    bool _reading = false;
};

}  // namespace services
