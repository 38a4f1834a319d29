#pragma once
// The small values a cloud client is made of: the project it talks to (FbConfig), its sign-in
// state (FbAuth), its traffic counters (FbUsage), and how it reaches the services
// (FbTransport: hosts, TLS trust, and every time limit, so tests can shrink them).
#include <QSslConfiguration>
#include <QString>
#include <QtGlobal>

namespace cloud {

// The cloud project: its Web API key and the database's base URL. Immutable.
class FbConfig {
  public:
    FbConfig() = default;
    FbConfig(QString apiKey, QString dbUrl) : _apiKey(std::move(apiKey)), _dbUrl(std::move(dbUrl)) {}

    const QString& apiKey() const { return _apiKey; }
    const QString& dbUrl() const { return _dbUrl; }
    // dbUrl with one trailing "/" removed (only one).
    QString dbBase() const;
    // The host of dbUrl, or empty when it does not parse as a URL.
    QString dbHost() const;
    // An API key is given and the database is reached over https only (isHttpsUrl).
    bool valid() const;

  private:
    QString _apiKey;
    QString _dbUrl;
};

// Whether a database address is reached over TLS: it begins with "https://" in any case, as a
// URL's scheme does. The link panel saves and the client calls only such an address.
bool isHttpsUrl(const QString& url);

// The sign-in state of one client; shared with the streams made from it.
struct FbAuth {
    QString idToken;
    QString refreshToken;
    QString uid;
    qint64 expiresAtMs = 0;  // local clock; 0 forces a renewal at the next call

    // A token that expires within two minutes already counts as expired, so a call never
    // reaches the database with a token that dies on the way. Reads platform::Clock.
    bool valid() const;
};

// Traffic of one client and its streams; only grows.
struct FbUsage {
    qint64 requests = 0;
    qint64 downBytes = 0;
    qint64 upBytes = 0;
    qint64 events = 0;
};

// Every time limit of the client and its streams. The defaults are what the shop runs with;
// tests scale them down so that a 30 s back-off takes a fraction of a second.
struct FbTimings {
    int connectMs = 12000;      // connecting and the TLS handshake
    int responseMs = 25000;     // from the request sent to the answer's headers
    int bodyMs = 25000;         // from the headers to the end of the answer's body
    int keepAliveS = 50;        // an idle kept-alive connection is closed after this
    int streamIdleMs = 90000;   // a stream that received no line for this long is dropped
    int secondMs = 1000;        // one second of the stream's back-off (2 s ... 60 s, 30 s)
    // The sync's timers: the first upload after a start, the quiet time after a business
    // change, the plain upload and the forced live document.
    int syncStartMs = 2000;
    int syncDebounceMs = 4000;
    int syncPushMs = 30000;
    int syncLiveMs = 120000;
    // How long a command's answer waits for the upload of what it changed: well inside the
    // phone's 25 s, so an order carried out is never reported as failed.
    int syncAnswerWaitMs = 10000;
    // An answer the cloud did not take is sent again this often while its phone still waits
    // (syncPhoneWaitMs from the order's arrival, the phone's 25 s).
    int syncAnswerRetryMs = 2000;
    int syncPhoneWaitMs = 25000;
    // The quit command ends the program this long after its answer.
    int syncQuitMs = 3000;

    // The defaults with every limit multiplied by factor (at least 1 ms each).
    static FbTimings scaled(double factor);
};

// The most a client takes from the cloud in one piece, so that a cloud gone wrong cannot grow
// the program without end. Far above any real node: a stock map of 50,000 products is about
// 7 MB of JSON, 17 MB with every name at its longest; one event line carries the control
// node or the live documents, a few kilobytes.
struct FbLimits {
    qint64 answerBytes = qint64(32) << 20;
    qint64 lineBytes = qint64(1) << 20;
};

// How a client reaches the cloud: the identity and secure-token hosts (host or host:port),
// the TLS configuration whose certificate authorities it trusts, its time limits and its
// size limits.
struct FbTransport {
    QString identityHost;
    QString tokenHost;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    FbTimings timings;
    FbLimits limits;

    // The hosts the build names (platform/cloud_defaults.h) and the system's trust.
    static FbTransport builtIn();
};

}  // namespace cloud
