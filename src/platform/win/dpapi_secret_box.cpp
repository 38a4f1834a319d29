#include "platform/secret_box.h"

#include "platform/win/dpapi_bytes.h"

#include <QDebug>
#include <algorithm>

namespace platform {
namespace {

// Ties sealed bytes to this program's purpose, so another program of the same user cannot
// open them by accident.
constexpr std::string_view kEntropy = "Tovra cloud password";

std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// The user's own data protection: keys held by Windows for the signed-in user.
class DpapiSecretBox final : public SecretBox {
  public:
    std::optional<QByteArray> seal(const QByteArray& plain) const override {
        const auto sealed = win::dpapiSeal(viewOf(plain), kEntropy);
        if (!sealed) {
            qWarning() << "secret box: CryptProtectData failed, error" << win::lastError();
            return std::nullopt;
        }
        return QByteArray(sealed->data(), qsizetype(sealed->size()));
    }

    std::optional<QByteArray> open(const QByteArray& sealed) const override {
        auto plain = win::dpapiOpen(viewOf(sealed), kEntropy);
        if (!plain) return std::nullopt;
        QByteArray out(plain->data(), qsizetype(plain->size()));
        std::fill(plain->begin(), plain->end(), '\0');
        return out;
    }
};

}  // namespace

const SecretBox& SecretBox::forCurrentUser() {
    static const DpapiSecretBox box;
    return box;
}

}  // namespace platform
