/*
 * Builds the module lists for Code 39 and EAN-13 from small pattern tables. Code 39 looks each
 * character up in a table of wide and narrow elements and expands them into modules. EAN-13
 * derives its three digit sets from one table plus a parity table chosen by the first digit. Both
 * answer an empty list as soon as any input character has no encoding.
 */
#include "services/print/barcodes.h"

#include <array>
#include <cstring>

namespace print::barcodes {
namespace {

// Code 39 characters and their nine elements, bar first, 'w' wide and 'n' narrow.
struct Code39Char {
    char c;
    const char* pattern;
};

// Forty entries, one per encodable character; the '*' entry also serves as the start and stop
// character.
constexpr std::array<Code39Char, 40> kCode39 = {{
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
}};

// Linear search over the table; nullptr for a character without a pattern, which code39Modules
// turns into an empty list.
const char* code39Pattern(QChar c) {
    for (const Code39Char& entry : kCode39)
        if (c == QLatin1Char(entry.c)) return entry.pattern;
    return nullptr;
}

// EAN-13 left-hand digits in set A (odd parity); set B is set C reversed, set C is set A
// inverted.
constexpr std::array<const char*, 10> kSetA = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                               "0110001", "0101111", "0111011", "0110111", "0001011"};
// For each first digit, which of digits 2..7 use set B.
constexpr std::array<const char*, 10> kParity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                                 "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// Appends one module per character of a bit string, a '1' becoming a bar.
void append(std::vector<bool>& out, const char* bits) {
    for (const char* p = bits; *p; ++p) out.push_back(*p == '1');
}

}  // namespace

std::vector<bool> code39Modules(const QString& text) {
    const QString upper = text.toUpper();
    if (upper.isEmpty()) return {};
    std::vector<const char*> patterns;
    // Room for the text plus the two framing '*' characters.
    patterns.reserve(upper.size() + 2);
    patterns.push_back(code39Pattern(QLatin1Char('*')));
    for (QChar c : upper) {
        const char* pattern = code39Pattern(c);
        if (!pattern) return {};
        patterns.push_back(pattern);
    }
    patterns.push_back(code39Pattern(QLatin1Char('*')));

    std::vector<bool> modules;
    // An estimate of 16 modules per character: 15 for nine elements when three are wide (3×3 +
    // 6×1), plus the gap.
    modules.reserve(patterns.size() * 16);
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (i > 0) modules.push_back(false);  // the narrow gap between characters
        for (int e = 0; e < 9; ++e) {
            // Elements alternate bar and space starting with a bar, so even positions are bars.
            const bool bar = e % 2 == 0;
            const int width = patterns[i][e] == 'w' ? 3 : 1;
            modules.insert(modules.end(), width, bar);
        }
    }
    return modules;
}

std::vector<bool> ean13Modules(const QString& text) {
    if (text.size() != 13) return {};
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    // Valid only because the loop above has rejected anything but '0' to '9'.
    auto digit = [&](int i) { return text[i].unicode() - '0'; };

    std::vector<bool> modules;
    modules.reserve(95);
    // Start guard; the first digit is never drawn itself, it only picks the parity pattern of
    // digits 2 to 7.
    append(modules, "101");
    const char* parity = kParity[digit(0)];
    for (int i = 1; i <= 6; ++i) {
        const char* a = kSetA[digit(i)];
        if (parity[i - 1] == 'A') {
            append(modules, a);
        } else {
            // Reading the set A pattern backwards and inverting each module yields set B.
            for (int b = 6; b >= 0; --b) modules.push_back(a[b] == '0');  // set B: C reversed
        }
    }
    // Centre guard between the left and right halves.
    append(modules, "01010");
    // Digits 8 to 13 always use set C.
    for (int i = 7; i <= 12; ++i) {
        const char* a = kSetA[digit(i)];
        for (int b = 0; b < 7; ++b) modules.push_back(a[b] == '0');  // set C: A inverted
    }
    append(modules, "101");
    // 3 + 6×7 + 5 + 6×7 + 3 = 95 modules, the size reserved above.
    return modules;
}

}  // namespace print::barcodes
