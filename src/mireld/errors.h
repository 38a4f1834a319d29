#pragma once
// Errors raised by the document database engine.
#include "platform/io_error_kind.h"

#include <QString>
#include <exception>
#include <memory>

namespace mireld {

class Value;

// Base of the engine's errors; what() gives the message in UTF-8.
class MireldError : public std::exception {
  public:
    explicit MireldError(QString message);
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _utf8.constData(); }

  private:
    QString _message;
    QByteArray _utf8;
};

// Bad input: an unsupported value, an out-of-range timestamp. Carries the offending value when there is one.
class ArgumentError : public MireldError {
  public:
    ArgumentError(QString message, QString name = {});
    ArgumentError(QString message, QString name, const Value& invalidValue);
    const QString& name() const { return _name; }
    // The offending value, or null when none was given.
    const Value& invalidValue() const;

  private:
    QString _name;
    std::shared_ptr<const Value> _invalid;
};

// Misuse of an object in its current state ("read only", a finished transaction, a bad line).
class StateError : public MireldError {
    using MireldError::MireldError;
};

// A member of the wrong type where the format needs another.
class TypeError : public MireldError {
    using MireldError::MireldError;
};

// Text that is not in the expected format ("timestamp " + text).
class FormatError : public MireldError {
    using MireldError::MireldError;
};

// Failure of opening, or use of a closed database. Text form "[code] message".
class DatabaseException : public MireldError {
  public:
    static constexpr int kErrNotFound = 1;
    static constexpr int kErrInvalidCodec = 2;
    static constexpr int kErrDatabaseClosed = 3;
    // Not among the documented codes: a file operation of the engine failed (write, flush, rename).
    static constexpr int kErrIo = 100;

    DatabaseException(int code, QString message, platform::IoErrorKind ioKind = platform::IoErrorKind::None);
    int code() const { return _code; }
    // For kErrIo: what kind of failure the file operation met (disk full, access denied, held by
    // another program, not found, other), for the shop face to say; None for the other codes.
    platform::IoErrorKind ioKind() const { return _ioKind; }
    QString toString() const;

  private:
    int _code;
    platform::IoErrorKind _ioKind;
};

}  // namespace mireld
