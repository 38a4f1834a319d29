#include "services/sync/stream/fb_stream.h"

#include "mireld/errors.h"
#include "mireld/json_reader.h"
#include "platform/clock.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/answer_reader.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/reply_deadline.h"
#include "services/sync/stream/tree_mirror.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <algorithm>

namespace cloud {

namespace {
// A connection up this long (platform clock) ends a series of failures.
constexpr qint64 kLastedMs = 60000;
// The time one turn of the event loop spends applying events; the rest of a frame is the counter's.
constexpr qint64 kReadTurnMs = 4;
// An event this long is parsed apart from the loop's thread: the first delivery of a node of
// thousands of orders took the counter 12-30 ms to parse.
constexpr qsizetype kEventReadApartBytes = 16 * 1024;

// The paths a patch at path wrote: one per member of its map.
QStringList patchedPaths(const QString& path, const mireld::Value& data) {
    QStringList out;
    if (!data.isMap()) return out;
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    out.reserve(data.asMap().size());
    for (const auto& e : data.asMap()) out.append(prefix + e.key);
    return out;
}
}  // namespace

using mireld::Value;

FbStream::FbStream(FirebaseRest& rest, QString path) : _rest(rest), _path(std::move(path)) {
    _delay.setSingleShot(true);
    _idle.setSingleShot(true);
    connect(&_idle, &QTimer::timeout, this, [this] { _endConnection(Outcome::Failed); });
}

FbStream::~FbStream() {
    _disposed = true;
    stop();
}

void FbStream::start() {
    if (!_stopped || _disposed) return;
    _stopped = false;
    _attempt(++_gen);
}

void FbStream::stop() {
    _stopped = true;
    ++_gen;
    _delay.stop();
    _idle.stop();
    _finishedWhileParsing = nullptr;
    if (_reply) {
        QNetworkReply* reply = _reply;
        _reply = nullptr;
        reply->abort();
    }
    if (_http) {
        _http->deleteLater();
        _http = nullptr;
    }
    _setConnected(false);
}

void FbStream::dispose() {
    stop();
    _disposed = true;
}

QCoro::Task<> FbStream::_attempt(quint64 gen) {
    const QPointer<FbStream> self(this);
    bool signedIn = false;
    try {
        _rest.requireSecureDb();
        co_await _rest.ensureAuth();
        signedIn = true;
    } catch (...) {
        // A failed sign-in is one more failed attempt; the loop's back-off handles it.
    }
    if (!self || _gen != gen) co_return;
    if (signedIn) _connect(gen);
    else _ended(gen, Outcome::Failed);
}

void FbStream::_connect(quint64 gen) {
    QUrl url;
    try {
        url = _rest.dbUri(_path);
    } catch (...) {
        _ended(gen, Outcome::Failed);
        return;
    }
    const FbTimings& timings = _rest.transport().timings;
    _http = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setRawHeader("accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are followed, but never from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(_rest.transport().tls);
    _buffer.clear();
    _scanned = 0;
    _event.clear();
    _endedAs.reset();
    _counted = false;
    ++_connection;
    _parsing = false;
    _finishedWhileParsing = nullptr;
    _reply = _http->get(request);
    new ReplyDeadline(_reply, timings, 0);
    connect(_reply, &QNetworkReply::metaDataChanged, this, [this, gen] { _headers(gen); });
    connect(_reply, &QNetworkReply::readyRead, this, [this, gen] { _read(gen, false); });
    connect(_reply, &QNetworkReply::finished, this, [this, gen, reply = _reply] { _finished(gen, reply); });
}

void FbStream::_headers(quint64 gen) {
    if (_gen != gen || !_reply || _endedAs || _counted) return;
    if (_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
    // The idle clock runs from the headers on: a cloud that answers and then says nothing
    // is dropped like one that falls silent later.
    _counted = true;
    _rest.usage().requests += 1;
    _idle.start(_rest.transport().timings.streamIdleMs);
    // Each connection tells the server's time afresh: a clock moved meanwhile is followed.
    _rest.learnClock(_reply->rawHeader("date"));
}

void FbStream::_read(quint64 gen, bool atEnd) {
    // Lines wait in the reply while an event before them is parsed.
    if (_gen != gen || !_reply || _endedAs || _parsing) return;
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) return;  // a refusal's body is read whole when it ends
    _headers(gen);
    _buffer += _reply->readAll();
    // The body's last line counts even without its newline.
    if (atEnd && !_buffer.isEmpty() && !_buffer.endsWith('\n')) _buffer += '\n';
    qsizetype start = 0;
    const qint64 lineLimit = _rest.transport().limits.lineBytes;
    QElapsedTimer turn;
    turn.start();
    while (true) {
        // Events that piled up while the loop was busy (a node of thousands of orders answered
        // one by one) are applied a few milliseconds' worth per turn; the rest wait for the next.
        if (!atEnd && start > 0 && turn.elapsed() >= kReadTurnMs) {
            _buffer.remove(0, start);
            _scanned = 0;
            QMetaObject::invokeMethod(this, [this, gen] { _read(gen, false); }, Qt::QueuedConnection);
            return;
        }
        const qsizetype nl = _buffer.indexOf('\n', std::max(start, _scanned));
        if (nl < 0) break;
        if (nl - start > lineLimit) return _lineTooLong();
        QByteArray line = _buffer.mid(start, nl - start);
        start = nl + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (_stopped || _gen != gen) return;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(line);
        if (decoder.hasError()) {
            _endConnection(Outcome::Failed);
            return;
        }
        _idle.start(_rest.transport().timings.streamIdleMs);
        _rest.usage().downBytes += text.size() + 1;
        if (line.startsWith("event:")) {
            _event = text.mid(6).trimmed();
        } else if (line.startsWith("data:")) {
            _lastEventAt = platform::Clock::instance().nowMs();
            _setConnected(true);
            const QString event = std::exchange(_event, QString());
            QByteArray data = line.mid(5).trimmed();
            if ((event == u"put" || event == u"patch") && data.size() >= kEventReadApartBytes) {
                _buffer.remove(0, start);
                _scanned = 0;
                _applyApart(gen, event == u"put", std::move(data));
                return;
            }
            if (!_handle(event, data)) return;
        }
    }
    _buffer.remove(0, start);
    _scanned = _buffer.size();
    // A line without its end is not kept whole past the bound: the cloud may never end it.
    if (_buffer.size() > lineLimit) _lineTooLong();
}

void FbStream::_lineTooLong() {
    qWarning() << "cloud: an event line longer than" << _rest.transport().limits.lineBytes
               << "bytes ended the stream's connection";
    _endConnection(Outcome::Failed);
}

QCoro::Task<> FbStream::_applyApart(quint64 gen, bool put, QByteArray data) {
    const QPointer<FbStream> self(this);
    const quint64 connection = _connection;
    _parsing = true;
    QByteArrayList pieces;
    pieces.append(std::move(data));
    Value message;
    try {
        message = co_await readAnswer(std::move(pieces), 0);
    } catch (const FbAnswerError&) {
    }
    if (!self || _connection != connection) co_return;
    _parsing = false;
    const bool applied = _gen == gen && _reply && !_endedAs && _apply(put, message);
    if (QNetworkReply* finished = _finishedWhileParsing.data()) {
        _finishedWhileParsing = nullptr;
        _finished(gen, finished);
    } else if (applied) {
        _read(gen, false);
    }
}

bool FbStream::_apply(bool put, const Value& message) {
    if (!message.isMap()) {
        _endConnection(Outcome::Failed);
        return false;
    }
    const Value path = message["path"];
    const QString at = path.isNull() ? QStringLiteral("/") : path.asText();
    const Value written = message["data"];
    _tree = put ? applyPut(_tree, at, written) : applyPatch(_tree, at, written);
    _rest.usage().events += 1;
    _publishTree(put ? QStringList{at} : patchedPaths(at, written));
    return true;
}

bool FbStream::_handle(const QString& event, const QByteArray& data) {
    const bool put = event == u"put";
    if (put || event == u"patch") {
        Value message;
        try {
            message = mireld::JsonReader().read(data);
        } catch (const mireld::MireldError&) {
        }
        return _apply(put, message);
    }
    if (event == u"auth_revoked") {
        _rest.auth().expiresAtMs = 0;
        _endConnection(Outcome::Normal);
        return false;
    }
    if (event == u"cancel") {
        _callOnDenied();
        _backoffS = 30;
        _endConnection(Outcome::Cancelled);
        return false;
    }
    return true;  // keep-alive, or an event this mirror has no use for
}

void FbStream::_endConnection(Outcome outcome) {
    if (!_reply || _endedAs) return;
    _endedAs = outcome;
    _reply->abort();  // finishes the reply at once: _finished ends the connection
}

void FbStream::_finished(quint64 gen, QNetworkReply* reply) {
    if (_gen != gen || reply != _reply) {
        reply->deleteLater();
        return;
    }
    // The end waits for the event being parsed: the lines after it come first.
    if (_parsing) {
        _finishedWhileParsing = reply;
        return;
    }
    _idle.stop();
    Outcome outcome = Outcome::Failed;
    if (_endedAs) {
        outcome = *_endedAs;
    } else if (!ReplyDeadline::failureOf(*reply, false)) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 200) {
            _read(gen, true);
            if (_gen != gen) {  // a listener stopped the stream meanwhile
                reply->deleteLater();
                return;
            }
            if (_parsing) {
                _finishedWhileParsing = reply;
                return;
            }
            outcome = _endedAs.value_or(Outcome::Normal);
        } else if (status == 401 && reply->readAll().contains("expired")) {
            // "Auth token is expired": the token ran out on the way; the next attempt renews it.
            _rest.auth().expiresAtMs = 0;
            outcome = Outcome::Normal;
        } else if (status == 401 || status == 403) {
            _callOnDenied();
            _backoffS = 30;
        }
    }
    reply->deleteLater();
    _reply = nullptr;
    if (_http) {
        _http->deleteLater();
        _http = nullptr;
    }
    _ended(gen, outcome);
}

void FbStream::_ended(quint64 gen, Outcome outcome) {
    if (_gen != gen) return;
    // A drop after a connection that served a while is a new trouble, not the next of a series.
    const bool lasted = _connected && platform::Clock::instance().nowMs() - _connectedAt >= kLastedMs;
    if (outcome == Outcome::Normal || (outcome == Outcome::Failed && lasted)) _backoffS = 2;
    _setConnected(false);
    if (_stopped) return;
    _delay.disconnect(this);
    connect(&_delay, &QTimer::timeout, this, [this, gen] {
        if (_gen != gen || _stopped) return;
        _backoffS = std::clamp(_backoffS * 2, 2, 60);
        _attempt(gen);
    });
    _lastWaitS = _backoffS;
    _delay.start(_backoffS * _rest.transport().timings.secondMs);
}

void FbStream::_setConnected(bool connected) {
    if (_connected == connected) return;
    _connected = connected;
    if (connected) _connectedAt = platform::Clock::instance().nowMs();
    if (_disposed) return;
    QMetaObject::invokeMethod(this, [this, connected] { emit statusChanges(connected); }, Qt::QueuedConnection);
}

void FbStream::_publishTree(QStringList paths) {
    if (_disposed) return;
    QMetaObject::invokeMethod(
        this, [this, tree = _tree, paths = std::move(paths)] { emit changes(tree, paths); }, Qt::QueuedConnection);
}

void FbStream::_callOnDenied() {
    QMetaObject::invokeMethod(this, [this] {
        if (onDenied && !_disposed) onDenied();
    }, Qt::QueuedConnection);
}

}  // namespace cloud
