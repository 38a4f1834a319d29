/*
 * Turns a PIN and its salt into the stored hash: libcrypto's PBKDF2 key is derived into a fixed
 * buffer and then written out as hexadecimal text.
 */
#include "services/people/pin_hash.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <array>
#include <stdexcept>

namespace services {

namespace {

QString _hex(const unsigned char* bytes, int size) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), size).toHex());
}

}  // namespace

QString pbkdf2Pin(const QString& pin, const QString& salt) {
    const QByteArray password = pin.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    std::array<unsigned char, kPinHashBytes> key{};
    // Any return other than 1 means the library failed; throwing keeps the all-zero buffer from
    // ever being returned as a hash.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(saltBytes.constData()),
                          int(saltBytes.size()), kPinHashIterations, EVP_sha256(), int(key.size()),
                          key.data()) != 1)
        throw std::runtime_error("PIN hash: the key derivation failed");
    // The kPinHashBytes bytes become twice as many hex digits, two per byte.
    return _hex(key.data(), int(key.size()));
}

}  // namespace services
