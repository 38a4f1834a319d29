#pragma once
// The errors of the cloud calls, in three kinds a caller tells apart:
// - FbException: the cloud answered with a failure status; its message is for the user as is.
// - FbNetworkError: the cloud could not be reached or did not answer in time (offline).
// - FbAnswerError: an answer arrived that cannot be read (not UTF-8, not the JSON expected,
//   larger than the client takes).
// None of their texts carries a URL: database URLs hold the sign-in token in their query.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace cloud {

class FbException : public std::runtime_error {
  public:
    FbException(int code, const QString& message)
        : std::runtime_error(message.toStdString()), _code(code), _message(message) {}
    int code() const { return _code; }
    const QString& message() const { return _message; }

  private:
    int _code;
    QString _message;
};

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
