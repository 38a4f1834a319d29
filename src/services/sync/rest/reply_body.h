#pragma once
// The body of one network answer, read as it arrives, at most kBytesPerTurn in a turn of the
// event loop: the network's thread hands over pieces faster than a busy counter turns, and a
// turn that copied all it had piled up (megabytes of a shop's whole stock map, into memory
// the process never touched, a page fault every 4 KB) held the counter tens of milliseconds.
// The pieces are kept as read and joined where the answer is parsed, apart from this thread.
// Past the bound, announced or received, the reply is aborted at once and tooLarge() says so:
// the answer is never held whole in memory.
#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QTimer>

class QNetworkReply;

namespace cloud {

class ReplyBody : public QObject {
    Q_OBJECT

  public:
    // Reads reply (becomes its child); limit is the most bytes an answer may have.
    ReplyBody(QNetworkReply* reply, qint64 limit);
    bool tooLarge() const { return _tooLarge; }
    // Reads a turn's worth of what the reply holds; true while it holds more.
    bool readMore();
    // The pieces read so far, in order; this reader is empty afterwards.
    QByteArrayList take();

    static constexpr qint64 kBytesPerTurn = 512 * 1024;

  private:
    void _announced();
    void _read();
    void _giveUp();

    QNetworkReply* _reply;
    qint64 _limit;
    QByteArrayList _pieces;
    qint64 _size = 0;
    bool _tooLarge = false;
    QTimer _more;  // the rest of what has come, in the next turn
};

// The pieces as one array.
QByteArray joined(const QByteArrayList& pieces);

}  // namespace cloud
