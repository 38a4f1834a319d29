#pragma once
// Where any of a set of texts occurs in a text, in time that grows with the text alone: one
// pass whatever the texts looked for, how many there are, and how often the text repeats their
// beginnings. For the scrubber, which reads pages made by anybody.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

namespace cloud::scrub {

class TextFinder {
  public:
    // Calls found(start, end) for the units [start, end) of an occurrence.
    using Found = std::function<void(qsizetype start, qsizetype end)>;

    // Empty texts are ignored. wild is the character of a text searched that stands for any one
    // character beyond ASCII of a text looked for.
    TextFinder(const QStringList& wanted, char16_t wild);

    // Every occurrence in text. Texts are compared by fingerprints of 62 bits: a text that only
    // shares one with a text looked for is taken for it, which hides a few characters more than
    // needed and never fewer.
    void findIn(QStringView text, const Found& found) const;

  private:
    struct Wanted {
        qsizetype size;
        std::uint64_t print;
        std::uint64_t power;  // the base to the power of size, for each of the two moduli
    };
    // A text with characters beyond ASCII, compared with wild where the text searched has it.
    struct Wildcarded {
        qsizetype size;
        std::vector<std::vector<std::uint64_t>> masks;  // by index into _letters: its positions
        std::vector<std::uint64_t> wildMask;            // positions of characters beyond ASCII
    };
    void _findExact(QStringView text, const Found& found) const;
    void _findWild(QStringView text, const Found& found) const;

    char16_t _wild;
    std::vector<QString> _short;                    // shorter than the anchor, looked for one by one
    std::vector<Wanted> _wanted;                    // sorted by the fingerprint of their anchor
    std::vector<std::uint64_t> _anchors;            // of _wanted, in the same order
    std::vector<std::uint64_t> _anchorSeen;         // a bit per anchor fingerprint's low bits
    std::uint64_t _anchorPower = 0;
    std::vector<Wildcarded> _wildcarded;
    QString _letters;                               // the characters of the wildcarded texts
    QHash<char16_t, int> _letterIndex;              // of each in _letters
};

}  // namespace cloud::scrub
