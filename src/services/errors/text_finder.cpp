/*
 * Finds every occurrence of a set of texts. Texts of four units or more are keyed by the
 * fingerprint of their first four units: a search rolls that fingerprint along the text, skips
 * positions whose low 16 bits are unmarked in a bitset, and compares each text sharing the anchor
 * by its whole fingerprint. Shorter texts go through indexOf. Texts with characters beyond ASCII
 * also take a shift-and pass when the text holds the wild character, which then matches their
 * non-ASCII positions. Such a text that occurs exactly is reported by both passes.
 */
#include "services/errors/text_finder.h"

#include <algorithm>
#include <memory>

namespace cloud::scrub {

namespace {

// Fingerprints are polynomials of the units modulo two primes below 2^31, packed in one word:
// products stay within 64 bits on every compiler.
constexpr std::uint64_t kMod1 = 2147483647, kMod2 = 2147483629;
// The bases are below 2^30, so a residue below 2^31 times a base stays below 2^61, and adding a
// unit cannot overflow.
constexpr std::uint64_t kBase1 = 911382323, kBase2 = 972663749;
constexpr qsizetype kAnchor = 4;  // units of a text's beginning that pick the texts to compare
// 2^16 bits in 2^10 words of 64, indexed by an anchor fingerprint's low 16 bits: the word by bits
// 6 to 15, the bit by bits 0 to 5.
constexpr int kSeenBits = 16;

std::uint64_t pack(std::uint64_t h1, std::uint64_t h2) {
    // Each residue is below 2^31, so h1 fills bits 31 to 61 and h2 bits 0 to 30 without overlap;
    // of() unpacks a power the same way.
    return (h1 << 31) | h2;
}

struct Prefixes {
    // Fingerprints of each beginning of the text; left unset until written, so that a long
    // text is written once.
    std::unique_ptr<std::uint32_t[]> one, two;
    qsizetype size;

    explicit Prefixes(QStringView text)
        : one(new std::uint32_t[text.size() + 1]), two(new std::uint32_t[text.size() + 1]), size(text.size()) {
        one[0] = two[0] = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // One is added so that a zero unit still moves the fingerprint; without it "\0ab" and
            // "ab" would share one.
            const std::uint64_t u = text[i].unicode() + 1;
            one[i + 1] = std::uint32_t((one[i] * kBase1 + u) % kMod1);
            two[i + 1] = std::uint32_t((two[i] * kBase2 + u) % kMod2);
        }
    }
    // The fingerprint of [start, end); power is the bases to the power of its size, packed.
    std::uint64_t of(qsizetype start, qsizetype end, std::uint64_t power) const {
        const std::uint64_t p1 = power >> 31, p2 = power & ((std::uint64_t(1) << 31) - 1);
        // The prefix before start, scaled by base^(end - start), is taken from the prefix up to
        // end, and kMod1 is added first so the unsigned difference cannot wrap. For example, [1,3)
        // of "xab" leaves (a+1)·B + (b+1), the same as printOf("ab").
        const std::uint64_t h1 = (one[end] + kMod1 - one[start] * p1 % kMod1) % kMod1;
        const std::uint64_t h2 = (two[end] + kMod2 - two[start] * p2 % kMod2) % kMod2;
        return pack(h1, h2);
    }
};

std::uint64_t powerOf(qsizetype size) {
    std::uint64_t p1 = 1, p2 = 1;
    for (qsizetype i = 0; i < size; ++i) {
        p1 = p1 * kBase1 % kMod1;
        p2 = p2 * kBase2 % kMod2;
    }
    return pack(p1, p2);
}

std::uint64_t printOf(QStringView text) {
    const Prefixes p(text);
    return pack(p.one[p.size], p.two[p.size]);
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

}  // namespace

TextFinder::TextFinder(const QStringList& wanted, char16_t wild)
    : _wild(wild), _anchorSeen(std::size_t(1) << (kSeenBits - 6)) {
    _anchorPower = powerOf(kAnchor);
    std::vector<std::pair<std::uint64_t, Wanted>> byAnchor;
    for (const QString& w : wanted) {
        if (w.isEmpty()) continue;
        if (w.size() < kAnchor) {
            _short.push_back(w);
        } else {
            const std::uint64_t anchor = printOf(QStringView(w).first(kAnchor));
            byAnchor.push_back({anchor, Wanted{w.size(), printOf(w), powerOf(w.size())}});
            _anchorSeen[(anchor & 0xFFFF) >> 6] |= std::uint64_t(1) << (anchor & 63);
        }
        // Wildcarded entries are pushed in the order of wanted, skipping empty and ASCII texts;
        // the second loop skips the same texts so that each entry is paired with its own text.
        if (isAscii(w)) continue;
        Wildcarded wc{w.size(), {}, std::vector<std::uint64_t>((w.size() + 63) / 64)};
        for (qsizetype k = 0; k < w.size(); ++k) {
            if (!_letterIndex.contains(w[k].unicode())) {
                _letterIndex.insert(w[k].unicode(), int(_letters.size()));
                _letters.append(w[k]);
            }
            if (w[k].unicode() >= 128) wc.wildMask[k / 64] |= std::uint64_t(1) << (k % 64);
        }
        _wildcarded.push_back(std::move(wc));
    }
    std::sort(byAnchor.begin(), byAnchor.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [anchor, w] : byAnchor) {
        _anchors.push_back(anchor);
        _wanted.push_back(w);
    }
    // Each wildcarded text's positions of each letter, once all letters are known.
    qsizetype n = 0;
    for (const QString& w : wanted) {
        if (w.isEmpty() || isAscii(w)) continue;
        Wildcarded& wc = _wildcarded[n++];
        // Every text gets one mask row per letter of all the wildcarded texts, so any index from
        // _letterIndex is valid for each of them.
        wc.masks.assign(_letters.size(), std::vector<std::uint64_t>(wc.wildMask.size()));
        for (qsizetype k = 0; k < w.size(); ++k)
            wc.masks[_letterIndex.value(w[k].unicode())][k / 64] |= std::uint64_t(1) << (k % 64);
    }
}

void TextFinder::findIn(QStringView text, const Found& found) const {
    _findExact(text, found);
    if (!_wildcarded.empty() && text.contains(QChar(_wild))) _findWild(text, found);
}

void TextFinder::_findExact(QStringView text, const Found& found) const {
    // A short text is at most three units: a plain search of it reads the text once.
    for (const QString& s : _short) {
        // Restarting at i + 1 reports overlapping occurrences too.
        for (qsizetype i = text.indexOf(s); i >= 0; i = text.indexOf(s, i + 1)) found(i, i + s.size());
    }
    if (_wanted.empty() || text.size() < kAnchor) return;
    const Prefixes prefixes(text);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + kAnchor <= n; ++i) {
        const std::uint64_t anchor = prefixes.of(i, i + kAnchor, _anchorPower);
        if (!(_anchorSeen[(anchor & 0xFFFF) >> 6] >> (anchor & 63) & 1)) continue;
        const auto [first, last] = std::equal_range(_anchors.begin(), _anchors.end(), anchor);
        for (auto it = first; it != last; ++it) {
            const Wanted& w = _wanted[it - _anchors.begin()];
            // Anchors match by fingerprint alone, so the whole text's fingerprint is compared; a
            // text that would run past the end is skipped.
            if (i + w.size <= n && prefixes.of(i, i + w.size, w.power) == w.print) found(i, i + w.size);
        }
    }
}

void TextFinder::_findWild(QStringView text, const Found& found) const {
    // Shift-and: bit k of a text's state says its first k + 1 characters end here.
    std::vector<int> letterOf(128, -1);
    for (qsizetype l = 0; l < _letters.size(); ++l) {
        if (_letters[l].unicode() < 128) letterOf[_letters[l].unicode()] = int(l);
    }
    for (const Wildcarded& wc : _wildcarded) {
        const std::size_t words = wc.wildMask.size();
        const std::vector<std::uint64_t> none(words);
        std::vector<std::uint64_t> state(words);
        const qsizetype lastWord = (wc.size - 1) / 64, lastBit = (wc.size - 1) % 64;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            // A unit that appears in none of the texts masks every bit away, which drops every
            // partial match.
            const std::vector<std::uint64_t>* mask = &none;
            if (u == _wild) {
                mask = &wc.wildMask;
            } else {
                const int l = u < 128 ? letterOf[u] : _letterIndex.value(u, -1);
                if (l >= 0) mask = &wc.masks[l];
            }
            // A carry of 1 sets bit 0 at each step, so a match may start at any position; each
            // word's top bit carries into the bottom of the next word.
            std::uint64_t carry = 1;
            for (std::size_t k = 0; k < words; ++k) {
                const std::uint64_t next = state[k] >> 63;
                state[k] = ((state[k] << 1) | carry) & (*mask)[k];
                carry = next;
            }
            if (state[lastWord] >> lastBit & 1) found(i + 1 - wc.size, i + 1);
        }
    }
}

}  // namespace cloud::scrub
