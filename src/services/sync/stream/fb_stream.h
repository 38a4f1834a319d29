#pragma once
// A live local copy of one path of the cloud database. The stream holds the database's
// event-stream answer open, applies each put and patch to its tree (tree_mirror.h) and
// publishes every new tree and every change of its connection state. It reconnects by itself
// after 2 s, doubling up to 60 s after failures, and from 2 s again after a connection that
// lasted a minute; a refused or cancelled stream calls onDenied and waits 30 s; an expired
// token is renewed, not taken as a refusal. A connection that brings no line for the idle
// limit, counted from its headers, or a line longer than the line limit, fails and is made
// again. Its token is its client's: a renewal by either serves both.
//
// Everything runs on the client's event loop. Publications reach the listeners of changes()
// and statusChanges() in a later step of the loop, in the order made; after dispose() none
// is made. The client must outlive the stream.
#include "mireld/value.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace cloud {

class FirebaseRest;

class FbStream : public QObject {
    Q_OBJECT

  public:
    // Stopped, on path, sharing the client's sign-in and counters.
    FbStream(FirebaseRest& rest, QString path);
    ~FbStream() override;

    FirebaseRest& rest() const { return _rest; }
    const QString& path() const { return _path; }
    // The mirrored value: a clean tree (tree_mirror.h), null while the path holds nothing.
    const mireld::Value& tree() const { return _tree; }
    // From the first line of a connection until it ends.
    bool connected() const { return _connected; }
    // Local time of the last data line, 0 before any.
    qint64 lastEventAt() const { return _lastEventAt; }
    bool running() const { return !_stopped; }
    // The wait before the latest reconnection, in seconds of the transport's scale; 0 before any.
    int lastWaitS() const { return _lastWaitS; }

    // Called, in a later step of the loop, when the database refuses (401, 403) or cancels
    // the stream. It may stop or dispose the stream.
    std::function<void()> onDenied;

    // Starts the connection loop; nothing when it runs already. A start after a stop never
    // leaves two loops: the stopped loop's pending steps are dropped.
    void start();
    // Ends the loop and the current connection; connected becomes false.
    void stop();
    // stop(), and nothing is published afterwards; the stream is not started again.
    void dispose();

  signals:
    // The tree after one event, and where that event wrote, relative to the stream's path:
    // one path for a put ("/" when it replaced the whole tree), one per member of a patch. A
    // listener that cares only about what is new looks at those, not at the whole tree.
    void changes(const mireld::Value& tree, const QStringList& paths);
    void statusChanges(bool connected);

  private:
    enum class Outcome { Normal, Cancelled, Failed };
    QCoro::Task<> _attempt(quint64 gen);
    void _connect(quint64 gen);
    void _headers(quint64 gen);
    void _read(quint64 gen, bool atEnd);
    void _finished(quint64 gen, QNetworkReply* reply);
    void _ended(quint64 gen, Outcome outcome);
    // Handles one data line; false when the connection must end (outcome set).
    bool _handle(const QString& event, const QByteArray& data);
    // A put or patch too long to parse on this thread: parsed apart, then applied, then the
    // lines after it are read.
    QCoro::Task<> _applyApart(quint64 gen, bool put, QByteArray data);
    // Applies a parsed put or patch message; false when it is not one (the connection ends).
    bool _apply(bool put, const mireld::Value& message);
    void _endConnection(Outcome outcome);
    // Ends the connection that sent a line past the transport's line limit.
    void _lineTooLong();
    void _setConnected(bool connected);
    void _publishTree(QStringList paths);
    void _callOnDenied();

    FirebaseRest& _rest;
    QString _path;
    mireld::Value _tree;
    bool _connected = false;
    bool _stopped = true;
    bool _disposed = false;
    qint64 _lastEventAt = 0;
    int _backoffS = 2;
    int _lastWaitS = 0;
    qint64 _connectedAt = 0;  // platform clock, while connected
    quint64 _gen = 0;  // one per start and per stop: steps of an older loop are dropped
    QNetworkAccessManager* _http = nullptr;
    QNetworkReply* _reply = nullptr;
    QByteArray _buffer;
    qsizetype _scanned = 0;
    QString _event;
    std::optional<Outcome> _endedAs;
    quint64 _connection = 0;  // one per connection: a parse of an earlier one is dropped
    bool _parsing = false;
    QPointer<QNetworkReply> _finishedWhileParsing;
    bool _counted = false;
    QTimer _delay;
    QTimer _idle;
};

}  // namespace cloud
