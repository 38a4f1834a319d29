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
ValueMap unlinkUpdate(const QString& dev) {
    ValueMap gone;
    for (const char* node : {"devices/", "live/", "ctl/", "stock/", "shifts/", "debtors/", "expenses/"})
        gone.insert(QString::fromLatin1(node) + dev, Value());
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
    const QString uid = asStr(d->registration().value(u"uid"));
    ValueMap fields = nameBranch(name, branch);
    const QString shopKey = _hub.shop();
    const QString devicePath = _hub.paths().device(dev);
    TOVRA_MGR_TRY(co_await c->patch(devicePath, fields);
                  if (!uid.isEmpty()) co_await c->patch(cloud::CloudPaths::member(shopKey, uid), fields);)
    if (!self) co_return std::nullopt;
    co_await _hub.mirror().reload();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> DeviceEdits::setLock(QString dev, bool on, QString msg) {
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return MgrData::notSignedInText();
    QPointer<DeviceEdits> self(this);
    const QString path = _hub.paths().lock(dev);
    Value record(_lockRecord(msg));
    TOVRA_MGR_TRY(if (on) co_await c->put(path, record); else co_await c->remove(path);)
    co_return std::nullopt;
}

QCoro::Task<MaybeText> DeviceEdits::lockAll(bool on, QString msg) {
    ValueMap update;
    for (const DeviceView& d : _hub.mirror().devices())
        update.insert(QStringLiteral("ctl/") + d.id() + QStringLiteral("/lock"), on ? Value(_lockRecord(msg)) : Value());
    if (update.isEmpty()) co_return std::nullopt;
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return MgrData::notSignedInText();
    QPointer<DeviceEdits> self(this);
    const QString path = QStringLiteral("shops/") + _hub.shop();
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
    const QString shopKey = _hub.shop();
    ValueMap gone = unlinkUpdate(dev);
    TOVRA_MGR_TRY(if (!uid.isEmpty()) co_await c->remove(cloud::CloudPaths::member(shopKey, uid));
                  co_await c->patch(QStringLiteral("shops/") + shopKey, gone);)
    if (!self) co_return std::nullopt;
    _hub.reads().invalidate(QString());
    co_await _hub.mirror().reload();
    co_return std::nullopt;
}

#undef TOVRA_MGR_TRY

}  // namespace manager
