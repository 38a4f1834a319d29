#include "services/settings/app_settings.h"

#include "core/i18n.h"
#include "data/db.h"
#include "platform/cloud_defaults.h"
#include "platform/secret_box.h"

#include <QDebug>
#include <cmath>

namespace services {
namespace {

using mireld::Value;
using mireld::ValueMap;

const QString kCloudPass = setting::kCloudPass.keyText();
// Marks a sealed password in the stored map; anything else under the key is taken as written.
const QString kSealedPrefix = QStringLiteral("sealed:");

}  // namespace

std::unique_ptr<AppSettings> AppSettings::load(data::Db& db) {
    return load(db, platform::SecretBox::forCurrentUser());
}

std::unique_ptr<AppSettings> AppSettings::load(data::Db& db, const platform::SecretBox& box) {
    return std::unique_ptr<AppSettings>(new AppSettings(db, box, db.readSettings()));
}

AppSettings::AppSettings(data::Db& db, const platform::SecretBox& box, ValueMap stored)
    : _db(db), _box(box), _values(std::move(stored)) {
    const Value pass = _values.value(kCloudPass);
    if (!pass.isText() || !pass.asText().startsWith(kSealedPrefix))
        return;  // unset, or a plain value from before sealing: sealed on the next write
    const QString sealedText = pass.asText();
    const auto plain = _box.open(QByteArray::fromBase64(sealedText.mid(kSealedPrefix.size()).toLatin1()));
    if (!plain) {
        // Sealed by another user or machine, or the key is gone: the password must be entered again.
        // It stays stored as it is until a new password is set, so a passing failure loses nothing.
        qWarning() << "settings: the stored cloud password cannot be opened on this computer";
        _unopenedSealed = sealedText;
        _values.insert(kCloudPass, QString());
        return;
    }
    _sealedPlain = QString::fromUtf8(*plain);
    _sealedText = sealedText;
    _values.insert(kCloudPass, _sealedPlain);
}

QString AppSettings::get(const TextSetting& setting) const {
    const Value* v = _values.find(setting.keyView());
    return v != nullptr && v->isText() ? v->asText() : setting.defaultValue();
}

std::optional<QString> AppSettings::stored(const TextSetting& setting) const {
    const Value* v = _values.find(setting.keyView());
    if (v == nullptr || !v->isText()) return std::nullopt;
    return v->asText();
}

std::optional<qint64> AppSettings::stored(const IntSetting& setting) const {
    return storedInteger(setting.keyView());
}

QString AppSettings::str(QStringView key, const QString& fallback) const {
    const Value* v = _values.find(key);
    return v != nullptr && v->isText() ? v->asText() : fallback;
}

bool AppSettings::flag(QStringView key, bool fallback) const {
    const Value* v = _values.find(key);
    return v != nullptr && v->isBool() ? v->asBool() : fallback;
}

qint64 AppSettings::integer(QStringView key, qint64 fallback) const {
    return storedInteger(key).value_or(fallback);
}

std::optional<qint64> AppSettings::storedInteger(QStringView key) const {
    const Value* v = _values.find(key);
    if (v == nullptr) return std::nullopt;
    if (v->isInt()) return v->asInt();
    if (v->isDouble()) {
        const double d = std::round(v->asDouble());  // halves away from zero
        // Beyond the integer range there is no sensible rounding: the default instead.
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18) return qint64(d);
    }
    return std::nullopt;
}

void AppSettings::set(const QString& key, const Value& value) {
    ValueMap next = _values;
    next.insert(key, value);
    store(std::move(next), key == kCloudPass);
}

void AppSettings::setMany(const ValueMap& entries) {
    ValueMap next = _values;
    for (const ValueMap::Entry& e : entries) next.insert(e.key, e.value);
    store(std::move(next), entries.contains(kCloudPass));
}

void AppSettings::store(ValueMap next, bool replacesPassword) {
    // The stored form is built and written before memory changes: a value that cannot be stored
    // (a password that cannot be sealed, a full disk) never becomes current, so it cannot make
    // every later, unrelated write fail too.
    const QString keptSealed = replacesPassword ? QString() : _unopenedSealed;
    _db.writeSettings(storedForm(next, keptSealed));
    _values = std::move(next);
    _unopenedSealed = keptSealed;
    emit changed();
}

ValueMap AppSettings::storedForm(const ValueMap& values, const QString& unopenedSealed) {
    const Value pass = values.value(kCloudPass);
    if (!pass.isText()) return values;
    if (pass.asText().isEmpty()) {
        if (unopenedSealed.isEmpty()) return values;
        ValueMap out = values;
        out.insert(kCloudPass, unopenedSealed);
        return out;
    }
    const QString plain = pass.asText();
    if (_sealedText.isEmpty() || plain != _sealedPlain) {
        const auto sealed = _box.seal(plain.toUtf8());
        if (!sealed) throw SecretProtectionError("the cloud password cannot be protected on this computer");
        _sealedPlain = plain;
        _sealedText = kSealedPrefix + QString::fromLatin1(sealed->toBase64());
    }
    ValueMap out = values;
    out.insert(kCloudPass, _sealedText);
    return out;
}

PrintRoute AppSettings::defaultRoute(QStringView kind) const {
    if (kind == u"label" || kind == u"shelfLabel")
        return PrintRoute(true, labelPrinter(), 1, QStringLiteral("label"));
    if (kind == u"debtStatement" || kind == u"dayReport") {
        const QString a4 = a4Printer();
        if (!a4.isEmpty()) return PrintRoute(true, a4, 1, QStringLiteral("a4"));
    }
    return PrintRoute(true, receiptPrinter(), 1, receiptPaper());
}

PrintRoute AppSettings::route(QStringView kind) const {
    const PrintRoute fallback = defaultRoute(kind);
    const Value routes = _values.value(u"routes");
    const Value stored = routes.isMap() ? routes.asMap().value(kind) : Value();
    return stored.isMap() ? PrintRoute::fromMap(stored.asMap(), fallback) : fallback;
}

void AppSettings::setShopLinks(const QList<ShopLink>& links) {
    mireld::ValueList list;
    for (const ShopLink& link : links) list.append(Value(link.toMap()));
    set(QStringLiteral("shopLinks"), Value(list));
}

void AppSettings::setRoute(const QString& kind, const PrintRoute& route) {
    const Value routes = _values.value(u"routes");
    ValueMap next = routes.isMap() ? routes.asMap() : ValueMap();
    next.insert(kind, route.toMap());
    set(QStringLiteral("routes"), next);
}

QString AppSettings::fbApiKey() const {
    const QString v = get(setting::kFbApiKey);
    return v.isEmpty() ? platform::builtInFbApiKey() : v;
}

QString AppSettings::fbDbUrl() const {
    const QString v = get(setting::kFbDbUrl);
    return v.isEmpty() ? platform::builtInFbDbUrl() : v;
}

}  // namespace services
