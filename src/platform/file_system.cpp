/*
 * Gives IoError its text and gives FileSystem its two default methods, each built only on the open
 * calls that every file system provides.
 */
#include "platform/file_system.h"

#include <algorithm>

namespace platform {

// what() carries the same text as message().
IoError::IoError(QString operation, QString path, int osError, QString osText, IoErrorKind kind)
    : std::runtime_error((operation + u' ' + path + QStringLiteral(": ") + osText).toStdString()),
      _operation(std::move(operation)),
      _path(std::move(path)),
      _osError(osError),
      _osText(std::move(osText)),
      _kind(kind) {}

QString IoError::message() const {
    return _operation + u' ' + _path + QStringLiteral(": ") + _osText;
}

QByteArray FileSystem::readAll(const QString& path) {
    const std::unique_ptr<ReadFile> file = openRead(path);
    // Read to the real end even if the size changed meanwhile; the size only sizes the buffer.
    qint64 capacity = std::max<qint64>(fileSize(path) + 1, 4096);
    // The extra byte lets a file that did not change end without a resize. A 10000-byte file reads
    // into 10001 bytes and the next read returns 0.
    QByteArray bytes(capacity, Qt::Uninitialized);
    qint64 used = 0;
    for (;;) {
        const qint64 n = file->read(bytes.data() + used, capacity - used);
        if (n == 0) break;
        used += n;
        if (used == capacity) {
            // The buffer is full, so it is doubled, because the file may have grown.
            capacity *= 2;
            bytes.resize(capacity);
        }
    }
    bytes.resize(used);
    return bytes;
}

void FileSystem::copyFile(const QString& from, const QString& to) {
    const std::unique_ptr<ReadFile> source = openRead(from);
    const std::unique_ptr<AppendFile> target = openTruncate(to);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n == 0) break;
        target->append(QByteArrayView(buffer.constData(), n));
    }
    // Synced and then closed explicitly, so a failure of either throws here.
    target->sync();
    target->close();
}

}  // namespace platform
