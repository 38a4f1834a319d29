/*
 * Makes identifiers: UUIDv7 text from a time and random bytes, short random codes, and invoice
 * numbers. The time and randomness come from the platform Clock and Random singletons.
 */
#include "core/ids.h"

#include "platform/clock.h"
#include "platform/random.h"

#include <array>

namespace core {

namespace {

void appendHex2(QString& out, quint8 b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += QLatin1Char(kHex[b >> 4]);
    out += QLatin1Char(kHex[b & 0x0F]);
}

}  // namespace

QString uuidV7(std::optional<qint64> ms) {
    // The time field is 48 bits wide; every real time fits, and masking keeps the layout
    // valid for any other value.
    const quint64 t = quint64(ms ? *ms : platform::Clock::instance().nowMs()) & 0xFFFF'FFFF'FFFFULL;
    // Ten random bytes fill everything after the 48 time bits, and two of them then give up bits
    // to the version and variant marks.
    std::array<quint8, 10> r{};
    platform::Random::instance().fill(r);
    r[0] = quint8((r[0] & 0x0F) | 0x70);  // version 7
    r[2] = quint8((r[2] & 0x3F) | 0x80);  // variant 10

    QString out;
    out.reserve(36);
    // The six time bytes go high first, as 8 hex digits, a dash and 4 more. The random bytes then
    // follow after dashes as 4, 4 and 12 hex digits, 36 characters in all.
    for (int shift = 40; shift >= 0; shift -= 8) {
        appendHex2(out, quint8(t >> shift));
        if (shift == 16) out += QLatin1Char('-');
    }
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (i == 0 || i == 2 || i == 4) out += QLatin1Char('-');
        appendHex2(out, r[i]);
    }
    return out;
}

QString shortId() {
    static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    static_assert(sizeof(kAlphabet) - 1 == 32);
    platform::Random& random = platform::Random::instance();
    QString out;
    out.reserve(12);
    for (int i = 0; i < 12; ++i) out += QLatin1Char(kAlphabet[random.uniform(32)]);
    return out;
}

QString invoiceNo(const QString& prefix, const QString& middle, qint64 counter) {
    // The counter is padded to six digits, never cut: prefix "A", middle "B" and counter 42 give
    // "A-B-000042".
    return prefix + QLatin1Char('-') + middle + QLatin1Char('-') +
           QString::number(counter).rightJustified(6, QLatin1Char('0'));
}

}  // namespace core
