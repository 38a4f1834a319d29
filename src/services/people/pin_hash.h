#pragma once
// The one-way form of a PIN as stored on a user: PBKDF2 with HMAC-SHA256 over the PIN's UTF-8
// bytes and the salt text's UTF-8 bytes, 20000 iterations, one 32-byte block, written as 64
// lower-case hexadecimal digits. The derivation is libcrypto's, never our own.
#include <QString>

namespace services {

inline constexpr int kPinHashIterations = 20000;
inline constexpr int kPinHashBytes = 32;

// The stored hash of pin under salt. Throws std::runtime_error only when the crypto library
// itself fails (out of memory), never for any PIN or salt text, empty ones included.
QString pbkdf2Pin(const QString& pin, const QString& salt);

}  // namespace services
