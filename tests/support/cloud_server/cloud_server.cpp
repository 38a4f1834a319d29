/*
 * Runs a loopback HTTPS cloud for tests, on four listeners: a database, a second database host
 * reached through redirects, an identity service, and a token service, each on a port the system
 * chooses. Each accepted socket becomes a Conn; _readFrom takes pipelined requests from it one at
 * a time, and _answer logs each request, applies any matching scripted fault, then routes it by
 * host role to _identity or _database. The database serves GETs with rule checks and query
 * filters, opens event streams, and applies PUT, PATCH and DELETE to an in-memory tree after
 * checking every written path against AccessRules. After each write, every open stream gets a put
 * or patch event, or is cancelled if its reader lost access. Tokens, accounts, faults, delays and
 * the request log are test-controlled state shared by all connections.
 */
#include "cloud_server.h"

#include "mireld/errors.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/random.h"
#include "loopback_tree.h"
#include "test_certificates.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QSslSocket>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace cloudtest {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

struct CloudServer::Conn {
    QPointer<QSslSocket> socket;
    Role role = Role::Database;
    QByteArray in;
    bool busy = false;  // a request is being answered (or stalled): later ones wait
    bool stream = false;
    QStringList streamAt;
    QString uid;
    QString token;
};

namespace {

// Draws through platform::Random, so a scripted source makes ids predictable; uniform(62) picks
// one of the 62 characters.
QString randomId(int n) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < n; ++i) out += QChar(alphabet[platform::Random::instance().uniform(62)]);
    return out;
}

// Tokens hold "+" and "/" as real ones do, so a client that does not escape them fails.
QString randomToken() {
    // 24 + 2 + 24 + 2 gives 52 characters, always containing "+", "/" and "=".
    return randomId(24) + QStringLiteral("+/") + randomId(24) + QStringLiteral("==");
}

QByteArray json(const Value& v) {
    return mireld::JsonWriter::write(v);
}

QByteArray errorBody(const QString& message) {
    return json(Value(ValueMap{{QStringLiteral("error"), message}}));
}

// An error nested as error.code, error.message and error.errors[0], with the code repeated inside.
QByteArray authError(int code, const QString& message) {
    ValueMap reason{{QStringLiteral("message"), message},
                    {QStringLiteral("domain"), QStringLiteral("global")},
                    {QStringLiteral("reason"), QStringLiteral("invalid")}};
    ValueMap inner{{QStringLiteral("code"), code},
                   {QStringLiteral("message"), message},
                   {QStringLiteral("errors"), Value(ValueList{Value(reason)})}};
    return json(Value(ValueMap{{QStringLiteral("error"), Value(inner)}}));
}

// Malformed JSON gives an empty optional instead of an exception, so callers can answer 400.
std::optional<Value> parse(const QByteArray& body) {
    try {
        return mireld::JsonReader().read(body);
    } catch (const mireld::MireldError&) {
        return std::nullopt;
    }
}

// Server-time placeholders replaced by the server's clock; none when there is none.
std::optional<Value> resolved(const Value& v, qint64 now) {
    // Only an object whose single key is ".sv" with the text "timestamp" is replaced; for example,
    // {"at":{".sv":"timestamp"}} becomes {"at":now}. Scalars and lists are returned as they are.
    if (!v.isMap()) return std::nullopt;
    const ValueMap& m = v.asMap();
    if (m.size() == 1 && m.value(u".sv").asText() == u"timestamp") return Value(now);
    std::optional<ValueMap> out;
    for (const auto& e : m) {
        if (auto r = resolved(e.value, now)) {
            // The map is copied only when its first child actually changes, so a value with no
            // placeholders is never rebuilt.
            if (!out) out = m;
            out->insert(e.key, *r);
        }
    }
    return out ? std::optional<Value>(Value(*out)) : std::nullopt;
}

Value resolve(const Value& v, qint64 now) {
    auto r = resolved(v, now);
    return r ? *r : v;
}

// A map keyed "0".."n" with more than half the indices present; its highest index.
std::optional<qint64> listIndex(const ValueMap& m) {
    // For example, keys "0", "1" and "3" give a highest index of 3, and 3 × 2 = 6 > 4, so the map
    // is a list. Keys "0" and "5" give 2 × 2 = 4, which is not greater than 6, so that map stays a
    // map.
    qint64 maxIndex = -1;
    if (m.isEmpty()) return std::nullopt;
    for (const auto& e : m) {
        bool ok = false;
        const qint64 i = e.key.toLongLong(&ok);
        // Negative keys, non-numbers and padded forms such as "01" (which does not round-trip
        // through QString::number) make the map a plain map.
        if (!ok || i < 0 || QString::number(i) != e.key) return std::nullopt;
        maxIndex = std::max(maxIndex, i);
    }
    return m.size() * 2 > maxIndex + 1 ? std::optional<qint64>(maxIndex) : std::nullopt;
}

// True when the value, or any map nested inside it, qualifies as a list.
bool holdsList(const Value& v) {
    if (!v.isMap()) return false;
    if (listIndex(v.asMap())) return true;
    for (const auto& e : v.asMap())
        if (holdsList(e.value)) return true;
    return false;
}

// Maps keyed "0".."n" (more than half the indices present) answered as lists, as the cloud does.
Value asAnswered(const Value& v) {
    if (!v.isMap()) return v;
    const ValueMap& m = v.asMap();
    if (const std::optional<qint64> maxIndex = listIndex(m)) {
        // Indices missing from the map stay as default values in the list; for example, keys 0, 1
        // and 3 give a four-entry list whose index 2 is unset.
        ValueList list(*maxIndex + 1);
        for (const auto& e : m) list[e.key.toLongLong()] = asAnswered(e.value);
        return Value(std::move(list));
    }
    // Rebuilt only around a list: a large map (a mirror of 50,000 products) is answered as
    // stored, since building it again key by key compares every key with every other.
    if (!holdsList(v)) return v;
    ValueMap out;
    out.reserve(m.size());
    for (const auto& e : m) out.insert(e.key, asAnswered(e.value));
    return Value(std::move(out));
}

// The order of the cloud's queries: null, false, true, numbers, texts, then maps; ties by key.
int rankOf(const Value& v) {
    // Lists rank with maps.
    if (v.isNull()) return 0;
    if (v == Value(false)) return 1;
    if (v == Value(true)) return 2;
    if (v.isText()) return 4;
    // Any other value, an int or a double, ranks as a number.
    if (v.isMap() || v.isList()) return 5;
    return 3;  // a number
}

// Values of the same rank compare by number or by text; nulls, booleans of the same value, and all
// maps and lists tie, leaving the order to the caller's key comparison.
int compareValues(const Value& a, const Value& b) {
    const int ra = rankOf(a), rb = rankOf(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    // Ints and doubles compare as doubles.
    if (ra == 3) {
        const double x = a.asDouble(), y = b.asDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ra == 4) return QString::compare(a.asText(), b.asText());
    return 0;
}

// Keys that read as whole numbers come first, by number; the rest by text.
int compareKeys(const QString& a, const QString& b) {
    // For example, "2" comes before "10", which comes before "a"; "007" does not round-trip
    // through QString::number, so it counts as text.
    bool an = false, bn = false;
    const qint64 x = a.toLongLong(&an), y = b.toLongLong(&bn);
    an = an && QString::number(x) == a;
    bn = bn && QString::number(y) == b;
    if (an && bn) return x < y ? -1 : x > y ? 1 : 0;
    if (an != bn) return an ? -1 : 1;
    return QString::compare(a, b);
}

// The node as a GET with the request's query answers it: shallow (children as true, scalars as
// they are), or ordered by "$key", "$value" or a child with startAt, endAt, equalTo and a limit.
Value queried(const Value& node, const HttpRequest& request) {
    // A shallow read replaces each object child with true and ignores any orderBy.
    if (request.queryValue(QStringLiteral("shallow")) == u"true") {
        if (!node.isMap()) return node;
        ValueMap out;
        for (const auto& e : node.asMap()) out.insert(e.key, e.value.isMap() ? Value(true) : e.value);
        return Value(out);
    }
    const QString orderText = request.queryValue(QStringLiteral("orderBy"));
    // Without orderBy, the node is answered whole, and startAt, endAt, equalTo and the limits are
    // not applied.
    if (orderText.isEmpty() || !node.isMap()) return node;
    // The orderBy value is JSON text, for example "\"price\"", so it is parsed before it is
    // compared.
    const QString order = parse(orderText.toUtf8()).value_or(Value()).asText();
    auto sortValue = [&order](const QString& key, const Value& v) {
        if (order == u"$key") return Value(key);
        if (order == u"$value") return v;
        // Ordering by a child reads that key of each entry's object; an entry that is not an
        // object, or lacks the key, sorts as null, which comes first.
        return v.isMap() ? v.asMap().value(order) : Value();
    };
    auto compare = [&](const QString& ka, const Value& va, const QString& kb, const Value& vb) {
        if (order == u"$key") return compareKeys(ka, kb);
        const int c = compareValues(sortValue(ka, va), sortValue(kb, vb));
        // Equal sort values fall back to key order, so the result is a total order.
        return c != 0 ? c : compareKeys(ka, kb);
    };
    QList<QPair<QString, Value>> entries;
    for (const auto& e : node.asMap()) entries.append({e.key, e.value});
    std::sort(entries.begin(), entries.end(),
              [&](const auto& a, const auto& b) { return compare(a.first, a.second, b.first, b.second) < 0; });
    // Each bound is parsed from its JSON text; a bound that does not parse is compared as null.
    auto bound = [&](const char* name) { return parse(request.queryValue(QString::fromLatin1(name)).toUtf8()); };
    const QString startText = request.queryValue(QStringLiteral("startAt"));
    const QString endText = request.queryValue(QStringLiteral("endAt"));
    const QString equalText = request.queryValue(QStringLiteral("equalTo"));
    QList<QPair<QString, Value>> kept;
    for (const auto& e : entries) {
        const Value at = sortValue(e.first, e.second);
        auto against = [&](const Value& limit) {
            // Under "$key", bounds compare as keys against their text; otherwise they compare as
            // values against the sort value.
            return order == u"$key" ? compareKeys(e.first, limit.asText()) : compareValues(at, limit);
        };
        // The three filters apply together, so an entry must pass each bound that was given.
        if (!startText.isEmpty() && against(bound("startAt").value_or(Value())) < 0) continue;
        if (!endText.isEmpty() && against(bound("endAt").value_or(Value())) > 0) continue;
        if (!equalText.isEmpty() && against(bound("equalTo").value_or(Value())) != 0) continue;
        kept.append(e);
    }
    // An absent or non-numeric limit reads as 0, which means no limit.
    const int first = request.queryValue(QStringLiteral("limitToFirst")).toInt();
    const int last = request.queryValue(QStringLiteral("limitToLast")).toInt();
    // limitToFirst is applied before limitToLast, so with both given, the last N are taken from
    // the first M.
    if (first > 0 && kept.size() > first) kept = kept.mid(0, first);
    if (last > 0 && kept.size() > last) kept = kept.mid(kept.size() - last);
    ValueMap out;
    for (const auto& e : kept) out.insert(e.first, e.second);
    // When no entry passes, the answer is null rather than an empty object.
    return out.isEmpty() ? Value() : Value(out);
}

// Empty pieces are dropped, so "//a/b/" gives ["a", "b"]. Each piece is decoded after the split,
// so "%2F" stays inside a single segment, where validKey then rejects it.
QStringList segmentsOf(const QByteArray& rawPath) {
    QStringList out;
    for (const QByteArray& piece : rawPath.split('/')) {
        if (!piece.isEmpty()) out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(piece)));
    }
    return out;
}

// An empty prefix matches every path, and a path is its own prefix.
bool startsWith(const QStringList& path, const QStringList& prefix) {
    if (prefix.size() > path.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (path[i] != prefix[i]) return false;
    }
    return true;
}

// Whether one of the paths is another's ancestor, or the same path twice.
bool anyAncestorIn(const QList<QStringList>& paths) {
    QList<const QStringList*> sorted;
    sorted.reserve(paths.size());
    for (const QStringList& p : paths) sorted.append(&p);
    // In lexicographic order, a path comes directly before its descendants and a duplicate
    // directly after itself; for example, [c], [a, b], [a] sorts to [a], [a, b], [c].
    std::sort(sorted.begin(), sorted.end(), [](const QStringList* a, const QStringList* b) {
        return std::lexicographical_compare(a->begin(), a->end(), b->begin(), b->end());
    });
    // Only neighbours need comparing, because of the order above.
    for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
        if (startsWith(*sorted[i + 1], *sorted[i])) return true;
    }
    return false;
}

// The deepest a node may sit, counted from the root.
constexpr int kMaxDepth = 32;

// A key the service keeps: not empty, at most 768 bytes, none of . $ # [ ] / or a control
// character.
bool validKey(const QString& key) {
    // The 768-byte limit counts UTF-8 bytes, so 256 three-byte characters still fit.
    if (key.isEmpty() || key.toUtf8().size() > 768) return false;
    return std::none_of(key.begin(), key.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral(".$#[]/").contains(c);
    });
}

// The first key of the value the service would refuse; a null text when there is none.
QString badKeyIn(const Value& value) {
    if (!value.isMap()) return {};
    for (const auto& e : value.asMap()) {
        // A bad key that is empty is returned as a non-null empty text, so the caller can tell it
        // apart from the null text that means no bad key.
        if (!validKey(e.key)) return e.key.isNull() ? QStringLiteral("") : e.key;
        if (const QString inner = badKeyIn(e.value); !inner.isNull()) return inner;
    }
    return {};
}

// The child (".value" for "$value") a query orders by without an index for it in the rules;
// empty when it needs none or has one.
QString unindexedOrder(const HttpRequest& request, const QStringList& at, const AccessRules& rules) {
    // "$key" never needs an index; "$value" is checked as ".value", the form the rules file uses.
    const QString orderText = request.queryValue(QStringLiteral("orderBy"));
    if (orderText.isEmpty()) return {};
    const QString order = parse(orderText.toUtf8()).value_or(Value()).asText();
    if (order == u"$key") return {};
    const QString child = order == u"$value" ? QStringLiteral(".value") : order;
    // indexed looks only at the node for the exact path.
    return rules.indexed(at, child) ? QString() : child;
}

}  // namespace

// For example, "GET /shops/S1.json?shallow=true 200"; the query part is left out when no logged
// keys remain.
QString LogEntry::text() const {
    return method + u' ' + path + (query.isEmpty() ? QString() : u'?' + query) + u' ' + QString::number(status);
}

// The rules come from a file path set at build time; loading throws if that file cannot be read or
// parsed, so no server is built with missing rules.
CloudServer::CloudServer(Certificate certificate) : _rules(AccessRules::fromFile(QStringLiteral(TOVRA_CLOUD_RULES_FILE))) {
    const TestCertificates& certs = TestCertificates::instance();
    const ServerIdentity& id = certificate == Certificate::Loopback         ? certs.loopback()
                               : certificate == Certificate::OtherAuthority ? certs.otherAuthority()
                                                                            : certs.otherHost();
    _tls = QSslConfiguration::defaultConfiguration();
    _tls.setLocalCertificate(id.certificate);
    _tls.setPrivateKey(id.key);
    // Clients are not asked for certificates, and the server accepts any peer.
    _tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    _tls.setCaCertificates({});  // clients are not asked for certificates
    // Only HTTP/1.1 is offered during ALPN, because every answer is written by hand in HTTP/1.1
    // form.
    _tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    // Port 0 lets the system choose a free port for each role; the chosen ports are kept in
    // _ports.
    for (Role role : {Role::Database, Role::Redirected, Role::Identity, Role::Token}) _listen(role, 0);
    connect(&_keepAliveTimer, &QTimer::timeout, this, &CloudServer::_keepAlive);
    // Streams get a keep-alive event every 30 seconds until setKeepAliveMs changes the period.
    _keepAliveTimer.start(30000);
}

CloudServer::~CloudServer() {
    for (QSslServer* listener : std::as_const(_listeners)) listener->close();
    // The loop runs over a copy, because _dropConn removes entries from _conns.
    const auto conns = _conns;
    for (Conn* c : conns) _dropConn(c);
}

// Each role's listener is created once and reused. The first call passes port 0; resumeListening
// passes the saved port, so hosts that clients already know stay valid.
void CloudServer::_listen(Role role, quint16 port) {
    QSslServer*& listener = _listeners[role];
    if (!listener) {
        listener = new QSslServer(this);
        listener->setSslConfiguration(_tls);
        connect(listener, &QTcpServer::pendingConnectionAvailable, this, [this, role] { _accept(role); });
    }
    // Throws if the port cannot be taken, for example when another process has it during a resume.
    if (!listener->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("the loopback cloud cannot listen: " + listener->errorString().toStdString());
    // Saves the port actually bound, which is the chosen one when 0 was passed.
    _ports[role] = listener->serverPort();
}

QString CloudServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString CloudServer::identityHost() const {
    return QStringLiteral("127.0.0.1:%1").arg(_ports.value(Role::Identity));
}

QString CloudServer::tokenHost() const {
    return QStringLiteral("127.0.0.1:%1").arg(_ports.value(Role::Token));
}

QString CloudServer::dbUrl() const {
    return QStringLiteral("https://") + host();
}

cloud::FbTransport CloudServer::transport(const cloud::FbTimings& timings) const {
    cloud::FbTransport t;
    t.identityHost = identityHost();
    t.tokenHost = tokenHost();
    // The loopback's own authority only: every handshake then checks one certificate, not the
    // whole system store.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({TestCertificates::instance().ca()});
    t.tls = tls;
    t.timings = timings;
    return t;
}

qint64 CloudServer::nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString CloudServer::addAccount(const QString& email, const QString& password, const QString& uid) {
    Account a;
    // Without a given uid, the account gets 28 random characters from randomId.
    a.uid = uid.isEmpty() ? randomId(28) : uid;
    a.password = password;
    // Adding an email that already exists replaces its account, including the uid.
    _accounts.insert(email, a);
    return a.uid;
}

void CloudServer::disableAccount(const QString& email) {
    // An unknown email gets a new, empty account marked as disabled.
    _accounts[email].disabled = true;
}

void CloudServer::lockOut(const QString& email) {
    _accounts[email].lockedOut = true;
}

QString CloudServer::uidOf(const QString& email) const {
    return _accounts.value(email).uid;
}

QString CloudServer::passwordOf(const QString& email) const {
    return _accounts.value(email).password;
}

// Only id tokens expire; refresh tokens stay valid, so a client can renew.
void CloudServer::expireTokens() {
    for (Token& t : _idTokens) t.expiresAtMs = 0;
}

// Expires every id token of the uid, then ends that user's open streams with an auth_revoked
// event.
void CloudServer::revokeTokens(const QString& uid) {
    for (Token& t : _idTokens) {
        if (t.uid == uid) t.expiresAtMs = 0;
    }
    // The loop runs over a copy, because ending a stream can lead to the Conn being dropped.
    const auto conns = _conns;
    for (Conn* c : conns) {
        if (c->stream && c->uid == uid) {
            _sendEvent(c, "auth_revoked", "\"credential is no longer valid\"");
            _endStream(c);
        }
    }
}

void CloudServer::setTree(const Value& tree) {
    _tree = stored(tree);
}

Value CloudServer::_at(const QStringList& segments) const {
    return nodeAt(_tree, segments);
}

Value CloudServer::valueAt(const QString& path) const {
    return _at(path.split(u'/', Qt::SkipEmptyParts));
}

// Restarting the timer also resets its countdown.
void CloudServer::setKeepAliveMs(int ms) {
    _keepAliveTimer.start(ms);
}

// Closes every listener and drops every connection, streams included; the ports stay saved for
// resumeListening.
void CloudServer::pauseListening() {
    for (QSslServer* listener : std::as_const(_listeners)) listener->close();
    const auto conns = _conns;
    for (Conn* c : conns) _dropConn(c);
}

void CloudServer::resumeListening() {
    for (auto it = _listeners.cbegin(); it != _listeners.cend(); ++it) {
        // Reopens only the listeners that are closed, each on its saved port.
        if (!it.value()->isListening()) _listen(it.key(), _ports.value(it.key()));
    }
}

// Ends every stream without cancel or revoke events; the clients see only the final chunk and the
// disconnect.
void CloudServer::endStreams() {
    const auto conns = _conns;
    for (Conn* c : conns) {
        if (c->stream) _endStream(c);
    }
}

int CloudServer::openStreams() const {
    return int(std::count_if(_conns.begin(), _conns.end(), [](const Conn* c) { return c->stream; }));
}

QStringList CloudServer::logLines() const {
    QStringList out;
    for (const LogEntry& e : _log) out.append(e.text());
    return out;
}

// Compares the path prefix with the raw logged path, which starts with "/" and may end with
// ".json".
int CloudServer::count(const QString& method, const QString& pathPrefix) const {
    return int(std::count_if(_log.begin(), _log.end(), [&](const LogEntry& e) {
        return e.method == method && e.path.startsWith(pathPrefix);
    }));
}

// Missing sends no Date header and Garbage sends an unparsable one, for testing how clients handle
// the server clock.
QByteArray CloudServer::_date() const {
    switch (_dateHeader) {
    case DateHeader::Missing: return {};
    case DateHeader::Garbage: return "sometime soon";
    case DateHeader::Normal: break;
    }
    // _skewMs shifts the reported clock, so clients can be tested against a server that runs ahead
    // or behind.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(nowMs() + _skewMs, QTimeZone::utc());
    // The C locale keeps day and month names in English whatever the system locale, as HTTP dates
    // require.
    return QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// Drains every pending connection on this role's listener, not just one per signal.
void CloudServer::_accept(Role role) {
    while (QTcpSocket* s = _listeners.value(role)->nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(s);
        // The server becomes the socket's parent, so sockets not yet dropped are deleted with it.
        socket->setParent(this);
        auto* conn = new Conn;
        conn->socket = socket;
        conn->role = role;
        _conns.append(conn);
        connect(socket, &QSslSocket::readyRead, this, [this, conn] { _readFrom(conn); });
        connect(socket, &QSslSocket::disconnected, this, [this, conn] { _dropConn(conn); });
        // Reads at once, in case request bytes arrived before the readyRead connection was made.
        _readFrom(conn);
    }
}

// Removing from _conns first makes a second call do nothing; that guard is what the delayed
// lambdas and the disconnected signal rely on.
void CloudServer::_dropConn(Conn* conn) {
    if (!_conns.removeOne(conn)) return;
    if (conn->socket) {
        // Signals are disconnected before abort, so the disconnected signal cannot call _dropConn
        // again.
        conn->socket->disconnect(this);
        conn->socket->abort();
        // deleteLater, because this may run inside one of the socket's own signals.
        conn->socket->deleteLater();
    }
    delete conn;
}

// Serves pipelined requests in arrival order, one at a time, until the buffer holds no complete
// request, the connection becomes busy, or it turns into a stream.
void CloudServer::_readFrom(Conn* conn) {
    if (!conn->socket) return;
    conn->in += conn->socket->readAll();
    while (!conn->busy && !conn->stream) {
        bool bad = false;
        // takeRequest removes a complete request from the front of the buffer; a malformed one
        // drops the connection, and an incomplete one waits for more bytes.
        const auto request = takeRequest(conn->in, bad);
        if (bad) {
            _dropConn(conn);
            return;
        }
        if (!request) return;
        // The delay delays each answer, and a busy connection leaves any further buffered requests
        // unread until the timer fires.
        if (_delayMs > 0) {
            // The answer leaves after the delay; later requests on this connection wait for it.
            conn->busy = true;
            // The request is copied into the timer, because the buffer will change before it
            // fires.
            QTimer::singleShot(_delayMs, this, [this, conn, r = *request] {
                if (!_conns.contains(conn)) return;
                conn->busy = false;
                _serve(conn, r);
                // After answering, the timer reads again, because requests that arrived during the
                // delay are still in the buffer.
                if (_conns.contains(conn)) _readFrom(conn);
            });
            return;
        }
        _serve(conn, *request);
        // Serving may drop the connection (a ResetBeforeHead fault, say), and then conn is no
        // longer valid.
        if (!_conns.contains(conn)) return;
    }
}

// _servingNs adds up the time spent answering, not the time spent waiting on delays.
void CloudServer::_serve(Conn* conn, const HttpRequest& request) {
    QElapsedTimer serving;
    serving.start();
    _answer(conn, request);
    _servingNs += serving.nsecsElapsed();
}

void CloudServer::_answer(Conn* conn, const HttpRequest& request) {
    LogEntry entry;
    entry.method = QString::fromLatin1(request.method);
    entry.path = QString::fromUtf8(request.rawPath());
    QStringList kept;
    // The auth and key values are left out of the log, so tokens never appear in log lines and
    // tests can compare lines exactly.
    for (const auto& [key, value] : request.query()) {
        if (key != u"auth" && key != u"key") kept.append(key + u'=' + value);
    }
    entry.query = kept.join(u'&');
    // A request counts as a stream when its Accept header asks for text/event-stream; _database
    // uses this to open a stream instead of answering once.
    entry.stream = request.header("accept").contains("text/event-stream");
    entry.host = QStringLiteral("127.0.0.1:%1").arg(_ports.value(conn->role));
    // Faults are checked before routing, so a fault can apply to any of the four hosts.
    if (_applyFault(conn, request, entry)) return;
    // Each host answers for its own service only, as the real ones do: a client that sends a
    // renewal to the identity host, or a database call elsewhere, meets a 404.
    const QByteArray path = request.rawPath();
    // Identity serves only "/v1/accounts:…", Token only "/v1/token", and both database roles only
    // paths ending in ".json".
    const bool served = conn->role == Role::Identity ? path.startsWith("/v1/accounts:")
                        : conn->role == Role::Token  ? path == "/v1/token"
                                                     : path.endsWith(".json");
    if (!served) _send(conn, 404, errorBody(QStringLiteral("Not Found")), entry);
    else if (conn->role == Role::Identity || conn->role == Role::Token) _identity(conn, request, entry);
    else _database(conn, request, entry);
}

// Matches faults by their normalised path (no leading slash, no ".json"), by an optional method,
// and optionally by any path below. Only the first match applies.
bool CloudServer::_applyFault(Conn* conn, const HttpRequest& request, LogEntry& entry) {
    QByteArray raw = request.rawPath();
    if (raw.endsWith(".json")) raw.chop(5);
    // Decoding and rejoining gives one form for "/a/b.json" and "a//b", so both match the fault
    // path "a/b".
    const QString path = segmentsOf(raw).join(u'/');
    for (qsizetype i = 0; i < _faults.size(); ++i) {
        Fault& f = _faults[i];
        // Faults with below set also match any descendant of the fault path, but not a sibling
        // that shares a prefix such as "a/bc".
        const bool matches = f.path == path || (f.below && path.startsWith(f.path + u'/'));
        if ((!f.method.isEmpty() && f.method != entry.method) || !matches) continue;
        // The fault is copied before removeAt can invalidate the reference f.
        const Fault fault = f;
        // A positive count is used up one match at a time and the fault is removed when it reaches
        // zero; a count of zero or less never runs out.
        if (f.times > 0 && --f.times == 0) _faults.removeAt(i);
        QSslSocket* socket = conn->socket;
        // The faults that give no answer are logged without a status.
        if (fault.kind != FaultKind::Answer && fault.kind != FaultKind::InvalidUtf8) _log.append(entry);
        switch (fault.kind) {
        case FaultKind::Answer:
            if (fault.contentType.isEmpty()) _send(conn, fault.status, fault.body, entry);
            else _send(conn, fault.status, fault.body, entry, fault.contentType);
            return true;
        // A 200 answer whose JSON holds bytes that are not valid UTF-8.
        case FaultKind::InvalidUtf8: _send(conn, 200, QByteArray("{\"name\":\"caf\xff\xfe\"}"), entry); return true;
        // Nothing is sent and busy stays set, so the client waits, and no later request on this
        // connection is read.
        case FaultKind::Stall: conn->busy = true; return true;
        case FaultKind::StallBody:
            conn->busy = true;
            // The head promises 1000 bytes, but only five body bytes follow.
            socket->write("HTTP/1.1 200 OK\r\nDate: " + _date() +
                          "\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"a\":");
            return true;
        // The request is still carried out, only its answer is sent after delayMs.
        case FaultKind::Late: _carryOutLate(conn, request, entry, fault.delayMs); return true;
        // The request is carried out only when releaseHeld runs; until then the connection stays
        // busy.
        case FaultKind::Held:
            conn->busy = true;
            _held.append(_carryOut(conn, request, entry));
            return true;
        // Closes the connection before any answer byte is sent.
        case FaultKind::ResetBeforeHead: _dropConn(conn); return true;
        case FaultKind::ResetMidBody: {
            conn->busy = true;
            // The body is 9 + 2000 + 2 = 2011 bytes; half of that, 1005 bytes, is sent before the
            // cut.
            const QByteArray body = "{\"rows\":\"" + QByteArray(2000, 'x') + "\"}";
            socket->write("HTTP/1.1 200 OK\r\nDate: " + _date() + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body.left(body.size() / 2));
            socket->flush();
            // A moment for the head and the first half to reach the client before the cut.
            QTimer::singleShot(100, this, [this, conn] {
                if (_conns.contains(conn)) _dropConn(conn);
            });
            return true;
        }
        }
    }
    return false;
}

void CloudServer::releaseHeld() {
    // std::exchange empties _held first, so work held during a release waits for the next call.
    for (const std::function<void()>& carryOut : std::exchange(_held, {})) carryOut();
}

void CloudServer::_carryOutLate(Conn* conn, const HttpRequest& request, const LogEntry& entry, int delayMs) {
    conn->busy = true;
    // Marks the connection busy now, so no later request is served before the late answer.
    QTimer::singleShot(delayMs, this, _carryOut(conn, request, entry));
}

// The request and log entry are copied into the closure, because it runs after the socket's buffer
// and the caller's entry are gone.
std::function<void()> CloudServer::_carryOut(Conn* conn, const HttpRequest& request, const LogEntry& entry) {
    return [this, conn, role = conn->role, request, entry] {
        // The request reached this server: it is carried out even when its client has gone, and
        // answered only when it is still there.
        Conn gone;
        gone.role = role;
        const bool there = _conns.contains(conn);
        Conn* to = there ? conn : &gone;
        LogEntry late = entry;
        if (to->role == Role::Identity || to->role == Role::Token) _identity(to, request, late);
        else _database(to, request, late);
        // Answering may itself have dropped the connection, so it is checked again before clearing
        // busy.
        if (!there || !_conns.contains(conn)) return;
        conn->busy = false;
        _readFrom(conn);
    };
}

void CloudServer::_send(Conn* conn, int status, const QByteArray& body, LogEntry& entry, const QByteArray& contentType) {
    entry.status = status;
    _log.append(entry);
    if (!conn->socket) return;
    // An empty body is sent with no content type.
    conn->socket->write(answer(status, body.isEmpty() ? QByteArray() : contentType, body, _date()));
}

ValueMap CloudServer::_issueTokens(const QString& uid) {
    const QString id = randomToken();
    const QString refresh = randomToken();
    // An id token lasts _tokenLifeS seconds from issue; expireTokens and revokeTokens set it to 0,
    // which is always past.
    _idTokens.insert(id, Token{uid, nowMs() + qint64(_tokenLifeS) * 1000});
    _refreshTokens.insert(refresh, uid);
    return {{QStringLiteral("idToken"), id},
            {QStringLiteral("refreshToken"), refresh},
            {QStringLiteral("expiresIn"), QString::number(_tokenLifeS)},
            {QStringLiteral("localId"), uid}};
}

void CloudServer::_identity(Conn* conn, const HttpRequest& request, LogEntry& entry) {
    // The API key is checked before the method, so a wrong key answers 400 even for a GET.
    if (request.queryValue(QStringLiteral("key")) != _apiKey) {
        _send(conn, 400, authError(400, QStringLiteral("API key not valid. Please pass a valid API key.")), entry);
        return;
    }
    if (request.method != "POST") {
        _send(conn, 405, authError(405, QStringLiteral("METHOD_NOT_ALLOWED")), entry);
        return;
    }
    // Drops "/v1/", leaving for example "token" or "accounts:signInWithPassword".
    const QByteArray op = request.rawPath().mid(4);
    if (op == "token") {
        QString grant, refresh;
        // The token body is form-encoded; each key and value is percent-decoded, which is why
        // tokens containing "+" and "/" must be escaped by the client.
        for (const QByteArray& part : request.body.split('&')) {
            const qsizetype eq = part.indexOf('=');
            const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(part.left(eq)));
            const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(part.mid(eq + 1)));
            if (key == u"grant_type") grant = value;
            if (key == u"refresh_token") refresh = value;
        }
        if (grant != u"refresh_token" || !_refreshTokens.contains(refresh)) {
            _send(conn, 400, authError(400, QStringLiteral("INVALID_REFRESH_TOKEN")), entry);
            return;
        }
        // Taking the refresh token means each one can be used only once; the answer carries a new
        // one.
        const QString uid = _refreshTokens.take(refresh);
        const ValueMap t = _issueTokens(uid);
        const ValueMap out{{QStringLiteral("access_token"), t.value(u"idToken")},
                           {QStringLiteral("expires_in"), t.value(u"expiresIn")},
                           {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                           {QStringLiteral("refresh_token"), t.value(u"refreshToken")},
                           {QStringLiteral("id_token"), t.value(u"idToken")},
                           {QStringLiteral("user_id"), uid},
                           {QStringLiteral("project_id"), QStringLiteral("loopback")}};
        _send(conn, 200, json(Value(out)), entry);
        return;
    }
    const auto body = parse(request.body);
    if (!body || !body->isMap()) {
        _send(conn, 400, authError(400, QStringLiteral("INVALID_JSON")), entry);
        return;
    }
    const QString email = (*body)["email"].asText();
    const QString password = (*body)["password"].asText();
    const auto fail = [&](const QString& code) { _send(conn, 400, authError(400, code), entry); };
    if (op == "accounts:signInWithPassword") {
        // Checks run in this order: email format, missing password, lockout, credentials,
        // disabled. A locked account is refused even with the right password, and a disabled one
        // is reported only after the password matches.
        if (email.isEmpty() || !email.contains(u'@')) return fail(QStringLiteral("INVALID_EMAIL"));
        if (password.isEmpty()) return fail(QStringLiteral("MISSING_PASSWORD"));
        const auto it = _accounts.constFind(email);
        if (it != _accounts.constEnd() && it->lockedOut)
            return fail(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily "
                                       "disabled due to many failed login attempts. You can immediately restore it "
                                       "by resetting your password or you can try again later."));
        if (it == _accounts.constEnd() || it->password != password) return fail(QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        if (it->disabled) return fail(QStringLiteral("USER_DISABLED : The user account has been disabled by an administrator."));
        ValueMap out = _issueTokens(it->uid);
        out.insert(QStringLiteral("email"), email);
        out.insert(QStringLiteral("registered"), true);
        _send(conn, 200, json(Value(out)), entry);
    } else if (op == "accounts:signUp") {
        if (email.isEmpty() || !email.contains(u'@')) return fail(QStringLiteral("INVALID_EMAIL"));
        if (password.isEmpty()) return fail(QStringLiteral("MISSING_PASSWORD"));
        // Sign-up refuses passwords shorter than 6 characters; sign-in has no such check.
        if (password.size() < 6) return fail(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
        if (_accounts.contains(email)) return fail(QStringLiteral("EMAIL_EXISTS"));
        const QString uid = addAccount(email, password);
        ValueMap out = _issueTokens(uid);
        out.insert(QStringLiteral("email"), email);
        _send(conn, 200, json(Value(out)), entry);
    } else if (op == "accounts:update") {
        const auto token = _idTokens.constFind((*body)["idToken"].asText());
        // Needs a live id token, which is checked before the password length.
        if (token == _idTokens.constEnd() || token->expiresAtMs <= nowMs()) return fail(QStringLiteral("INVALID_ID_TOKEN"));
        if (password.size() < 6) return fail(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
        const QString uid = token->uid;
        // Changes the password on every account with that uid, then issues a fresh pair of tokens.
        for (Account& a : _accounts) {
            if (a.uid == uid) a.password = password;
        }
        _send(conn, 200, json(Value(_issueTokens(uid))), entry);
    } else if (op == "accounts:sendOobCode") {
        if ((*body)["requestType"].asText() != u"PASSWORD_RESET") return fail(QStringLiteral("INVALID_REQ_TYPE"));
        if (!_accounts.contains(email)) return fail(QStringLiteral("EMAIL_NOT_FOUND"));
        // No mail is sent; tests read the recorded emails.
        _resetMails.append(email);
        _send(conn, 200, json(Value(ValueMap{{QStringLiteral("email"), email}})), entry);
    } else {
        _send(conn, 404, authError(404, QStringLiteral("NOT_FOUND")), entry);
    }
}

// The email comes from the first account with that uid; a uid with no account gets an empty email,
// so rules reading auth.token.email see empty text.
RuleAuth CloudServer::_ruleAuth(const QString& uid) const {
    if (uid.isEmpty()) return {};
    for (auto it = _accounts.cbegin(); it != _accounts.cend(); ++it) {
        if (it->uid == uid) return RuleAuth{uid, it.key()};
    }
    return RuleAuth{uid, {}};
}

void CloudServer::_database(Conn* conn, const HttpRequest& request, LogEntry& entry) {
    QByteArray raw = request.rawPath();
    // Drops the ".json" suffix.
    raw.chop(5);
    const QStringList at = segmentsOf(raw);
    // Any segment that is not a valid key refuses the whole request before auth is checked.
    if (std::any_of(at.begin(), at.end(), [](const QString& s) { return !validKey(s); }))
        return _send(conn, 400, errorBody(QStringLiteral("Invalid path: Invalid token in path")), entry);
    QString uid;
    const QString token = request.queryValue(QStringLiteral("auth"));
    // A request without a token is anonymous; an unknown or expired token is refused with 401
    // before any rule runs.
    if (!token.isEmpty()) {
        const auto it = _idTokens.constFind(token);
        if (it == _idTokens.constEnd()) return _send(conn, 401, errorBody(QStringLiteral("Could not parse auth token.")), entry);
        if (it->expiresAtMs <= nowMs()) return _send(conn, 401, errorBody(QStringLiteral("Auth token is expired")), entry);
        uid = it->uid;
    }
    const RuleAuth auth = _ruleAuth(uid);
    const QByteArray& method = request.method;
    // With print=silent, a successful write answers 204 with no body.
    const bool silent = request.queryValue(QStringLiteral("print")) == u"silent";
    const QByteArray denied = errorBody(QStringLiteral("Permission denied"));
    if (method == "GET") {
        // Read access is checked before the index, so a forbidden query is refused with 401, not
        // 400.
        if (!_rules.canRead(auth, _tree, at)) return _send(conn, 401, denied, entry);
        if (const QString child = unindexedOrder(request, at, _rules); !child.isEmpty()) {
            return _send(conn, 400, errorBody(QStringLiteral("Index not defined, add \".indexOn\": \"%1\", for path \"/%2\", to the rules")
                                                  .arg(child, at.join(u'/'))), entry);
        }
        if (entry.stream) {
            // Each pending redirect sends one stream request to the Redirected host with the same
            // target; the client must follow it to get a stream.
            if (_redirects > 0) {
                --_redirects;
                entry.status = 307;
                _log.append(entry);
                const QByteArray elsewhere = QStringLiteral("https://127.0.0.1:%1").arg(_ports.value(Role::Redirected)).toUtf8();
                conn->socket->write(answer(307, {}, {}, _date(), {{"Location", elsewhere + request.target}}));
                return;
            }
            _openStream(conn, request, at, uid, entry);
            // The stream's token is kept so that _keepAlive can end the stream once the token
            // expires.
            conn->token = token;
            return;
        }
        // Shape is applied after the query, so filtered results holding index-like keys are
        // answered as lists too.
        return _send(conn, 200, json(asAnswered(queried(_at(at), request))), entry);
    }
    // A write: each written path with its value, server times resolved; a PUT or DELETE is
    // one, a PATCH one per key.
    QList<QStringList> paths;
    QList<Value> values;
    if (method == "PUT" || method == "DELETE") {
        // A DELETE writes the default value, which removes the node.
        Value value;
        if (method == "PUT") {
            const auto parsed = parse(request.body);
            if (!parsed) return _send(conn, 400, errorBody(QStringLiteral("Invalid data; couldn't parse JSON object, array, or value.")), entry);
            // _stampMs, when set, gives every placeholder a fixed time; otherwise the wall clock
            // is used.
            value = resolve(*parsed, _stampMs ? _stampMs : nowMs());
        }
        paths.append(at);
        values.append(value);
    } else if (method == "PATCH") {
        const auto parsed = parse(request.body);
        if (!parsed || !parsed->isMap()) return _send(conn, 400, errorBody(QStringLiteral("Invalid data; couldn't parse JSON object.")), entry);
        const Value value = resolve(*parsed, _stampMs ? _stampMs : nowMs());
        for (const auto& e : value.asMap()) {
            // A merge key may be a multi-segment path such as "meta/name", written below the
            // request path.
            const QStringList key = e.key.split(u'/', Qt::SkipEmptyParts);
            // An empty key (including "/" alone) or one with an invalid segment refuses the whole
            // merge.
            if (key.isEmpty() || !std::all_of(key.begin(), key.end(), [](const QString& s) { return validKey(s); }))
                return _send(conn, 400, errorBody(QStringLiteral("Invalid data; couldn't parse key beginning at \"%1\"").arg(e.key)), entry);
            paths.append(at + key);
            values.append(e.value);
        }
        // Sorted, a path and one below it have only paths below the first between them, so
        // neighbours tell whether any key is another's ancestor; which one is named is found
        // the long way, as it is rare.
        if (anyAncestorIn(paths)) {
            // Reached only when an ancestor was found, so the quadratic search runs only on
            // refused merges, to name the pair.
            for (qsizetype i = 0; i < paths.size(); ++i) {
                for (qsizetype j = 0; j < paths.size(); ++j) {
                    if (i != j && startsWith(paths[j], paths[i]))
                        return _send(conn, 400, errorBody(QStringLiteral("Invalid data; path ") + paths[i].join(u'/') +
                                                          QStringLiteral(" is an ancestor of ") + paths[j].join(u'/')), entry);
                }
            }
        }
    } else {
        return _send(conn, 405, errorBody(QStringLiteral("Method not allowed")), entry);
    }
    // Every value's keys and depth are checked before anything is written, so a refused write
    // leaves the tree unchanged.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (const QString bad = badKeyIn(values[i]); !bad.isNull())
            return _send(conn, 400, errorBody(QStringLiteral("Invalid data; couldn't parse key beginning at \"%1\". Keys must "
                                                             "not be empty or longer than 768 bytes, nor contain \"/\", \".\", "
                                                             "\"#\", \"$\", \"[\", \"]\" or control characters").arg(bad)), entry);
        // Depth is the written path plus the value's own nesting; at 30 segments, a value nested
        // three deep is refused.
        if (paths[i].size() + depthOf(values[i]) > kMaxDepth)
            return _send(conn, 400, errorBody(QStringLiteral("Invalid data; data exceeds the maximum depth of %1 levels").arg(kMaxDepth)), entry);
    }
    // The rules see the whole merge applied at once, so each key is judged against the final tree.
    const Value after = withNodes(_tree, paths, values);
    if (!_rules.canWrite(auth, _tree, after, paths)) return _send(conn, 401, denied, entry);
    _tree = after;
    if (method == "PATCH") {
        // The keys are distinct paths, checked above.
        ValueMap echoed;
        echoed.reserve(paths.size());
        // Echoed keys are relative to the request path, in the order the merge listed them.
        for (qsizetype i = 0; i < paths.size(); ++i) echoed.appendNew(paths[i].mid(at.size()).join(u'/'), values[i]);
        _send(conn, silent ? 204 : 200, silent ? QByteArray() : json(Value(echoed)), entry);
        _afterWrite(at, &paths);
    } else {
        // A PUT or DELETE echoes the node as it now stands (null after a DELETE).
        _send(conn, silent ? 204 : 200, silent ? QByteArray() : json(asAnswered(_at(at))), entry);
        _afterWrite(at, nullptr);
    }
}

void CloudServer::_openStream(Conn* conn, const HttpRequest&, const QStringList& segments, const QString& uid,
                              LogEntry& entry) {
    entry.status = 200;
    _log.append(entry);
    // When the scripted switch takes the stream, the request is left unanswered and busy, with no
    // stream state set.
    if (_switches.takeStream(*conn->socket, _date())) {
        conn->busy = true;
        return;
    }
    // From here the connection reads no more requests, and _afterWrite sends it events.
    conn->stream = true;
    conn->streamAt = segments;
    conn->uid = uid;
    conn->socket->write(streamHead(_date()));
    // The first event puts the whole node at "/", so the client starts from a full copy.
    const ValueMap first{{QStringLiteral("path"), QStringLiteral("/")}, {QStringLiteral("data"), asAnswered(_at(segments))}};
    _sendEvent(conn, "put", json(Value(first)));
}

void CloudServer::_sendEvent(Conn* conn, const QByteArray& event, const QByteArray& data) {
    if (conn->socket) conn->socket->write(chunk("event: " + event + "\ndata: " + data + "\n\n"));
}

// Ending a stream writes the final chunk and disconnects; the disconnected signal then drops the
// Conn.
void CloudServer::_endStream(Conn* conn) {
    if (!conn->socket) return;
    conn->socket->write(lastChunk());
    conn->stream = false;
    conn->socket->disconnectFromHost();
}

void CloudServer::_keepAlive() {
    const auto conns = _conns;
    for (Conn* c : conns) {
        if (!c->stream) continue;
        const auto token = _idTokens.constFind(c->token);
        // A stream opened without a token never expires; one whose token has expired or been
        // revoked is ended with auth_revoked instead of a keep-alive.
        if (!c->token.isEmpty() && (token == _idTokens.constEnd() || token->expiresAtMs <= nowMs())) {
            _sendEvent(c, "auth_revoked", "\"credential is no longer valid\"");
            _endStream(c);
        } else {
            _sendEvent(c, "keep-alive", "null");
        }
    }
}

void CloudServer::_afterWrite(const QStringList& at, const QList<QStringList>* patchKeys) {
    // The loop runs over a copy, because ending a stream can remove connections.
    const auto conns = _conns;
    for (Conn* c : conns) {
        if (!c->stream) continue;
        const QStringList& q = c->streamAt;
        // Read access is checked again after every write, so a write that removes the reader's
        // permission cancels their stream.
        if (!_rules.canRead(_ruleAuth(c->uid), _tree, q)) {
            _sendEvent(c, "cancel", "null");
            _endStream(c);
            continue;
        }
        // Gives a path relative to the stream; for example, a write to shops/S1/meta on a stream
        // at shops/S1 gives "/meta".
        const auto rel = [&](const QStringList& full) { return u'/' + full.mid(q.size()).join(u'/'); };
        // A PUT or DELETE at or below the stream's path sends just that node.
        if (startsWith(at, q) && !patchKeys) {
            _sendEvent(c, "put", json(Value(ValueMap{{QStringLiteral("path"), rel(at)}, {QStringLiteral("data"), asAnswered(_at(at))}})));
            continue;
        }
        // A PUT or DELETE above the stream's path resends the stream's whole node; one in an
        // unrelated branch sends nothing.
        if (!patchKeys) {
            if (startsWith(q, at))
                _sendEvent(c, "put", json(Value(ValueMap{{QStringLiteral("path"), QStringLiteral("/")}, {QStringLiteral("data"), asAnswered(_at(q))}})));
            continue;
        }
        // A merge: the keys inside the stream's path become one patch; a key above it
        // replaces the whole mirrored value.
        bool whole = false;
        ValueMap changed;
        // The patch is relative to the deeper of the request path and the stream path. For
        // example, a merge at shops with key S1/meta, on a stream at shops/S1, uses the stream
        // path as base and sends patch "/" with {"meta": …}.
        const QStringList base = startsWith(at, q) ? at : q;
        for (const QStringList& key : *patchKeys) {
            // A key at or above the stream path may replace the whole mirrored node, so the full
            // node is resent instead of a patch.
            if (startsWith(q, key)) whole = true;
            else if (startsWith(key, base)) changed.insert(key.mid(base.size()).join(u'/'), asAnswered(_at(key)));
        }
        // Keys outside the stream's path leave both changed and whole empty, and no event is sent.
        if (whole) {
            _sendEvent(c, "put", json(Value(ValueMap{{QStringLiteral("path"), QStringLiteral("/")}, {QStringLiteral("data"), asAnswered(_at(q))}})));
        } else if (!changed.isEmpty()) {
            _sendEvent(c, "patch", json(Value(ValueMap{{QStringLiteral("path"), rel(base)}, {QStringLiteral("data"), Value(changed)}})));
        }
    }
}

}  // namespace cloudtest
