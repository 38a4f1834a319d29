#include "services/sync/rest/reply_deadline.h"

namespace cloud {

ReplyDeadline::ReplyDeadline(QNetworkReply* reply, const FbTimings& timings, int bodyMs)
    : QObject(reply), _reply(reply) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _timedOut = true;
        _reply->abort();
    });
    // A request that reuses a kept-alive connection never connects: it waits for its answer.
    arm(timings.responseMs);
    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this, ms = timings.connectMs] { arm(ms); });
    connect(reply, &QNetworkReply::requestSent, this, [this, ms = timings.responseMs] { arm(ms); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, bodyMs] {
        if (bodyMs > 0) arm(bodyMs);
        else _timer.stop();
    });
    connect(reply, &QNetworkReply::finished, &_timer, &QTimer::stop);
}

void ReplyDeadline::arm(int ms) {
    _timer.start(ms);
}

std::optional<FbNetworkError::Kind> ReplyDeadline::failureOf(const QNetworkReply& reply, bool timedOut) {
    using K = FbNetworkError::Kind;
    if (timedOut) return K::Timeout;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply.error()) {
    case QNetworkReply::NoError: return status > 0 ? std::nullopt : std::optional(K::Other);
    case QNetworkReply::ConnectionRefusedError: return K::Refused;
    case QNetworkReply::HostNotFoundError: return K::NoHost;
    case QNetworkReply::TimeoutError: return K::Timeout;
    case QNetworkReply::SslHandshakeFailedError: return K::Tls;
    case QNetworkReply::OperationCanceledError: return K::Closed;
    case QNetworkReply::RemoteHostClosedError: return K::Reset;
    default: break;
    }
    // Failure statuses arrive as content, protocol or server errors with a status: answers,
    // not network failures. A protocol failure is an answer cut short (a broken body).
    if (status > 0 && reply.error() != QNetworkReply::ProtocolFailure && int(reply.error()) >= 200) return std::nullopt;
    if (status > 0 && reply.error() == QNetworkReply::ProtocolFailure) return K::Reset;
    return K::Other;
}

}  // namespace cloud
