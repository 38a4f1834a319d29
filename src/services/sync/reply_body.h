#pragma once
// The body of one network answer, read as it arrives. Each piece the network hands over is
// copied once, into one buffer reserved for the announced length; read whole at the end, a
// large answer (a shop's whole stock map) cost one long copy on the counter's thread. Past the
// bound, announced or received, the reply is aborted at once and tooLarge() says so: the
// answer is never held whole in memory.
#include <QByteArray>
#include <QObject>

class QNetworkReply;

namespace cloud {

class ReplyBody : public QObject {
    Q_OBJECT

  public:
    // Reads reply (becomes its child); limit is the most bytes an answer may have.
    ReplyBody(QNetworkReply* reply, qint64 limit);
    bool tooLarge() const { return _tooLarge; }
    // The body read so far and whatever the reply still holds; the buffer is handed over
    // without a copy, and this reader is empty afterwards.
    QByteArray take();

  private:
    void _announced();
    void _read();
    void _giveUp();

    QNetworkReply* _reply;
    qint64 _limit;
    QByteArray _bytes;
    bool _tooLarge = false;
};

}  // namespace cloud
