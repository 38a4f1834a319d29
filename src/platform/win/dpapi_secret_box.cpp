#include "platform/secret_box.h"

// <dpapi.h> needs the base types that only <windows.h> declares.
#include <windows.h>
#include <dpapi.h>
#include <QDebug>

namespace platform {
namespace {

// Ties sealed bytes to this program's purpose, so another program of the same user cannot
// open them by accident.
const char kEntropy[] = "Tovra cloud password";

DATA_BLOB blobOf(const QByteArray& bytes) {
    DATA_BLOB b;
    b.cbData = DWORD(bytes.size());
    b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return b;
}

// The user's own data protection: keys held by Windows for the signed-in user.
class DpapiSecretBox final : public SecretBox {
  public:
    std::optional<QByteArray> seal(const QByteArray& plain) const override {
        DATA_BLOB in = blobOf(plain);
        DATA_BLOB entropy = blobOf(QByteArray::fromRawData(kEntropy, sizeof kEntropy - 1));
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"Tovra", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            qWarning() << "secret box: CryptProtectData failed, error" << GetLastError();
            return std::nullopt;
        }
        QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
        LocalFree(out.pbData);
        return sealed;
    }

    std::optional<QByteArray> open(const QByteArray& sealed) const override {
        DATA_BLOB in = blobOf(sealed);
        DATA_BLOB entropy = blobOf(QByteArray::fromRawData(kEntropy, sizeof kEntropy - 1));
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        QByteArray plain(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};

}  // namespace

const SecretBox& SecretBox::forCurrentUser() {
    static const DpapiSecretBox box;
    return box;
}

}  // namespace platform
