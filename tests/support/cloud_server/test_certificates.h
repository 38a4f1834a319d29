#pragma once
// Throw-away TLS material for the loopback cloud server, made with the openssl tool in a
// temporary folder the first time a test program asks, and removed when it exits. Never
// committed, never trusted by anything but the clients of the test that made it.
#include <QList>
#include <QSslCertificate>
#include <QSslKey>

namespace cloudtest {

struct ServerIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

class TestCertificates {
  public:
    // The process's own set; throws std::runtime_error when openssl fails.
    static const TestCertificates& instance();

    // The authority the clients trust.
    const QSslCertificate& ca() const { return _ca; }
    // For 127.0.0.1 and localhost, signed by ca().
    const ServerIdentity& loopback() const { return _loopback; }
    // For 127.0.0.1 and localhost, signed by another authority the clients do not trust.
    const ServerIdentity& otherAuthority() const { return _otherAuthority; }
    // Signed by ca() for another host only.
    const ServerIdentity& otherHost() const { return _otherHost; }

  private:
    TestCertificates();
    QSslCertificate _ca;
    ServerIdentity _loopback;
    ServerIdentity _otherAuthority;
    ServerIdentity _otherHost;
};

}  // namespace cloudtest
