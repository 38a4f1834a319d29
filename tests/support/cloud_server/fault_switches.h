#pragma once
// The loopback cloud's faults of time and size, kept apart from its tree and rules: a stream
// that answers its head and then says nothing, and one whose first line never ends. Each
// switch counts the streams it still takes; the server asks at every stream it opens.
// A slow line is a ThrottledLink (throttled_link.h) between a client and the server.
#include <QByteArray>
#include <QtGlobal>

class QSslSocket;

namespace cloudtest {

struct FaultSwitches {
    int silentStreams = 0;           // the next streams send their head, then nothing
    int endlessLineStreams = 0;      // the next streams send endlessLineBytes without a line end
    qsizetype endlessLineBytes = 0;

    // Writes what a switched-on fault sends to a stream being opened; true when a fault took
    // the stream (the connection then stays open and silent).
    bool takeStream(QSslSocket& socket, const QByteArray& date);
};

}  // namespace cloudtest
