#include "manager/logic/orders/retry_id.h"

#include "platform/clock.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_documents.h"
#include "services/sync/vocabulary/lenient_value.h"
#include "services/sync/vocabulary/order_documents.h"

#include <QMap>
#include <algorithm>

namespace manager {

using cloud::asInt;
using cloud::asMap;
using cloud::asStr;
using mireld::Value;
using mireld::ValueMap;

QString newCommandId(const platform::Clock& clock) {
    return QString::number(clock.nowMs()) + cloud::randomCode(4);
}

namespace {

// What makes two orders the same: their kind and arguments; a sale's only the products and
// quantities it sells, whatever their keys and order (a cart built again adds its lines in
// another order) and whatever the payment: the same goods sent again with another payment are
// still the cart an earlier send may have sold.
Value orderKey(const QString& type, const ValueMap& args) {
    if (type != QLatin1String(cloud::Cmd::mobileSale)) return Value(args);
    QMap<QString, qint64> sold;
    for (const cloud::SaleOrderLineDoc& line : cloud::SaleOrderDoc::fromMap(args).lines) sold[line.id] += line.q;
    ValueMap lines;
    for (auto it = sold.cbegin(); it != sold.cend(); ++it) lines.insert(it.key(), Value(it.value()));
    return Value(lines);
}

bool sameOrder(const QString& type, const ValueMap& args, const QString& otherType, const ValueMap& otherArgs) {
    return type == otherType && orderKey(type, args) == orderKey(otherType, otherArgs);
}

// What an order acts on: the product, the invoice or the product named; a sale its cart; any
// other the computer itself (none).
Value orderTarget(const QString& type, const ValueMap& args) {
    if (type == QLatin1String(cloud::Cmd::mobileSale)) return orderKey(type, args);
    for (const char* key : {cloud::OrderArg::productId, "no", "name"}) {
        const Value v = args.value(QString::fromLatin1(key));
        if (!v.isNull()) return Value(ValueMap{{QString::fromLatin1(key), v}});
    }
    return Value();
}

}  // namespace

void RetryId::_judge(std::optional<qint64> known) {
    if (!known) return;
    const qint64 now = *known;
    for (Order& o : _unanswered)
        if (o.at <= 0 || o.at - now > kClockErrorMs) o.at = now;
    _unanswered.removeIf([now](const Order& o) { return now - o.at > kRememberMs; });
}

std::optional<RetryId::Sent> RetryId::earlier(const QString& type, const ValueMap& args, std::optional<qint64> now) {
    _judge(now);
    for (auto o = _unanswered.crbegin(); o != _unanswered.crend(); ++o)
        if (sameOrder(o->type, o->args, type, args)) return o->sent;
    return std::nullopt;
}

RetryId::Order* RetryId::_sentTo(const QString& dev, const QString& type, const ValueMap& args) {
    for (Order& o : _unanswered)
        if (o.sent.dev == dev && sameOrder(o.type, o.args, type, args)) return &o;
    return nullptr;
}

bool RetryId::sentBefore(const QString& dev, const QString& type, const ValueMap& args, std::optional<qint64> now) {
    _judge(now);
    return _sentTo(dev, type, args) != nullptr;
}

QString RetryId::idFor(const QString& dev, const QString& type, const ValueMap& args, std::optional<qint64> now) {
    _judge(now);
    if (Order* o = _sentTo(dev, type, args)) {
        o->at = now.value_or(0);  // sent again: it may run for as long again
        return o->sent.id;
    }
    _unanswered.append(Order{Sent{dev, newCommandId(_clock)}, type, args, now.value_or(0)});
    return _unanswered.last().sent.id;
}

void RetryId::stamped(const QString& id, qint64 at) {
    if (at <= 0) return;
    for (Order& o : _unanswered)
        if (o.sent.id == id) o.at = at;
}

void RetryId::forget(const QString& id) {
    _unanswered.removeIf([&id](const Order& o) { return o.sent.id == id; });
}

void RetryId::settled(const QString& id) {
    const auto found =
        std::find_if(_unanswered.cbegin(), _unanswered.cend(), [&id](const Order& o) { return o.sent.id == id; });
    if (found == _unanswered.cend()) return;
    const Order answered = *found;
    const Value target = orderTarget(answered.type, answered.args);
    _unanswered.removeIf([&](const Order& e) {
        return e.sent.id == id || (e.sent.dev == answered.sent.dev && e.type == answered.type &&
                                   orderTarget(e.type, e.args) == target);
    });
}

Value RetryId::toValue(std::optional<qint64> now) {
    _judge(now);
    mireld::ValueList out;
    for (const Order& o : _unanswered)
        out.append(ValueMap{{"dev", o.sent.dev}, {"id", o.sent.id}, {"type", o.type}, {"args", o.args}, {"at", o.at}});
    return Value(out);
}

void RetryId::load(const Value& kept, std::optional<qint64> now) {
    _unanswered.clear();
    if (!kept.isList()) return;
    for (const Value& v : kept.asList()) {
        const ValueMap m = asMap(v);
        Order o{Sent{asStr(m.value(u"dev")), asStr(m.value(u"id"))}, asStr(m.value(u"type")), asMap(m.value(u"args")),
                asInt(m.value(u"at"))};
        if (!o.sent.dev.isEmpty() && !o.sent.id.isEmpty()) _unanswered.append(o);
    }
    _judge(now);
}

}  // namespace manager
