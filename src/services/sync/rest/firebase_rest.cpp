#include "services/sync/rest/firebase_rest.h"

#include "core/i18n.h"
#include "mireld/errors.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/answer_reader.h"
#include "services/sync/rest/reply_body.h"
#include "services/sync/rest/reply_deadline.h"
#include "services/sync/uploads/yield_to_loop.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimeZone>
#include <QCoro/QCoroSignal>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace cloud {

using mireld::Value;
using mireld::ValueMap;

namespace {

std::atomic<int> g_liveClients{0};

qint64 nowMs() {
    return platform::Clock::instance().nowMs();
}

std::optional<Value> readJson(const QString& text) {
    try {
        return mireld::JsonReader().read(text.toUtf8());
    } catch (const mireld::MireldError&) {
        return std::nullopt;
    }
}

// The text form of a member: a text as it is, anything else as its JSON.
QString textForm(const Value& v) {
    if (v.isText()) return v.asText();
    try {
        return QString::fromUtf8(mireld::JsonWriter::write(v));
    } catch (const mireld::MireldError&) {
        return v.toString();
    }
}

qint64 lifetimeMs(const Value& expiresIn) {
    bool ok = false;
    const qint64 s = textForm(expiresIn).toLongLong(&ok);
    return (ok ? s : 3600) * 1000;
}

// The cloud's services answer their own failures with a JSON object that has an "error": any
// other answer is a page of whatever stands in front of them (a proxy, a gateway, a portal),
// which says nothing of what the service did with the request.
bool isServicesOwnError(const std::optional<Value>& answer) {
    return answer && answer->isMap() && answer->asMap().contains(u"error");
}

ValueMap objectOf(const QString& body) {
    const auto v = readJson(body);
    if (!v || !v->isMap()) throw FbAnswerError(FbAnswerError::Kind::NotJson);
    return v->asMap();
}

using Headers = QList<QPair<QByteArray, QByteArray>>;

Headers jsonHeaders() {
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

Headers formHeaders() {
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
}

QByteArray encodeComponent(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// The children's keys only: a read made for its answer's date, not its value. Built outside the
// coroutine: GCC 12 cannot keep brace-initialised lists in a coroutine frame.
FbQuery shallow() {
    return {{QStringLiteral("shallow"), QStringLiteral("true")}};
}

}  // namespace

FirebaseRest::FirebaseRest(FbConfig cfg, QString email, QString password, FbTransport transport)
    : _cfg(std::move(cfg)),
      _email(std::move(email)),
      _password(std::move(password)),
      _transport(std::move(transport)),
      _http(std::make_unique<QNetworkAccessManager>()) {
    _http->setAutoDeleteReplies(false);
    ++g_liveClients;
}

FirebaseRest::~FirebaseRest() {
    close();
    // A write let finish ends with its client at the latest.
    const auto finishing = _finishingReplies;
    for (const auto& reply : finishing) {
        if (reply) reply->abort();
    }
    --g_liveClients;
}

int FirebaseRest::liveClients() {
    return g_liveClients.load();
}

void FirebaseRest::close() {
    _closed = true;
    // abort() finishes a reply at once, which resumes its call with the closed failure.
    const auto inFlight = _inFlight;
    for (const auto& reply : inFlight) {
        if (reply) reply->abort();
    }
    // Clearing the cache ends the client's network thread, and with it a write let finish: the
    // destructor does it then.
    if (_finishing == 0) _http->clearConnectionCache();
}

QCoro::Task<FirebaseRest::Response> FirebaseRest::_send(QByteArray method, QUrl url,
                                                         std::optional<QByteArray> body,
                                                         QList<QPair<QByteArray, QByteArray>> headers,
                                                         OnClose onClose) {
    if (_closed) throw FbNetworkError(FbNetworkError::Kind::Closed);
    const bool ends = onClose == OnClose::end;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                         _transport.timings.keepAliveS);
    request.setSslConfiguration(_transport.tls);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QNetworkReply* reply = nullptr;
    if (body) {
        _usage.upBytes += body->size();
        reply = _http->sendCustomRequest(request, method, *body);
    } else {
        reply = _http->sendCustomRequest(request, method);
    }
    const QPointer<QNetworkReply> guard(reply);
    QList<QPointer<QNetworkReply>>& calls = ends ? _inFlight : _finishingReplies;
    calls.append(guard);
    auto* deadline = new ReplyDeadline(reply, _transport.timings, _transport.timings.bodyMs);
    // Read piece by piece as it arrives, and given up past the bound (its announced length
    // already counts).
    auto* answer = new ReplyBody(reply, _transport.limits.answerBytes);
    if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
    calls.removeAll(guard);
    std::optional<FbNetworkError::Kind> failure;
    if (!answer->tooLarge()) failure = ReplyDeadline::failureOf(*reply, deadline->timedOut());
    if (!failure) {
        // What is left is read a turn's worth at a time too. The reply is gone when the client
        // is: nothing of it is touched then.
        while (answer->readMore()) {
            co_await services::yieldToLoop();
            if (!guard || (_closed && ends)) {
                if (guard) reply->deleteLater();
                throw FbNetworkError(FbNetworkError::Kind::Closed);
            }
        }
    }
    const bool tooLarge = answer->tooLarge();
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.date = reply->rawHeader("date");
    response.type = reply->rawHeader("content-type");
    if (!failure && !tooLarge) response.pieces = answer->take();
    for (const QByteArray& piece : std::as_const(response.pieces)) response.size += piece.size();
    reply->deleteLater();
    if (tooLarge) {
        qWarning() << "cloud: an answer larger than" << _transport.limits.answerBytes << "bytes was given up";
        throw FbAnswerError(FbAnswerError::Kind::TooLarge);
    }
    if (failure) throw FbNetworkError(*failure);
    // A large answer is checked where it is read, apart from this thread.
    if (response.size < kAnswerReadApartBytes) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        response.body = decoder.decode(joined(response.pieces));
        if (decoder.hasError()) throw FbAnswerError(FbAnswerError::Kind::NotUtf8);
        _usage.downBytes += response.body.size() + 200;
    } else {
        _usage.downBytes += response.size + 200;
    }
    _usage.requests += 1;
    _learnClock(response.date);
    co_return response;
}

QString FirebaseRest::Response::text() const {
    if (size < kAnswerReadApartBytes) return body;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString out = decoder.decode(joined(pieces));
    if (decoder.hasError()) throw FbAnswerError(FbAnswerError::Kind::NotUtf8);
    return out;
}

void FirebaseRest::_learnClock(const QByteArray& date) {
    if (!_clockKnown || _clockAsked ||
        platform::Clock::instance().steadyMs() - _clockLearnedAtSteadyMs >= kClockRelearnMs) {
        learnClock(date);
        return;
    }
    // Between the periodic looks, a date further from the learned time than the orders'
    // tolerance means a clock moved: orders checked against the old offset would be refused.
    const auto ms = date.isEmpty() ? std::nullopt : parseHttpDate(date);
    if (ms && std::abs(*ms - serverNow()) > kClockMovedMs) learnClock(date);
}

void FirebaseRest::learnClock(const QByteArray& date) {
    if (date.isEmpty()) return;
    if (const auto ms = parseHttpDate(date)) {
        const qint64 now = nowMs();
        _clockOffsetMs = *ms - now;
        _clockLearnedAtSteadyMs = platform::Clock::instance().steadyMs();
        _clockKnown = true;
        _clockAsked = false;
    }
}

QCoro::Task<bool> FirebaseRest::relearnClock(QString path) {
    _clockAsked = true;
    co_await get(path, shallow());
    // A learned date clears the request.
    co_return !_clockAsked;
}

qint64 FirebaseRest::serverNow() const {
    return nowMs() + _clockOffsetMs;
}

std::optional<qint64> FirebaseRest::parseHttpDate(const QByteArray& text) {
    const QString t = QString::fromLatin1(text).simplified();
    const QLocale c = QLocale::c();
    for (const char* format : {"ddd, dd MMM yyyy hh:mm:ss 'GMT'", "dddd, dd-MMM-yy hh:mm:ss 'GMT'",
                               "ddd MMM d hh:mm:ss yyyy"}) {
        QDateTime dt = c.toDateTime(t, QString::fromLatin1(format));
        if (!dt.isValid()) continue;
        // Two-digit years of the old form count from 1970 on, as browsers read them.
        if (dt.date().year() < 1970) dt = dt.addYears(100);
        dt.setTimeZone(QTimeZone::utc());
        return dt.toMSecsSinceEpoch();
    }
    return std::nullopt;
}

QUrl FirebaseRest::_identityUrl(const QString& op) const {
    return QUrl::fromEncoded("https://" + _transport.identityHost.toUtf8() + "/v1/" + op.toUtf8() +
                             "?key=" + encodeComponent(_cfg.apiKey()));
}

QCoro::Task<> FirebaseRest::_authCall(QString op, ValueMap body) {
    const Response r = co_await _send(QByteArrayLiteral("POST"), _identityUrl(op), mireld::JsonWriter::write(Value(body)),
                                      jsonHeaders());
    if (r.status != 200) throw authFailure(r.status, r.body, _secrets(body), r.page());
    const auto answer = readJson(r.body);
    // An answer with a success status that is not the identity service's (a portal's or a
    // proxy's page, JSON of another kind): the cloud not answering, as its failures are.
    if (!answer || !answer->isMap() || !(*answer)["idToken"].isText())
        throw FbException::fromCloud(r.status, r.body, true, _secrets(body), r.page());
    const ValueMap& a = answer->asMap();
    _auth.idToken = a.value(u"idToken").asText();
    _auth.refreshToken = a.value(u"refreshToken").asText();
    _auth.uid = a.value(u"localId").asText();
    _auth.expiresAtMs = nowMs() + lifetimeMs(a.value(u"expiresIn"));
}

// Built outside the coroutines: GCC 12 cannot keep brace-initialised text literals in a
// coroutine frame.
ValueMap FirebaseRest::_body(std::initializer_list<std::pair<const char*, Value>> members) {
    ValueMap map;
    for (const auto& [key, value] : members) map.insert(QString::fromLatin1(key), value);
    return map;
}

QCoro::Task<> FirebaseRest::signIn() {
    co_await _authCall(QStringLiteral("accounts:signInWithPassword"), _credentials(_password));
}

QCoro::Task<> FirebaseRest::signUp() {
    co_await _authCall(QStringLiteral("accounts:signUp"), _credentials(_password));
}

ValueMap FirebaseRest::_credentials(const QString& password) const {
    return _body({{"email", _email}, {"password", password}, {"returnSecureToken", true}});
}

ValueMap FirebaseRest::_passwordChange(const QString& password) const {
    return _body({{"idToken", _auth.idToken}, {"password", password}, {"returnSecureToken", true}});
}

QCoro::Task<> FirebaseRest::changePassword(QString newPassword) {
    co_await ensureAuth();
    co_await _authCall(QStringLiteral("accounts:update"), _passwordChange(newPassword));
    _password = newPassword;
}

QCoro::Task<> FirebaseRest::sendPasswordReset(QString email) {
    const QByteArray body = mireld::JsonWriter::write(Value(_body({{"requestType", "PASSWORD_RESET"}, {"email", email}})));
    const Response r = co_await _send(QByteArrayLiteral("POST"), _identityUrl(QStringLiteral("accounts:sendOobCode")),
                                      body, jsonHeaders());
    if (r.status != 200) {
        QStringList secrets = _secrets();
        secrets.append(email);
        throw authFailure(r.status, r.body, secrets, r.page());
    }
}

QCoro::Task<> FirebaseRest::ensureAuth() {
    if (_auth.valid()) co_return;
    if (!_auth.refreshToken.isEmpty()) {
        const QUrl url = QUrl::fromEncoded("https://" + _transport.tokenHost.toUtf8() +
                                           "/v1/token?key=" + encodeComponent(_cfg.apiKey()));
        const QByteArray body = "grant_type=refresh_token&refresh_token=" + encodeComponent(_auth.refreshToken);
        bool renewed = false;
        try {
            const Response r = co_await _send(QByteArrayLiteral("POST"), url, body,
                                              formHeaders());
            if (r.status == 200) {
                const ValueMap a = objectOf(r.body);
                _auth.idToken = a.value(u"id_token").asText();
                _auth.refreshToken = a.value(u"refresh_token").asText();
                _auth.uid = a.value(u"user_id").asText();
                _auth.expiresAtMs = nowMs() + lifetimeMs(a.value(u"expires_in"));
                renewed = true;
            }
        } catch (const FbNetworkError& e) {
            // Offline stays offline: the password would fail the same way. A renewal that
            // timed out may have met a slow service, so the password gets its chance.
            if (e.kind() != FbNetworkError::Kind::Timeout) throw;
        } catch (const FbAnswerError&) {
        }
        if (renewed) co_return;
    }
    co_await signIn();
}

namespace {

// The identity service's code of an error answer, without the explanation the service may
// follow it with after " : " ("TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been
// temporarily disabled..."); the text as it came when it holds no code.
QString authCodeOf(const QString& body, QString& said) {
    said = body;
    if (const auto v = readJson(body); v && v->isMap()) {
        const Value error = (*v)["error"];
        const Value inner = error.isMap() ? error["message"] : error;
        if (!inner.isNull()) said = textForm(inner);
    }
    return said.section(QStringLiteral(" : "), 0, 0).trimmed();
}

std::optional<QString> knownAuthError(const QString& code) {
    using i18n::tr;
    if (code == u"WEAK_PASSWORD") return tr(QStringLiteral("الباسورد ضعيف (6 حروف على الأقل)"));
    static const QList<QPair<QStringList, QString>> table = {
        {{QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("INVALID_PASSWORD")},
         QStringLiteral("الإيميل أو الباسورد غلط")},
        {{QStringLiteral("EMAIL_EXISTS")}, QStringLiteral("الإيميل ده متسجل قبل كده — استخدم «دخول»")},
        {{QStringLiteral("INVALID_EMAIL")}, QStringLiteral("الإيميل مكتوب غلط")},
        {{QStringLiteral("MISSING_PASSWORD")}, QStringLiteral("اكتب الباسورد")},
        {{QStringLiteral("USER_DISABLED")}, QStringLiteral("الحساب ده متوقف")},
        {{QStringLiteral("OPERATION_NOT_ALLOWED")},
         QStringLiteral("الدخول بالإيميل مش مفعّل في Firebase (Authentication ← Sign-in method)")},
        {{QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")}, QStringLiteral("محاولات كتير — جرّب بعد شوية")},
        {{QStringLiteral("API key not valid. Please pass a valid API key.")},
         QStringLiteral("مفتاح الـ API غلط — راجع إعدادات Firebase")},
    };
    for (const auto& [codes, text] : table) {
        if (codes.contains(code)) return tr(text);
    }
    return std::nullopt;
}

}  // namespace

QString FirebaseRest::friendlyAuthError(const QString& body) {
    QString said;
    return knownAuthError(authCodeOf(body, said)).value_or(said);
}

FbException FirebaseRest::authFailure(int status, const QString& body, const QStringList& secrets,
                                      const CloudPage& as) {
    QString said;
    if (const auto known = knownAuthError(authCodeOf(body, said))) return FbException(status, *known);
    return FbException::fromCloud(status, said, !isServicesOwnError(readJson(body)), secrets, as);
}

QStringList FirebaseRest::_secrets(const ValueMap& request) const {
    QStringList secrets{_email, _password, _cfg.apiKey(), _auth.idToken, _auth.refreshToken};
    for (const auto& sent : request) {
        if (sent.value.isText()) secrets.append(sent.value.asText());
    }
    return secrets;
}

void FirebaseRest::requireSecureDb() const {
    if (!isHttpsUrl(_cfg.dbUrl()))
        throw FbException(0, i18n::tr(QStringLiteral("عنوان قاعدة البيانات لازم يبدأ بـ https://")));
}

QUrl FirebaseRest::dbUri(const QString& path, const FbQuery& query) const {
    requireSecureDb();
    QByteArray text = _cfg.dbBase().toUtf8();
    if (!path.isEmpty()) {
        QByteArrayList segments;
        const QStringList pieces = path.split(u'/');
        for (qsizetype i = path.startsWith(u'/') ? 1 : 0; i < pieces.size(); ++i) {
            const QString& piece = pieces[i];
            if (piece == u"." || piece == u"..")
                throw std::invalid_argument("a cloud path segment cannot be . or ..");
            segments.append(encodeComponent(piece));
        }
        text += '/' + segments.join('/');
    }
    text += ".json";
    FbQuery all{{QStringLiteral("auth"), _auth.idToken}};
    for (const auto& entry : query) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == entry.first; });
        if (it != all.end()) it->second = entry.second;
        else all.append(entry);
    }
    QByteArrayList pairs;
    for (const auto& [key, value] : all) pairs.append(encodeComponent(key) + '=' + encodeComponent(value));
    return QUrl::fromEncoded(text + '?' + pairs.join('&'), QUrl::StrictMode);
}

QCoro::Task<Value> FirebaseRest::_dbCall(QByteArray method, QString path, FbQuery query,
                                          std::optional<QByteArray> bytes, OnClose onClose) {
    requireSecureDb();
    co_await ensureAuth();
    QList<QPair<QByteArray, QByteArray>> headers;
    if (bytes) headers = jsonHeaders();
    Response r = co_await _send(method, dbUri(path, query), bytes, headers, onClose);
    if (r.status == 401 && r.text().contains(QStringLiteral("expired"))) {
        _auth.expiresAtMs = 0;
        co_await ensureAuth();
        r = co_await _send(method, dbUri(path, query), bytes, headers, onClose);
    }
    if (r.status >= 200 && r.status <= 299) co_return co_await readAnswer(std::move(r.pieces));
    QString message = r.text();
    const auto answer = readJson(message);
    // Only the database's own refusal says the write did not run: a page of whatever stands in
    // front of it, whatever its status, is the cloud not answering.
    const bool refused = isServicesOwnError(answer);
    if (refused) message = textForm((*answer)["error"]);
    throw FbException::fromCloud(r.status, message, !refused, _secrets(), r.page());
}

FbQuery FirebaseRest::silent() {
    return {{QStringLiteral("print"), QStringLiteral("silent")}};
}

QCoro::Task<Value> FirebaseRest::get(QString path, FbQuery query) {
    co_return co_await _dbCall(QByteArrayLiteral("GET"), path, query, std::nullopt);
}

QCoro::Task<> FirebaseRest::put(QString path, Value value, OnClose onClose) {
    const QByteArray body = mireld::JsonWriter::write(value);
    if (onClose == OnClose::end) {
        co_await _dbCall(QByteArrayLiteral("PUT"), path, silent(), body);
        co_return;
    }
    ++_finishing;
    std::exception_ptr failure;
    try {
        co_await _dbCall(QByteArrayLiteral("PUT"), path, silent(), body, onClose);
    } catch (...) {
        failure = std::current_exception();
    }
    --_finishing;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> FirebaseRest::patch(QString path, ValueMap values) {
    co_await _dbCall(QByteArrayLiteral("PATCH"), path, silent(), mireld::JsonWriter::write(Value(values)));
}

QCoro::Task<> FirebaseRest::patchJson(QString path, QByteArray object) {
    co_await _dbCall(QByteArrayLiteral("PATCH"), path, silent(), std::move(object));
}

QCoro::Task<> FirebaseRest::remove(QString path) {
    co_await _dbCall(QByteArrayLiteral("DELETE"), path, silent(), std::nullopt);
}

}  // namespace cloud
