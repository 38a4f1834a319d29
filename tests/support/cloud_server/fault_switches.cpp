/*
 * Writes the switched-on stream faults: a head only, or a head and a put event whose data string
 * never closes.
 */
#include "fault_switches.h"

#include "http_wire.h"

#include <QSslSocket>

namespace cloudtest {

bool FaultSwitches::takeStream(QSslSocket& socket, const QByteArray& date) {
    if (silentStreams > 0) {
        --silentStreams;
        socket.write(streamHead(date));
        return true;
    }
    if (endlessLineStreams > 0) {
        --endlessLineStreams;
        socket.write(streamHead(date));
        socket.write(chunk("event: put\ndata: {\"path\":\"/\",\"data\":\""));
        const QByteArray piece(64 * 1024, 'x');
        // Sends whole 64 KiB chunks, so the total rounds endlessLineBytes up; 0 sends none.
        for (qsizetype sent = 0; sent < endlessLineBytes; sent += piece.size()) socket.write(chunk(piece));
        return true;
    }
    return false;
}

}  // namespace cloudtest
