// The cloud client against the loopback cloud: sign-in and its errors, token renewal, the
// database calls and their answers, the URLs it builds, the server clock, and failures.
#include "../cloud_fixture.h"

#include "core/i18n.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "services/sync/stream/fb_stream.h"

#include <QUrlQuery>

namespace cloudtest {
namespace {

using cloud::FbConfig;
using cloud::FirebaseRest;
using mireld::Value;
using mireld::ValueMap;

// Parses JSON text into a Value with the project's reader, so the tests can write literal trees
// and compare the trees that come back.
Value json(const char* text) {
    return mireld::JsonReader().read(QByteArray(text));
}

// Serializes a Value to JSON bytes, so the tests can compare a tree's shape as text and measure a
// body's upload size in bytes.
QByteArray jsonText(const Value& v) {
    return mireld::JsonWriter::write(v);
}

// ----- sign-in and its friendly errors -----

struct AuthCase {
    // Becomes the test's name through the naming lambda of the table below, so each name must be
    // unique and usable as an identifier.
    const char* name;
    // Prepares the loopback server's accounts before the call; it may be null, which the test
    // checks before calling it.
    std::function<void(CloudServer&)> setup;
    const char* op;  // "signIn" or "signUp"
    const char* email;
    const char* password;
    // When true, the client gets a key the server does not know, while the database URL and
    // transport stay the server's own, so the refusal comes from the key alone.
    bool wrongKey;
    // The text failureOf is expected to give back, with "none" meaning the call succeeded.
    std::string expected;
};

class AuthCalls : public CloudTest, public ::testing::WithParamInterface<AuthCase> {};

// Builds a fresh client for each row, runs the chosen call, then checks either a valid sign-in
// whose uid is the server's own for that email, or a refusal with no token taken.
TEST_P(AuthCalls, AnswerOrFriendlyText) {
    const AuthCase& c = GetParam();
    if (c.setup) c.setup(*server);
    FirebaseRest rest(FbConfig(c.wrongKey ? QStringLiteral("not-the-key") : server->apiKey(), server->dbUrl()),
                      QString::fromUtf8(c.email), QString::fromUtf8(c.password), server->transport(testTimings()));
    // The name is copied into a std::string so that the comparison in the lambda compares text;
    // two const char* would compare only their addresses.
    const std::string op = c.op;
    EXPECT_EQ(failureOf([&] { return op == "signIn" ? rest.signIn() : rest.signUp(); }), c.expected);
    if (c.expected == "none") {
        EXPECT_EQ(rest.auth().uid, server->uidOf(QString::fromUtf8(c.email)));
        EXPECT_TRUE(rest.auth().valid());
    } else {
        EXPECT_TRUE(rest.auth().idToken.isEmpty());  // a refusal leaves the sign-in state alone
    }
}

// Seeds the single account that most rows sign in to or collide with; the Disabled row reuses it
// and then disables the account.
const auto owner = [](CloudServer& s) { s.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1")); };

// Sign-in rows check each refusal's own text. UnknownEmail and WrongPassword must give the same
// text, so an answer never tells whether an address has an account. The sign-up rows cover a taken
// address, a five-character password, an address without "@" and an empty password.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthCalls,
    ::testing::Values(
        AuthCase{"SignIn", owner, "signIn", "owner@shop.test", "secret-1", false, "none"},
        AuthCase{"WrongPassword", owner, "signIn", "owner@shop.test", "secret-2", false,
                 "FbException 400: الإيميل أو الباسورد غلط"},
        AuthCase{"UnknownEmail", nullptr, "signIn", "nobody@shop.test", "secret-1", false,
                 "FbException 400: الإيميل أو الباسورد غلط"},
        AuthCase{"Disabled",
                 [](CloudServer& s) {
                     owner(s);
                     s.disableAccount(QStringLiteral("owner@shop.test"));
                 },
                 "signIn", "owner@shop.test", "secret-1", false, "FbException 400: الحساب ده متوقف"},
        AuthCase{"WrongApiKey", owner, "signIn", "owner@shop.test", "secret-1", true,
                 "FbException 400: مفتاح الـ API غلط — راجع إعدادات Firebase"},
        AuthCase{"SignUp", nullptr, "signUp", "new@shop.test", "secret-1", false, "none"},
        AuthCase{"SignUpTaken", owner, "signUp", "owner@shop.test", "secret-1", false,
                 "FbException 400: الإيميل ده متسجل قبل كده — استخدم «دخول»"},
        AuthCase{"SignUpWeak", nullptr, "signUp", "new@shop.test", "12345", false,
                 "FbException 400: الباسورد ضعيف (6 حروف على الأقل)"},
        AuthCase{"SignUpBadEmail", nullptr, "signUp", "no-at-sign", "secret-1", false,
                 "FbException 400: الإيميل مكتوب غلط"},
        AuthCase{"SignUpNoPassword", nullptr, "signUp", "new@shop.test", "", false, "FbException 400: اكتب الباسورد"}),
    [](const auto& p) { return std::string(p.param.name); });

// friendlyAuthError maps the code at the head of error.message, before any " : explanation", to a
// fixed text. An unknown code returns the whole message as it stands. A string error is mapped the
// same way. A null error, JSON without an error, or a body that is not JSON is returned unchanged.
// A numeric message becomes its digits, so 7 gives "7".
TEST(FriendlyAuthError, MapsCodesAndFallsBackToTheText) {
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {R"({"error":{"message":"WEAK_PASSWORD : Password should be at least 6 characters"}})",
         "الباسورد ضعيف (6 حروف على الأقل)"},
        {R"({"error":{"message":"INVALID_LOGIN_CREDENTIALS"}})", "الإيميل أو الباسورد غلط"},
        {R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER"}})", "محاولات كتير — جرّب بعد شوية"},
        // The service follows some codes with an explanation.
        {R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to many failed login attempts."}})",
         "محاولات كتير — جرّب بعد شوية"},
        {R"({"error":{"message":"USER_DISABLED : The user account has been disabled by an administrator."}})", "الحساب ده متوقف"},
        {R"({"error":{"message":"SOMETHING_NEW : why"}})", "SOMETHING_NEW : why"},
        {R"({"error":{"message":"OPERATION_NOT_ALLOWED"}})",
         "الدخول بالإيميل مش مفعّل في Firebase (Authentication ← Sign-in method)"},
        {R"({"error":{"message":"SOMETHING_NEW"}})", "SOMETHING_NEW"},
        {R"({"error":"EMAIL_EXISTS"})", "الإيميل ده متسجل قبل كده — استخدم «دخول»"},
        {R"({"error":null})", R"({"error":null})"},
        {R"({"other":1})", R"({"other":1})"},
        {"Service Unavailable", "Service Unavailable"},
        {R"({"error":{"message":7}})", "7"},
    };
    // The raw body is streamed with each failure, so a failing row can be told apart from the
    // others in the output.
    for (const auto& c : cases)
        EXPECT_EQ(FirebaseRest::friendlyAuthError(QString::fromUtf8(c.body)), QString::fromUtf8(c.expected)) << c.body;
    // The texts come through i18n, so in English the same lookup gives English words.
    // EMAIL_NOT_FOUND gives the text that a wrong password gives.
    i18n::setAppLang(QStringLiteral("en"));
    EXPECT_EQ(FirebaseRest::friendlyAuthError(QStringLiteral(R"({"error":{"message":"EMAIL_NOT_FOUND"}})")),
              QStringLiteral("Wrong email or password"));
    // The language is set back even when the check above fails, since EXPECT does not stop the
    // test. Later tests compare against the Arabic texts.
    i18n::setAppLang(QStringLiteral("ar"));
}

// A successful changePassword updates both the server's record and the password the client keeps
// for signing in again. A weak one is refused and leaves the kept password as it was.
TEST_F(CloudTest, PasswordChangeAndResetMail) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"));
    wait(rest->changePassword(QStringLiteral("secret-2")));
    EXPECT_EQ(rest->password(), QStringLiteral("secret-2"));
    EXPECT_EQ(server->passwordOf(QStringLiteral("owner@shop.test")), QStringLiteral("secret-2"));
    EXPECT_EQ(failureOf([&] { return rest->changePassword(QStringLiteral("123")); }),
              "FbException 400: الباسورد ضعيف (6 حروف على الأقل)");
    EXPECT_EQ(rest->password(), QStringLiteral("secret-2"));

    // A reset mail is recorded by the server for a known address. An unknown address is refused
    // with the same text as a wrong sign-in.
    wait(rest->sendPasswordReset(QStringLiteral("owner@shop.test")));
    EXPECT_EQ(server->resetMails(), QStringList{QStringLiteral("owner@shop.test")});
    EXPECT_EQ(failureOf([&] { return rest->sendPasswordReset(QStringLiteral("else@shop.test")); }),
              "FbException 400: الإيميل أو الباسورد غلط");
}

// ----- token life and renewal -----

// The client's clock stands still at a chosen instant while the server's runs on.
class TokenTest : public CloudTest {
  protected:
    // Starts at the real current time, so tokens issued by the server look fresh to the client
    // until a test moves this clock.
    platform::FixedClock clock{QDateTime::currentMSecsSinceEpoch()};
    // Installs the fixed clock for the fixture's life. It is declared after the clock, so it is
    // built after the clock and destroyed before it.
    platform::ScopedClock scoped{clock};
};

// The client counts a token as expired 120 s before its stated expiry. With 119 s left a database
// call renews first, which shows as one POST /v1/token. With 121 s left it does not. Neither case
// signs in again with the password.
TEST_F(TokenTest, ExpiryCountsTwoMinutesEarly) {
    for (const auto& [secondsLeft, renews] : {std::pair{119, true}, std::pair{121, false}}) {
        // Each round uses its own address, so the second round's account and token do not carry
        // over from the first round.
        auto rest = signedIn(QStringLiteral("owner%1@shop.test").arg(secondsLeft), QStringLiteral("S"));
        // For 119 this puts the client's clock 119000 ms before expiresAtMs, which is inside the
        // 120000 ms margin. For 121 it puts it 121000 ms before, which is outside.
        clock.set(rest->auth().expiresAtMs - secondsLeft * 1000);
        // The log is cleared after the sign-in, so the counts below see only what the get caused.
        server->clearLog();
        wait(rest->get(QStringLiteral("shops/S/meta")));
        EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/token")), renews ? 1 : 0) << secondsLeft;
        EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/accounts")), 0);
        // Back to real time, so the next round's sign-in and its expiry are measured from now.
        clock.set(QDateTime::currentMSecsSinceEpoch());
    }
}

// The lifetime comes from expiresIn, whether it is sent as the string "600" or the number 600,
// giving 600000 ms. When it is missing or not a number, it falls back to 3600000 ms.
TEST_F(TokenTest, LifetimeFromTheAnswerOrAnHour) {
    for (const char* expiresIn : {R"("expiresIn":"600",)", R"("expiresIn":600,)", "", R"("expiresIn":"soon",)"}) {
        // The sign-in answer is replaced by a built body. For the empty row the body has no
        // expiresIn at all.
        server->addFault({QStringLiteral("POST"), QStringLiteral("v1/accounts:signInWithPassword"), FaultKind::Answer,
                          200, QByteArray("{") + expiresIn + R"("idToken":"i","refreshToken":"r","localId":"u"})"});
        auto rest = client(QStringLiteral("a@shop.test"), QStringLiteral("secret-1"));
        wait(rest->signIn());
        // Only the two rows that carry 600 contain that text. The other two expect the hour.
        const qint64 expected = QByteArray(expiresIn).contains("600") ? 600000 : 3600000;
        // The clock stands still, so expiresAtMs minus now equals the lifetime exactly, without
        // any tolerance.
        EXPECT_EQ(rest->auth().expiresAtMs - clock.nowMs(), expected) << expiresIn;
        EXPECT_EQ(rest->auth().uid, QStringLiteral("u"));
    }
}

TEST_F(TokenTest, RenewalFallsBackToThePasswordUnlessOffline) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    // A refused renewal: the password signs in again.
    rest->auth().expiresAtMs = 0;
    // The server refuses the refresh token. The expected log then shows the refused renewal
    // followed by one password sign-in, in that order.
    server->addFault({QStringLiteral("POST"), QStringLiteral("v1/token"), FaultKind::Answer, 400,
                      R"({"error":{"message":"TOKEN_EXPIRED"}})"});
    server->clearLog();
    wait(rest->ensureAuth());
    EXPECT_EQ(server->logLines(), (QStringList{"POST /v1/token 400", "POST /v1/accounts:signInWithPassword 200"}));
    EXPECT_TRUE(rest->auth().valid());

    // A renewal that cannot reach the service: raised, no password attempt.
    rest->auth().expiresAtMs = 0;
    // (Every attempt: the network layer sends a request once more on a fresh connection
    // when a kept-alive one closes under it.)
    server->addFault({QStringLiteral("POST"), QStringLiteral("v1/token"), FaultKind::ResetBeforeHead, 0, {}, -1});
    // The log is cleared so that the count below sees only this attempt.
    server->clearLog();
    // A renewal that fails on the network is raised as the network error itself. The client does
    // not treat it like a refusal, so it makes no password attempt.
    EXPECT_EQ(failureOf([&] { return rest->ensureAuth(); }), "FbNetworkError reset");
    EXPECT_EQ(server->count(QStringLiteral("POST"), QStringLiteral("/v1/accounts")), 0);
    // With the faults gone, the same client must renew normally. Nothing from the failed attempt
    // is left in the way.
    server->clearFaults();

    // Then a working renewal keeps the account.
    wait(rest->ensureAuth());
    // The renewal keeps the account the client signed in as, uid "S", and does not switch to
    // another identity.
    EXPECT_EQ(rest->auth().uid, QStringLiteral("S"));
}

// ----- database calls -----

struct RetryCase {
    const char* name;
    std::function<void(CloudServer&)> setup;
    std::string expected;
    // The exact lines the server must log, so the number and order of requests are checked and not
    // only the outcome.
    QStringList log;
};

class ExpiredRetry : public CloudTest, public ::testing::WithParamInterface<RetryCase> {};

// An expired-token 401 is retried once after a renewal. A second 401 is raised. A 401 with other
// words is raised at once.
TEST_P(ExpiredRetry, ExactlyOneRetryOnAnExpiredToken) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    server->clearLog();
    // The setup runs after the log is cleared, so the log holds only the get and whatever it
    // caused.
    GetParam().setup(*server);
    EXPECT_EQ(failureOf([&] { return rest->get(QStringLiteral("shops/S/meta")); }), GetParam().expected);
    EXPECT_EQ(server->logLines(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpiredRetry,
    ::testing::Values(
        RetryCase{"ExpiredThenRenewed", [](CloudServer& s) { s.expireTokens(); }, "none",
                  {"GET /shops/S/meta.json 401", "POST /v1/token 200", "GET /shops/S/meta.json 200"}},
        RetryCase{"ExpiredTwice",
                  [](CloudServer& s) {
                      // The fault applies to two requests, so the retry after the renewal is
                      // refused again. The client stops there and raises that second 401.
                      s.addFault({"GET", "shops/S/meta", FaultKind::Answer, 401, R"({"error":"Auth token is expired"})", 2});
                  },
                  "FbException 401: Auth token is expired",
                  {"GET /shops/S/meta.json 401", "POST /v1/token 200", "GET /shops/S/meta.json 401"}},
        RetryCase{"DeniedIsNotRetried",
                  [](CloudServer& s) { s.addFault({"GET", "shops/S/meta", FaultKind::Answer, 401, R"({"error":"Permission denied"})"}); },
                  "FbException 401: Permission denied", {"GET /shops/S/meta.json 401"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The cloud's own failure text becomes plain, short words, shown quoted as the cloud's.
TEST_F(CloudTest, ErrorBodiesBecomeTheMessage) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    // An HTML page is reduced to its visible words. The expected text keeps the title and the body
    // text, drops the style and the script, decodes &nbsp; and &amp;, and folds the 200000 spaces
    // away.
    const QByteArray page = "<!DOCTYPE html><html><head><title>503 Service Unavailable</title>"
                            "<style>body { color: red; }</style><script>var x = '<b>';</script></head>"
                            "<body><h1>Service&nbsp;Unavailable</h1><p>Back &amp; running soon.</p>" +
                            QByteArray(200000, ' ') + "</body></html>";
    // A 3 MiB body is cut to kCloudWordsMax - 1 characters followed by an ellipsis.
    const std::string longest(cloud::FbException::kCloudWordsMax - 1, 'x');
    const struct {
        int status;
        QByteArray body;
        std::string expected;
    } cases[] = {
        {500, R"({"error":"Internal failure"})", "FbException 500: Internal failure"},
        {503, "Service down for maintenance", "FbException 503: Service down for maintenance"},
        {400, R"({"other":"x"})", R"(FbException 400: {"other":"x"})"},
        {403, R"({"error":{"reason":"quota"}})", R"(FbException 403: {"reason":"quota"})"},
        {500, "", "FbException 500: 500"},
        {503, page, "FbException 503: 503 Service Unavailable Service Unavailable Back & running soon."},
        {500, QByteArray(3 << 20, 'x'), "FbException 500: " + longest + "\u2026"},
        {400, "{\"error\":\"Invalid\\u202e\\n data\"}", "FbException 400: Invalid data"},
        // A control other than a line's end may stand between the letters of a secret: such
        // words are not read, the answer is named by its type and size.
        {400, "{\"error\":\"Invalid\\u202e\\n\\u0000 data\"}",
         "FbException 400: " + i18n::trf(QStringLiteral("رد مش نص عادي: {0}، {1} بايت"),
                                         {QStringLiteral("application/json; charset=utf-8"), 38}).toStdString()},
    };
    for (const auto& c : cases) {
        server->addFault({"PUT", "shops/S/meta", FaultKind::Answer, c.status, c.body});
        EXPECT_EQ(failureOf([&] { return rest->put(QStringLiteral("shops/S/meta"), Value(1)); }), c.expected)
            << c.body.left(60).toStdString();
    }
    // What the user reads: a refusal in the cloud's words; a server failure (any page of it in
    // the log, not on the screen) as one sentence of this program's.
    const QString notAnswering = i18n::tr(QStringLiteral("السحابة مش بترد دلوقتي — جرّب تاني بعد شوية"));
    // Every status here carries cloud words. A 5xx shows the program's one sentence and reports
    // unavailable(). The 400 quotes the cloud's words inside the program's frame.
    const struct {
        int status;
        QByteArray body;
        QString forUser;
    } shown[] = {
        {503, page, notAnswering},
        {500, R"({"error":"Internal failure"})", notAnswering},
        {502, "", notAnswering},
        {400, R"({"error":"Invalid data"})",
         i18n::trf(QStringLiteral("خطأ في السحابة: {0}"), {QStringLiteral("«Invalid data»")})},
    };
    for (const auto& c : shown) {
        server->addFault({"PUT", "shops/S/meta", FaultKind::Answer, c.status, c.body});
        try {
            wait(rest->put(QStringLiteral("shops/S/meta"), Value(1)));
            ADD_FAILURE() << "no failure";
        } catch (const cloud::FbException& e) {
            EXPECT_TRUE(e.cloudsWords()) << c.status;
            EXPECT_EQ(e.forUser(), c.forUser) << c.status;
            EXPECT_EQ(e.unavailable(), c.status >= 500) << c.status;
        }
    }
    // This program's own words for a sign-in failure are not the cloud's; an unknown answer is,
    // unless it is a page or a failure of the service.
    const struct {
        int status;
        QByteArray body;
        bool cloudsWords;
        QString forUser;
    } signIns[] = {
        {400, R"({"error":{"message":"USER_DISABLED : gone"}})", false,
         i18n::tr(QStringLiteral("الحساب ده متوقف"))},
        {400, R"({"error":{"message":"SOMETHING_NEW : details"}})", true,
         i18n::trf(QStringLiteral("خطأ في السحابة: {0}"), {QStringLiteral("«SOMETHING_NEW : details»")})},
        {400, page, true, notAnswering},
        {404, "<html><body><h1>Not Found</h1></body></html>", true, notAnswering},
        {503, R"({"error":{"message":"UNAVAILABLE"}})", true, notAnswering},
    };
    for (const auto& c : signIns) {
        server->addFault({"POST", "v1/accounts:signInWithPassword", FaultKind::Answer, c.status, c.body});
        try {
            wait(rest->signIn());
            ADD_FAILURE() << "no failure";
        } catch (const cloud::FbException& e) {
            EXPECT_EQ(e.cloudsWords(), c.cloudsWords) << c.body.left(40).toStdString();
            EXPECT_EQ(e.forUser(), c.forUser) << c.body.left(40).toStdString();
        }
    }
}

// A write answered with a failure may have run unless the database itself refused it: only its
// own answer (a JSON object with an "error") says so. A page of whatever stands in front of it
// (a proxy's 403, a gateway's 429 or 408, a 404 page), whatever its status, says nothing of
// whether the write reached the database.
TEST_F(CloudTest, AWriteAnsweredByAPageInFrontOfTheServiceMayHaveRunWhateverItsStatus) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    const struct {
        const char* name;
        QByteArray body;
        bool servicesOwn;
    } bodies[] = {
        {"the service's JSON error", R"({"error":"Permission denied"})", true},
        {"the service's JSON error as an object", R"({"error":{"reason":"quota"}})", true},
        {"an HTML page", "<html><head><title>403 Forbidden</title></head><body><center><h1>403 Forbidden</h1>"
                         "</center><hr><center>nginx</center></body></html>", false},
        {"a plain text page", "Too Many Requests", false},
        {"an empty body", "", false},
        {"JSON of another kind", R"({"message":"rate limited","retry_after":30})", false},
        {"a JSON text", R"("Request Timeout")", false},
    };
    // Every status is tried with every body: 10 statuses times 7 bodies gives 70 writes. Each is
    // answered by the fault it just added.
    const int statuses[] = {400, 401, 403, 404, 408, 409, 429, 500, 502, 503};
    for (const int status : statuses) {
        for (const auto& b : bodies) {
            // For example, a 403 with the nginx page may have run, while a 403 with
            // {"error":"Permission denied"} did not. A 500 may have run whatever its body says.
            const bool mayHaveRun = status >= 500 || !b.servicesOwn;
            server->addFault({"PUT", "shops/S/meta", FaultKind::Answer, status, b.body});
            try {
                wait(rest->put(QStringLiteral("shops/S/meta"), Value(1)));
                ADD_FAILURE() << status << " " << b.name << ": no failure";
            } catch (const cloud::FbException& e) {
                // code() keeps the HTTP status whatever kind of body came with it.
                EXPECT_EQ(e.code(), status) << b.name;
                EXPECT_EQ(e.unavailable(), mayHaveRun) << status << " " << b.name << ": " << e.message().toStdString();
            }
        }
    }
}

TEST_F(CloudTest, EmptyAndNullAnswersAreNone) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    // A path with nothing stored reads as null. So do an explicit "null" with status 200 and an
    // empty 204.
    EXPECT_TRUE(wait(rest->get(QStringLiteral("shops/S/meta"))).isNull());
    server->addFault({"GET", "shops/S/meta", FaultKind::Answer, 200, "null"});
    EXPECT_TRUE(wait(rest->get(QStringLiteral("shops/S/meta"))).isNull());
    server->addFault({"GET", "shops/S/meta", FaultKind::Answer, 204, ""});
    EXPECT_TRUE(wait(rest->get(QStringLiteral("shops/S/meta"))).isNull());
    server->clearLog();
    wait(rest->put(QStringLiteral("shops/S/meta"), json(R"({"name":"Corner"})")));
    // The write asks for print=silent, so the server answers 204 with no body. That answer is read
    // as success, with no parse.
    EXPECT_EQ(server->logLines(), QStringList{"PUT /shops/S/meta.json?print=silent 204"});
    server->addFault({"GET", "shops/S/meta", FaultKind::Answer, 200, "{not json"});
    // A 200 whose body is not JSON is an answer error, not an empty value.
    EXPECT_EQ(failureOf([&] { return rest->get(QStringLiteral("shops/S/meta")); }), "FbAnswerError not json");
}

// Answers up to the client's bound are read, the large ones apart from this thread; past the
// bound the call ends with its own error as soon as the answer announces its length.
TEST_F(CloudTest, AnswersAreBoundedAndLargeOnesReadApart) {
    server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    // A transport of the test's own is built so that the answer limit can be set to 1 MiB.
    cloud::FbTransport transport = server->transport(testTimings());
    transport.limits.answerBytes = 1 << 20;
    FirebaseRest rest(FbConfig(server->apiKey(), server->dbUrl()), QStringLiteral("owner@shop.test"),
                      QStringLiteral("secret-1"), transport);
    const QByteArray fill(600 * 1024, 'x');  // past the size read apart
    // A JSON string of exactly 1<<20 bytes: two quotes around (1<<20) - 2 letters. It reads, with
    // text size (1<<20) - 2. One extra space makes (1<<20) + 1 bytes and is refused, so the limit
    // counts the bytes of the body itself.
    const QByteArray atLimit = '"' + QByteArray((1 << 20) - 2, 'y') + '"';
    const struct {
        QByteArray body;
        std::string expected;
        qsizetype textSize;  // of the value read, when it reads
    } cases[] = {
        {"{\"a\":\"" + fill + "\"}", "none", fill.size()},
        {atLimit, "none", atLimit.size() - 2},
        {atLimit + ' ', "FbAnswerError too large", 0},
        {'"' + QByteArray(8 << 20, 'z') + '"', "FbAnswerError too large", 0},
        {'"' + fill + "\xff\"", "FbAnswerError not utf-8", 0},
        {"{\"a\":" + fill, "FbAnswerError not json", 0},
    };
    // Rows past 600 KiB go through the reading done apart from this thread. Its failures still
    // come back as this client's own errors: not utf-8, not json, too large.
    for (const auto& c : cases) {
        server->addFault({"GET", "shops/S/meta", FaultKind::Answer, 200, c.body});
        Value read;
        // The coroutine lambda stores the value it read in read, so the row can be checked after
        // failureOf returns "none".
        EXPECT_EQ(failureOf([&]() -> QCoro::Task<> { read = co_await rest.get(QStringLiteral("shops/S/meta")); }),
                  c.expected) << c.body.size();
        if (c.textSize > 0) {
            EXPECT_EQ((read.isMap() ? read["a"] : read).asText().size(), c.textSize);
        }
    }
    // The client is whole after each: the next call reads.
    wait(rest.put(QStringLiteral("shops/S/meta"), Value(7)));
    EXPECT_EQ(wait(rest.get(QStringLiteral("shops/S/meta"))), Value(7));
}

// A large answer's value is its caller's alone: were a share of it kept by the reading (the
// thread's future), the whole tree would be freed on the counter's thread at a later turn,
// in the middle of whatever the counter does then.
TEST_F(CloudTest, ALargeAnswerIsItsCallersAlone) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    const QByteArray fill(600 * 1024, 'x');  // past the size read apart
    server->addFault({"GET", "shops/S/meta", FaultKind::Answer, 200, "{\"a\":\"" + fill + "\",\"b\":1}"});
    // The map taken from read is then the only holder the test keeps, once read is cleared on the
    // next line.
    Value read = wait(rest->get(QStringLiteral("shops/S/meta")));
    ValueMap map = read.asMap();
    read = Value();
    // A change of a map no one else shares is made in place; a shared one is copied first.
    const Value* a = map.find(u"a");
    map.remove(u"b");
    EXPECT_EQ(map.find(u"a"), a);
    EXPECT_EQ(map.value(u"a").asText().size(), fill.size());
}

TEST_F(CloudTest, WritesReachTheTree) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    const qint64 before = CloudServer::nowMs();
    // The value covers the write rules: a server timestamp placeholder, a list with a null and an
    // empty map, a null member and an empty map member.
    wait(rest->put(QStringLiteral("shops/S/live/D1"),
                             json(R"({"t":{".sv":"timestamp"},"items":[null,"a",{}],"gone":null,"empty":{}})")));
    const Value live = server->valueAt(QStringLiteral("shops/S/live/D1"));
    // {".sv":"timestamp"} is replaced by the server's time, which is at least the time taken just
    // before the write.
    EXPECT_GE(live["t"].asInt(), before);
    // Nulls and empty maps are dropped, and the index-0 hole turns the list into a keyed map
    // holding only "1".
    EXPECT_EQ(jsonText(live["items"]), QByteArray(R"({"1":"a"})"));
    EXPECT_FALSE(live.asMap().contains(u"gone"));
    EXPECT_FALSE(live.asMap().contains(u"empty"));

    // The patch keys are paths relative to shops/S. A null value deletes items, and a deep key
    // creates the nodes above it.
    wait(rest->patch(QStringLiteral("shops/S"), ValueMap{{"live/D1/n", 2}, {"live/D1/items", Value()}, {"days/D1/2024-05-01", json(R"({"total":5})")}}));
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/live/D1/n")), Value(2));
    EXPECT_TRUE(server->valueAt(QStringLiteral("shops/S/live/D1/items")).isNull());
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/days/D1/2024-05-01/total")), Value(5));

    // Lists come back as the cloud sends them; keyed "0".."n" maps are read as lists.
    wait(rest->put(QStringLiteral("shops/S/meta/tags"), json(R"(["a","b"])")));
    EXPECT_EQ(jsonText(wait(rest->get(QStringLiteral("shops/S/meta/tags")))), QByteArray(R"(["a","b"])"));

    // "live/D1" is an ancestor of "live/D1/n" in the same patch, and the server refuses that. Only
    // the "FbException 400:" prefix is compared, because the words after it are the server's.
    EXPECT_EQ(failureOf([&] {
                  return rest->patch(QStringLiteral("shops/S"), ValueMap{{"live/D1", 1}, {"live/D1/n", 3}});
              }).substr(0, 16),
              "FbException 400:");
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/live/D1/n")), Value(2));  // refused whole

    // The removal leaves live with no children, and an empty node reads as null.
    wait(rest->remove(QStringLiteral("shops/S/live/D1")));
    EXPECT_TRUE(server->valueAt(QStringLiteral("shops/S/live")).isNull());
}

// ----- URLs -----

TEST_F(CloudTest, DatabaseUrls) {
    const struct {
        const char* dbUrl;
        const char* path;
        cloud::FbQuery query;
        const char* expected;
    } cases[] = {
        {"https://db.test", "shops/S/live", {{"print", "silent"}}, "https://db.test/shops/S/live.json?auth=T%2Bk%2F%3D&print=silent"},
        {"https://db.test/", "/shops/S/live", {}, "https://db.test/shops/S/live.json?auth=T%2Bk%2F%3D"},
        {"https://db.test//", "shops", {}, "https://db.test//shops.json?auth=T%2Bk%2F%3D"},
        {"https://db.test", "", {}, "https://db.test.json?auth=T%2Bk%2F%3D"},
        {"https://db.test", "a", {{"auth", "other"}, {"orderBy", "\"ts\""}}, "https://db.test/a.json?auth=other&orderBy=%22ts%22"},
        {"https://db.test", "shops/S/ctl/D123456789/cmds/17000ABCD", {}, "https://db.test/shops/S/ctl/D123456789/cmds/17000ABCD.json?auth=T%2Bk%2F%3D"},
        // Ids from outside stay one key each: nothing in them redirects the call or its query.
        {"https://db.test", "shops/S/stock/a?b#c", {}, "https://db.test/shops/S/stock/a%3Fb%23c.json?auth=T%2Bk%2F%3D"},
        {"https://db.test", "shops/S/stock/50%&x=1", {}, "https://db.test/shops/S/stock/50%25%26x%3D1.json?auth=T%2Bk%2F%3D"},
        {"https://db.test", "shops/S/stock/مياه", {}, "https://db.test/shops/S/stock/%D9%85%D9%8A%D8%A7%D9%87.json?auth=T%2Bk%2F%3D"},
    };
    for (const auto& c : cases) {
        // No email, no password and a default transport: this client only builds URLs and sends
        // nothing.
        FirebaseRest rest(FbConfig(QStringLiteral("k"), QString::fromUtf8(c.dbUrl)), {}, {});
        rest.auth().idToken = QStringLiteral("T+k/=");
        EXPECT_EQ(rest.dbUri(QString::fromUtf8(c.path), c.query).toEncoded(), QByteArray(c.expected)) << c.path;
    }
    FirebaseRest rest(FbConfig(QStringLiteral("k"), QStringLiteral("https://db.test")), {}, {});
    // Dot segments are refused with invalid_argument. URL resolution would fold them into another
    // node, as "../members" would reach the members tree.
    for (const char* path : {"shops/S/..", "shops/./x", "../members"})
        EXPECT_THROW(rest.dbUri(QString::fromUtf8(path)), std::invalid_argument) << path;
}

// "?", "=", "&" and "%" in an id are encoded into its key, so "%41" is stored as written and not
// read as a letter. The one top-level key shows that the rest of the id did not spread into other
// keys.
TEST_F(CloudTest, AnIdHoldingUrlCharactersStaysOneKey) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    // ("#" would be one too many: the cloud refuses it in a key.)
    const QString id = QStringLiteral("x?print=pretty&auth=1/2%41");
    wait(rest->put(QStringLiteral("shops/S/stock/") + id, Value(7)));
    const ValueMap stock = server->valueAt(QStringLiteral("shops/S/stock")).asMap();
    ASSERT_EQ(stock.size(), 1);
    // The "/" in the id is the one character that still splits: the cloud's keys cannot hold it.
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/stock/x?print=pretty&auth=1/2%41")), Value(7));
}

// A scheme other than https is refused, whatever its case. So is a leading space, which is not
// trimmed. The refusal is FbException with code 0, raised before any request.
TEST_F(CloudTest, APlainHttpDatabaseIsRefusedBeforeAnyRequest) {
    server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    for (const QString& url : {QStringLiteral("http://") + server->host(), QStringLiteral("HTTP://") + server->host(),
                               QStringLiteral("ftp://") + server->host(), QStringLiteral(" https://") + server->host()}) {
        FirebaseRest rest(FbConfig(server->apiKey(), url), QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"),
                          server->transport(testTimings()));
        const std::string refused = "FbException 0: عنوان قاعدة البيانات لازم يبدأ بـ https://";
        EXPECT_EQ(failureOf([&] { return rest.get(QStringLiteral("shops/S/meta")); }), refused);
        EXPECT_EQ(failureOf([&] { return rest.put(QStringLiteral("shops/S/meta"), Value(1)); }), refused);
        // cfg().valid() reports the same refusal on the config itself.
        EXPECT_FALSE(rest.cfg().valid());
    }
    // The empty log shows that the refusal comes before the sign-in the call would otherwise make
    // first.
    EXPECT_TRUE(server->log().isEmpty());  // not even a sign-in went out
}

// A scheme's case means nothing: the address the link panel saves in capitals is the client's too.
TEST_F(CloudTest, AnHttpsSchemeInAnyCaseReachesTheDatabase) {
    server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    for (const char* scheme : {"HTTPS://", "Https://", "https://"}) {
        const QString url = QString::fromLatin1(scheme) + server->host();
        EXPECT_TRUE(cloud::isHttpsUrl(url)) << scheme;
        FirebaseRest rest(FbConfig(server->apiKey(), url), QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"),
                          server->transport(testTimings()));
        EXPECT_TRUE(rest.cfg().valid()) << scheme;
        // Each round writes its own scheme text, so the check below tells the rounds apart.
        EXPECT_EQ(failureOf([&] { return rest.put(QStringLiteral("shops/S/meta"), Value(scheme)); }), "none") << scheme;
        EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/meta")), Value(scheme));
    }
}

// ----- the server's clock -----

TEST_F(TokenTest, ServerClockLearnedAgainWhenMovedPeriodicallyAndAtEachStreamConnection) {
    const struct {
        CloudServer::DateHeader mode;
        bool known;
    } cases[] = {{CloudServer::DateHeader::Normal, true},
                 {CloudServer::DateHeader::Missing, false},
                 {CloudServer::DateHeader::Garbage, false}};
    for (const auto& c : cases) {
        server->setDateHeader(c.mode);
        // The server runs an hour ahead of real time. The client's own clock stands still.
        server->setClockSkewMs(3600000);
        // Each mode signs in as its own address, because the server carries over from one round to
        // the next.
        auto rest = signedIn(QStringLiteral("d%1@shop.test").arg(int(c.mode)));
        EXPECT_EQ(rest->clockKnown(), c.known);
        const qint64 serverTime = CloudServer::nowMs() + 3600000;
        if (c.known) {
            // HTTP dates hold whole seconds.
            EXPECT_NEAR(double(rest->serverNow()), double(serverTime), 5000.0);
            const qint64 learned = rest->serverNow();
            // A move within the orders' minute of tolerance waits for the period...
            server->setClockSkewMs(3600000 + 30000);
            wait(rest->get(QStringLiteral("pair/ABCDEFGHJK")));
            EXPECT_EQ(rest->serverNow(), learned);  // not again within the period
            // The relearning period is measured on the client's clock, so moving the fixed clock
            // by kClockRelearnMs lets the next dated answer teach the 30 s move.
            clock.advance(FirebaseRest::kClockRelearnMs);
            wait(rest->get(QStringLiteral("pair/ABCDEFGHJK")));
            EXPECT_NEAR(double(rest->serverNow()), double(CloudServer::nowMs() + 3630000), 5000.0);
            // ...a larger one is followed by the next dated answer, and a stream's connection
            // follows any.
            for (const qint64 skew : {qint64(-7200000), qint64(-7200000 + 61000)}) {
                server->setClockSkewMs(skew);
                wait(rest->get(QStringLiteral("pair/ABCDEFGHJK")));
                EXPECT_NEAR(double(rest->serverNow()), double(CloudServer::nowMs() + skew), 5000.0) << skew;
            }
            // A move of 25 minutes, learned from the stream's connection itself, before any
            // further request.
            server->setClockSkewMs(1500000);
            auto stream = std::make_unique<cloud::FbStream>(*rest, QStringLiteral("pair/ABCDEFGHJK"));
            stream->start();
            ASSERT_TRUE(waitUntil([&] { return stream->connected(); }));
            EXPECT_NEAR(double(rest->serverNow()), double(CloudServer::nowMs() + 1500000), 5000.0);
        } else {
            // With no server time, serverNow() is exactly the client's own clock, with no offset.
            EXPECT_EQ(rest->serverNow(), clock.nowMs());
        }
    }
}

// The three date forms HTTP allows all give the same instant. Empty text, words and day 32 give
// nullopt; an impossible day is not carried over into the next month.
TEST(HttpDate, ThreeFormsOrNone) {
    const qint64 expected = 784111777000;  // 1994-11-06 08:49:37 UTC
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"})
        EXPECT_EQ(FirebaseRest::parseHttpDate(text), std::optional<qint64>(expected)) << text;
    for (const char* text : {"", "yesterday", "Sun, 32 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(FirebaseRest::parseHttpDate(text), std::nullopt) << text;
}

// ----- failures -----

struct FailureCase {
    const char* name;
    std::function<void(CloudServer&)> setup;
    std::string expected;
};

class NetworkFailures : public CloudTest, public ::testing::WithParamInterface<FailureCase> {};

// Short response and body timeouts, 300 ms each, let the stalls end quickly. The first get
// captures what() for the text checks. The second compares the error's kind and words.
TEST_P(NetworkFailures, RaisedAsTheirOwnErrorWithoutTheUrl) {
    cloud::FbTimings timings = testTimings();
    timings.responseMs = 300;
    timings.bodyMs = 300;
    server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    auto rest = client(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), timings);
    wait(rest->signIn());
    GetParam().setup(*server);
    std::string text;
    try {
        wait(rest->get(QStringLiteral("shops/S/meta")));
    } catch (const std::exception& e) {
        text = e.what();
    }
    EXPECT_EQ(failureOf([&] { return rest->get(QStringLiteral("shops/S/meta")); }), GetParam().expected);
    EXPECT_FALSE(text.empty());
    // The message must not carry the server's loopback address or the start of the token, both of
    // which appear in the request URL.
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find(rest->auth().idToken.left(10).toStdString()), std::string::npos) << text;
    // Both the faults and the Refused row's pause are undone at the end of each row.
    server->clearFaults();
    server->resumeListening();
}

// A count of -1 makes the fault hit every matching GET, so both gets in the test fail the same
// way.
const auto always = [](FaultKind kind) {
    return [kind](CloudServer& s) { s.addFault({"GET", "shops/S/meta", kind, 200, {}, -1}); };
};

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFailures,
    ::testing::Values(FailureCase{"Stall", always(FaultKind::Stall), "FbNetworkError timeout"},
                      FailureCase{"StallInBody", always(FaultKind::StallBody), "FbNetworkError timeout"},
                      FailureCase{"ResetBeforeHead", always(FaultKind::ResetBeforeHead), "FbNetworkError reset"},
                      FailureCase{"ResetMidBody", always(FaultKind::ResetMidBody), "FbNetworkError reset"},
                      FailureCase{"InvalidUtf8", always(FaultKind::InvalidUtf8), "FbAnswerError not utf-8"},
                      FailureCase{"Refused", [](CloudServer& s) { s.pauseListening(); }, "FbNetworkError refused"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CloudTest, CertificatesOfAnotherAuthorityOrHostAreRefused) {
    // A server whose certificate comes from another authority, or names another host, ends the
    // sign-in with a tls error.
    for (const auto certificate : {CloudServer::Certificate::OtherAuthority, CloudServer::Certificate::OtherHost}) {
        CloudServer other(certificate);
        other.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"));
        FirebaseRest rest(FbConfig(other.apiKey(), other.dbUrl()), QStringLiteral("owner@shop.test"),
                          QStringLiteral("secret-1"), other.transport(testTimings()));
        EXPECT_EQ(failureOf([&] { return rest.signIn(); }), "FbNetworkError tls");
        // The server logs nothing, because the handshake failed before any request.
        EXPECT_TRUE(other.log().isEmpty());  // no request crossed the refused handshake
    }
}

TEST_F(CloudTest, UsageCountsTraffic) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    // Usage is compared against a copy taken after the sign-in, so only the put and the get are
    // counted.
    const cloud::FbUsage before = rest->usage();
    const Value value = json(R"({"name":"بقالة"})");
    wait(rest->put(QStringLiteral("shops/S/meta"), value));
    wait(rest->get(QStringLiteral("shops/S/meta")));
    EXPECT_EQ(rest->usage().requests - before.requests, 2);
    // Upload is the put's JSON body in bytes.
    EXPECT_EQ(rest->usage().upBytes - before.upBytes, jsonText(value).size());
    // The expected figure adds 200 for each of the two answers, plus the get's body on top. The
    // silent put's answer has no body.
    EXPECT_EQ(rest->usage().downBytes - before.downBytes, 200 + (200 + QString::fromUtf8(jsonText(value)).size()));
}

// close() ends a stalled call with "closed". Any call made after it fails the same way, without a
// request.
TEST_F(CloudTest, CloseEndsTheCallsInFlight) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    server->addFault({"GET", "shops/S/meta", FaultKind::Stall, 0, {}});
    auto call = rest->get(QStringLiteral("shops/S/meta"));
    // close() runs 50 ms later on the event loop, while failureOf is already waiting on the
    // stalled call.
    QTimer::singleShot(50, [&] { rest->close(); });
    // The task started above is handed over by move, so failureOf waits on the very call that was
    // in flight.
    EXPECT_EQ(failureOf([&] { return std::move(call); }), "FbNetworkError closed");
    EXPECT_EQ(failureOf([&] { return rest->get(QStringLiteral("shops/S/meta")); }), "FbNetworkError closed");
}

// A write let finish goes on to its answer through a close, and its retired client is kept until
// then; a plain write is ended at once. Either way the cloud, which took both, carries them out.
TEST_F(CloudTest, CloseLetsAWriteLetFinishReachItsAnswer) {
    const struct {
        const char* what;
        // end drops the write at once. finish waits for its answer.
        FirebaseRest::OnClose onClose;
        const char* outcome;
    } cases[] = {
        {"ended", FirebaseRest::OnClose::end, "FbNetworkError closed"},
        {"let finish", FirebaseRest::OnClose::finish, "none"},
    };
    server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<FirebaseRest> rest = client(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"));
        wait(rest->signIn());
        // Each case writes under a key of its own, made from its name with spaces as underscores.
        // Otherwise the first round's value would satisfy the second round's check.
        const QString path = QStringLiteral("shops/S/meta/") + QString::fromLatin1(c.what).replace(u' ', u'_');
        // The server holds back its answer to this PUT, so the close is sure to come while the
        // write is in flight.
        server->addFault({"PUT", path, FaultKind::Late, 0, {}, 1, 200});
        auto call = rest->put(path, Value("v"), c.onClose);
        // Waiting until the server has counted the PUT puts the close after the request arrived,
        // so the cloud carries out the write in both cases.
        ASSERT_TRUE(waitUntil([&] { return server->count("PUT", "/" + path) == 1; }));
        // The client is handed to cloud::retire and the test drops its own pointer. After that,
        // only what retire keeps can hold the client.
        cloud::retire(rest);
        rest.reset();
        EXPECT_EQ(failureOf([&] { return std::move(call); }), c.outcome);
        // In both cases the count of live clients falls to zero once the call has ended.
        EXPECT_TRUE(waitUntil([] { return FirebaseRest::liveClients() == 0; }));
        EXPECT_TRUE(waitUntil([&] { return server->valueAt(path) == Value("v"); }));
    }
}

// ----- the loopback cloud's rules, as the shop computer meets them -----

TEST_F(CloudTest, RulesGiveADeviceOnlyItsOwnNodes) {
    auto owner = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    auto device = signedIn(QStringLiteral("d1@devices.test"), QStringLiteral("U1"));
    // The owner makes U1 a device with dev D1, then leaves a command for D1 and one for D2.
    wait(owner->put(QStringLiteral("members/S/U1"), json(R"({"role":"device","dev":"D1"})")));
    wait(owner->put(QStringLiteral("shops/S/ctl/D1/cmds/c1"), json(R"({"type":"ping"})")));
    wait(owner->put(QStringLiteral("shops/S/ctl/D2/cmds/c2"), json(R"({"type":"ping"})")));
    const std::string denied = "FbException 401: Permission denied";
    const struct {
        const char* what;
        std::function<QCoro::Task<>()> call;
        std::string expected;
    } cases[] = {
        {"reads the shop", [&]() -> QCoro::Task<> { co_await device->get(QStringLiteral("shops/S/ctl/D1")); }, "none"},
        {"writes its live node", [&] { return device->put(QStringLiteral("shops/S/live/D1"), Value(1)); }, "none"},
        {"merges under its key", [&] { return device->patch(QStringLiteral("shops/S"), ValueMap{{"sales/D1/s1", 1}, {"stock/D1/p1", 2}}); }, "none"},
        {"writes an answer", [&] { return device->put(QStringLiteral("shops/S/out/c1"), json(R"({"ok":true,"dev":"D1"})")); }, "none"},
        {"writes an answer in another's name", [&] { return device->put(QStringLiteral("shops/S/out/c2"), json(R"({"ok":true,"dev":"D2"})")); }, denied},
        {"deletes its command", [&] { return device->remove(QStringLiteral("shops/S/ctl/D1/cmds/c1")); }, "none"},
        {"writes another's node", [&] { return device->put(QStringLiteral("shops/S/live/D2"), Value(1)); }, denied},
        {"merges into another's", [&] { return device->patch(QStringLiteral("shops/S"), ValueMap{{"sales/D1/s2", 1}, {"sales/D2/s3", 1}}); }, denied},
        {"deletes another's command", [&] { return device->remove(QStringLiteral("shops/S/ctl/D2/cmds/c2")); }, denied},
        {"writes its own lock", [&] { return device->put(QStringLiteral("shops/S/ctl/D1/lock"), Value(false)); }, denied},
        {"renames the shop", [&] { return device->put(QStringLiteral("shops/S/meta/name"), Value("x")); }, denied},
        {"lists the members", [&]() -> QCoro::Task<> { co_await device->get(QStringLiteral("members/S")); }, denied},
        {"reads its member record", [&]() -> QCoro::Task<> { co_await device->get(QStringLiteral("members/S/U1")); }, "none"},
        {"writes a pairing offer", [&] { return device->put(QStringLiteral("pair/ABCDEFGHJK"), json(R"({"uid":"U1","dev":"D1"})")); }, "none"},
        {"lists the offers", [&]() -> QCoro::Task<> { co_await device->get(QStringLiteral("pair")); }, denied},
        {"reads another shop", [&]() -> QCoro::Task<> { co_await device->get(QStringLiteral("shops/T/live")); }, denied},
        {"deletes its member record", [&] { return device->remove(QStringLiteral("members/S/U1")); }, "none"},
        {"reads the shop once removed", [&]() -> QCoro::Task<> { co_await device->get(QStringLiteral("shops/S/live")); }, denied},
    };
    // The rows run in order, and their writes stay. Deleting its member record comes second to
    // last, so the last row shows the device losing its read of the shop.
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.call), c.expected) << c.what;
    // The refused merge held one key the device may write, sales/D1/s2, but it was refused whole,
    // so that key is still empty.
    EXPECT_EQ(server->valueAt(QStringLiteral("shops/S/sales/D1/s2")), Value());  // the refused merge wrote nothing
}

// The server's request log keeps print=silent but holds no auth parameter, and no part of the
// token.
TEST_F(CloudTest, TheRequestLogHoldsNoToken) {
    auto rest = signedIn(QStringLiteral("owner@shop.test"), QStringLiteral("S"));
    wait(rest->put(QStringLiteral("shops/S/meta"), Value(1)));
    const QString all = server->logLines().join(u'\n');
    EXPECT_FALSE(all.contains(rest->auth().idToken.left(12)));
    EXPECT_FALSE(all.contains(u"auth="));
    EXPECT_TRUE(all.contains(u"PUT /shops/S/meta.json?print=silent 204"));
}

}  // namespace
}  // namespace cloudtest
