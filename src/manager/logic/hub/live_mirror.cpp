/*
 * Keeps the hub's copy of the linked shop computers. reload() fetches the registrations under the
 * devices path into _records and _order, while a stream on the live path feeds onLive with the
 * whole live tree. onLive stores that tree, signals revoked when a computer lists this phone, and
 * reloads when a live key has no registration yet. devices(), device() and branches() join each
 * registration with its live document when called, so a view is only as fresh as the last reload
 * and stream change. start() is to be called only while the hub has a signed-in client.
 */
#include "manager/logic/hub/live_mirror.h"

#include "manager/logic/hub/hub.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/stream/fb_stream.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A list, or the index-keyed map the mirror makes of one, holds the text.
bool holds(const Value& list, const QString& text) {
    // A list is compared element by element and a map by its values, so index keys never match.
    // Any other value, a missing one included, holds nothing.
    if (list.isList()) {
        for (const Value& v : list.asList())
            if (asStr(v) == text) return true;
    } else if (list.isMap()) {
        for (const auto& e : list.asMap())
            if (asStr(e.value) == text) return true;
    }
    return false;
}

// Rethrows the stored failure to test its type: only a cloud::FbNetworkError counts as a network
// failure, and every other exception does not.
bool isNetwork(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const cloud::FbNetworkError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

LiveMirror::LiveMirror(MgrData& hub) : _hub(hub) {}

LiveMirror::~LiveMirror() = default;

QCoro::Task<> LiveMirror::reload() {
    cloud::FirebaseRest* client = _hub.client();
    if (!client) co_return;
    // The guard notices if the mirror is destroyed during the await. The client pointer is
    // compared afterwards, so an answer meant for a client that was replaced or signed out is
    // dropped.
    QPointer<LiveMirror> self(this);
    const QString path = _hub.paths().devices();
    Value answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->get(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || client != _hub.client()) co_return;
    if (failure) {
        // A failure other than a network one leaves the records and the online state untouched and
        // emits nothing.
        if (isNetwork(failure)) {
            _hub.setOnline(false);
            emit changed();
        }
        co_return;
    }
    // The answer replaces the records rather than merging into them, so a computer missing from
    // the answer disappears. _order keeps the answer's iteration order for deviceKeys().
    _records.clear();
    _order.clear();
    for (const auto& e : asMap(answer)) {
        _records.insert(e.key, asMap(e.value));
        _order.append(e.key);
    }
    _hub.setOnline(true);
    emit changed();
}

void LiveMirror::start() {
    // The old stream is dropped before the new one is made, so only one stream delivers changes.
    _stream.reset();
    _stream = std::make_unique<cloud::FbStream>(*_hub.client(), _hub.paths().liveAll());
    connect(_stream.get(), &cloud::FbStream::changes, this, &LiveMirror::onLive);
    // A lost connection marks the hub offline, but a regained one does not mark it online; that
    // waits for the next change or reload.
    connect(_stream.get(), &cloud::FbStream::statusChanges, this, [this](bool connected) {
        if (!connected) _hub.setOnline(false);
        emit changed();
    });
    _stream->start();
}

void LiveMirror::stop() { _stream.reset(); }

void LiveMirror::pause() {
    if (_stream) _stream->stop();
}

void LiveMirror::resume() {
    if (_stream) _stream->start();
    // Registrations made while paused reach the mirror only through a reload. The returned task is
    // not awaited.
    reload();
}

void LiveMirror::clear() {
    _records.clear();
    _order.clear();
    _live = ValueMap();
}

bool LiveMirror::connected() const { return _stream && _stream->connected(); }

void LiveMirror::onLive(const Value& tree) {
    _live = asMap(tree);
    _hub.setOnline(true);
    const QString phone = _hub.phoneId();
    // The revocation check runs only while the hub is unlocked and knows its phone id. The first
    // computer that lists the phone is reported, and the scan stops there.
    if (_hub.unlocked() && !phone.isEmpty()) {
        for (const auto& e : _live) {
            // The mirror turns the computer's list into an index-keyed map: both forms count.
            if (holds(asMap(e.value).value(u"rv"), phone)) {
                emit revoked(e.key);
                break;
            }
        }
    }
    // Handling a revocation may have signed out and dropped the client; in that case no reload and
    // no changed() follow.
    if (!_hub.client()) return;  // the revocation signed out
    for (const auto& e : _live) {
        // A live key with no registration belongs to a computer registered since the last reload.
        // One reload covers all such computers.
        if (!_records.contains(e.key)) {
            reload();
            break;
        }
    }
    emit changed();
}

QList<DeviceView> LiveMirror::devices() const {
    QList<DeviceView> list;
    list.reserve(_order.size());
    // Computers are listed from _order, so a live document with no registration is not shown. A
    // missing live document becomes an empty map.
    for (const QString& key : _order) list.append(DeviceView(key, _records.value(key), asMap(_live.value(key))));
    // Sorts by branch, then by name, in text order. The sort is stable, so equal pairs keep the
    // cloud's order; e.g. (B,x),(A,z),(A,y) becomes (A,y),(A,z),(B,x).
    std::stable_sort(list.begin(), list.end(), [](const DeviceView& a, const DeviceView& b) {
        QString ab = a.branch(), bb = b.branch();
        if (ab == bb) return QString::compare(a.name(), b.name()) < 0;
        return QString::compare(ab, bb) < 0;
    });
    return list;
}

std::optional<DeviceView> LiveMirror::device(const QString& dev) const {
    if (!_records.contains(dev)) return std::nullopt;
    return DeviceView(dev, _records.value(dev), asMap(_live.value(dev)));
}

QStringList LiveMirror::branches() const {
    QSet<QString> seen;
    QStringList list;
    // The set drops repeated branches, and the final sort makes the result independent of the
    // devices' order.
    for (const DeviceView& d : devices()) {
        if (seen.contains(d.branch())) continue;
        seen.insert(d.branch());
        list.append(d.branch());
    }
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    return list;
}

}  // namespace manager
