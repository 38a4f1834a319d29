/*
 * Collects a network reply's body up to a byte limit. When the announced Content-Length or the
 * bytes gathered pass the limit, it drops what it holds and aborts the reply. It is a child of the
 * reply and goes with it. take() reads whatever is still waiting, then hands over the buffer and
 * leaves it empty.
 */
#include "services/sync/reply_body.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <utility>

namespace cloud {

ReplyBody::ReplyBody(QNetworkReply* reply, qint64 limit) : QObject(reply), _reply(reply), _limit(limit) {
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyBody::_announced);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyBody::_read);
}

void ReplyBody::_announced() {
    bool known = false;
    const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || length <= 0) return;
    if (length > _limit) return _giveUp();
    // One allocation for the whole answer: growing by doubling would copy it again and again.
    _bytes.reserve(length);
}

void ReplyBody::_read() {
    if (_tooLarge) return;
    const qint64 available = _reply->bytesAvailable();
    if (available <= 0) return;
    // Held plus waiting bytes are counted, so a body with no Content-Length is still stopped at
    // the limit.
    if (_bytes.size() + available > _limit) return _giveUp();
    const qsizetype at = _bytes.size();
    _bytes.resize(at + available);
    const qint64 read = _reply->read(_bytes.data() + at, available);
    // A failed read returns -1. The buffer is cut back to what was really read, so no unfilled
    // bytes remain.
    _bytes.resize(at + std::max<qint64>(read, 0));
}

void ReplyBody::_giveUp() {
    _tooLarge = true;
    _bytes = QByteArray();
    // After this, _read ignores further readyRead signals, and take() answers empty.
    _reply->abort();
}

QByteArray ReplyBody::take() {
    _read();
    return std::exchange(_bytes, QByteArray());
}

}  // namespace cloud
