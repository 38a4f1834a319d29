/*
 * Reads a reply's body as it arrives, at most kBytesPerTurn per event-loop turn, with a
 * zero-interval timer picking up what a turn left, and aborts the reply once the announced length
 * or the bytes received pass the limit.
 */
#include "services/sync/rest/reply_body.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <utility>

namespace cloud {

ReplyBody::ReplyBody(QNetworkReply* reply, qint64 limit) : QObject(reply), _reply(reply), _limit(limit) {
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyBody::_announced);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyBody::_read);
    _more.setSingleShot(true);
    _more.setInterval(0);
    connect(&_more, &QTimer::timeout, this, &ReplyBody::_read);
}

void ReplyBody::_announced() {
    bool known = false;
    const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // Only an announced length is checked here; an answer that announces none is bounded by _read
    // as its bytes come.
    if (known && length > _limit) _giveUp();
}

void ReplyBody::_read() {
    if (_tooLarge) return;
    const qint64 available = _reply->bytesAvailable();
    if (available <= 0) return;
    // The check counts everything waiting, not one turn's read: with limit 1000, 900 kept and 200
    // waiting, the reply is aborted before anything more is read.
    if (_size + available > _limit) return _giveUp();
    // When the reply holds just the one piece that came, a read of exactly its size hands it
    // over without a copy.
    QByteArray piece = _reply->read(std::min(available, kBytesPerTurn));
    _size += piece.size();
    _pieces.append(std::move(piece));
    // More than a turn's worth remains, so the timer reads it next turn even if no new readyRead
    // comes.
    if (_reply->bytesAvailable() > 0) _more.start();
}

void ReplyBody::_giveUp() {
    _tooLarge = true;
    _pieces.clear();
    _size = 0;
    _reply->abort();
}

bool ReplyBody::readMore() {
    _read();
    return !_tooLarge && _reply->bytesAvailable() > 0;
}

QByteArrayList ReplyBody::take() {
    _more.stop();
    _size = 0;
    return std::exchange(_pieces, QByteArrayList());
}

QByteArray joined(const QByteArrayList& pieces) {
    // A single piece is handed back as it is, without a join.
    if (pieces.size() == 1) return pieces.front();
    return pieces.join();
}

}  // namespace cloud
