#include "services/errors/secret_scrub.h"

#include <QList>
#include <QPair>
#include <algorithm>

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

QString caseFolded(QString text) {
    for (QChar& c : text) c = c.toCaseFolded();
    return text;
}

// The spans of the original that read as one of the secrets in this reading.
void findSecrets(const SecretReading& r, const QStringList& secrets, QList<Span>& found) {
    const QString t = caseFolded(r.text);
    for (const QString& s : secrets) {
        const qsizetype m = s.size();
        for (qsizetype i = 0; i + m <= t.size(); ++i) {
            qsizetype k = 0;
            while (k < m && (t[i + k] == s[k] || t[i + k] == kAnyChar)) ++k;
            if (k < m) continue;
            found.append({r.from[i], r.to[i + m - 1]});
            i += m - 1;
        }
    }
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
        if (s.isEmpty()) continue;
        wanted.append(caseFolded(s));
        // A form writes a space as "+", which no other escaping changes.
        if (s.contains(u' ')) wanted.append(caseFolded(QString(s).replace(u' ', u'+')));
    }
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
