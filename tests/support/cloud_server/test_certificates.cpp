#include "test_certificates.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace cloudtest {

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void openssl(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // A run that is still going after 60 seconds, crashes or exits nonzero throws with openssl's
    // error output.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(u' ').toStdString() + " failed: " +
                                 p.readAllStandardError().toStdString());
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A self-signed authority named name: name.key, name.crt.
void makeAuthority(const QString& dir, const QString& name) {
    // Valid for two days; -nodes leaves the P-256 key unencrypted, so it loads without a password.
    openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", name + ".key", "-out", name + ".crt", "-days", "2", "-subj", "/CN=Tovra test " + name,
                  "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

ServerIdentity makeServer(const QString& dir, const QString& name, const QString& authority, const QString& altNames) {
    openssl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name});
    writeFile(dir + "/" + name + ".ext", ("subjectAltName=" + altNames +
                                          "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                          "extendedKeyUsage=serverAuth\n").toUtf8());
    // -extfile adds the subject names and server-only usages written just above.
    openssl(dir, {"x509", "-req", "-in", name + ".csr", "-CA", authority + ".crt", "-CAkey", authority + ".key",
                  "-set_serial", QString::number(quint64(QDateTime::currentMSecsSinceEpoch())), "-out", name + ".crt",
                  "-days", "2", "-extfile", name + ".ext"});
    ServerIdentity id;
    id.certificate = QSslCertificate(readFile(dir + "/" + name + ".crt"), QSsl::Pem);
    id.key = QSslKey(readFile(dir + "/" + name + ".key"), QSsl::Ec, QSsl::Pem);
    // Read as an EC key in PEM, matching the ec key openssl made; a null certificate or key
    // throws.
    if (id.certificate.isNull() || id.key.isNull()) throw std::runtime_error("unreadable test certificate " + name.toStdString());
    return id;
}

}  // namespace

TestCertificates::TestCertificates() {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for the test certificates");
    const QString d = dir.path();
    makeAuthority(d, "ca");
    makeAuthority(d, "stranger");
    _ca = QSslCertificate(readFile(d + "/ca.crt"), QSsl::Pem);
    const QString loopbackNames = QStringLiteral("IP:127.0.0.1,DNS:localhost");
    _loopback = makeServer(d, "loopback", "ca", loopbackNames);
    _otherAuthority = makeServer(d, "foreign", "stranger", loopbackNames);
    _otherHost = makeServer(d, "elsewhere", "ca", QStringLiteral("DNS:cloud.example"));
}

const TestCertificates& TestCertificates::instance() {
    // Built on the first call only, and thread-safely by C++ static-initialisation rules; if the
    // constructor throws, the next call tries again.
    static const TestCertificates certificates;
    return certificates;
}

}  // namespace cloudtest
