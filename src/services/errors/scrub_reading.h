#pragma once
// A way of reading a text that the scrubber searches for secrets: each character with the span
// of the original it came from, so that what is found is hidden where it stood. Every step here
// reads its input once: a reading costs time in proportion to the text, whatever it holds.
#include <QString>
#include <QStringView>
#include <vector>

namespace cloud::scrub {

// An entity that no table here knows (say, "&ecaron;"): it stands for some character beyond
// ASCII, since every ASCII character's names are known.
constexpr char16_t kUnknownChar = 0xFFFC;

struct Reading {
    std::vector<char16_t> text;
    std::vector<int> from;  // of each character of text: where its span of the original starts
    std::vector<int> to;    // and ends (past its last character)

    QStringView view() const { return QStringView(text.data(), qsizetype(text.size())); }
    void reserve(std::size_t n) {
        text.reserve(n);
        from.reserve(n);
        to.reserve(n);
    }
    void add(char16_t c, int start, int end) {
        text.push_back(c);
        from.push_back(start);
        to.push_back(end);
    }
    void add(QStringView chars, int start, int end) {
        for (const QChar c : chars) add(c.unicode(), start, end);
    }
};

// The text as it stands, each character its own span. Texts of up to 2^31 characters.
Reading readingOf(QStringView original);

// One layer of every kind of escape undone in one pass: HTML entities ("&amp;", "&#38;",
// "&#x26;", a named one this does not know as kUnknownChar), JSON escapes ("\"", "\u0026"),
// and runs of URL escapes ("%C3%A9") and of hex escapes ("\xc3\xa9") read as UTF-8 (a byte that
// is not, as Latin-1). A text escaped in layers loses one layer a pass, whatever their order.
// changed tells whether anything was undone.
Reading undoneOnce(const Reading& in, bool& changed);

// Whether a pass of undoneOnce could change the text: it holds an escape's first character.
bool mayHoldEscapes(const Reading& r);

// Without what a reader does not see: format characters (soft hyphens, zero-width spaces and
// joiners, direction marks), line breaks with the spaces and tabs around them (a page wraps a
// long word or a base64 body there, "Shop&C\no-2024") and, when tags is set, tags ("<" up to
// the next ">", with no "<" between). A page that splits a word with these shows it whole.
Reading seen(const Reading& in, bool tags);

// Whether seen() would leave it as it is, tags aside: it has no mark that does not show and no
// line break.
bool allSeen(const Reading& r);

// Fully case folded: "ß", "ẞ" and "SS" read "ss", "ﬁ" reads "fi"; each folded character spans
// what it came from.
Reading folded(const Reading& in);

// Each unit folded on its own, "ß" kept one character: how a secret reads where an entity
// unknown here (kUnknownChar) stands for its capital of two letters.
QString unitsFolded(QString text);

}  // namespace cloud::scrub
