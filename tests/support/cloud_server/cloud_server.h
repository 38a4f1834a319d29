#pragma once
// A cloud on this machine for tests and benchmarks: the identity and secure-token calls, the
// database tree over REST with its event streams and access rules, and fault knobs. It
// listens on a free port of 127.0.0.1 only, over TLS with a throw-away certificate
// (test_certificates.h), offers http/1.1 only, and stops when it is destroyed.
//
// Everything runs on the thread's event loop, like the client: the tree needs no lock and a
// fault happens exactly where the test puts it.
//
// Access rules (the cloud's own live outside the program; these tight ones show the
// computer needs no more):
// - the owner S reads and writes shops/S and members/S;
// - a member device (members/S/<uid> holds {role: "device", dev: <key>}) reads shops/S and
//   its own member record, writes only the nodes under its own device key and out/<id>, and
//   deletes its own commands and its member record;
// - any account reads and writes one pair/<code>; none lists pair.
//
// Reads answer the cloud's queries: shallow=true, and orderBy "$key", "$value" or a child with
// startAt, endAt, equalTo, limitToFirst and limitToLast.
#include "fault_switches.h"
#include "http_wire.h"
#include "mireld/value.h"
#include "services/sync/fb_config.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslServer>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSslSocket;

namespace cloudtest {

// What a fault does to the request it matches.
enum class FaultKind {
    Answer,           // answers status and body instead
    Stall,            // never answers (the client's time-outs end it)
    StallBody,        // sends the head of a long answer, then nothing more
    ResetBeforeHead,  // drops the connection before answering
    ResetMidBody,     // sends the head and half the body, then drops the connection
    InvalidUtf8,      // answers 200 with a body that is not UTF-8
};

struct Fault {
    QString method;  // empty matches every method
    QString path;    // the request's path without ".json" or query: "shops/S/live", "v1/token"
    FaultKind kind = FaultKind::Answer;
    int status = 500;
    QByteArray body;
    int times = 1;  // -1: every matching request
};

struct LogEntry {
    QString method;
    QString path;   // as requested, without the query
    QString query;  // the query without the token and the API key
    int status = 0; // 0 when the request got no answer (a fault)
    bool stream = false;
    QString text() const;  // "PUT /shops/S/x.json?print=silent 204"
};

class CloudServer : public QObject {
    Q_OBJECT

  public:
    enum class Certificate { Loopback, OtherAuthority, OtherHost };
    enum class DateHeader { Normal, Missing, Garbage };

    explicit CloudServer(Certificate certificate = Certificate::Loopback);
    ~CloudServer() override;

    quint16 port() const { return _port; }
    QString host() const;    // "127.0.0.1:<port>"
    QString dbUrl() const;   // "https://127.0.0.1:<port>"
    QString apiKey() const { return _apiKey; }
    // Hosts and trust for a client of this server, with the given time limits.
    cloud::FbTransport transport(const cloud::FbTimings& timings) const;

    // Accounts. addAccount answers the uid (made up when none is given).
    QString addAccount(const QString& email, const QString& password, const QString& uid = {});
    void disableAccount(const QString& email);
    QString uidOf(const QString& email) const;
    QString passwordOf(const QString& email) const;
    QStringList resetMails() const { return _resetMails; }
    void setTokenLifeS(int seconds) { _tokenLifeS = seconds; }
    // Every id token issued so far answers "Auth token is expired".
    void expireTokens();
    // The account's tokens expire and its open streams get auth_revoked.
    void revokeTokens(const QString& uid);

    // The tree, as stored (text-keyed maps and scalars).
    const mireld::Value& tree() const { return _tree; }
    void setTree(const mireld::Value& tree);
    mireld::Value valueAt(const QString& path) const;

    // Faults and conditions.
    FaultSwitches& switches() { return _switches; }
    void addFault(const Fault& fault) { _faults.append(fault); }
    void clearFaults() { _faults.clear(); }
    void setDateHeader(DateHeader mode) { _dateHeader = mode; }
    void setClockSkewMs(qint64 ms) { _skewMs = ms; }
    // Server-time placeholders are written as ms instead of the clock's now; 0 = the clock.
    void setStampMs(qint64 ms) { _stampMs = ms; }
    void setKeepAliveMs(int ms);
    // Every request waits this long before it is served (0: none); requests on one connection
    // stay in order.
    void setDelayMs(int ms) { _delayMs = ms; }
    // The next count stream requests are sent elsewhere with a 307 (to the same URL).
    void redirectStreams(int count) { _redirects = count; }
    // Drops every connection and refuses new ones; resumeListening starts again on the same
    // port (nothing when listening).
    void pauseListening();
    void resumeListening();
    // Ends every open stream as the server would at a restart.
    void endStreams();
    int openStreams() const;

    // Every request in order, without tokens.
    const QList<LogEntry>& log() const { return _log; }
    QStringList logLines() const;
    void clearLog() { _log.clear(); }
    int count(const QString& method, const QString& pathPrefix) const;

    // The server's clock in ms: the system's.
    static qint64 nowMs();

  private:
    struct Conn;
    struct Token {
        QString uid;
        qint64 expiresAtMs = 0;
    };
    struct Account {
        QString uid;
        QString password;
        bool disabled = false;
    };

    void _accept();
    void _readFrom(Conn* conn);
    void _serve(Conn* conn, const HttpRequest& request);
    bool _applyFault(Conn* conn, const HttpRequest& request, LogEntry& entry);
    void _identity(Conn* conn, const HttpRequest& request, LogEntry& entry);
    void _database(Conn* conn, const HttpRequest& request, LogEntry& entry);
    void _openStream(Conn* conn, const HttpRequest& request, const QStringList& segments, const QString& uid,
                     LogEntry& entry);
    void _send(Conn* conn, int status, const QByteArray& body, LogEntry& entry,
               const QByteArray& contentType = "application/json; charset=utf-8");
    void _sendEvent(Conn* conn, const QByteArray& event, const QByteArray& data);
    void _endStream(Conn* conn);
    void _dropConn(Conn* conn);
    void _keepAlive();
    void _afterWrite(const QStringList& at, const QList<QStringList>* patchKeys);
    QByteArray _date() const;
    mireld::ValueMap _issueTokens(const QString& uid);
    bool _canRead(const QString& uid, const QStringList& s) const;
    bool _canWrite(const QString& uid, const QStringList& s, bool deleting) const;
    mireld::Value _at(const QStringList& segments) const;

    QSslServer _server;
    quint16 _port = 0;
    QString _apiKey = QStringLiteral("test-api-key");
    QList<Conn*> _conns;
    QHash<QString, Account> _accounts;  // by e-mail
    QHash<QString, Token> _idTokens;
    QHash<QString, QString> _refreshTokens;  // token -> uid
    QStringList _resetMails;
    int _tokenLifeS = 3600;
    mireld::Value _tree;
    QList<Fault> _faults;
    FaultSwitches _switches;
    DateHeader _dateHeader = DateHeader::Normal;
    qint64 _skewMs = 0;
    qint64 _stampMs = 0;
    int _redirects = 0;
    int _delayMs = 0;
    QTimer _keepAliveTimer;
    QList<LogEntry> _log;
};

}  // namespace cloudtest
