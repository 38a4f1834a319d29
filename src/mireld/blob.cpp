/*
 * Converts a Blob's bytes to and from Base64 text, orders blobs by their bytes, and describes one
 * by its length alone.
 */
#include "mireld/errors.h"
#include "mireld/value.h"

#include <algorithm>
#include <cstring>

namespace mireld {

Blob Blob::fromBase64(const QString& text) {
    for (QChar c : text) {
        // Checked first because toLatin1 would turn such characters into bytes instead of failing.
        if (c.unicode() > 127) throw FormatError(QStringLiteral("Invalid character in Base64 text"));
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw FormatError(QStringLiteral("Invalid Base64 text"));
    return Blob(std::move(*decoded));
}

QString Blob::toBase64() const {
    return QString::fromLatin1(_bytes.toBase64());
}

int Blob::compareTo(const Blob& other) const {
    // Bytes compare over the common prefix, then the shorter blob sorts first: "ab" before "abc"
    // before "b".
    const qsizetype common = std::min(size(), other.size());
    if (common > 0) {
        const int c = std::memcmp(_bytes.constData(), other._bytes.constData(), size_t(common));
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (size() != other.size()) return size() < other.size() ? -1 : 1;
    return 0;
}

QString Blob::toString() const {
    return QStringLiteral("Blob(len: %1)").arg(size());
}

}  // namespace mireld
