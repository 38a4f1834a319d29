// Pairing with the owner's phone and the end of a link, on the shop computer's side.
//
// The computer publishes an offer at pair/<code> with its own cloud account, then polls it;
// the owner's phone writes the member and device records and confirms on the offer. The
// cloud's rules keep the offer as the computer wrote it and bind the confirmation to the
// account that wrote it (its shop is that account's, its "owner" that account's e-mail); but
// anyone who read the code can confirm from a shop of their own, so the link is taken only
// when an owner here has seen the shop and account and approves. Only one offer exists at a
// time, and it lives in memory only: a computer switched off while its offer is confirmed
// stays unlinked.
#include "services/sync/cloud_sync_service.h"

#include "core/i18n.h"
#include "data/app_user.h"
#include "platform/clock.h"
#include "services/app_settings.h"
#include "services/auth.h"
#include "services/sync/cloud_codes.h"
#include "services/sync/cloud_paths.h"
#include "services/sync/fb_exception.h"
#include "services/sync/firebase_rest.h"
#include "services/sync/retired_clients.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

constexpr qint64 kPairOfferLifeMs = 600000;
const QString kPairAppVersion = QStringLiteral("2.0.0");

QString pairText(const char* arabic) {
    return i18n::tr(QString::fromUtf8(arabic));
}

// The shop id becomes a path segment of every later call: only the id forms a uid can take.
bool validPairShopId(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return re.match(id).hasMatch();
}

QString pairTextOf(const Value& v) {
    if (v.isNull()) return {};
    if (v.isText()) return v.asText();
    if (v.isInt()) return QString::number(v.asInt());
    if (v.isDouble()) return QString::number(v.asDouble());
    if (v.isBool()) return v.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Deletes an offer that is no longer wanted, then lets its client go. A failure leaves the
// offer in the cloud, where the phone finds it used or, unconfirmed, still readable.
QCoro::Task<> dropOffer(std::shared_ptr<cloud::FirebaseRest> client, QString path, const char* which) {
    try {
        co_await client->remove(path);
    } catch (const std::exception& e) {
        qWarning() << "sync:" << which << "pairing offer could not be deleted:" << e.what();
    }
    cloud::retire(client);
}

}  // namespace

QStringList CloudSyncService::_revokedPhones() const {
    return _settings.get(setting::kMgrRevoked).split(u',', Qt::SkipEmptyParts);
}

QCoro::Task<std::optional<QString>> CloudSyncService::beginPairing() {
    cancelPairing();
    const QPointer<CloudSyncService> self(this);
    const cloud::FbConfig cfg(_settings.fbApiKey(), _settings.fbDbUrl());
    if (!cfg.valid()) co_return pairText("إعدادات Firebase ناقصة");

    QString dev = _settings.cloudDev();
    QString email = _settings.cloudEmail();
    QString password = _settings.cloudPass();
    QString note;
    if (!email.isEmpty() && password.isEmpty() && !dev.isEmpty()) {
        // The account's password did not come with the data (a backup restored on another
        // computer): the old e-mail can neither sign in nor be made again, so this computer
        // takes a new device key and account.
        dev.clear();
        note = pairText("اتعمل حساب جديد للجهاز ده لأن باسورد حسابه القديم مش موجود عليه");
    }
    // Stored before the account is made: an account made with a password this computer could
    // not keep could never be signed in to again. False when the settings could not be written.
    const auto newAccount = [&](bool newKey) {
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
        pairText("بيانات حساب الجهاز ماتحفظتش على الجهاز ده (مشكلة في الحفظ أو فولدر المفاتيح) — جرّب تاني");
    if ((dev.isEmpty() || email.isEmpty() || password.isEmpty()) && !newAccount(false)) co_return notStored;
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
            if (!self) co_return std::nullopt;
            if (taken) {
                // The device's e-mail belongs to an account whose password this computer does
                // not have: a new device key and account are the way out.
                qWarning() << "sync: the device account exists without a known password; a new one is made";
                if (!newAccount(true)) {
                    failure = notStored;
                } else {
                    cloud::retire(client);
                    client = std::make_shared<cloud::FirebaseRest>(cfg, email, password, _transport);
                    co_await client->signUp();
                }
            }
        }
        if (!self) co_return std::nullopt;
        if (!failure) {
            code = cloud::newPairCode();
            ValueMap offer{{"uid", client->auth().uid},
                           {"dev", dev},
                           {"name", _settings.deviceName()},
                           {"store", _settings.storeName()},
                           {"v", kPairAppVersion},
                           {"ts", ValueMap{{".sv", "timestamp"}}},
                           {"mgr", true}};
            if (linked()) offer.insert(QStringLiteral("forShop"), _settings.cloudShop());
            co_await client->put(cloud::CloudPaths::pair(code), Value(offer));
        }
    } catch (const cloud::FbException& e) {
        failure = e.forUser();
    } catch (const std::exception& e) {
        qWarning() << "sync: the pairing offer could not be published:" << e.what();
        failure = pairText("مفيش إنترنت على الجهاز ده");
    }
    if (!self) co_return std::nullopt;
    if (failure) {
        cloud::retire(client);
        co_return failure;
    }
    // A second begin that overtook this one owns the offer now.
    cancelPairing();
    _pairing = PairSession{.code = code,
                           .payload = cloud::pairQrPayload(code, cfg.dbHost()),
                           .createdAt = nowMs(),
                           .state = QStringLiteral("waiting"),
                           .note = note};
    _pairClient = client;
    _pairTimer.start(3 * _transport.timings.secondMs);
    notify();
    co_return std::nullopt;
}

void CloudSyncService::cancelPairing() {
    _pairTimer.stop();
    if (_pairClient) {
        cloud::retire(std::move(_pairClient));
    }
    if (_pairing && (_pairing->state == QStringLiteral("waiting") || _pairing->state == QStringLiteral("confirm"))) {
        auto client = std::make_shared<cloud::FirebaseRest>(cloud::FbConfig(_settings.fbApiKey(), _settings.fbDbUrl()),
                                                            _settings.cloudEmail(), _settings.cloudPass(), _transport);
        const QString path = cloud::CloudPaths::pair(_pairing->code);
        dropOffer(client, path, "a withdrawn");
    }
    _pairing.reset();
}

QCoro::Task<> CloudSyncService::_pollPair(std::shared_ptr<cloud::FirebaseRest> client) {
    if (!_pairing || _pairing->state != QStringLiteral("waiting") || client != _pairClient) co_return;
    const QPointer<CloudSyncService> self(this);
    const QString path = cloud::CloudPaths::pair(_pairing->code);
    if (nowMs() - _pairing->createdAt > kPairOfferLifeMs) {
        _pairing->state = QStringLiteral("expired");
        _pairTimer.stop();
        _pairClient.reset();
        co_await dropOffer(client, path, "an expired");
        if (self) notify();
        co_return;
    }
    if (_pairReading) co_return;
    _pairReading = true;
    Value answer;
    bool read = true;
    try {
        answer = co_await client->get(path);
    } catch (const std::exception& e) {
        qWarning() << "sync: the pairing offer could not be read:" << e.what();
        read = false;
    }
    if (!self) co_return;
    _pairReading = false;
    if (!read) co_return;
    // Cancelled or overtaken meanwhile.
    if (client != _pairClient || !_pairing || _pairing->state != QStringLiteral("waiting")) co_return;
    if (!answer.isMap()) co_return;
    const ValueMap confirmation = answer.asMap();
    const Value shop = confirmation.value(u"shop");
    if (!shop.isText()) co_return;
    if (!validPairShopId(shop.asText())) {
        qWarning() << "sync: a pairing confirmation named a shop id that cannot be one; ignored";
        co_return;
    }
    const QString owner = pairTextOf(confirmation.value(u"owner"));
    if (owner.isEmpty()) {
        qWarning() << "sync: a pairing confirmation without the confirming account; ignored";
        co_return;
    }
    _pairTimer.stop();
    _pairing->state = QStringLiteral("confirm");
    _pairing->shop = shop.asText();
    _pairing->deviceName = pairTextOf(confirmation.value(u"name"));
    _pairing->branch = pairTextOf(confirmation.value(u"branch"));
    _pairing->shopName = pairTextOf(confirmation.value(u"shopName"));
    _pairing->owner = owner;
    notify();
}

std::optional<QString> CloudSyncService::acceptPairing(const data::AppUser& approver) {
    if (!_pairing || _pairing->state != QStringLiteral("confirm")) return pairText("الكود انتهى — اعمل كود جديد");
    if (approver.role != QStringLiteral("owner") || !approver.active) return pairText("دي لمدير النظام (المالك) بس");
    const PairSession session = *_pairing;
    const bool wasLinked = linked();
    try {
        _auth.audit(QStringLiteral("cloudLink"), session.shopName + QStringLiteral(" — ") + session.owner +
                                                     QStringLiteral(" — ") + approver.name);
        if (!wasLinked) {
            SettingsChange values;
            values.put(setting::kCloudShop, session.shop)
                .put(setting::kCloudBranch, session.branch)
                .put(setting::kCloudShopName, session.shopName)
                .put(setting::kCloudBackfilled, false);
            if (!session.deviceName.isEmpty()) values.put(setting::kDeviceName, session.deviceName);
            _settings.setMany(values);
        }
    } catch (const std::exception& e) {
        qWarning() << "sync: the confirmed link could not be stored:" << e.what();
        return pairText("الربط ماتسجلش على الجهاز ده (مشكلة في الحفظ) — جرّب تاني");
    }
    cancelPairing();
    _pairing = session;
    _pairing->state = QStringLiteral("done");
    notify();
    if (!wasLinked) start();
    return std::nullopt;
}

QCoro::Task<> CloudSyncService::unlink() {
    const QPointer<CloudSyncService> self(this);
    bool cloudRemoved = false;
    const bool wasLinked = linked();
    if (_rest && wasLinked) {
        const auto rest = _rest;
        const QString shop = _settings.cloudShop();
        const cloud::CloudPaths paths(shop);
        try {
            co_await rest->ensureAuth();
            ValueMap mark;
            mark.insert(QStringLiteral("t"), ValueMap{{".sv", "timestamp"}});
            mark.insert(QStringLiteral("off"), true);
            co_await rest->patch(paths.live(dev()), mark);
            co_await rest->remove(cloud::CloudPaths::member(shop, rest->auth().uid));
            cloudRemoved = true;
        } catch (const std::exception& e) {
            qWarning() << "sync: the cloud side of the unlink failed:" << e.what();
        }
        if (!self) co_return;
    }
    cancelPairing();
    // Offline, the cloud still counts this computer as a member: the owner must know.
    // Untranslated, as every status: status() translates it when read.
    QString outcome = QStringLiteral("مش مربوط بموبايل المدير");
    if (wasLinked && !cloudRemoved)
        outcome = QStringLiteral("مش مربوط بموبايل المدير — بس الربط ماتشالش من السحابة، شيل الجهاز من موبايل المدير");
    _endLink(outcome);
}

QCoro::Task<QString> CloudSyncService::test() {
    if (!linked()) co_return pairText("الجهاز مش مربوط");
    const QPointer<CloudSyncService> self(this);
    auto client = std::make_shared<cloud::FirebaseRest>(cloud::FbConfig(_settings.fbApiKey(), _settings.fbDbUrl()),
                                                        _settings.cloudEmail(), _settings.cloudPass(), _transport);
    const QString shop = _settings.cloudShop();
    QString result;
    try {
        QElapsedTimer watch;
        watch.start();
        co_await client->signIn();
        const Value member = co_await client->get(cloud::CloudPaths::member(shop, client->auth().uid));
        const qint64 elapsed = watch.elapsed();
        if (member.isNull()) {
            result = pairText("الجهاز مش مسجّل عند المدير — اربطه تاني");
        } else {
            QString branch = member.isMap() ? pairTextOf(member.asMap().value(u"branch")) : QString();
            if (branch.isEmpty()) branch = QStringLiteral("—");
            result = i18n::trf(QStringLiteral("تمام ✓ — الفرع: {0} — زمن الرد {1} مللي ثانية"),
                               {branch, QString::number(elapsed)});
        }
    } catch (const cloud::FbException& e) {
        result = e.forUser();
    } catch (const std::exception& e) {
        qWarning() << "sync: the connection test failed:" << e.what();
        result = pairText("مفيش اتصال بالإنترنت");
    }
    cloud::retire(client);
    co_return result;
}

QCoro::Task<QList<QPair<QString, QString>>> CloudSyncService::managerPhones() {
    QList<QPair<QString, QString>> phones;
    if (!_rest || !linked()) co_return phones;
    const QPointer<CloudSyncService> self(this);
    const auto rest = _rest;
    Value answer;
    try {
        co_await rest->ensureAuth();
        answer = co_await rest->get(cloud::CloudPaths(_settings.cloudShop()).device(dev()) + QStringLiteral("/phones"));
    } catch (const std::exception& e) {
        qWarning() << "sync: the manager phones could not be read:" << e.what();
        co_return phones;
    }
    if (!self || !answer.isMap()) co_return phones;
    const ValueMap entries = answer.asMap();
    const QStringList revoked = _revokedPhones();
    QStringList kept;
    for (const QString& id : revoked)
        if (entries.contains(id)) kept.append(id);
    if (kept.size() < revoked.size()) _settings.set(setting::kMgrRevoked, kept.join(u','));
    for (const auto& entry : entries) {
        const QString& id = entry.key;
        if (kept.contains(id)) continue;
        QString name;
        if (entry.value.isMap() && entry.value.asMap().contains(u"name")) name = pairTextOf(entry.value.asMap().value(u"name"));
        if (name.isEmpty()) name = pairText("موبايل");
        phones.append({id, name});
    }
    co_return phones;
}

QCoro::Task<> CloudSyncService::revokePhone(QString id) {
    const QPointer<CloudSyncService> self(this);
    QStringList revoked = _revokedPhones();
    if (!id.isEmpty() && !revoked.contains(id)) revoked.append(id);
    _settings.set(setting::kMgrRevoked, revoked.join(u','));
    co_await push(true, false);
    if (self) notify();
}

}  // namespace services
