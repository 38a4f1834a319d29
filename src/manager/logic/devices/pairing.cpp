/*
 * Links a shop computer to the owner's shop from the phone. lookup parses the typed code, checks
 * the database host, reads pair/<code> and classifies the offer, then _refuseOffer checks the
 * offer's uid and dev shapes and whether the device node already belongs to another account.
 * confirm repeats that check, writes the member, device and confirmation records, registers the
 * phone under the computer and reloads the mirror. After each await the code checks that this
 * object still lives and that the hub's client is the same pointer; a changed client counts as a
 * sign-out.
 */
#include "manager/logic/devices/pairing.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/vocabulary/cloud_codes.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstdio>
#include <cstring>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// The offer's uid and dev become path segments: only the shapes the computers make pass.
bool validDeviceKey(const QString& dev) {
    // A key is 'D' plus nine characters, each ASCII, non-zero and in kCodeAlphabet. The zero check
    // matters because strchr finds a NUL as the string's terminator, so '\0' would otherwise pass.
    if (dev.size() != 10 || dev[0] != u'D') return false;
    for (qsizetype i = 1; i < dev.size(); ++i)
        if (dev[i].unicode() > 0x7f || dev[i].unicode() == 0 || !std::strchr(cloud::kCodeAlphabet, dev[i].toLatin1()))
            return false;
    return true;
}

bool validUid(const QString& uid) {
    // At least one letter, digit, '_' or '-'; a '/' or '.' can never reach the path.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return shape.match(uid).hasMatch();
}

// Records are built out here: GCC miscompiles braced lists inside coroutine bodies.
Value memberRecord(const PairInfo& info, const QString& name, const QString& branch) {
    return Value(ValueMap{{QStringLiteral("role"), Value("device")},
                          {QStringLiteral("dev"), Value(info.dev)},
                          {QStringLiteral("branch"), Value(branch)},
                          {QStringLiteral("name"), Value(name)},
                          {QStringLiteral("since"), serverTimestamp()}});
}

Value deviceRecord(const PairInfo& info, const QString& name, const QString& branch) {
    return Value(ValueMap{{QStringLiteral("name"), Value(name)},
                          {QStringLiteral("branch"), Value(branch)},
                          {QStringLiteral("uid"), Value(info.uid)},
                          {QStringLiteral("linkedAt"), serverTimestamp()}});
}

// The owner's e-mail goes with the shop: the cloud's rules accept it only from that account,
// and the computer shows it to its owner before taking the link.
ValueMap confirmation(const QString& shop, const QString& owner, const QString& name, const QString& branch,
                      const QString& shopName) {
    return ValueMap{{QStringLiteral("shop"), Value(shop)},
                    {QStringLiteral("owner"), Value(owner)},
                    {QStringLiteral("branch"), Value(branch)},
                    {QStringLiteral("name"), Value(name)},
                    {QStringLiteral("shopName"), Value(shopName)}};
}

PairInfo offerInfo(const QString& code, const ValueMap& offer) {
    return PairInfo{code, asStr(offer.value(u"uid")), asStr(offer.value(u"dev")), asStr(offer.value(u"name")),
                    asStr(offer.value(u"store"))};
}

// The phone's name as the computer's link panel lists it.
QString phoneName() {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? i18n::tr(QStringLiteral("موبايل")) : host;
}

Value phoneRecord() { return Value(ValueMap{{QStringLiteral("name"), Value(phoneName())}}); }

}  // namespace

Pairing::Pairing(MgrData& hub) : _hub(hub) {}

QCoro::Task<MaybeText> Pairing::_refuseOffer(const PairInfo& info) {
    if (!validDeviceKey(info.dev) || !validUid(info.uid))
        co_return i18n::tr(QStringLiteral("الكود ده مش سليم — اعمل كود جديد من الكاشير"));
    // A computer already registered to another account is not taken over.
    cloud::FirebaseRest* client = _hub.client();
    const QString path = _hub.paths().device(info.dev);
    // An empty holder means the device node has no uid yet; a holder equal to the offer's uid is
    // accepted too, so a computer can be linked again by its own account.
    const Value held = co_await client->get(path);
    const QString holder = asStr(asMap(held).value(u"uid"));
    if (!holder.isEmpty() && holder != info.uid)
        co_return i18n::tr(QStringLiteral("الجهاز ده مربوط بحساب كاشير تاني — اعمل كود جديد من الكاشير"));
    co_return std::nullopt;
}

QCoro::Task<PairLookup> Pairing::lookup(QString text) {
    PairLookup result;
    const std::optional<cloud::PairPayload> parsed = cloud::parsePairPayload(text);
    if (!parsed) {
        result.error = i18n::tr(QStringLiteral("الكود مش صحيح — لازم 10 حروف"));
        co_return result;
    }
    const QString ownHost = cloud::FbConfig(_hub.apiKey(), _hub.dbUrl()).dbHost();
    // A payload without a host is accepted; one naming another database host is refused with that
    // host shown.
    if (!parsed->host.isEmpty() && parsed->host != ownHost) {
        result.error = i18n::trf(QStringLiteral("الكاشير ده مربوط بمشروع Firebase تاني ({0})"), {parsed->host});
        co_return result;
    }
    if (!_hub.client()) {
        result.error = MgrData::notSignedInText();
        co_return result;
    }
    QPointer<Pairing> self(this);
    cloud::FirebaseRest* client = _hub.client();
    std::exception_ptr failure;
    try {
        const QString path = cloud::CloudPaths::pair(parsed->code);
        const Value answer = co_await client->get(path);
        // A client pointer other than the one the read went out on means a sign-out or new sign-in
        // meanwhile; the throw lands in the catch, which then reports the not-signed-in text.
        if (!self || client != _hub.client()) throw std::runtime_error("signed out");
        // A non-map answer means no offer; a shop key is what confirm's confirmation adds, so it
        // marks a used code; forShop marks a code of another kind, refused here.
        if (!answer.isMap()) {
            result.error = i18n::tr(QStringLiteral("الكود ده مش موجود أو انتهى — اعمل كود جديد من الكاشير"));
        } else if (answer.asMap().contains(u"shop")) {
            result.error = i18n::tr(QStringLiteral("الكود ده اتستخدم قبل كده"));
        } else if (answer.asMap().contains(u"forShop")) {
            result.error = i18n::tr(QStringLiteral("الجهاز ده مربوط أصلاً — الكود ده لفتح المدير على موبايل جديد"));
        } else {
            const ValueMap offer = answer.asMap();
            const PairInfo info = offerInfo(parsed->code, offer);
            MaybeText refused = co_await _refuseOffer(info);
            if (!self || client != _hub.client()) throw std::runtime_error("signed out");
            if (refused) result.error = refused;
            else result.info = info;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With this object gone an empty lookup is returned without touching the hub.
    if (!self) co_return PairLookup{};
    if (failure) {
        // Clearing info keeps PairLookup's rule that exactly one of info and error is set.
        result.info.reset();
        result.error = client != _hub.client() ? MgrData::notSignedInText() : _hub.failureText(failure);
    }
    co_return result;
}

QCoro::Task<MaybeText> Pairing::confirm(PairInfo info, QString name, QString branch) {
    if (!_hub.client()) co_return MgrData::notSignedInText();
    QPointer<Pairing> self(this);
    cloud::FirebaseRest* client = _hub.client();
    const QString shop = _hub.shop();
    std::exception_ptr failure;
    try {
        // Checked again here because the device node can change between lookup and confirm.
        MaybeText refused = co_await _refuseOffer(info);
        if (refused) co_return refused;
        if (!self || client != _hub.client()) throw std::runtime_error("signed out");
        const QString memberPath = cloud::CloudPaths::member(shop, info.uid);
        const Value member = memberRecord(info, name, branch);
        co_await client->put(memberPath, member);
        if (!self || client != _hub.client()) throw std::runtime_error("signed out");
        const QString devicePath = _hub.paths().device(info.dev);
        const Value device = deviceRecord(info, name, branch);
        co_await client->put(devicePath, device);
        if (!self || client != _hub.client()) throw std::runtime_error("signed out");
        const QString pairPath = cloud::CloudPaths::pair(info.code);
        ValueMap confirm = confirmation(shop, _hub.email(), name, branch, _hub.shopName());
        co_await client->patch(pairPath, confirm);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    if (failure) co_return client != _hub.client() ? MgrData::notSignedInText() : _hub.failureText(failure);
    QStringList devs;
    devs.append(info.dev);
    // A registration failure is only logged, so confirm still answers none once the three writes
    // succeeded.
    co_await registerPhone(devs);
    if (!self) co_return std::nullopt;
    co_await _hub.mirror().reload();
    co_return std::nullopt;
}

QCoro::Task<> Pairing::registerPhone(QStringList devs) {
    if (!_hub.client() || devs.isEmpty()) co_return;
    QPointer<Pairing> self(this);
    const QString id = _hub.ensurePhoneId();
    ValueMap entries;
    const Value record = phoneRecord();
    // Keys are "<dev>/phones/<id>" under the devices node, so one PATCH adds this phone under each
    // computer and leaves their other phones untouched.
    for (const QString& dev : devs) entries.insert(dev + QStringLiteral("/phones/") + id, record);
    const QString path = _hub.paths().devices();
    try {
        co_await _hub.client()->patch(path, entries);
    } catch (const std::exception& e) {
        // On failure the phone is not marked unlocked; the error goes only to stderr.
        std::fprintf(stderr, "manager: this phone could not be registered: %s\n", e.what());
        co_return;
    }
    if (self) _hub.setUnlocked(true, id);
}

}  // namespace manager
