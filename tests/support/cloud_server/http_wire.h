#pragma once
// The small HTTP/1.1 layer of the loopback cloud server: requests with a Content-Length body
// (what the client sends), answers with a length, kept-alive connections, and chunked
// answers held open for event streams.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace cloudtest {

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& lowerName) const;
    QByteArray rawPath() const;   // target before "?"
    QByteArray rawQuery() const;  // target after "?", empty when none
    // The query's entries, each key and value percent-decoded; "+" stays "+".
    QList<QPair<QString, QString>> query() const;
    QString queryValue(const QString& key) const;
};

// Takes one whole request off the front of buffer; none while it is incomplete. Sets bad when
// the bytes cannot be a request this server understands (the connection is then dropped).
std::optional<HttpRequest> takeRequest(QByteArray& buffer, bool& bad);

// A whole answer with a body and its length; date empty leaves the Date header out.
QByteArray answer(int status, const QByteArray& contentType, const QByteArray& body, const QByteArray& date,
                  const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {});
// The head of an event-stream answer; its body follows as chunks.
QByteArray streamHead(const QByteArray& date);
QByteArray chunk(const QByteArray& data);
QByteArray lastChunk();

QByteArray reasonPhrase(int status);

}  // namespace cloudtest
