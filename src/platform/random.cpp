#include "platform/random.h"

#include <QRandomGenerator>
#include <array>
#include <cstring>
#include <limits>

namespace platform {

quint32 Random::uniform(quint32 bound) {
    Q_ASSERT(bound >= 1);
    if (bound <= 1) return 0;
    // Accept only draws below the largest multiple of bound that fits in 32 bits.
    constexpr quint64 kRange = quint64(std::numeric_limits<quint32>::max()) + 1;
    const quint64 limit = kRange - kRange % bound;
    for (;;) {
        std::array<quint8, 4> bytes{};
        fill(bytes);
        const quint32 v =
            quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
        if (v < limit) return v % bound;
    }
}

Random& Random::system() {
    static SystemRandom random;
    return random;
}

void SystemRandom::fill(std::span<quint8> out) {
    QRandomGenerator* gen = QRandomGenerator::system();
    std::size_t i = 0;
    // Whole 32-bit words first, then the tail bytes from one more word.
    for (; i + 4 <= out.size(); i += 4) {
        const quint32 w = gen->generate();
        std::memcpy(out.data() + i, &w, 4);
    }
    if (i < out.size()) {
        const quint32 w = gen->generate();
        std::memcpy(out.data() + i, &w, out.size() - i);
    }
}

}  // namespace platform
