#include "services/errors/scrub_reading.h"

#include "services/errors/html_entities.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>

namespace cloud::scrub {

Reading readingOf(QStringView original) {
    Reading r;
    r.reserve(original.size());
    for (qsizetype i = 0; i < original.size(); ++i) r.add(original[i].unicode(), int(i), int(i + 1));
    return r;
}

bool mayHoldEscapes(const Reading& r) {
    return std::any_of(r.text.begin(), r.text.end(), [](char16_t c) { return c == u'&' || c == u'%' || c == u'\\'; });
}

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

QString charOf(char32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return QString::fromUcs4(&cp, 1);
}

// The HTML entity at i: its length, 0 when none starts there.
qsizetype htmlEntityAt(QStringView t, qsizetype i, QString& out) {
    qsizetype j = i + 1;
    if (j < t.size() && t[j] == u'#') {
        ++j;
        const bool hex = j < t.size() && (t[j] == u'x' || t[j] == u'X');
        if (hex) ++j;
        const qsizetype digits = j;
        char32_t cp = 0;
        while (j < t.size() && j - digits < 8) {
            const int d = hexDigit(t[j]);
            if (d < 0 || (!hex && d > 9)) break;
            cp = cp * (hex ? 16 : 10) + char32_t(d);
            ++j;
        }
        if (j == digits) return 0;
        if (j < t.size() && t[j] == u';') ++j;  // browsers read a number without it too
        out = charOf(cp);
        return j - i;
    }
    if (j >= t.size() || t[j].unicode() >= 128 || !t[j].isLetter()) return 0;
    while (j < t.size() && j - i <= 32 && t[j].unicode() < 128 && t[j].isLetterOrNumber()) ++j;
    if (j >= t.size() || t[j] != u';') return 0;
    const char32_t known = htmlEntityChar(t.mid(i + 1, j - i - 1));
    out = known ? charOf(known) : QString(QChar(kUnknownChar));
    return j - i + 1;
}

// The JSON escape at i: its length, 0 when none starts there ("\x" runs are read apart).
qsizetype jsonEscapeAt(QStringView t, qsizetype i, QString& out) {
    if (i + 1 >= t.size()) return 0;
    switch (t[i + 1].unicode()) {
    case u'"': case u'\\': case u'/': case u'\'': out = t[i + 1]; return 2;
    case u'b': out = QChar(u'\b'); return 2;
    case u'f': out = QChar(u'\f'); return 2;
    case u'n': out = QChar(u'\n'); return 2;
    case u'r': out = QChar(u'\r'); return 2;
    case u't': out = QChar(u'\t'); return 2;
    case u'u': break;
    default: return 0;
    }
    if (i + 6 > t.size()) return 0;
    char16_t unit = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int d = hexDigit(t[k]);
        if (d < 0) return 0;
        unit = char16_t(unit * 16 + d);
    }
    out = QChar(unit);
    return 6;
}

// The byte of the escape at i ("%26", "\x26"), -1 when none starts there.
int escapedByteAt(QStringView t, qsizetype i, qsizetype& length) {
    if (t[i] == u'%') length = 3;
    else if (t[i] == u'\\' && i + 1 < t.size() && (t[i + 1] == u'x' || t[i + 1] == u'X')) length = 4;
    else return -1;
    if (i + length > t.size()) return -1;
    const int high = hexDigit(t[i + length - 2]), low = hexDigit(t[i + length - 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The run of byte escapes at i read as UTF-8 into out, each character spanning the escapes of
// its bytes: the run's length, 0 when none starts there.
qsizetype byteRunAt(const Reading& in, qsizetype i, Reading& out) {
    const QStringView t = in.view();
    QByteArray bytes;
    std::vector<qsizetype> at, ends;
    qsizetype j = i, length = 0;
    for (int b; j < t.size() && (b = escapedByteAt(t, j, length)) >= 0; j += length) {
        bytes.append(char(b));
        at.push_back(j);
        ends.push_back(j + length - 1);
    }
    for (qsizetype k = 0; k < bytes.size();) {
        const uchar lead = uchar(bytes[k]);
        const int size = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        bool utf8 = size > 0 && k + size <= bytes.size();
        char32_t cp = size == 1 ? lead : size == 2 ? (lead & 0x1F) : size == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (int c = 1; utf8 && c < size; ++c) {
            const uchar next = uchar(bytes[k + c]);
            utf8 = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        const int used = utf8 ? size : 1;
        out.add(charOf(utf8 ? cp : lead), in.from[at[k]], in.to[ends[k + used - 1]]);
        k += used;
    }
    return j - i;
}

}  // namespace

Reading undoneOnce(const Reading& in, bool& changed) {
    Reading out;
    const QStringView t = in.view();
    out.reserve(t.size());
    QString plain;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        qsizetype length = 0;
        if (c == u'%' || c == u'\\') {
            if (const qsizetype run = byteRunAt(in, i, out)) {
                i += run;
                changed = true;
                continue;
            }
        }
        if (c == u'&') length = htmlEntityAt(t, i, plain);
        else if (c == u'\\') length = jsonEscapeAt(t, i, plain);
        if (length == 0) {
            out.add(c.unicode(), in.from[i], in.to[i]);
            ++i;
            continue;
        }
        out.add(plain, in.from[i], in.to[i + length - 1]);
        i += length;
        changed = true;
    }
    return out;
}

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || isLineBreak(c);
}

}  // namespace

bool allSeen(const Reading& r) {
    return std::none_of(r.text.begin(), r.text.end(), [](char16_t c) {
        return isLineBreak(c) || (c >= 0x80 && QChar::category(c) == QChar::Other_Format);
    });
}

Reading seen(const Reading& in, bool tags) {
    Reading out;
    const QStringView t = in.view();
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isBlank(c.unicode())) {
            // A run of spaces that holds a line break is where a page wrapped a long word: the
            // reader joins its lines. Any other run stays as it is.
            qsizetype j = i;
            bool wrapped = false;
            for (; j < t.size() && isBlank(t[j].unicode()); ++j) wrapped = wrapped || isLineBreak(t[j].unicode());
            for (; !wrapped && i < j; ++i) out.add(t[i].unicode(), in.from[i], in.to[i]);
            i = j - 1;
            continue;
        }
        if (tags && c == u'<') {
            // Its end, unless another "<" comes first: then this one is a character of the text,
            // and the scan goes on from the other, so no character is looked at twice over.
            qsizetype j = i + 1;
            while (j < t.size() && t[j] != u'>' && t[j] != u'<') ++j;
            if (j < t.size() && t[j] == u'>') {
                i = j;
                continue;
            }
        }
        if (c.unicode() >= 0x80 && c.category() == QChar::Other_Format) continue;
        out.add(c.unicode(), in.from[i], in.to[i]);
    }
    return out;
}

namespace {

// Each unit of the basic plane fully case folded. Qt folds one unit to one unit, so a page's
// "STRASSE" would not read as "Straße": lowering the capital brings in the letters a capital of
// two stands for, and folding last joins what lowering keeps apart. Made once; a character
// beyond the plane folds to one.
struct FullFolds {
    std::vector<char16_t> one = std::vector<char16_t>(0x10000);  // 0: folds to more than one unit
    QHash<char16_t, QString> more;
};

const FullFolds& fullFolds() {
    static const FullFolds table = [] {
        FullFolds t;
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(u)) {
                t.one[u] = char16_t(u);
                continue;
            }
            // Until it reads the same: "ẞ" is its own capital, and lowers to "ß", whose is "SS".
            QString fold{QChar(char16_t(u))};
            for (QString last; fold != last;) {
                last = fold;
                fold = fold.toUpper().toLower().toCaseFolded();
            }
            if (fold.size() == 1 && fold[0].unicode() != 0) t.one[u] = fold[0].unicode();
            else t.more.insert(char16_t(u), fold);
        }
        return t;
    }();
    return table;
}

}  // namespace

Reading folded(const Reading& in) {
    const FullFolds& table = fullFolds();
    Reading out;
    const QStringView t = in.view();
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::toCaseFolded(QChar::toLower(QChar::toUpper(QChar::surrogateToUcs4(u, t[i + 1].unicode()))));
            const bool two = QChar::requiresSurrogates(cp);
            const char16_t units[] = {two ? QChar::highSurrogate(cp) : char16_t(cp), QChar::lowSurrogate(cp)};
            out.add(QStringView(units, two ? 2 : 1), in.from[i], in.to[i + 1]);
            ++i;
        } else if (const char16_t one = table.one[u]) {
            out.add(one, in.from[i], in.to[i]);
        } else {
            out.add(QStringView(table.more.value(u)), in.from[i], in.to[i]);
        }
    }
    return out;
}

QString unitsFolded(QString text) {
    for (QChar& c : text) c = c.toCaseFolded();
    return text;
}

}  // namespace cloud::scrub
