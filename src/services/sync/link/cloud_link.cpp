// The end of a link, the link panel's connection test and the manager phones, on the shop
// computer's side.
#include "services/sync/link/cloud_sync_service.h"

#include "core/i18n.h"
#include "mireld/errors.h"
#include "platform/file_system.h"
#include "services/errors/error_words.h"
#include "services/errors/fb_exception.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/lenient_value.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A refusal carries only the reason as its message; its storage kind stays None.
LinkResult refused(const QString& why) {
    return {LinkResult::Kind::Refused, why};
}

// A settings write the database refused, with the disk's kind of trouble when it names one.
LinkResult notStored(const std::exception& e) {
    // Starts at None, so an exception of neither type still yields NotStored with no storage kind;
    // the database's kind is checked before the disk's.
    platform::IoErrorKind kind = platform::IoErrorKind::None;
    if (const auto* db = dynamic_cast<const mireld::DatabaseException*>(&e)) kind = db->ioKind();
    else if (const auto* io = dynamic_cast<const platform::IoError*>(&e)) kind = io->kind();
    return {LinkResult::Kind::NotStored, errorWords(e), kind};
}

}  // namespace

QStringList CloudSyncService::_revokedPhones() const {
    // The revoked phone ids live in one comma-joined setting; SkipEmptyParts turns an empty
    // setting into an empty list and drops empty pieces between doubled commas.
    return _settings.get(setting::kMgrRevoked).split(u',', Qt::SkipEmptyParts);
}

QCoro::Task<LinkResult> CloudSyncService::unlink(data::AppUser approver) {
    // A refusal returns before anything in the cloud or in the settings is touched.
    if (const auto refusal = perm::ownerRefusal(approver)) co_return refused(*refusal);
    const QPointer<CloudSyncService> self(this);
    bool cloudRemoved = false;
    // Read before the awaits: which outcome text is shown depends on whether a link existed when
    // the unlink began.
    const bool wasLinked = linked();
    if (_rest && wasLinked) {
        // The local copy of the shared client keeps it alive across the awaits, even if a stop()
        // meanwhile clears _rest.
        const auto rest = _rest;
        const QString shop = _settings.cloudShop();
        const cloud::CloudPaths paths(shop);
        try {
            co_await rest->ensureAuth();
            ValueMap mark;
            // The live record gets a server-side timestamp (the .sv placeholder) and off set, then
            // the member record is removed; a failure in either skips the rest and leaves
            // cloudRemoved false.
            mark.insert(QStringLiteral("t"), ValueMap{{".sv", "timestamp"}});
            mark.insert(QStringLiteral("off"), true);
            co_await rest->patch(paths.live(dev()), mark);
            co_await rest->remove(cloud::CloudPaths::member(shop, rest->auth().uid));
            cloudRemoved = true;
        } catch (const std::exception& e) {
            qWarning() << "sync: the cloud side of the unlink failed:" << e.what();
        }
        // Destroyed during the awaits: nothing here is left to change.
        if (!self) co_return LinkResult{};
    }
    // Any offer still waiting is withdrawn, so a phone cannot confirm it once the link has ended.
    _pairing.cancel();
    // Offline, the cloud still counts this computer as a member: the owner must know.
    // Untranslated, as every status: status() translates it when read.
    QString outcome = QStringLiteral("مش مربوط بموبايل المدير");
    // Only a link that existed and whose cloud side was not removed gets the longer text, which
    // asks the owner to remove the device from the manager's phone.
    if (wasLinked && !cloudRemoved)
        outcome = QStringLiteral("مش مربوط بموبايل المدير — بس الربط ماتشالش من السحابة، شيل الجهاز من موبايل المدير");
    _endLink(outcome);
    co_return LinkResult{};
}

QCoro::Task<QString> CloudSyncService::test() {
    if (!linked()) co_return i18n::tr("الجهاز مش مربوط");
    const QPointer<CloudSyncService> self(this);
    // A fresh client with its own sign-in, not the running _rest, so the test leaves the sync
    // connection untouched.
    auto client = std::make_shared<cloud::FirebaseRest>(cloud::FbConfig(_settings.fbApiKey(), _settings.fbDbUrl()),
                                                        _settings.cloudEmail(), _settings.cloudPass(), _transport);
    const QString shop = _settings.cloudShop();
    QString result;
    try {
        QElapsedTimer watch;
        watch.start();
        co_await client->signIn();
        const Value member = co_await client->get(cloud::CloudPaths::member(shop, client->auth().uid));
        // The elapsed time covers both the sign-in and the member read: a 420 ms sign-in followed
        // by an 80 ms read shows 500.
        const qint64 elapsed = watch.elapsed();
        // No member record means the phone's side no longer counts this computer, even though its
        // account still signs in.
        if (member.isNull()) {
            result = i18n::tr("الجهاز مش مسجّل عند المدير — اربطه تاني");
        } else {
            // A record that is not a map, or has a missing or empty branch, shows a dash instead.
            QString branch = member.isMap() ? cloud::asPlainText(member.asMap().value(u"branch")) : QString();
            if (branch.isEmpty()) branch = QStringLiteral("—");
            result = i18n::trf(QStringLiteral("تمام ✓ — الفرع: {0} — زمن الرد {1} مللي ثانية"),
                               {branch, QString::number(elapsed)});
        }
    } catch (const cloud::FbException& e) {
        // A failure status from the cloud shows its user text; any other failure (network,
        // unreadable answer) is reported as no internet.
        result = e.forUser();
    } catch (const std::exception& e) {
        qWarning() << "sync: the connection test failed:" << e.what();
        result = i18n::tr("مفيش اتصال بالإنترنت");
    }
    // The test client is retired whichever way the test ended.
    cloud::retire(client);
    co_return result;
}

QCoro::Task<QList<QPair<QString, QString>>> CloudSyncService::managerPhones() {
    QList<QPair<QString, QString>> phones;
    // An empty list is returned when unlinked or without a client, and likewise on a failed read
    // or an answer that is not a map.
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
    // Revoked ids the cloud no longer lists are dropped from the setting: revoked a,b,c with only
    // a and c listed stores a,c; the setting is written only when something was dropped.
    const QStringList revoked = _revokedPhones();
    QStringList kept;
    for (const QString& id : revoked)
        if (entries.contains(id)) kept.append(id);
    if (kept.size() < revoked.size()) _settings.set(setting::kMgrRevoked, kept.join(u','));
    for (const auto& entry : entries) {
        const QString& id = entry.key;
        // Phones still revoked are left out of the list.
        if (kept.contains(id)) continue;
        QString name;
        if (entry.value.isMap() && entry.value.asMap().contains(u"name")) name = cloud::asPlainText(entry.value.asMap().value(u"name"));
        if (name.isEmpty()) name = i18n::tr("موبايل");
        phones.append({id, name});
    }
    co_return phones;
}

QCoro::Task<LinkResult> CloudSyncService::revokePhone(QString id, data::AppUser approver) {
    if (const auto refusal = perm::ownerRefusal(approver)) co_return refused(*refusal);
    const QPointer<CloudSyncService> self(this);
    QStringList revoked = _revokedPhones();
    // An empty id or one already revoked leaves the list unchanged, yet the setting is still
    // written and the push still runs.
    if (!id.isEmpty() && !revoked.contains(id)) revoked.append(id);
    try {
        _settings.set(setting::kMgrRevoked, revoked.join(u','));
    } catch (const std::exception& e) {
        // Not revoked: the phone still opens the shop, and the owner must know it.
        qWarning() << "sync: the revocation could not be stored:" << e.what();
        co_return notStored(e);
    }
    // The push runs only once the revocation is stored; a failed store has already returned
    // NotStored.
    co_await push(true, false);
    if (self) notify();
    co_return LinkResult{};
}

std::optional<QString> CloudSyncService::cloudProjectProblem(const QString& dbUrl) {
    const QString url = dbUrl.trimmed();
    // An empty or blank URL passes; any other must be an https URL once trimmed.
    if (!url.isEmpty() && !cloud::isHttpsUrl(url)) return i18n::tr("رابط قاعدة البيانات لازم يبدأ بـ https://");
    return std::nullopt;
}

LinkResult CloudSyncService::saveCloudProject(const QString& apiKey, const QString& dbUrl,
                                              const data::AppUser& approver) {
    // The URL is checked before the approver, so a malformed URL is refused with its own reason
    // whoever approves.
    if (const auto problem = cloudProjectProblem(dbUrl)) return refused(*problem);
    if (const auto refusal = perm::ownerRefusal(approver)) return refused(*refusal);
    try {
        _settings.setMany(SettingsChange()
                              .put(setting::kFbApiKey, apiKey.trimmed())
                              .put(setting::kFbDbUrl, dbUrl.trimmed()));
    } catch (const std::exception& e) {
        qWarning() << "sync: the cloud project could not be stored:" << e.what();
        return notStored(e);
    }
    // A linked computer restarts its sync, so that a new client is built from the new key and URL.
    if (linked()) start();
    return LinkResult{};
}

}  // namespace services
