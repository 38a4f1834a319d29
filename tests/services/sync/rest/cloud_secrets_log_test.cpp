// A failure answered by something that shows the request back (a portal's page, a proxy's
// error, a service's explanation) leaves none of the request's secrets in the log, nor in the
// failure's text that callers write there, in any form the answer carries them.
#include "../cloud_fixture.h"

#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "secret_forms.h"

#include <QMutex>
#include <QStringEncoder>
#include <functional>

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

// What a call that fails leaves: the texts of its failure (what callers write to the log, and
// what the person reads), and those after all it wrote to the log.
struct LeftInTheLog {
    QString thrown;
    QString all;
};

LeftInTheLog leftInTheLogBy(const std::function<void()>& call) {
    gSecretsLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepSecretsLog);
    QString thrown;
    try {
        call();
    } catch (const cloud::FbException& e) {
        thrown = e.message() + u'\n' + QString::fromUtf8(e.what()) + u'\n' + e.forUser();
    }
    qInstallMessageHandler(previous);
    const QMutexLocker lock(&gSecretsLogLock);
    return {thrown, gSecretsLog.join(u'\n') + u'\n' + thrown};
}

// ----- the forms a text can take in an answer -----

using secretforms::formEncoded;
using secretforms::htmlEscaped;
using secretforms::htmlNamed;
using secretforms::htmlNumeric;
using secretforms::jsonAscii;
using secretforms::jsonEscaped;
using secretforms::urlEncoded;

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
                const auto [thrown, all] = leftInTheLogBy([&] {
                    if (answer.database) wait(rest.get(QStringLiteral("shops/S/meta")));
                    else wait(rest.signIn());
                });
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

// A gateway's page that shows the sign-in request back in base64 (either alphabet), or the
// password in capitals where a letter's capital is two letters, leaves none of it in the log:
// neither the owner's password nor a till's generated one.
TEST_F(CloudTest, APageShowingTheSignInInBase64OrInCapitalsLeavesNoPasswordInTheLog) {
    const QString passwords[] = {QString::fromUtf8("Straße-Kasse7"), QStringLiteral("K7QX2M9PA4TR8ZC3WD6HF5NY")};
    for (const QString& password : passwords) {
        FirebaseRest rest(FbConfig(kApiKey, server->dbUrl()), kEmail, password, server->transport(testTimings()));
        mireld::ValueMap request;  // the sign-in's body, as the client writes it
        request.insert(QStringLiteral("email"), kEmail);
        request.insert(QStringLiteral("password"), password);
        request.insert(QStringLiteral("returnSecureToken"), true);
        const QByteArray body = mireld::JsonWriter::write(mireld::Value(request));
        const qsizetype at = body.indexOf(password.toUtf8());
        ASSERT_GE(at, 0);
        for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            const QString encoded = QString::fromLatin1(body.toBase64(alphabet));
            // The characters of the encoded body that the password's bytes alone decide.
            const qsizetype first = (8 * at + 5) / 6;
            const QString passwordPart = encoded.mid(first, 8 * (at + password.toUtf8().size()) / 6 - first);
            for (const QString& shown : {encoded, password.toUpper()}) {
                const std::string where = password.toStdString() + " shown as " + shown.toStdString();
                server->addFault({"POST", "v1/accounts:signInWithPassword", FaultKind::Answer, 400, pageShowing(shown)});
                const auto [thrown, all] = leftInTheLogBy([&] { wait(rest.signIn()); });
                ASSERT_FALSE(thrown.isEmpty()) << where;
                EXPECT_TRUE(all.contains(QStringLiteral("You sent"))) << where << "\n" << all.toStdString();
                EXPECT_FALSE(all.toUpper().contains(password.toUpper())) << where << "\n" << all.toStdString();
                // No four characters of it: three bytes of the password, decoded.
                for (qsizetype i = 0; i + 4 <= passwordPart.size(); ++i)
                    EXPECT_FALSE(all.contains(passwordPart.mid(i, 4))) << where << "\n" << all.toStdString();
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
    const QString all = leftInTheLogBy([&] { wait(rest.signIn()); }).all;
    EXPECT_TRUE(all.contains(QStringLiteral("You sent:"))) << all.toStdString();
    EXPECT_FALSE(all.contains(password.left(6))) << all.toStdString();
}

// An answer whose text is not plain UTF-8 is named in the log by its status, type and size, and
// none of its text is read there: a page that shows the sign-in request back in UTF-16 or UTF-32
// reads as UTF-8 with NULs between the letters, and made spaces they would leave the password to
// read ("o w n e r - p a s s"); other controls between the letters do the same, and an encoding the
// type names (UTF-7 writes any text in base64 of its UTF-16) is one no search for it knows.
TEST_F(CloudTest, AnAnswerThatIsNotPlainUtf8IsLoggedByItsStatusTypeAndSizeOnly) {
    const QString password = QStringLiteral("owner-pass");
    mireld::ValueMap request;  // the sign-in's body, as the client writes it
    request.insert(QStringLiteral("email"), kEmail);
    request.insert(QStringLiteral("password"), password);
    request.insert(QStringLiteral("returnSecureToken"), true);
    const QString echoed = QString::fromUtf8(mireld::JsonWriter::write(mireld::Value(request)));
    const auto encoded = [&](QStringEncoder::Encoding encoding) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(echoed));
    };
    QString betweenControls;
    for (const QChar c : echoed) betweenControls += c + QStringLiteral("\x01");
    const QByteArray utf7 = "You sent: +AG8AdwBuAGUAcgAtAHAAYQBzAHM-";  // the password in UTF-7
    const struct {
        const char* name;
        bool database;  // to a read of the database, else to the sign-in
        int status;
        QByteArray type;
        QByteArray body;
        bool typeShown;  // the type reads in the log as it came
    } cases[] = {
        {"the request in UTF-16, low byte first", false, 400, "text/html", encoded(QStringEncoder::Utf16LE), true},
        {"the request in UTF-16, high byte first, answered with 200", false, 200, "text/plain",
         encoded(QStringEncoder::Utf16BE), true},
        {"the request in UTF-32 to a database read", true, 503, "application/octet-stream",
         encoded(QStringEncoder::Utf32LE), true},
        {"the request with a control after each letter", false, 502, "text/plain; charset=utf-8", betweenControls.toUtf8(),
         true},
        {"the password in UTF-7, as its type says", false, 403, "text/html; charset=utf-7", utf7, true},
        {"the request in UTF-16 under a type that shows the password", false, 400, "text/html; x=owner-pass",
         encoded(QStringEncoder::Utf16LE), false},
    };
    const QString carried[] = {kEmail, password, kApiKey, kIdToken, kRefreshToken};
    for (const auto& c : cases) {
        FirebaseRest rest(FbConfig(kApiKey, server->dbUrl()), kEmail, password, server->transport(testTimings()));
        rest.auth().idToken = kIdToken;
        rest.auth().refreshToken = kRefreshToken;
        rest.auth().expiresAtMs = platform::Clock::instance().nowMs() + 3600'000;
        if (c.database)
            server->addFault({"GET", "shops/S/meta", FaultKind::Answer, c.status, c.body, 1, 0, false, c.type});
        else
            server->addFault({"POST", "v1/accounts:signInWithPassword", FaultKind::Answer, c.status, c.body, 1, 0, false, c.type});
        const auto [thrown, all] = leftInTheLogBy([&] {
            if (c.database) wait(rest.get(QStringLiteral("shops/S/meta")));
            else wait(rest.signIn());
        });
        ASSERT_FALSE(thrown.isEmpty()) << c.name;
        const std::string where = c.name + std::string("\n") + all.toStdString();
        EXPECT_TRUE(all.contains(QString::number(c.status))) << where;
        EXPECT_TRUE(all.contains(QStringLiteral(" %1 ").arg(c.body.size()))) << where;
        EXPECT_EQ(all.contains(QString::fromLatin1(c.type)), c.typeShown) << where;
        // As a reader takes the log: every space and control gone.
        QString read;
        for (const QChar ch : all)
            if (!ch.isSpace() && ch.category() != QChar::Other_Control) read += ch;
        for (const QString& s : carried) EXPECT_FALSE(read.contains(s, Qt::CaseInsensitive)) << s.toStdString() << " in " << where;
        EXPECT_FALSE(read.contains(QStringLiteral("AG8AdwBuAGUAcgAtAHAAYQBzAHM"))) << where;
        EXPECT_FALSE(read.contains(QStringLiteral("password"), Qt::CaseInsensitive)) << where;
    }
}

}  // namespace
}  // namespace cloudtest
