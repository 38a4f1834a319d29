// A failure answered by something that shows the request back (a portal's page, a proxy's
// error, a service's explanation) leaves none of the request's secrets in the log, nor in the
// failure's text that callers write there, in any form the answer carries them.
#include "cloud_fixture.h"

#include "mireld/json_writer.h"
#include "platform/clock.h"

#include <QMutex>
#include <QUrl>

namespace cloudtest {
namespace {

using cloud::FbConfig;
using cloud::FirebaseRest;

QMutex gSecretsLogLock;
QStringList gSecretsLog;
void keepSecretsLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    const QMutexLocker lock(&gSecretsLogLock);
    gSecretsLog.append(message);
}

// ----- the forms a text can take in an answer -----

QString jsonEscaped(const QString& s) {
    const QByteArray quoted = mireld::JsonWriter::write(mireld::Value(s));
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

// Every character but a letter or digit of ASCII as \uXXXX, as JSON writers that keep to ASCII
// and escape HTML's characters write it.
QString jsonAscii(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) out += c;
        else out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString urlEncoded(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// A form's encoding as some servers write it: escapes in lower case, a space as "+".
QString formEncoded(const QString& s) {
    QString out = QString::fromLatin1(QUrl::toPercentEncoding(s, " ")).replace(u' ', u'+');
    for (qsizetype i = 0; i + 2 < out.size(); ++i) {
        if (out[i] != u'%') continue;
        out[i + 1] = out[i + 1].toLower();
        out[i + 2] = out[i + 2].toLower();
    }
    return out;
}

QString htmlEscaped(const QString& s) {
    QString out = s;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

// Every character but a letter or digit of ASCII as a numeric entity, decimal for ASCII.
QString htmlNumeric(const QString& s) {
    QString out;
    for (const char32_t cp : s.toUcs4()) {
        if (cp < 128 && QChar(cp).isLetterOrNumber()) out += QChar(cp);
        else if (cp < 128) out += QStringLiteral("&#%1;").arg(cp);
        else out += QStringLiteral("&#x%1;").arg(cp, 0, 16);
    }
    return out;
}

// HTML's special characters escaped and the Latin letters named, as a page written by PHP's
// htmlentities shows them.
QString htmlNamed(const QString& s) {
    static const QList<QPair<QChar, QString>> named = {{QChar(0xE9), QStringLiteral("&eacute;")},
                                                       {QChar(0xE4), QStringLiteral("&auml;")},
                                                       {QChar(0xFC), QStringLiteral("&uuml;")}};
    QString out = htmlEscaped(s).replace(QStringLiteral("&#39;"), QStringLiteral("&apos;"));
    for (const auto& [letter, name] : named) out.replace(letter, name);
    return out;
}

struct Form {
    const char* name;
    QString (*of)(const QString&);
};

const Form kForms[] = {
    {"raw", [](const QString& s) { return s; }},
    {"upper-cased", [](const QString& s) { return s.toUpper(); }},
    {"JSON-escaped", jsonEscaped},
    {"JSON-escaped in ASCII", jsonAscii},
    {"URL-encoded", urlEncoded},
    {"form-encoded", formEncoded},
    {"HTML-escaped", htmlEscaped},
    {"HTML numeric entities", htmlNumeric},
    {"HTML named entities", htmlNamed},
    {"HTML-escaped, then URL-encoded", [](const QString& s) { return urlEncoded(htmlEscaped(s)); }},
    {"HTML-escaped, then JSON-escaped in ASCII", [](const QString& s) { return jsonAscii(htmlEscaped(s)); }},
    {"URL-encoded twice", [](const QString& s) { return urlEncoded(urlEncoded(s)); }},
};

// ----- what a request carries, and the answers that show it back -----

const QString kEmail = QStringLiteral("owner+1@shop.example");
const QString kApiKey = QStringLiteral("AIzaSyTest-Key_0123456789");
const QString kIdToken = QStringLiteral("eyJhbGciOi.idTok&en/+=42");
const QString kRefreshToken = QStringLiteral("AMf-vBrefresh/+=&7");
const QString kPasswords[] = {QStringLiteral("Shop&Co-2024"), QStringLiteral("Pa<ss>\"w0rd'"),
                              QStringLiteral("plus+and space"), QString::fromUtf8("Mot-dé-passe-كلمة٢٠٢٤")};

QByteArray pageShowing(const QString& shown) {
    return "<html><head><title>Hotel Wi-Fi</title></head><body><p>You sent: " + shown.toUtf8() +
           "</p><p>Accept the terms to go on</p></body></html>";
}

struct Answer {
    const char* name;
    bool database;  // to a read of the database, else to the sign-in
    int status;
    QByteArray (*body)(const QString& shown);
};

const Answer kAnswers[] = {
    {"a sign-in answered with 200 by a page", false, 200, pageShowing},
    {"a sign-in refused by a page", false, 400, pageShowing},
    {"a sign-in refused in the service's JSON",
     false, 400,
     [](const QString& shown) {
         return R"({"error":{"message":"BAD_REQUEST : You sent: )" + jsonEscaped(shown).toUtf8() + R"("}})";
     }},
    {"a database read failed with a page", true, 503, pageShowing},
};

TEST_F(CloudTest, NoSecretOfARequestReachesTheLogInAnyForm) {
    struct Secret {
        QString name;
        QString text;
        QString password;  // of the client that sends it
    };
    QList<Secret> secrets;
    for (const QString& p : kPasswords) secrets.append({QStringLiteral("the password ") + p, p, p});
    secrets.append({QStringLiteral("the e-mail"), kEmail, kPasswords[0]});
    secrets.append({QStringLiteral("the API key"), kApiKey, kPasswords[0]});
    secrets.append({QStringLiteral("the token"), kIdToken, kPasswords[0]});

    for (const Secret& secret : secrets) {
        FirebaseRest rest(FbConfig(kApiKey, server->dbUrl()), kEmail, secret.password,
                          server->transport(testTimings()));
        rest.auth().idToken = kIdToken;
        rest.auth().refreshToken = kRefreshToken;
        rest.auth().expiresAtMs = platform::Clock::instance().nowMs() + 3600'000;
        const QString carried[] = {kEmail, secret.password, kApiKey, kIdToken, kRefreshToken};
        for (const Answer& answer : kAnswers) {
            for (const Form& form : kForms) {
                const std::string where =
                    answer.name + std::string(", showing ") + secret.name.toStdString() + " " + form.name;
                const QByteArray body = answer.body(form.of(secret.text));
                if (answer.database)
                    server->addFault({"GET", "shops/S/meta", FaultKind::Answer, answer.status, body});
                else
                    server->addFault({"POST", "v1/accounts:signInWithPassword", FaultKind::Answer, answer.status, body});
                gSecretsLog.clear();
                const QtMessageHandler previous = qInstallMessageHandler(keepSecretsLog);
                QString thrown;
                try {
                    if (answer.database) wait(rest.get(QStringLiteral("shops/S/meta")));
                    else wait(rest.signIn());
                } catch (const cloud::FbException& e) {
                    // What callers write to the log, and what the person reads.
                    thrown = e.message() + u'\n' + QString::fromUtf8(e.what()) + u'\n' + e.forUser();
                }
                qInstallMessageHandler(previous);
                const QMutexLocker lock(&gSecretsLogLock);
                const QString all = gSecretsLog.join(u'\n') + u'\n' + thrown;
                ASSERT_FALSE(thrown.isEmpty()) << where;
                // The answer's own words are still there for whoever looks into the failure.
                EXPECT_TRUE(all.contains(QStringLiteral("You sent"))) << where << "\n" << all.toStdString();
                QStringList leaks;
                for (const QString& s : carried) {
                    for (const Form& shownAs : kForms) {
                        if (all.contains(shownAs.of(s), Qt::CaseInsensitive))
                            leaks.append(s + u' ' + QString::fromLatin1(shownAs.name));
                    }
                }
                EXPECT_TRUE(leaks.isEmpty()) << where << ": the log has " << leaks.join(QStringLiteral(", ")).toStdString()
                                             << "\n" << all.toStdString();
            }
        }
    }
}

// Of a long page only its start is read for the log: a secret that the end of that part cuts
// in two shows neither half.
TEST_F(CloudTest, ASecretCutWhereTheReadingOfALongPageEndsShowsInNoPart) {
    const QString password = kPasswords[0];
    FirebaseRest rest(FbConfig(kApiKey, server->dbUrl()), kEmail, password, server->transport(testTimings()));
    const QByteArray start = "<p>You sent:</p>";
    const qsizetype readUpTo = 64 * 1024;  // what the words of a page are taken from
    const QByteArray page = start + QByteArray(readUpTo - start.size() - 6, ' ') + password.toUtf8() + "</p>";
    server->addFault({"POST", "v1/accounts:signInWithPassword", FaultKind::Answer, 200, page});
    gSecretsLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepSecretsLog);
    QString thrown;
    try {
        wait(rest.signIn());
    } catch (const cloud::FbException& e) {
        thrown = e.message() + u'\n' + QString::fromUtf8(e.what());
    }
    qInstallMessageHandler(previous);
    const QMutexLocker lock(&gSecretsLogLock);
    const QString all = gSecretsLog.join(u'\n') + u'\n' + thrown;
    EXPECT_TRUE(all.contains(QStringLiteral("You sent:"))) << all.toStdString();
    EXPECT_FALSE(all.contains(password.left(6))) << all.toStdString();
}

}  // namespace
}  // namespace cloudtest
