/*
 * Parses requests off a connection's byte buffer and builds the bytes of answers and event-stream
 * chunks. takeRequest cuts one request at a time from the front of the buffer and leaves any
 * following bytes for the next call. The query helpers read the target it kept. answer and
 * streamHead share one status line and optional Date header, and chunk and lastChunk frame a
 * stream's body in chunked transfer encoding.
 */
#include "http_wire.h"

namespace cloudtest {

QByteArray HttpRequest::header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) return value;
    }
    return {};
}

QByteArray HttpRequest::rawPath() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray HttpRequest::rawQuery() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// An empty query gives no entries; a part without "=" is all key with an empty value; "a=1&a=2"
// keeps both entries.
QList<QPair<QString, QString>> HttpRequest::query() const {
    QList<QPair<QString, QString>> out;
    const QByteArray q = rawQuery();
    if (q.isEmpty()) return out;
    for (const QByteArray& part : q.split('&')) {
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

// The first match wins; a missing key and an empty value both answer an empty string.
QString HttpRequest::queryValue(const QString& key) const {
    for (const auto& [k, v] : query()) {
        if (k == key) return v;
    }
    return {};
}

std::optional<HttpRequest> takeRequest(QByteArray& buffer, bool& bad) {
    bad = false;
    // With no blank line yet, the request is incomplete, unless more than 64 KiB is already
    // buffered, which marks it bad.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        bad = buffer.size() > 64 * 1024;
        return std::nullopt;
    }
    // Lines are split on "\n" only; the trimmed() calls below strip the "\r" left on each.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        bad = true;
        return std::nullopt;
    }
    HttpRequest request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a colon, or starting with one, are skipped.
        if (colon <= 0) continue;
        request.headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    if (!request.header("transfer-encoding").isEmpty()) {
        bad = true;  // the client sends bodies with a length
        return std::nullopt;
    }
    bool ok = true;
    const QByteArray lengthText = request.header("content-length");
    // No Content-Length means no body; text that is not a number, or a negative one, is bad.
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0) {
        bad = true;
        return std::nullopt;
    }
    // Example: a head ending at 100 with length 10 needs 114 bytes buffered; until then nothing is
    // removed, so the next read parses the head again.
    if (buffer.size() < headEnd + 4 + length) return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return request;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

namespace {
QByteArray head(int status, const QByteArray& date) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!date.isEmpty()) out += "Date: " + date + "\r\n";
    return out;
}
}  // namespace

QByteArray answer(int status, const QByteArray& contentType, const QByteArray& body, const QByteArray& date,
                  const QList<QPair<QByteArray, QByteArray>>& extraHeaders) {
    QByteArray out = head(status, date);
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : extraHeaders) out += name + ": " + value + "\r\n";
    // Content-Length counts the body's bytes; every answer offers keep-alive.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
    return out + body;
}

QByteArray streamHead(const QByteArray& date) {
    return head(200, date) + "Content-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-cache\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n";
}

QByteArray chunk(const QByteArray& data) {
    // The size is written in hex: a 255-byte piece is framed as "ff\r\n…\r\n"; an empty piece
    // would read as the last chunk.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

QByteArray lastChunk() {
    return "0\r\n\r\n";
}

}  // namespace cloudtest
