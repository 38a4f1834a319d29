/*
 * Runs the computer's side of pairing: begin() signs in to, or makes, this computer's device
 * account, publishes an offer under a fresh code and starts a timer whose ticks run _poll().
 * _poll() reads the offer until it expires or carries a usable confirmation, which puts the
 * session in confirm. accept() then stores the confirmed shop after an owner's approval and passes
 * the offer's sign-in on through linkTaken. The single _client and _session are shared by all
 * these steps, and after each await the code checks that the object still exists and that its
 * client is still the current one, so a cancel() or a newer begin() wins over older work.
 */
#include "services/sync/link/cloud_pairing.h"

#include "core/i18n.h"
#include "data/app_user.h"
#include "platform/clock.h"
#include "services/errors/fb_exception.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "services/sync/rest/cloud_hosts.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/lenient_value.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

// An offer older than ten minutes (600000 ms) on the local clock is expired at the next tick.
constexpr qint64 kPairOfferLifeMs = 600000;
// Sent in the offer's v field.
const QString kPairAppVersion = QString::fromLatin1(cloud::kAppVersion);


// The shop id becomes a path segment of every later call: only the id forms a uid can take.
bool validPairShopId(const QString& id) {
    // Letters, digits, underscore and hyphen, one to 128 of them: an id holding a slash or a dot,
    // which would change the path, is rejected.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return re.match(id).hasMatch();
}

// Deletes an offer that is no longer wanted, then lets its client go. A failure leaves the
// offer in the cloud, where the phone finds it used or, unconfirmed, still readable.
QCoro::Task<> dropOffer(std::shared_ptr<cloud::FirebaseRest> client, QString path, const char* which) {
    try {
        co_await client->remove(path);
    } catch (const std::exception& e) {
        qWarning() << "sync:" << which << "pairing offer could not be deleted:" << e.what();
    }
    // The client is retired whether or not the delete succeeded.
    cloud::retire(client);
}

}  // namespace

CloudPairing::CloudPairing(AppSettings& settings, Auth& auth, const platform::Clock& clock,
                           cloud::FbTransport transport, std::function<void()> changed,
                           std::function<void(const cloud::FbAuth&)> linkTaken)
    : _settings(settings),
      _auth(auth),
      _clock(clock),
      _transport(std::move(transport)),
      _changed(std::move(changed)),
      _linkTaken(std::move(linkTaken)) {
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Each tick polls through the current client; once cancel() or an expiry has cleared it, a
        // tick does nothing.
        if (_client) _poll(_client);
    });
}

CloudPairing::~CloudPairing() {
    // Withdraws a waiting or confirmed offer so it is not left in the cloud by a destroyed object;
    // the delete is started, not awaited.
    cancel();
}

qint64 CloudPairing::_nowMs() const {
    return _clock.nowMs();
}

QCoro::Task<LinkResult> CloudPairing::begin(data::AppUser approver) {
    if (const auto refusal = perm::ownerRefusal(approver)) co_return LinkResult{LinkResult::Kind::Refused, *refusal};
    const auto failed = [](QString text) { return LinkResult{LinkResult::Kind::Failed, std::move(text)}; };
    // Any earlier offer is withdrawn first, so that only one exists.
    cancel();
    const QPointer<CloudPairing> self(this);
    if (const std::optional<QString> missing = cloud::missingCloudService(_transport))
        co_return failed(*missing);
    const cloud::FbConfig cfg(_settings.fbApiKey(), _settings.fbDbUrl());
    // A missing key or URL fails before any device account is touched.
    if (!cfg.valid()) co_return failed(i18n::tr("إعدادات Firebase ناقصة"));

    QString dev = _settings.cloudDev();
    QString email = _settings.cloudEmail();
    QString password = _settings.cloudPass();
    QString note;
    if (!email.isEmpty() && password.isEmpty() && !dev.isEmpty()) {
        // The account's password did not come with the data (a backup restored on another
        // computer): the old e-mail can neither sign in nor be made again, so this computer
        // takes a new device key and account.
        dev.clear();
        note = i18n::tr("اتعمل حساب جديد للجهاز ده لأن باسورد حسابه القديم مش موجود عليه");
    }
    // Stored before the account is made: an account made with a password this computer could
    // not keep could never be signed in to again. False when the settings could not be written.
    const auto newAccount = [&](bool newKey) {
        // A fresh device key is made only when asked for or when none is stored; the e-mail
        // follows from the key, and a new password is drawn on every call.
        if (newKey || dev.isEmpty()) dev = cloud::newDeviceKey();
        email = cloud::deviceEmail(dev);
        password = cloud::devicePassword();
        try {
            _settings.setMany(SettingsChange()
                                  .put(setting::kCloudDev, dev)
                                  .put(setting::kCloudEmail, email)
                                  .put(setting::kCloudPass, password));
            return true;
        } catch (const std::exception& e) {
            qWarning() << "sync: the device account could not be stored:" << e.what();
            return false;
        }
    };
    const QString notStored =
        i18n::tr("بيانات حساب الجهاز ماتحفظتش على الجهاز ده (مشكلة في الحفظ أو فولدر المفاتيح) — جرّب تاني");
    // A stored account missing any part gets a new one, keeping an existing key; if storing it
    // fails, nothing is tried in the cloud.
    if ((dev.isEmpty() || email.isEmpty() || password.isEmpty()) && !newAccount(false)) co_return failed(notStored);
    // The texts these two auth errors map to are worked out once, so that a caught FbException can
    // be told apart by comparing its message.
    const QString unknownLogin = cloud::FirebaseRest::friendlyAuthError(QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    const QString emailTaken = cloud::FirebaseRest::friendlyAuthError(QStringLiteral("EMAIL_EXISTS"));

    auto client = std::make_shared<cloud::FirebaseRest>(cfg, email, password, _transport);
    QString code;
    std::optional<QString> failure;
    try {
        bool signedIn = false;
        try {
            co_await client->signIn();
            signedIn = true;
        } catch (const cloud::FbException& e) {
            // Only an account that does not exist yet is made; a locked or disabled one is said.
            if (e.message() != unknownLogin) throw;
        }
        if (!signedIn) {
            bool taken = false;
            try {
                co_await client->signUp();
            } catch (const cloud::FbException& e) {
                if (e.message() != emailTaken) throw;
                taken = true;
            }
            // Destroyed during the sign-up: the result is discarded.
            if (!self) co_return LinkResult{};
            if (taken) {
                // The device's e-mail belongs to an account whose password this computer does
                // not have: a new device key and account are the way out.
                qWarning() << "sync: the device account exists without a known password; a new one is made";
                if (!newAccount(true)) {
                    failure = notStored;
                } else {
                    // The old client is retired and a new one built for the new account, which is
                    // then made; a failure of that sign-up reaches the outer handlers.
                    cloud::retire(client);
                    client = std::make_shared<cloud::FirebaseRest>(cfg, email, password, _transport);
                    co_await client->signUp();
                }
            }
        }
        if (!self) co_return LinkResult{};
        if (!failure) {
            // The offer names this computer's uid, device key, names and version, with a
            // server-side timestamp; forShop is added only on a computer already linked, naming
            // its current shop.
            code = cloud::newPairCode();
            ValueMap offer{{"uid", client->auth().uid},
                           {"dev", dev},
                           {"name", _settings.deviceName()},
                           {"store", _settings.storeName()},
                           {"v", kPairAppVersion},
                           {"ts", ValueMap{{".sv", "timestamp"}}},
                           {"mgr", true}};
            if (_settings.cloudLinked()) offer.insert(QStringLiteral("forShop"), _settings.cloudShop());
            co_await client->put(cloud::CloudPaths::pair(code), Value(offer));
        }
    } catch (const cloud::FbException& e) {
        // A cloud failure status gives its user text; any other failure is reported as no internet
        // on this computer.
        failure = e.forUser();
    } catch (const std::exception& e) {
        qWarning() << "sync: the pairing offer could not be published:" << e.what();
        failure = i18n::tr("مفيش إنترنت على الجهاز ده");
    }
    if (!self) co_return LinkResult{};
    // On failure the client is retired and no session is set, so the screen keeps no code.
    if (failure) {
        cloud::retire(client);
        co_return failed(*failure);
    }
    // A second begin that overtook this one owns the offer now.
    cancel();
    // The session starts waiting, its QR payload built from the code and the database host;
    // createdAt is on the local clock, as the expiry check is.
    _session = PairSession{.code = code,
                           .payload = cloud::pairQrPayload(code, cfg.dbHost()),
                           .createdAt = _nowMs(),
                           .state = QStringLiteral("waiting"),
                           .note = note};
    _client = client;
    // Three seconds on the transport's scale: with a secondMs of 1000, a tick every 3000 ms.
    _timer.start(3 * _transport.timings.secondMs);
    _changed();
    co_return LinkResult{};
}

void CloudPairing::cancel() {
    _timer.stop();
    // Moving the client out of _client first makes any poll under way find a different client when
    // it resumes, and so drop its answer.
    std::shared_ptr<cloud::FirebaseRest> client = std::move(_client);
    if (_session && (_session->state == QStringLiteral("waiting") || _session->state == QStringLiteral("confirm"))) {
        // The offer's own client, already signed in, withdraws it; a read of it under way ends
        // unheard, as it no longer speaks for the session.
        if (!client)
            client = std::make_shared<cloud::FirebaseRest>(
                cloud::FbConfig(_settings.fbApiKey(), _settings.fbDbUrl()), _settings.cloudEmail(),
                _settings.cloudPass(), _transport);
        const QString path = cloud::CloudPaths::pair(_session->code);
        // dropOffer is started without being awaited: cancel() returns at once while the delete
        // goes on.
        dropOffer(client, path, "a withdrawn");
    } else if (client) {
        // A done or expired session has no offer left to withdraw: the client is only retired.
        cloud::retire(std::move(client));
    }
    _session.reset();
}

void CloudPairing::forget() {
    _timer.stop();
    _session.reset();
}

QCoro::Task<> CloudPairing::_poll(std::shared_ptr<cloud::FirebaseRest> client) {
    // Only a waiting session polled through its current client is read; a tick meant for a
    // replaced client ends here.
    if (!_session || _session->state != QStringLiteral("waiting") || client != _client) co_return;
    const QPointer<CloudPairing> self(this);
    const QString path = cloud::CloudPaths::pair(_session->code);
    // Expiry is checked before the in-flight guard, so an offer expires even while a read is
    // pending: created at 1000 and now at 601001 gives 600001 > 600000, expired.
    if (_nowMs() - _session->createdAt > kPairOfferLifeMs) {
        _session->state = QStringLiteral("expired");
        _timer.stop();
        // Clearing _client stops later ticks and makes a pending read find a different client.
        _client.reset();
        co_await dropOffer(client, path, "an expired");
        if (self) _changed();
        co_return;
    }
    // A read still on its way makes this tick skip; the next tick tries again.
    if (_reading) co_return;
    _reading = true;
    Value answer;
    bool read = true;
    try {
        answer = co_await client->get(path);
    } catch (const std::exception& e) {
        qWarning() << "sync: the pairing offer could not be read:" << e.what();
        read = false;
    }
    // Destroyed during the read: nothing of this object may be touched.
    if (!self) co_return;
    // Cleared before the checks below, so the next tick can read even when this answer is dropped.
    _reading = false;
    if (!read) co_return;
    // Cancelled or overtaken meanwhile.
    if (client != _client || !_session || _session->state != QStringLiteral("waiting")) co_return;
    // Not a map yet (a deleted offer reads as null), or, at the next check, an offer with no text
    // shop: no confirmation so far, and polling goes on.
    if (!answer.isMap()) co_return;
    const ValueMap confirmation = answer.asMap();
    const Value shop = confirmation.value(u"shop");
    if (!shop.isText()) co_return;
    if (!validPairShopId(shop.asText())) {
        qWarning() << "sync: a pairing confirmation named a shop id that cannot be one; ignored";
        co_return;
    }
    const QString owner = cloud::asPlainText(confirmation.value(u"owner"));
    if (owner.isEmpty()) {
        qWarning() << "sync: a pairing confirmation without the confirming account; ignored";
        co_return;
    }
    // Polling stops: the session waits in confirm for an owner's approval, holding what the phone
    // sent, read leniently.
    _timer.stop();
    _session->state = QStringLiteral("confirm");
    _session->shop = shop.asText();
    _session->deviceName = cloud::asPlainText(confirmation.value(u"name"));
    _session->branch = cloud::asPlainText(confirmation.value(u"branch"));
    _session->shopName = cloud::asPlainText(confirmation.value(u"shopName"));
    _session->owner = owner;
    _changed();
}

std::optional<QString> CloudPairing::accept(const data::AppUser& approver) {
    // Only a confirmed session can be accepted; any other state, or none at all, is answered as an
    // ended code.
    if (!_session || _session->state != QStringLiteral("confirm")) return i18n::tr("الكود انتهى — اعمل كود جديد");
    if (const auto refusal = perm::ownerRefusal(approver)) return refusal;
    // A copy, because cancel() below resets _session; it comes back afterwards as done.
    const PairSession session = *_session;
    // On a computer already linked, the link settings are left as they are and linkTaken is not
    // called; only the audit and the offer's withdrawal take place.
    const bool wasLinked = _settings.cloudLinked();
    try {
        // The audit comes before the settings write inside the same try, so a failure of either
        // returns with the session still in confirm, ready to be approved again.
        _auth.audit(QStringLiteral("cloudLink"), session.shopName + QStringLiteral(" — ") + session.owner +
                                                     QStringLiteral(" — ") + approver.name);
        if (!wasLinked) {
            SettingsChange values;
            values.put(setting::kCloudShop, session.shop)
                .put(setting::kCloudBranch, session.branch)
                .put(setting::kCloudShopName, session.shopName)
                .put(setting::kCloudBackfilled, false);
            // The phone's name for this computer replaces the stored one only when the phone sent
            // one.
            if (!session.deviceName.isEmpty()) values.put(setting::kDeviceName, session.deviceName);
            _settings.setMany(values);
        }
    } catch (const std::exception& e) {
        qWarning() << "sync: the confirmed link could not be stored:" << e.what();
        return i18n::tr("الربط ماتسجلش على الجهاز ده (مشكلة في الحفظ) — جرّب تاني");
    }
    // Read before cancel() takes the client away; with no client an empty FbAuth is handed on.
    const cloud::FbAuth signedIn = _client ? _client->auth() : cloud::FbAuth{};
    // cancel() finds the state still confirm and withdraws the used offer through that client.
    cancel();
    _session = session;
    _session->state = QStringLiteral("done");
    _changed();
    if (!wasLinked) _linkTaken(signedIn);
    return std::nullopt;
}

}  // namespace services
