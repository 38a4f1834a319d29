#pragma once
// The last byte of a value in a block, searched from its end: the C library's vector search
// where it has one (not in Windows' runtime, which gets a plain loop).
#include "mireld/internal_only.h"

#include <cstddef>
#include <cstring>

namespace mireld {

inline const char* lastByte(const char* data, char value, std::size_t size) {
#if defined(_WIN32)
    while (size > 0) {
        if (data[--size] == value) return data + size;
    }
    return nullptr;
#else
    return static_cast<const char*>(::memrchr(data, value, size));
#endif
}

}  // namespace mireld
