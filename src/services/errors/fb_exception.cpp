#include "services/errors/fb_exception.h"

#include "core/i18n.h"
#include "services/errors/secret_scrub.h"

#include <QDebug>
#include <QRegularExpression>

namespace cloud {

namespace {

// Enough of a text to hold its first words whatever markup comes before them; the rest is
// never looked at, so a page of megabytes costs no more than this.
constexpr qsizetype kWordsLookedAt = 64 * 1024;

// A part of a page that says nothing to a reader, from its opening to its closing: a script, a
// style, a comment.
struct UnseenPart {
    QLatin1String open;
    QLatin1String close;
    bool named;                  // the opening is a tag's name, and ends with it; the closing is "\s*>"
    qsizetype closeAt = -2;      // the last closing found (-1: none after it), so that a page of
                                 // openings never closed is read once
};

// Where a closing of part starts at or after from, -1 when there is none.
qsizetype closingOf(UnseenPart& part, const QString& text, qsizetype from, qsizetype& end) {
    while (part.closeAt != -1) {
        if (part.closeAt < from) part.closeAt = text.indexOf(part.close, from, Qt::CaseInsensitive);
        if (part.closeAt < 0) {
            part.closeAt = -1;
            break;
        }
        end = part.closeAt + part.close.size();
        if (!part.named) return part.closeAt;
        while (end < text.size() && text[end].isSpace()) ++end;
        if (end < text.size() && text[end] == u'>') {
            ++end;
            return part.closeAt;
        }
        from = part.closeAt + 1;
    }
    return -1;
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Scripts, styles and comments dropped, tags made spaces, the common entities read: in one
// pass over the text, whatever it holds.
QString withoutMarkup(const QString& text) {
    UnseenPart parts[] = {{QLatin1String("<script"), QLatin1String("</script"), true},
                          {QLatin1String("<style"), QLatin1String("</style"), true},
                          {QLatin1String("<!--"), QLatin1String("-->"), false}};
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'<') {
            out += text[i++];
            continue;
        }
        bool dropped = false;
        for (UnseenPart& part : parts) {
            const qsizetype opened = i + part.open.size();
            if (!QStringView(text).mid(i).startsWith(part.open, Qt::CaseInsensitive)) continue;
            if (part.named && opened < n && isNameChar(text[opened])) continue;
            qsizetype end = 0;
            if (closingOf(part, text, opened, end) < 0) break;  // never closed: read as a tag
            i = end;
            dropped = true;
            break;
        }
        if (dropped) continue;
        // A tag up to its ">", unless another "<" comes first: then this one is a character.
        qsizetype j = i + 1;
        while (j < n && text[j] != u'>' && text[j] != u'<') ++j;
        if (j < n && text[j] == u'>') {
            out += u' ';
            i = j + 1;
        } else {
            out += QStringView(text).mid(i, j - i);
            i = j;
        }
    }
    static const QPair<const char*, const char*> entities[] = {
        {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        out.replace(QLatin1String(entity), QLatin1String(plain), Qt::CaseInsensitive);
    return out;
}

// Control and format characters (direction overrides among them), which could turn the line
// around or hide part of it, made spaces; the spaces joined.
QString spacedOut(QString text) {
    for (QChar& c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format) c = u' ';
    }
    return text.simplified();
}

// The charset a Content-Type names, in small letters without quotes; empty when it names none.
QByteArray charsetOf(const QByteArray& type) {
    const QList<QByteArray> params = type.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const qsizetype eq = params[i].indexOf('=');
        if (eq < 0 || params[i].left(eq).trimmed().toLower() != "charset") continue;
        QByteArray name = params[i].mid(eq + 1).trimmed().toLower();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
        return name;
    }
    return {};
}

// Whether said reads as itself in UTF-8: no control but a tab or a line's end, and no other
// encoding named by its type (one that keeps ASCII as it is names the same text when said is
// all ASCII). A control is where another encoding shows through: UTF-16 or UTF-32 read as UTF-8
// puts NULs between the letters, and the words would read whole once they are made spaces.
bool isPlainUtf8(QStringView said, const QByteArray& type) {
    bool ascii = true;
    for (const QChar c : said) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r') continue;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return false;
        ascii = ascii && u < 0x80;
    }
    const QByteArray charset = charsetOf(type);
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii") return true;
    return ascii && (charset.startsWith("iso-8859-") || charset.startsWith("windows-125"));
}

// An answer's type for the log: as it came when it has the form of a type and shows no secret,
// else only that it had one.
QString typeForLog(const QByteArray& type, const QStringList& secrets) {
    static const QRegularExpression form(QStringLiteral(
        R"(^[A-Za-z0-9.+_-]{1,40}/[A-Za-z0-9.+_-]{1,60}( *; *[A-Za-z0-9_-]{1,20}= *"?[A-Za-z0-9.:_-]{1,30}"?)*$)"));
    const QString t = QString::fromLatin1(type).trimmed();
    if (t.isEmpty()) return i18n::tr(QStringLiteral("من غير نوع"));
    if (t.size() > 120 || !form.match(t).hasMatch() || withoutSecrets(t, secrets) != t)
        return i18n::tr(QStringLiteral("نوع مش مقروء"));
    return t;
}

}  // namespace

QString plainCloudWords(const QString& said, qsizetype max, const QStringList& secrets) {
    // Of a text longer than what is looked at, only the first half comes out: a secret cut at
    // the end of the part looked at cannot be found whole, and must not show in part.
    const qsizetype keep = said.size() > kWordsLookedAt ? kWordsLookedAt / 2 : said.size();
    QString text = withoutSecrets(said.left(kWordsLookedAt), secrets, keep);
    if (text.contains(u'<') && text.contains(u'>')) text = withoutMarkup(text);
    text = spacedOut(text);
    // Once more on the words as they now read: the entities read, the tags and the controls
    // made spaces and the spaces joined could have made a secret of what was not one.
    QStringList asRead = secrets;
    for (const QString& s : secrets) asRead.append(spacedOut(s));
    text = withoutSecrets(text, asRead);
    if (text.size() <= max) return text;
    qsizetype cut = max - 1;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut).trimmed() + QChar(0x2026);
}

FbException FbException::fromCloud(int code, const QString& said, bool page, const QStringList& secrets,
                                   const CloudPage& as) {
    const bool plain = isPlainUtf8(QStringView(said).left(kWordsLookedAt), as.type);
    QString words = plain ? plainCloudWords(said, kCloudWordsMax, secrets)
                          : i18n::trf(QStringLiteral("رد مش نص عادي: {0}، {1} بايت"),
                                      {typeForLog(as.type, secrets), QString::number(as.bytes)});
    if (words.isEmpty()) words = QString::number(code);
    FbException e(code, words);
    e._cloudsWords = plain;
    e._unavailable = page || code >= 500;
    // Its words are for whoever looks into the failure, in any language the page was in.
    if (e._unavailable) qWarning().noquote() << "cloud: the service failed with" << code << words;
    return e;
}

QString FbException::quoted() const {
    return _cloudsWords ? QChar(0x00AB) + _message + QChar(0x00BB) : _message;
}

QString FbException::asCloudError() const {
    if (_unavailable) return forUser();
    return i18n::trf(QStringLiteral("خطأ في السحابة: {0}"), {quoted()});
}

QString FbException::forUser() const {
    if (_unavailable) return i18n::tr(QStringLiteral("السحابة مش بترد دلوقتي — جرّب تاني بعد شوية"));
    return _cloudsWords ? asCloudError() : _message;
}

const char* FbNetworkError::textOf(Kind kind) {
    switch (kind) {
    case Kind::Refused: return "cloud connection refused";
    case Kind::NoHost: return "cloud host not found";
    case Kind::Tls: return "cloud TLS handshake failed";
    case Kind::Timeout: return "cloud did not answer in time";
    case Kind::Reset: return "cloud connection closed before the answer ended";
    case Kind::Closed: return "cloud client closed";
    case Kind::Other: break;
    }
    return "cloud network failure";
}

const char* FbAnswerError::textOf(Kind kind) {
    switch (kind) {
    case Kind::NotUtf8: return "cloud answer is not valid UTF-8";
    case Kind::NotJson: break;
    case Kind::TooLarge: return "cloud answer is larger than this client takes";
    }
    return "cloud answer is not the JSON expected";
}

}  // namespace cloud
