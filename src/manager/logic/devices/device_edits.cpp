/*
 * Carries out the owner's edits of linked computers through the hub's REST client: renaming,
 * locking one or all, and unlinking. Each coroutine first checks the device or the client, builds
 * its records outside the coroutine body, then runs its writes inside TOVRA_MGR_TRY, which turns a
 * thrown failure into the hub's failure text, or the not-signed-in text once this object is gone.
 * A QPointer taken before the first await guards every later use of members, and rename and unlink
 * then reload the mirror.
 */
#include "manager/logic/devices/device_edits.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "services/sync/rest/firebase_rest.h"

#include <QPointer>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

QString noDevice() { return i18n::tr("الجهاز مش موجود"); }
// GCC miscompiles braced lists inside coroutine bodies: these are built out here.
ValueMap nameBranch(const QString& name, const QString& branch) {
    return ValueMap{{QStringLiteral("name"), Value(name)}, {QStringLiteral("branch"), Value(branch)}};
}
// What a computer's unlink removes from its shop's tree, as a merge at the shop's node.
ValueMap unlinkUpdate(const cloud::CloudPaths& p, const QString& dev) {
    // Each key is a node path made relative by under() and mapped to an empty Value, so one PATCH
    // at the root clears the device, live, ctl, stock, shifts, debtors and expenses nodes
    // together.
    ValueMap gone;
    for (const QString& node : {p.device(dev), p.live(dev), p.ctl(dev), p.stock(dev), p.shifts(dev), p.debtors(dev),
                                p.expenses(dev)})
        gone.insert(p.under(node), Value());
    return gone;
}

}  // namespace

DeviceEdits::DeviceEdits(MgrData& hub) : _hub(hub) {}

ValueMap DeviceEdits::_lockRecord(const QString& msg) const {
    return ValueMap{{QStringLiteral("on"), Value(true)},
                    {QStringLiteral("msg"), Value(msg)},
                    {QStringLiteral("by"), Value(_hub.email())},
                    {QStringLiteral("ts"), serverTimestamp()}};
}

// Runs one cloud change; none on success, else the hub's text for the failure.
#define TOVRA_MGR_TRY(...)                                           \
    std::exception_ptr failure;                                      \
    try {                                                            \
        __VA_ARGS__                                                  \
    } catch (...) {                                                  \
        failure = std::current_exception();                          \
    }                                                                \
    if (failure) co_return self ? MaybeText(_hub.failureText(failure)) : MaybeText(MgrData::notSignedInText());

QCoro::Task<MaybeText> DeviceEdits::rename(QString dev, QString name, QString branch) {
    std::optional<DeviceView> d = _hub.mirror().device(dev);
    if (!d) co_return noDevice();
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return MgrData::notSignedInText();
    QPointer<DeviceEdits> self(this);
    // A registered computer's account also holds a member record; both get the same name and
    // branch so they agree, and an empty uid skips the member patch.
    const QString uid = asStr(d->registration().value(u"uid"));
    ValueMap fields = nameBranch(name, branch);
    const QString shopKey = _hub.shop();
    const QString devicePath = _hub.paths().device(dev);
    TOVRA_MGR_TRY(co_await c->patch(devicePath, fields);
                  if (!uid.isEmpty()) co_await c->patch(cloud::CloudPaths::member(shopKey, uid), fields);)
    if (!self) co_return std::nullopt;
    // Reached only while this object lives, so the reload cannot touch a destroyed hub reference.
    co_await _hub.mirror().reload();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> DeviceEdits::setLock(QString dev, bool on, QString msg) {
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return MgrData::notSignedInText();
    QPointer<DeviceEdits> self(this);
    const QString path = _hub.paths().lock(dev);
    Value record(_lockRecord(msg));
    // Turning the lock off deletes the lock node rather than storing on=false; the record is built
    // either way but sent only when on.
    TOVRA_MGR_TRY(if (on) co_await c->put(path, record); else co_await c->remove(path);)
    co_return std::nullopt;
}

QCoro::Task<MaybeText> DeviceEdits::lockAll(bool on, QString msg) {
    const cloud::CloudPaths p = _hub.paths();
    ValueMap update;
    // One PATCH at the root covers every device the mirror knows: a lock record each when on, an
    // empty Value each when off. With no devices nothing is sent and none is returned, even when
    // signed out.
    for (const DeviceView& d : _hub.mirror().devices())
        update.insert(p.under(p.lock(d.id())), on ? Value(_lockRecord(msg)) : Value());
    if (update.isEmpty()) co_return std::nullopt;
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return MgrData::notSignedInText();
    QPointer<DeviceEdits> self(this);
    const QString path = p.root();
    TOVRA_MGR_TRY(co_await c->patch(path, update);)
    co_return std::nullopt;
}

QCoro::Task<MaybeText> DeviceEdits::unlink(QString dev) {
    std::optional<DeviceView> d = _hub.mirror().device(dev);
    if (!d) co_return noDevice();
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return MgrData::notSignedInText();
    QPointer<DeviceEdits> self(this);
    const QString uid = asStr(d->registration().value(u"uid"));
    const cloud::CloudPaths p = _hub.paths();
    ValueMap gone = unlinkUpdate(p, dev);
    TOVRA_MGR_TRY(if (!uid.isEmpty()) co_await c->remove(cloud::CloudPaths::member(p.shop(), uid));
                  co_await c->patch(p.root(), gone);)
    if (!self) co_return std::nullopt;
    // An empty prefix matches every cache key, so cached reads of all devices are dropped, not
    // only this one's.
    _hub.reads().invalidate(QString());
    co_await _hub.mirror().reload();
    co_return std::nullopt;
}

#undef TOVRA_MGR_TRY

}  // namespace manager
