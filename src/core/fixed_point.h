#pragma once
// Shared pieces of the decimal text forms of money, quantities, rates and dates.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

// |v| without overflow, also for the most negative value.
inline quint64 magnitude(qint64 v) {
    return v < 0 ? 0 - quint64(v) : quint64(v);
}

// Builds a short text from its last character back on the stack, so that the finished
// QString is the only allocation: these forms run for every line of every list and receipt.
class ReverseText {
  public:
    void put(char16_t c) {
        Q_ASSERT(_pos > 0);
        _buf[--_pos] = c;
    }
    // value in decimal, left-padded with "0" to width; with grouped, "," between thousands.
    void number(quint64 value, int width = 1, bool grouped = false) {
        int written = 0;
        do {
            if (grouped && written > 0 && written % 3 == 0) put(u',');
            put(char16_t(u'0' + value % 10));
            value /= 10;
            ++written;
        } while (value > 0 || written < width);
    }
    QStringView view() const { return QStringView(_buf + _pos, kCapacity - _pos); }
    QString text() const { return view().toString(); }

  private:
    static constexpr int kCapacity = 48;  // 20 digits, 6 separators, sign, point, suffix
    char16_t _buf[kCapacity];
    int _pos = kCapacity;
};

// Reads ASCII "digits[.digits]" (either side may be empty, a lone "." is not a number) as
// an integer count of 10^-decimals units; fraction digits beyond decimals are cut, not
// rounded. Nothing for any other text, and nothing when the result does not fit in 64 bits.
std::optional<qint64> parseFixedPoint(QStringView text, int decimals);

}  // namespace core
