#pragma once
// A slow line between a client and the loopback cloud: a plain TCP relay on 127.0.0.1 that
// passes what the client sends at a set rate (the uplink of a shop on a mobile line) and what
// the cloud answers at once. TLS passes through untouched, so the client still checks the
// cloud's certificate.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace cloudtest {

class ThrottledLink : public QObject {
  public:
    ThrottledLink(quint16 targetPort, qint64 upBytesPerSecond);
    ~ThrottledLink() override;
    quint16 port() const { return _server.serverPort(); }
    QString host() const;  // "127.0.0.1:<port>"

  private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> cloud;
    };
    void _accept();
    void _pass();
    void _drop(Pair* pair);

    QTcpServer _server;
    quint16 _target;
    qint64 _rate;
    QList<Pair*> _pairs;
    QTimer _tick;
};

}  // namespace cloudtest
