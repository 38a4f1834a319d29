/*
 * Relays each client connection accepted on a loopback port to a new socket at the target port.
 * The cloud's replies go back to the client as soon as they arrive. Client bytes go up only on a
 * 20 ms timer, and every pair on one tick shares a single byte budget. Each pair stays in _pairs
 * until _drop removes it, which happens when either side disconnects or the link is destroyed.
 */
#include "throttled_link.h"

#include <stdexcept>

namespace cloudtest {

namespace {
constexpr int kTickMs = 20;
}  // namespace

ThrottledLink::ThrottledLink(quint16 targetPort, qint64 upBytesPerSecond) : _target(targetPort), _rate(upBytesPerSecond) {
    connect(&_server, &QTcpServer::pendingConnectionAvailable, this, &ThrottledLink::_accept);
    // Port 0 lets the system pick a free port, which port() and host() then report.
    if (!_server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the throttled link cannot listen");
    connect(&_tick, &QTimer::timeout, this, &ThrottledLink::_pass);
    _tick.start(kTickMs);
}

ThrottledLink::~ThrottledLink() {
    _server.close();
    // Iterates a copy because _drop removes each pair from _pairs while the loop runs.
    const auto pairs = _pairs;
    for (Pair* p : pairs) _drop(p);
}

QString ThrottledLink::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void ThrottledLink::_accept() {
    while (QTcpSocket* client = _server.nextPendingConnection()) {
        auto* pair = new Pair;
        pair->client = client;
        // Only what the line passes is taken from the client: the rest waits in its socket.
        client->setReadBufferSize(16 * 1024);
        pair->cloud = new QTcpSocket(this);
        pair->cloud->connectToHost(QHostAddress::LocalHost, _target);
        _pairs.append(pair);
        connect(pair->cloud, &QTcpSocket::readyRead, this, [pair] {
            if (pair->client) pair->client->write(pair->cloud->readAll());
        });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { _drop(pair); });
        connect(pair->cloud, &QTcpSocket::disconnected, this, [this, pair] { _drop(pair); });
    }
}

void ThrottledLink::_pass() {
    // At 5000 bytes per second each tick passes 5000*20/1000 = 100 bytes, spent on pairs in list
    // order, so an early pair can take the whole tick. Rates below 50 bytes per second round to a
    // budget of 0.
    qint64 budget = _rate * kTickMs / 1000;
    for (Pair* p : std::as_const(_pairs)) {
        if (budget <= 0) break;
        // Until the cloud side is connected, the client's bytes wait in its capped socket buffer
        // rather than being read and lost.
        if (!p->client || !p->cloud || p->cloud->state() != QAbstractSocket::ConnectedState) continue;
        const QByteArray bytes = p->client->read(budget);
        budget -= bytes.size();
        p->cloud->write(bytes);
    }
}

void ThrottledLink::_drop(Pair* pair) {
    // Both disconnected handlers and the destructor can reach a pair; a failed removeOne means it
    // is already gone, so the pair is not deleted twice.
    if (!_pairs.removeOne(pair)) return;
    for (QTcpSocket* s : {pair->client.data(), pair->cloud.data()}) {
        if (!s) continue;
        // Cutting the signals to this first keeps abort from re-entering _drop through the
        // disconnected lambdas.
        s->disconnect(this);
        s->abort();
        // deleteLater, because this can run inside a signal that the socket itself is emitting.
        s->deleteLater();
    }
    delete pair;
}

}  // namespace cloudtest
