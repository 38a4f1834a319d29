// An answer's body is read piece by piece as it arrives, each piece kept as it came, and given
// up past its bound whether the bound shows in the announced length or only in what came: a
// plain HTTP server on 127.0.0.1 sends the pieces with pauses between them.
#include "services/sync/rest/reply_body.h"
#include "../cloud_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace cloudtest {
namespace {

// Answers each connection with head, then the body in pieces a few milliseconds apart, then
// closes it.
class PieceServer {
  public:
    PieceServer(QByteArray head, QByteArray body, qsizetype piece) {
        QObject::connect(&_server, &QTcpServer::newConnection, [this, head, body, piece] {
            QTcpSocket* socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, sent = false]() mutable {
                if (sent || !socket->readAll().contains("\r\n\r\n")) return;
                sent = true;
                socket->write(head);
                auto* timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket, [=, at = qsizetype(0)]() mutable {
                    if (at >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                        timer->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid(at, piece));
                    at += piece;
                });
                timer->start(2);
            });
        });
        _server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(_server.serverPort())); }

  private:
    QTcpServer _server;
};

class ReplyBodyTest : public CloudTest {};

TEST_F(ReplyBodyTest, ReadsEachPieceAsItComesAndGivesUpPastTheBound) {
    const QByteArray body = QByteArray(300 * 1024, 'b') + "end";
    const QByteArray sized = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    // No length announced: the body ends when the connection does.
    const QByteArray unsized = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    constexpr qint64 kBound = 100 * 1024;
    const struct {
        const char* name;
        QByteArray head;
        qint64 limit;
        bool tooLarge;
        int piecesAtMost;  // pieces read before it was given up
    } cases[] = {
        {"announced, within the bound", sized, 1 << 20, false, 1000},
        {"unannounced, within the bound", unsized, 1 << 20, false, 1000},
        {"announced past the bound", sized, kBound, true, 0},
        {"unannounced past the bound", unsized, kBound, true, kBound / (16 * 1024) + 1},
    };
    for (const auto& c : cases) {
        PieceServer server(c.head, body, 16 * 1024);
        QNetworkAccessManager http;
        QNetworkReply* reply = http.get(QNetworkRequest(server.url()));
        auto* reader = new cloud::ReplyBody(reply, c.limit);
        int pieces = 0;
        qint64 leftInReply = 0;
        // Connected after the reader: what it left in the reply after each piece.
        QObject::connect(reply, &QNetworkReply::readyRead, [&] {
            ++pieces;
            leftInReply = std::max(leftInReply, reply->bytesAvailable());
        });
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 10000)) << c.name;
        EXPECT_EQ(reader->tooLarge(), c.tooLarge) << c.name;
        EXPECT_EQ(leftInReply, 0) << c.name;
        EXPECT_LE(pieces, c.piecesAtMost) << c.name;
        while (reader->readMore()) {
        }
        const QByteArray read = cloud::joined(reader->take());
        if (c.tooLarge) {
            EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError) << c.name;
            EXPECT_TRUE(read.isEmpty()) << c.name;
        } else {
            EXPECT_GT(pieces, 1) << c.name;  // it came in pieces, and each was read as it came
            EXPECT_EQ(read, body) << c.name;
        }
        delete reply;
    }
}

// What piles up while the counter is busy (the network's thread hands over pieces faster than
// it turns) is read a turn's worth at a time, never all at once.
TEST_F(ReplyBodyTest, WhatPiledUpIsReadATurnsWorthAtATime) {
    const QByteArray body = QByteArray(3 * cloud::ReplyBody::kBytesPerTurn, 'p') + "end";
    PieceServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n", body,
                       body.size());
    QNetworkAccessManager http;
    std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(server.url())));
    auto* reader = new cloud::ReplyBody(reply.get(), 1 << 30);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 10000));
    while (reader->readMore()) {
    }
    const QByteArrayList pieces = reader->take();
    for (const QByteArray& piece : pieces) EXPECT_LE(piece.size(), cloud::ReplyBody::kBytesPerTurn);
    EXPECT_EQ(cloud::joined(pieces), body);
}

}  // namespace
}  // namespace cloudtest
