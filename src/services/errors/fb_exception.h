#pragma once
// The errors of the cloud calls, in three kinds a caller tells apart:
// - FbException: the cloud answered with a failure status. Its message is this program's own
//   words for the failure, or the cloud's own text made plain and short (an HTML error page
//   becomes its words), which is shown quoted and named as the cloud's.
// - FbNetworkError: the cloud could not be reached or did not answer in time (offline).
// - FbAnswerError: an answer arrived that cannot be read (not UTF-8, not the JSON expected,
//   larger than the client takes).
// None of their texts carries a URL (database URLs hold the sign-in token in their query), nor,
// in any form, a secret of the request that failed (secret_scrub.h).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cloud {

// An answer as the log may name it when its text is not read: the type it gave itself (its
// Content-Type) and its size in bytes.
struct CloudPage {
    QByteArray type;
    qsizetype bytes = 0;
};

class FbException : public std::runtime_error {
  public:
    // A message in this program's words, translated.
    FbException(int code, const QString& message)
        : std::runtime_error(message.toStdString()), _code(code), _message(message) {}
    // The cloud's own failure text, kept as plain words of at most kCloudWordsMax characters,
    // with the request's secrets hidden in every form the text carries them. A server failure
    // (5xx), or a page where the service answers its own errors (page), is the cloud not
    // answering: the user reads one sentence of this program's, the log the words. A text that is
    // not plain UTF-8 (a control other than a tab or a line's end, as UTF-16 read as UTF-8 shows a
    // NUL after each letter, or another encoding named in its type) is not read at all: its
    // words are its type and size (as), since no search for a secret can know what it reads as.
    static FbException fromCloud(int code, const QString& said, bool page = false, const QStringList& secrets = {},
                                 const CloudPage& as = {});
    static constexpr qsizetype kCloudWordsMax = 160;

    int code() const { return _code; }
    const QString& message() const { return _message; }
    bool cloudsWords() const { return _cloudsWords; }
    // The cloud failed rather than refused (see fromCloud): trying again later may work.
    bool unavailable() const { return _unavailable; }
    // The message within a line of this program's: the cloud's words in quotes.
    QString quoted() const;
    // "Cloud error: …" with the message quoted as above; forUser() when unavailable.
    QString asCloudError() const;
    // What the user reads on its own: this program's words as they are, the cloud's as a cloud
    // error, the cloud not answering as one sentence whatever it said.
    QString forUser() const;

  private:
    int _code;
    QString _message;
    bool _cloudsWords = false;
    bool _unavailable = false;
};

// A cloud's failure text as plain words: secrets hidden (withoutSecrets), tags, scripts and
// styles of an HTML page dropped, its common entities read, control and direction characters
// removed, spaces joined, secrets hidden again in what that made of the text, and cut to at
// most max characters with "…". Empty when nothing readable is left. Only the first 64K
// characters of said are read, each step in one pass over them: a page of any content costs
// time in proportion to that.
QString plainCloudWords(const QString& said, qsizetype max = FbException::kCloudWordsMax,
                        const QStringList& secrets = {});

class FbNetworkError : public std::runtime_error {
  public:
    enum class Kind { Refused, NoHost, Tls, Timeout, Reset, Closed, Other };
    explicit FbNetworkError(Kind kind) : std::runtime_error(textOf(kind)), _kind(kind) {}
    Kind kind() const { return _kind; }

  private:
    // A fixed English text per kind, for the console; the screens say "offline" themselves.
    static const char* textOf(Kind kind);
    Kind _kind;
};

class FbAnswerError : public std::runtime_error {
  public:
    enum class Kind { NotUtf8, NotJson, TooLarge };
    explicit FbAnswerError(Kind kind) : std::runtime_error(textOf(kind)), _kind(kind) {}
    Kind kind() const { return _kind; }

  private:
    static const char* textOf(Kind kind);
    Kind _kind;
};

}  // namespace cloud
