/*
 * Builds the engine's error types and their text forms.
 */
#include "mireld/errors.h"

#include "mireld/value.h"

namespace mireld {

// The UTF-8 copy is made once here, so what() can answer a pointer that lives as long as the error
// does.
MireldError::MireldError(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

ArgumentError::ArgumentError(QString message, QString name)
    : MireldError(std::move(message)), _name(std::move(name)) {}

ArgumentError::ArgumentError(QString message, QString name, const Value& invalidValue)
    : MireldError(std::move(message)),
      _name(std::move(name)),
      _invalid(std::make_shared<const Value>(invalidValue)) {}

const Value& ArgumentError::invalidValue() const {
    // When no offending value was stored, one shared null Value is answered.
    static const Value none;
    return _invalid ? *_invalid : none;
}

DatabaseException::DatabaseException(int code, QString message, platform::IoErrorKind ioKind)
    : MireldError(std::move(message)), _code(code), _ioKind(ioKind) {}

QString DatabaseException::toString() const {
    // Code 1 with the message "x" gives "[1] x".
    return QStringLiteral("[%1] %2").arg(_code).arg(message());
}

}  // namespace mireld
