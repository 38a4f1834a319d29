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

// Reads ASCII "digits[.digits]" (either side may be empty, not both: "", "." and "-" are no
// number) as an integer count of 10^-decimals units; fraction digits beyond decimals are cut,
// not rounded. Nothing for any other text, and nothing when the result does not fit in 64 bits.
std::optional<qint64> parseFixedPoint(QStringView text, int decimals);

// What a comma typed between digits is, one rule for every reader: a comma that separates
// groups of three in the whole part (money only: "1,234.56", "12,500") separates thousands;
// any other comma is the decimal point ("12,5", "0,75"), and a comma that can be neither
// ("1,2,3", "1,23.5") makes the text no number.
enum class Comma {
    Point,          // quantities and rates, which are never grouped: always the point
    GroupsOrPoint,  // money: thousands when it separates groups of three, else the point
};

// Typed decimal text made plain for parseFixedPoint: Arabic-Indic and Extended Arabic-Indic
// digits made Western, blanks around it dropped, the Arabic decimal separator and a comma that
// is the point made ".", grouping commas removed; a leading "-" is kept for the caller. Nothing
// when a comma is neither a grouping comma nor the one decimal point.
std::optional<QString> plainDecimal(QStringView text, Comma comma);

}  // namespace core
