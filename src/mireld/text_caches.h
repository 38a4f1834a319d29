#pragma once
// The text caches of the JSON reader: texts built from a line's UTF-8 bytes are shared
// between the values that hold the same characters, so that a large file's records do not
// each carry a copy of every key, unit and id. Internal to the reader; not part of mireld.h.
#include "mireld/internal_only.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mireld {

// simdjson has already checked the bytes are UTF-8; this only sizes and converts them.
inline QString textFromUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) return QString::fromLatin1(s.data(), qsizetype(n));
    qsizetype units = qsizetype(i);
    for (std::size_t j = i; j < n; ++j) {
        if ((p[j] & 0xC0) != 0x80) units += p[j] >= 0xF0 ? 2 : 1;
    }
    QString out(units, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t j = 0; j < i; ++j) *d++ = p[j];
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *d++ = c;
            i += 1;
        } else if (c < 0xE0) {
            *d++ = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            *d++ = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t cp =
                ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            *d++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *d++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return out;
}

// Map keys of every database of the process: a few hundred distinct texts (the fields of the
// record types), kept until the process ends and handed out as raw-data QStrings, so that
// copying and dropping a key costs no reference count. Bounded: past the limit, keys are
// ordinary texts again.
class ProcessKeyTexts {
  public:
    static ProcessKeyTexts& instance() {
        // Never destroyed: values holding these keys may outlive every other static.
        static ProcessKeyTexts* table = new ProcessKeyTexts;
        return *table;
    }

    // The process's one text for these bytes, or nothing once the table is full.
    std::optional<QString> get(std::string_view utf8);

  private:
    static constexpr std::size_t kMaxUnits = 1 << 20;
    static constexpr std::size_t kChunkUnits = 1 << 14;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::mutex _mutex;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> _map;
    std::vector<std::unique_ptr<char16_t[]>> _chunks;
    std::size_t _chunkUsed = 0;
    std::size_t _units = 0;
};

// One QString per distinct text, so repeated keys and values share their buffer: an open
// addressing table of UTF-8 bytes (kept in one arena) to the text built from them.
class Interner {
  public:
    // With `processWide`, new texts come from ProcessKeyTexts while it has room.
    Interner(std::size_t maxEntries, std::size_t maxLength, bool processWide = false)
        : _maxEntries(maxEntries), _maxLength(maxLength), _processWide(processWide) {}

    // `shared` tells whether the text is the table's one copy (so equal texts are the same buffer).
    QString get(std::string_view s, bool* shared = nullptr) {
        if (s.size() > _maxLength) {
            if (shared) *shared = false;
            return textFromUtf8(s);
        }
        if (_slots.empty()) _slots.resize(1024);
        const std::uint64_t h = hashOf(s);
        std::size_t mask = _slots.size() - 1;
        std::size_t i = std::size_t(h) & mask;
        for (;; i = (i + 1) & mask) {
            Slot& slot = _slots[i];
            if (slot.hash == 0) break;
            if (slot.hash == h && slot.length == s.size() &&
                std::memcmp(_bytes.data() + slot.offset, s.data(), s.size()) == 0) {
                if (shared) *shared = true;
                return slot.text;
            }
        }
        bool room = _count < _maxEntries && _bytes.size() + s.size() < UINT32_MAX;
        QString text;
        if (std::optional<QString> kept = _processWide ? ProcessKeyTexts::instance().get(s) : std::nullopt)
            text = *kept;
        else if (_processWide)
            room = false;  // equal keys must all be shared or all not
        if (text.isNull()) text = textFromUtf8(s);
        if (shared) *shared = room;
        if (room) {
            _slots[i] = Slot{h, std::uint32_t(_bytes.size()), std::uint32_t(s.size()), text};
            _bytes.append(s);
            if (++_count * 2 > _slots.size()) grow();
        }
        return text;
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;  // 0: empty
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        QString text;
    };

  public:
    static std::uint64_t hashOf(std::string_view s) {
        const char* p = s.data();
        const std::size_t n = s.size();
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        if (i < n) {
            // Byte by byte: a variable-length memcpy here would be a library call per text.
            std::uint64_t w = 0;
            for (unsigned shift = 0; i < n; ++i, shift += 8)
                w |= std::uint64_t(static_cast<unsigned char>(p[i])) << shift;
            h = (h ^ w) * 0x94D049BB133111EBULL;
            h ^= h >> 29;
        }
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return h | 1;
    }

  private:
    void grow() {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.size() * 2, Slot{});
        const std::size_t mask = _slots.size() - 1;
        for (Slot& slot : old) {
            if (slot.hash == 0) continue;
            std::size_t i = std::size_t(slot.hash) & mask;
            while (_slots[i].hash != 0) i = (i + 1) & mask;
            _slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> _slots;
    std::string _bytes;
    std::size_t _count = 0;
    std::size_t _maxEntries;
    std::size_t _maxLength;
    bool _processWide;
};

// Shares texts of values that recur close together (a product id in the lines of many
// sales, a unit, a status) without a table that grows past the cache: a direct-mapped cache
// whose slot keeps the latest text that hashed to it.
//
// The table starts small and grows with the texts it misses, up to its most: a reader that
// reads a few lines (a store's lines of one month, a key) does not clear megabytes of slots.
class RecentTexts {
  public:
    // maxSlots: a power of two.
    explicit RecentTexts(std::size_t maxSlots) : _maxSlots(maxSlots) {}

    QString get(std::string_view s) {
        if (s.size() > kMaxLength) return textFromUtf8(s);
        if (_slots.empty()) resize(std::min(_maxSlots, kFirstSlots));
        const std::uint64_t h = Interner::hashOf(s);
        Slot& slot = _slots[std::size_t(h >> 32) & _mask];
        if (slot.hash == h && slot.length == s.size() && sameText(slot.text, s)) return slot.text;
        slot.hash = h;
        slot.length = std::uint32_t(s.size());
        slot.text = textFromUtf8(s);
        QString out = slot.text;
        if (++_misses > 2 * _slots.size() && _slots.size() < _maxSlots) resize(_slots.size() * 4);
        return out;
    }

  private:
    static constexpr std::size_t kFirstSlots = 1 << 10;

    // The kept texts move to their places in a table of n slots.
    void resize(std::size_t n) {
        n = std::min(n, _maxSlots);
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(n, Slot{});
        _mask = n - 1;
        _misses = 0;
        for (Slot& slot : old)
            if (slot.hash != 0) _slots[std::size_t(slot.hash >> 32) & _mask] = std::move(slot);
    }

    // Whether text holds the characters of the UTF-8 bytes s: the slot keeps no copy of its
    // bytes, so a large table stays small enough for the cache.
    static bool sameText(const QString& text, std::string_view s) {
        const char16_t* d = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype n = text.size();
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        qsizetype j = 0;
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = p[i];
            char32_t cp;
            if (c < 0x80) {
                cp = c;
                i += 1;
            } else if (c < 0xE0) {
                cp = char32_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
                i += 2;
            } else if (c < 0xF0) {
                cp = char32_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
                i += 3;
            } else {
                cp = char32_t(((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                              (p[i + 3] & 0x3F));
                i += 4;
            }
            if (cp >= 0x10000) {
                if (j + 1 >= n || d[j] != char16_t(0xD800 + ((cp - 0x10000) >> 10)) ||
                    d[j + 1] != char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)))
                    return false;
                j += 2;
            } else {
                if (j >= n || d[j] != char16_t(cp)) return false;
                j += 1;
            }
        }
        return j == n;
    }

    static constexpr std::size_t kMaxLength = 40;
    std::size_t _maxSlots;
    std::size_t _mask = 0;
    std::size_t _misses = 0;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t length = 0;
        QString text;
    };
    std::vector<Slot> _slots;
};

}  // namespace mireld
