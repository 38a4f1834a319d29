#include "services/errors/secret_scrub.h"

#include "mireld/json_writer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace cloud {

namespace {

// An entity no reading here knows (&eacute; and its like): whatever character it stands for.
constexpr char16_t kAnyChar = 0xFFFC;
// Layers of escapes undone in turn: a text escaped three times over (a URL in a page shown as
// JSON) is still read to its end.
constexpr int kReadings = 3;

using Span = QPair<qsizetype, qsizetype>;

// A reading of the original text: each character with the span of the original it came from.
struct SecretReading {
    QString text;
    QList<qsizetype> from;
    QList<qsizetype> to;

    void add(QStringView chars, qsizetype start, qsizetype end) {
        for (const QChar c : chars) {
            text.append(c);
            from.append(start);
            to.append(end);
        }
    }
};

int hexValueOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

QString textOfCodePoint(char32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return QString::fromUcs4(&cp, 1);
}

// The HTML entity at i ("&amp;", "&#38;", "&#x26;"): its length, 0 when none starts there.
qsizetype entityAt(const QString& t, qsizetype i, QString& out) {
    qsizetype j = i + 1;
    if (j < t.size() && t[j] == u'#') {
        ++j;
        const bool hex = j < t.size() && (t[j] == u'x' || t[j] == u'X');
        if (hex) ++j;
        const qsizetype digits = j;
        char32_t cp = 0;
        while (j < t.size() && j - digits < 8) {
            const int d = hexValueOf(t[j]);
            if (d < 0 || (!hex && d > 9)) break;
            cp = cp * (hex ? 16 : 10) + char32_t(d);
            ++j;
        }
        if (j == digits) return 0;
        if (j < t.size() && t[j] == u';') ++j;  // browsers read a number without it too
        out = textOfCodePoint(cp);
        return j - i;
    }
    if (j >= t.size() || !t[j].isLetter() || t[j].unicode() >= 128) return 0;
    while (j < t.size() && j - i <= 32 && t[j].unicode() < 128 && t[j].isLetterOrNumber()) ++j;
    if (j >= t.size() || t[j] != u';') return 0;
    const QString name = t.mid(i + 1, j - i - 1).toLower();
    static const QList<QPair<QString, QChar>> known = {
        {QStringLiteral("amp"), u'&'},  {QStringLiteral("lt"), u'<'},   {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'}, {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), u' '}};
    out = QChar(kAnyChar);
    for (const auto& [entity, plain] : known) {
        if (entity == name) out = plain;
    }
    return j - i + 1;
}

// The JSON escape at i ("\"", "\u0026"): its length, 0 when none starts there.
qsizetype jsonEscapeAt(const QString& t, qsizetype i, QString& out) {
    if (i + 1 >= t.size()) return 0;
    switch (t[i + 1].unicode()) {
    case u'"': case u'\\': case u'/': out = t[i + 1]; return 2;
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
        const int d = hexValueOf(t[k]);
        if (d < 0) return 0;
        unit = char16_t(unit * 16 + d);
    }
    out = QChar(unit);
    return 6;
}

// The run of URL escapes at i ("%C3%A9%26"), read as UTF-8 (a byte that is not, as Latin-1)
// into out, each character spanning the escapes of its bytes: the run's length, 0 when none.
qsizetype percentRunAt(const SecretReading& in, qsizetype i, SecretReading& out) {
    const QString& t = in.text;
    QByteArray bytes;
    QList<qsizetype> at;
    qsizetype j = i;
    while (j + 2 < t.size() && t[j] == u'%' && hexValueOf(t[j + 1]) >= 0 && hexValueOf(t[j + 2]) >= 0) {
        bytes.append(char(hexValueOf(t[j + 1]) * 16 + hexValueOf(t[j + 2])));
        at.append(j);
        j += 3;
    }
    for (qsizetype k = 0; k < bytes.size();) {
        const uchar lead = uchar(bytes[k]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        bool utf8 = length > 0 && k + length <= bytes.size();
        char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (int c = 1; utf8 && c < length; ++c) {
            const uchar next = uchar(bytes[k + c]);
            utf8 = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        const int used = utf8 ? length : 1;
        out.add(textOfCodePoint(utf8 ? cp : lead), in.from[at[k]], in.to[at[k + used - 1] + 2]);
        k += used;
    }
    return j - i;
}

enum class Escapes { Html, Json, Url };

// in with one layer of escapes of one kind undone; changed tells whether there was any.
SecretReading undone(const SecretReading& in, Escapes kind, bool& changed) {
    SecretReading out;
    const QString& t = in.text;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        QString plain;
        qsizetype length = 0;
        if (kind == Escapes::Html && c == u'&') {
            length = entityAt(t, i, plain);
        } else if (kind == Escapes::Json && c == u'\\') {
            length = jsonEscapeAt(t, i, plain);
        } else if (kind == Escapes::Url && c == u'%') {
            if (const qsizetype run = percentRunAt(in, i, out)) {
                i += run;
                changed = true;
                continue;
            }
        }
        if (length == 0) {
            out.add(QStringView(&c, 1), in.from[i], in.to[i]);
            ++i;
            continue;
        }
        out.add(plain, in.from[i], in.to[i + length - 1]);
        i += length;
        changed = true;
    }
    return out;
}

// Each unit of the basic plane fully case folded: "ß", "ẞ" and "SS" all read "ss", "ﬁ" reads
// "fi". Qt folds one unit to one unit, so a page's "STRASSE" would not read as "Straße";
// lowering the capital brings in the letters a capital of two stands for, and folding last
// joins what lowering keeps apart. Made once; a character beyond the plane folds to one.
struct ScrubFoldTable {
    std::vector<char16_t> one = std::vector<char16_t>(0x10000);  // 0: folds to more than one unit
    QHash<char16_t, QString> more;
};

const ScrubFoldTable& scrubFoldTable() {
    static const ScrubFoldTable table = [] {
        ScrubFoldTable t;
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(u)) {
                t.one[u] = char16_t(u);
                continue;
            }
            // Until it reads the same: "ẞ" is its own capital, and lowers to "ß", whose is "SS".
            QString folded{QChar(char16_t(u))};
            for (QString last; folded != last;) {
                last = folded;
                folded = folded.toUpper().toLower().toCaseFolded();
            }
            if (folded.size() == 1 && folded[0].unicode() != 0) t.one[u] = folded[0].unicode();
            else t.more.insert(char16_t(u), folded);
        }
        return t;
    }();
    return table;
}

// Calls each(folded, first, last) for each character of text, first and last its units.
template <class Emit>
void foldEach(const QString& text, Emit each) {
    const ScrubFoldTable& table = scrubFoldTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::toCaseFolded(QChar::toLower(QChar::toUpper(QChar::surrogateToUcs4(u, text[i + 1].unicode()))));
            const bool two = QChar::requiresSurrogates(cp);
            const char16_t units[] = {two ? QChar::highSurrogate(cp) : char16_t(cp), QChar::lowSurrogate(cp)};
            each(QStringView(units, two ? 2 : 1), i, i + 1);
            ++i;
        } else if (const char16_t one = table.one[u]) {
            each(QStringView(&one, 1), i, i);
        } else {
            each(QStringView(table.more.value(u)), i, i);
        }
    }
}

QString fullyFolded(const QString& text) {
    QString out;
    out.reserve(text.size());
    foldEach(text, [&](QStringView folded, qsizetype, qsizetype) { out += folded; });
    return out;
}

// Each unit folded on its own: how a secret reads where an entity no reading here knows stood
// for its capital of two letters (the one character matched by kAnyChar).
QString unitsFolded(QString text) {
    for (QChar& c : text) c = c.toCaseFolded();
    return text;
}

// r with its text fully folded, each character spanning what it came from. Mostly a unit folds
// to one unit, and the spans stay as they are.
SecretReading foldedReading(const SecretReading& r) {
    const ScrubFoldTable& table = scrubFoldTable();
    SecretReading folded{r.text, r.from, r.to};
    char16_t* text = reinterpret_cast<char16_t*>(folded.text.data());
    bool oneToOne = true;
    for (qsizetype i = 0; oneToOne && i < folded.text.size(); ++i) {
        if (QChar::isSurrogate(text[i])) oneToOne = false;
        else if (!(text[i] = table.one[text[i]])) oneToOne = false;
    }
    if (oneToOne) return folded;
    folded = {};
    folded.text.reserve(r.text.size());
    foldEach(r.text, [&](QStringView chars, qsizetype first, qsizetype last) {
        folded.add(chars, r.from[first], r.to[last]);
    });
    return folded;
}

// The spans of the original that read as one of the secrets in this reading, case ignored.
void findSecrets(const SecretReading& r, const QStringList& secrets, QList<Span>& found) {
    const SecretReading folded = foldedReading(r);
    const QString& t = folded.text;
    const auto* text = reinterpret_cast<const char16_t*>(t.constData());
    const qsizetype n = t.size();
    QList<qsizetype> anyAt;
    for (qsizetype i = t.indexOf(QChar(kAnyChar)); i >= 0; i = t.indexOf(QChar(kAnyChar), i + 1)) anyAt.append(i);
    for (const QString& s : secrets) {
        const qsizetype m = s.size();
        const auto* wanted = reinterpret_cast<const char16_t*>(s.constData());
        // A plain search finds it where it reads as it is; around a character that stands for
        // any one, each place that covers it is tried, once.
        for (qsizetype i = t.indexOf(s); i >= 0; i = t.indexOf(s, i + m)) found.append({folded.from[i], folded.to[i + m - 1]});
        qsizetype tried = 0;  // places before it are tried
        for (const qsizetype at : std::as_const(anyAt)) {
            for (qsizetype i = std::max(tried, at - m + 1); i <= at && i + m <= n; ++i) {
                qsizetype k = 0;
                while (k < m && (text[i + k] == wanted[k] || text[i + k] == kAnyChar)) ++k;
                if (k == m) found.append({folded.from[i], folded.to[i + m - 1]});
            }
            tried = std::max(tried, at + 1);
        }
    }
}

// A secret inside a body a page shows in base64 is encoded at one of three alignments, and its
// neighbours share the characters at its ends: for each alignment, the encoded text of the
// secret there less those ends, which its bytes alone decide. Fewer than kBase64Least such
// characters could be a piece of any word, and are not looked for.
constexpr qsizetype kBase64Least = 6;

void appendBase64Cores(const QByteArray& bytes, QStringList& out) {
    for (int offset = 0; offset < 3; ++offset) {
        const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64(QByteArray::OmitTrailingEquals);
        const qsizetype first = (8 * offset + 5) / 6;           // the first the bytes before leave alone
        const qsizetype end = 8 * (offset + bytes.size()) / 6;  // past the last the bytes after leave alone
        if (end - first < kBase64Least) continue;
        const QString core = QString::fromLatin1(encoded.mid(first, end - first));
        out.append(core);
        out.append(QString(core).replace(u'+', u'-').replace(u'/', u'_'));  // the URL-safe alphabet
    }
}

// What is looked for of a secret, folded: its text, its letters folded one by one, its form's
// spaces as "+", and the base64 of the bytes a request carries it in (as they are, as its JSON
// body writes them, URL-encoded).
void appendForms(const QString& secret, QStringList& wanted) {
    wanted.append(fullyFolded(secret));
    wanted.append(unitsFolded(secret));
    // A form writes a space as "+", which no other escaping changes.
    if (secret.contains(u' ')) wanted.append(fullyFolded(QString(secret).replace(u' ', u'+')));
    const QByteArray quoted = mireld::JsonWriter::write(mireld::Value(secret));
    QStringList cores;
    for (const QByteArray& bytes : {secret.toUtf8(), quoted.mid(1, quoted.size() - 2), QUrl::toPercentEncoding(secret)})
        appendBase64Cores(bytes, cores);
    for (const QString& core : std::as_const(cores)) wanted.append(fullyFolded(core));
}

// Searches the reading, then each reading of it with one kind of escapes undone, to
// kReadings layers in any order: a text escaped for a URL, then for HTML, is read back in the
// opposite order, whatever else the page escaped in other ways.
void searchReadings(const SecretReading& r, int depth, const QStringList& secrets, QList<Span>& found) {
    findSecrets(r, secrets, found);
    if (depth == kReadings) return;
    static const QPair<Escapes, QChar> kinds[] = {{Escapes::Html, u'&'}, {Escapes::Json, u'\\'}, {Escapes::Url, u'%'}};
    for (const auto& [kind, sign] : kinds) {
        if (!r.text.contains(sign)) continue;
        bool changed = false;
        const SecretReading next = undone(r, kind, changed);
        if (changed) searchReadings(next, depth + 1, secrets, found);
    }
}

}  // namespace

QString withoutSecrets(const QString& said, const QStringList& secrets, qsizetype keep) {
    if (keep < 0 || keep > said.size()) keep = said.size();
    QStringList wanted;
    for (const QString& s : secrets) {
        if (!s.isEmpty()) appendForms(s, wanted);
    }
    wanted.removeDuplicates();
    if (wanted.isEmpty()) return said.left(keep);

    SecretReading reading;
    reading.text = said;
    reading.from.reserve(said.size());
    reading.to.reserve(said.size());
    for (qsizetype i = 0; i < said.size(); ++i) {
        reading.from.append(i);
        reading.to.append(i + 1);
    }
    QList<Span> found;
    searchReadings(reading, 0, wanted, found);

    std::sort(found.begin(), found.end());
    QString out;
    qsizetype at = 0;
    bool hiding = false;  // out ends with the mark of a span that ends at `at`
    for (const auto& [start, end] : std::as_const(found)) {
        if (start >= keep) break;
        if (end <= at) continue;
        if (start > at || !hiding) {
            out += QStringView(said).mid(at, std::max<qsizetype>(0, start - at));
            out += QChar(0x2026);
        }
        at = std::max(at, end);
        hiding = true;
    }
    if (at < keep) out += QStringView(said).mid(at, keep - at);
    return out;
}

}  // namespace cloud
