#pragma once
// The one client through which the shop computer and the phone reach the cloud: sign-in,
// sign-up, password change and reset mail on the identity service, token renewal on the
// secure-token service, and reads, writes, merges and deletes of the database tree.
//
// Every call is a coroutine on the Qt event loop; calls of one client may overlap. A call
// fails with FbException when the cloud answered with a failure status (its message is for
// the user), with FbNetworkError when the cloud could not be reached or did not answer in
// time, and with FbAnswerError when an answer cannot be read or is larger than the transport's
// limits take (an event line likewise ends its stream's connection). Large answers are parsed
// apart from the caller's thread (answer_reader.h). Nothing a call throws, and
// nothing this client writes to the console, carries a request URL (database URLs hold the
// token) or, in any form, a secret of the request (its password, e-mail, API key, tokens).
// The client trusts only what its TLS configuration trusts and never ignores a TLS error.
// The client must outlive its calls and its streams; close() ends the calls in flight.
#include "mireld/value.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/fb_config.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <initializer_list>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace cloud {

// Query entries of a database URL, in order.
using FbQuery = QList<QPair<QString, QString>>;

class FirebaseRest {
  public:
    // No network traffic: the client starts signed out.
    FirebaseRest(FbConfig cfg, QString email, QString password,
                 FbTransport transport = FbTransport::builtIn());
    ~FirebaseRest();
    FirebaseRest(const FirebaseRest&) = delete;
    FirebaseRest& operator=(const FirebaseRest&) = delete;

    const FbConfig& cfg() const { return _cfg; }
    const QString& email() const { return _email; }
    const QString& password() const { return _password; }
    FbAuth& auth() { return _auth; }
    const FbAuth& auth() const { return _auth; }
    FbUsage& usage() { return _usage; }
    const FbUsage& usage() const { return _usage; }
    const FbTransport& transport() const { return _transport; }
    // How many clients the process holds, each with its own network thread.
    static int liveClients();

    // Sign in with the client's e-mail and password; FbException with the friendly text when
    // refused, and auth left as it was.
    QCoro::Task<> signIn();
    // Create the account with the client's e-mail and password, and sign in.
    QCoro::Task<> signUp();
    // A valid token first, then the new password; the client keeps it on success.
    QCoro::Task<> changePassword(QString newPassword);
    // Ask the identity service to mail a password-reset link; needs no sign-in.
    QCoro::Task<> sendPasswordReset(QString email);
    // Makes auth().valid() true: renews the token with the refresh token, or signs in again
    // with the e-mail and password when there is none or the renewal was refused. A renewal
    // that could not reach the service is raised as it is, without trying the password.
    QCoro::Task<> ensureAuth();

    // The user's text for an identity service's error answer: this program's words for a code
    // it knows, else the service's code or text as it came.
    static QString friendlyAuthError(const QString& body);
    // The failure of an identity call: this program's words for a code it knows, else the
    // service's own (FbException::fromCloud) with the request's secrets hidden; as names the
    // answer when its text is not plain UTF-8.
    static FbException authFailure(int status, const QString& body, const QStringList& secrets = {},
                                   const CloudPage& as = {});

    // Fails with FbException(0, ...) when the database URL is not https: the token would
    // travel in the clear.
    void requireSecureDb() const;
    // The database URL of a slash-separated path with the token and the given query. Each
    // segment is percent-encoded, so an id holding "/", "?", "#" or "%" stays one key; a "."
    // or ".." segment is refused (std::invalid_argument), since URLs resolve those. Throws
    // what requireSecureDb throws.
    QUrl dbUri(const QString& path, const FbQuery& query = {}) const;

    // What close() does to a call on its way: ends it, or lets it run to its answer.
    enum class OnClose { end, finish };

    // The value at path, null when there is none.
    QCoro::Task<mireld::Value> get(QString path, FbQuery query = {});
    // Replaces the value at path. A write let finish is not ended by close(), so that what its
    // caller sends after it (its withdrawal) reaches the cloud after it; retire() keeps the
    // client until it has ended. Once closed it still fails with Closed before it is sent.
    QCoro::Task<> put(QString path, mireld::Value value, OnClose onClose = OnClose::end);
    // Merges: each key is a child or a slash path below path; a null value deletes it.
    QCoro::Task<> patch(QString path, mireld::ValueMap values);
    // The same merge with its body already written as a JSON object (a large upload written
    // piece by piece); object must be one.
    QCoro::Task<> patchJson(QString path, QByteArray object);
    // Deletes the value at path.
    QCoro::Task<> remove(QString path);

    // The local clock corrected by the offset learned from the dated answers: the first, then
    // one every kClockRelearnMs, any that is more than kClockMovedMs from the time learned,
    // each connection of a stream (learnClock) and the answer to relearnClock, so that a clock
    // moved on either side is followed without a restart.
    qint64 serverNow() const;
    bool clockKnown() const { return _clockKnown; }
    // Learns the offset from an answer's "date" header; nothing when it does not parse.
    void learnClock(const QByteArray& date);
    // Asks the server's time again: a shallow read of path whose answer's date is learned
    // whatever was learned before. Answers whether it was: an answer without a date that parses
    // leaves the offset as it was. Fails as get() does.
    QCoro::Task<bool> relearnClock(QString path);
    static constexpr qint64 kClockRelearnMs = 10 * 60'000;
    // The minute by which a phone's order may be stamped ahead of the server's time: a clock
    // moved by more would have orders refused.
    static constexpr qint64 kClockMovedMs = 60'000;

    // Ends every call in flight (they fail with FbNetworkError::Kind::Closed) but the writes
    // let finish, and closes the kept-alive connections; later calls fail the same way.
    void close();
    // A write let finish is still on its way.
    bool finishing() const { return _finishing > 0; }

    // An HTTP date (RFC 1123, RFC 850 or asctime form) in ms since the epoch.
    static std::optional<qint64> parseHttpDate(const QByteArray& text);

    struct Response {
        int status = 0;
        QByteArrayList pieces;  // the body as it came
        qsizetype size = 0;     // of the body
        QString body;     // the body as text; empty for a large answer, which is read apart
        QByteArray date;  // the "date" header, empty when absent
        QByteArray type;  // the "content-type" header, empty when absent
        // The answer as text: body, or the bytes decoded. Throws FbAnswerError when not UTF-8.
        QString text() const;
        // The answer as a failure's words name it when its text cannot be read as it came.
        CloudPage page() const { return {type, size}; }
    };

  private:
    QCoro::Task<Response> _send(QByteArray method, QUrl url, std::optional<QByteArray> body,
                                QList<QPair<QByteArray, QByteArray>> headers, OnClose onClose = OnClose::end);
    QCoro::Task<> _authCall(QString op, mireld::ValueMap body);
    // body is the request's JSON text, none for a call without one.
    QCoro::Task<mireld::Value> _dbCall(QByteArray method, QString path, FbQuery query,
                                       std::optional<QByteArray> body, OnClose onClose = OnClose::end);
    QUrl _identityUrl(const QString& op) const;
    static mireld::ValueMap _body(std::initializer_list<std::pair<const char*, mireld::Value>> members);
    // What no failure's text may show back, in any form: this client's e-mail, password, API key
    // and tokens, and the texts of the request's body.
    QStringList _secrets(const mireld::ValueMap& request = {}) const;
    mireld::ValueMap _credentials(const QString& password) const;
    mireld::ValueMap _passwordChange(const QString& password) const;
    // The query of every write: the database answers without echoing the data.
    static FbQuery silent();
    void _learnClock(const QByteArray& date);

    FbConfig _cfg;
    QString _email;
    QString _password;
    FbTransport _transport;
    FbAuth _auth;
    FbUsage _usage;
    qint64 _clockOffsetMs = 0;
    qint64 _clockLearnedAtSteadyMs = 0;  // the steady clock: the looks' interval is a wait
    bool _clockKnown = false;
    bool _clockAsked = false;  // the next dated answer is learned, however close to the known time
    bool _closed = false;
    std::unique_ptr<QNetworkAccessManager> _http;
    QList<QPointer<QNetworkReply>> _inFlight;
    QList<QPointer<QNetworkReply>> _finishingReplies;  // ended by the destructor only
    int _finishing = 0;  // writes let finish, still on their way
};

}  // namespace cloud
