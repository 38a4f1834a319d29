/*
 * Wraps the Windows per-user data protection calls for plain byte strings. Each call views its
 * inputs as DATA_BLOBs without copying and lets Windows allocate the result. It then copies that
 * result into a std::string and frees the Windows buffer with LocalFree. dpapiOpen also wipes that
 * buffer with SecureZeroMemory before freeing it, so no plain copy lingers in freed memory.
 */
#include "platform/win/dpapi_bytes.h"

// <dpapi.h> needs the base types that only <windows.h> declares.
#include <windows.h>
#include <dpapi.h>

namespace platform::win {
namespace {

DATA_BLOB blobOf(std::string_view bytes) {
    DATA_BLOB b;
    b.cbData = DWORD(bytes.size());
    // The blob points straight into the caller's bytes, so it is valid only while that view is.
    // The const_cast exists only because the field is non-const.
    b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return b;
}

}  // namespace

std::optional<std::string> dpapiSeal(std::string_view plain, std::string_view entropy) {
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB salt = blobOf(entropy);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Tovra", &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

std::optional<std::string> dpapiOpen(std::string_view sealed, std::string_view entropy) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB salt = blobOf(entropy);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // Wiped before LocalFree so the plain text does not stay in freed heap memory.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

unsigned long lastError() { return GetLastError(); }

}  // namespace platform::win
