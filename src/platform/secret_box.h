#pragma once
// Protection at rest of small secrets (a cloud password) for the current user: what is sealed
// here can be opened only by the same user on the same machine, and any change to the sealed
// bytes is detected. Windows uses the user's data protection service; elsewhere a random key
// kept in a file of the user's support folder that only its owner can read.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

class SecretBox {
  public:
    virtual ~SecretBox() = default;
    // The sealed form of plain, or nothing when protection is unavailable (no key can be made).
    virtual std::optional<QByteArray> seal(const QByteArray& plain) const = 0;
    // The plain bytes, or nothing when the bytes were not sealed by this box or were altered.
    virtual std::optional<QByteArray> open(const QByteArray& sealed) const = 0;

    // The box of the user running the program.
    static const SecretBox& forCurrentUser();
};

#ifndef _WIN32
// A box whose 32-byte key lives in keyFile: made on the first seal (folder 0700, file 0600),
// never overwritten. Opening without the key file fails.
std::unique_ptr<SecretBox> makeKeyFileSecretBox(const QString& keyFile);
#endif

}  // namespace platform
