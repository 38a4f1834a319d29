#include "platform/file_system.h"

namespace platform {

IoError::IoError(QString operation, QString path, int osError, QString osText)
    : std::runtime_error((operation + u' ' + path + QStringLiteral(": ") + osText).toStdString()),
      _operation(std::move(operation)),
      _path(std::move(path)),
      _osError(osError),
      _osText(std::move(osText)) {}

QString IoError::message() const { return _operation + u' ' + _path + QStringLiteral(": ") + _osText; }

}  // namespace platform
