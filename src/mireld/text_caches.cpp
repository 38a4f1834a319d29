/*
 * Copies each new key's UTF-16 text into chunks that are never freed, so the raw-data QString
 * stays valid for the process's life and later callers with the same bytes get that same string.
 */
#include "mireld/text_caches.h"

#include <algorithm>

namespace mireld {

std::optional<QString> ProcessKeyTexts::get(std::string_view utf8) {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto it = _map.find(utf8);
    if (it != _map.end()) return it->second;
    const QString text = textFromUtf8(utf8);
    const std::size_t units = std::size_t(text.size());
    if (_units + units > kMaxUnits) return std::nullopt;
    if (_chunks.empty() || _chunkUsed + units > kChunkUnits) {
        // A text longer than a chunk gets a chunk of exactly its size.
        _chunks.push_back(std::make_unique<char16_t[]>(std::max(kChunkUnits, units)));
        _chunkUsed = 0;
    }
    char16_t* at = _chunks.back().get() + _chunkUsed;
    std::memcpy(at, text.constData(), units * sizeof(char16_t));
    _chunkUsed += units;
    _units += units;
    QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(at), qsizetype(units));
    _map.emplace(std::string(utf8), raw);
    return raw;
}

}  // namespace mireld
