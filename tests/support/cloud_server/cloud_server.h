#pragma once
// A cloud on this machine for tests and benchmarks: the identity and secure-token services, the
// database tree over REST with its event streams and access rules, and fault switches. Like
// the real service it answers on separate hosts: the database, the identity calls, the token
// renewals, and a second database address that streams are redirected to. Each is a free port
// of 127.0.0.1 only, over TLS with a throw-away certificate (test_certificates.h), offering
// http/1.1 only; all stop when the server is destroyed.
//
// Everything runs on the thread's event loop, like the client: the tree needs no lock and a
// fault happens exactly where the test puts it.
//
// Access: the project's own rules file, the one deployed to the real cloud, read and enforced
// by access_rules.h, so the tests prove the rules the program relies on. The tree is kept by
// loopback_tree.h, code of its own, not the client's mirror. Keys and paths are checked as the
// service checks them (no ".", "$", "#", "[", "]", "/" or control characters, at most 768
// bytes a key, 32 levels deep), and errors carry the service's explanations after the code.
//
// Reads answer the cloud's queries: shallow=true, and orderBy "$key", "$value" or a child with
// startAt, endAt, equalTo, limitToFirst and limitToLast; ordering by a child or "$value" needs
// its index in the rules.
#include "access_rules.h"
#include "fault_switches.h"
#include "http_wire.h"
#include "mireld/value.h"
#include "services/sync/rest/fb_config.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslServer>
#include <QStringList>
#include <QTimer>
#include <functional>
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
    // carried out delayMs later, whatever became of its connection meanwhile (a request slow on
    // the line, which the client gave up): logged as it arrives, and again when carried out
    Late,
    // held until releaseHeld(), then carried out as a Late one: a write slow on the line for as
    // long as the test wants, wherever its client is by then
    Held,
};

struct Fault {
    QString method;  // empty matches every method
    QString path;    // the request's path without ".json" or query: "shops/S/live", "v1/token"
    FaultKind kind = FaultKind::Answer;
    int status = 500;
    QByteArray body;
    int times = 1;  // -1: every matching request
    int delayMs = 0;  // Late only
    bool below = false;  // matches the requests below path too
    QByteArray contentType = QByteArray();  // Answer only; empty: the database's JSON
};

struct LogEntry {
    QString method;
    QString path;   // as requested, without the query
    QString query;  // the query without the token and the API key
    int status = 0; // 0 when the request got no answer (a fault)
    bool stream = false;
    QString host;   // "127.0.0.1:<port>" of the service that was asked
    QString text() const;  // "PUT /shops/S/x.json?print=silent 204"
};

class CloudServer : public QObject {
    Q_OBJECT

  public:
    enum class Certificate { Loopback, OtherAuthority, OtherHost };
    enum class DateHeader { Normal, Missing, Garbage };

    explicit CloudServer(Certificate certificate = Certificate::Loopback);
    ~CloudServer() override;

    quint16 port() const { return _ports.value(Role::Database); }
    QString host() const;    // the database's "127.0.0.1:<port>"
    QString dbUrl() const;   // "https://127.0.0.1:<port>"
    QString identityHost() const;  // the identity calls' host, another port
    QString tokenHost() const;     // the token renewals' host, another port again
    QString apiKey() const { return _apiKey; }
    // Hosts and trust for a client of this server, with the given time limits.
    cloud::FbTransport transport(const cloud::FbTimings& timings) const;

    // Accounts. addAccount answers the uid (made up when none is given).
    QString addAccount(const QString& email, const QString& password, const QString& uid = {});
    QString uidOf(const QString& email) const;
    QString passwordOf(const QString& email) const;
    QStringList resetMails() const { return _resetMails; }
    void setTokenLifeS(int seconds) { _tokenLifeS = seconds; }

    // The tree, as stored (text-keyed maps and scalars).
    const mireld::Value& tree() const { return _tree; }
    void setTree(const mireld::Value& tree);
    mireld::Value valueAt(const QString& path) const;

    // ---- Fault switches: every condition a test can put on this cloud is set here. ----
    FaultSwitches& switches() { return _switches; }
    void addFault(const Fault& fault) { _faults.append(fault); }
    void clearFaults() { _faults.clear(); }
    // The requests a Held fault holds now, and carrying them all out.
    int held() const { return int(_held.size()); }
    void releaseHeld();
    void setDateHeader(DateHeader mode) { _dateHeader = mode; }
    void setClockSkewMs(qint64 ms) { _skewMs = ms; }
    // Server-time placeholders are written as ms instead of the clock's now; 0 = the clock.
    void setStampMs(qint64 ms) { _stampMs = ms; }
    void setKeepAliveMs(int ms);
    // Every request waits this long before it is served (0: none); requests on one connection
    // stay in order.
    void setDelayMs(int ms) { _delayMs = ms; }
    // The next count stream requests are sent with a 307 to the same path on the other
    // database port.
    void redirectStreams(int count) { _redirects = count; }
    // Drops every connection and refuses new ones on every port; resumeListening starts again
    // on the same ports (nothing when listening).
    void pauseListening();
    void resumeListening();
    // Ends every open stream as the server would at a restart.
    void endStreams();
    void disableAccount(const QString& email);
    // Sign-ins to the account are refused as after too many failed attempts.
    void lockOut(const QString& email);
    // Every id token issued so far answers "Auth token is expired".
    void expireTokens();
    // The account's tokens expire and its open streams get auth_revoked.
    void revokeTokens(const QString& uid);
    // ---- End of the fault switches. ----

    int openStreams() const;

    // Every request in order, without tokens.
    const QList<LogEntry>& log() const { return _log; }
    QStringList logLines() const;
    void clearLog() { _log.clear(); }
    int count(const QString& method, const QString& pathPrefix) const;
    // How long this server has spent answering requests, from a request read whole to its
    // answer written (wall clock): what a benchmark takes off its own figure to tell the
    // shop's time from this cloud's.
    qint64 servingNs() const { return _servingNs; }

    // The server's clock in ms: the system's.
    static qint64 nowMs();

  private:
    struct Conn;
    // The services this server answers for, one port each.
    enum class Role { Database, Redirected, Identity, Token };
    struct Token {
        QString uid;
        qint64 expiresAtMs = 0;
    };
    struct Account {
        QString uid;
        QString password;
        bool disabled = false;
        bool lockedOut = false;
    };

    void _listen(Role role, quint16 port);
    void _accept(Role role);
    void _readFrom(Conn* conn);
    // Answers the request, its time counted in _servingNs.
    void _serve(Conn* conn, const HttpRequest& request);
    void _answer(Conn* conn, const HttpRequest& request);
    bool _applyFault(Conn* conn, const HttpRequest& request, LogEntry& entry);
    void _carryOutLate(Conn* conn, const HttpRequest& request, const LogEntry& entry, int delayMs);
    std::function<void()> _carryOut(Conn* conn, const HttpRequest& request, const LogEntry& entry);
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
    RuleAuth _ruleAuth(const QString& uid) const;
    mireld::Value _at(const QStringList& segments) const;

    QSslConfiguration _tls;
    QHash<Role, QSslServer*> _listeners;  // children of this object
    QHash<Role, quint16> _ports;
    AccessRules _rules;
    QString _apiKey = QStringLiteral("test-api-key");
    QList<Conn*> _conns;
    QHash<QString, Account> _accounts;  // by e-mail
    QHash<QString, Token> _idTokens;
    QHash<QString, QString> _refreshTokens;  // token -> uid
    QStringList _resetMails;
    int _tokenLifeS = 3600;
    mireld::Value _tree;
    QList<Fault> _faults;
    QList<std::function<void()>> _held;
    FaultSwitches _switches;
    DateHeader _dateHeader = DateHeader::Normal;
    qint64 _skewMs = 0;
    qint64 _stampMs = 0;
    int _redirects = 0;
    int _delayMs = 0;
    QTimer _keepAliveTimer;
    QList<LogEntry> _log;
    qint64 _servingNs = 0;
};

}  // namespace cloudtest
