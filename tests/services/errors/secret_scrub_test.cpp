// The scrubber against every form a page can show a request's secret back in: each row of one
// table of forms puts one secret of a request in a page's sentence, and what comes out shows
// none of the secrets in any of the table's forms, nor in base64 read from any character on,
// while the sentence around it stays.
#include "services/errors/secret_scrub.h"

#include "mireld/json_writer.h"
#include "services/errors/fb_exception.h"
#include "secret_forms.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace secret_scrub_test {
namespace {

using cloud::withoutSecrets;
using secretforms::formEncoded;
using secretforms::htmlEscaped;
using secretforms::htmlNamed;
using secretforms::htmlNumeric;
using secretforms::jsonAscii;
using secretforms::jsonEscaped;
using secretforms::urlEncoded;

// ----- the forms a page shows a text in -----

// The secret inside a longer body, shown in base64: offset bytes of the body before it (so
// each of the three alignments of its bytes in the encoded text is met), some after it.
template <int kOffset, bool kUrlSafe, bool kPadded>
QString inBase64(const QString& s) {
    const QByteArray body = QByteArray("{\"pw\":\"").left(3 + kOffset) + s.toUtf8() + "\"}";
    QByteArray::Base64Options options = kUrlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
    if (!kPadded) options |= QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(body.toBase64(options));
}

// The sign-in request's body as the client writes it, shown back in base64.
QString requestInBase64(const QString& s) {
    mireld::ValueMap body;
    body.insert(QStringLiteral("email"), QStringLiteral("owner+1@shop.example"));
    body.insert(QStringLiteral("password"), s);
    body.insert(QStringLiteral("returnSecureToken"), true);
    return QString::fromLatin1(mireld::JsonWriter::write(mireld::Value(body)).toBase64());
}

// Base64 with its lines wrapped, as a mail body (76 characters and "\r\n") or a key file (64
// and "\n") shows it.
QString wrapped(const QString& base64, int width, const QString& lineBreak) {
    QStringList lines;
    for (qsizetype at = 0; at < base64.size(); at += width) lines.append(base64.mid(at, width));
    return lines.join(lineBreak);
}

// The secret inside a longer body in base64 wrapped at 76 characters, the first line's end
// falling inside the secret's encoding whatever its alignment: kOffset bytes more than the 54
// bytes that fill 72 characters come before it.
template <int kOffset>
QString inBase64WrappedInside(const QString& s) {
    const QByteArray body = QByteArray(54 + kOffset, 'x') + s.toUtf8() + "\"}";
    return wrapped(QString::fromLatin1(body.toBase64()), 76, QStringLiteral("\r\n"));
}

struct Form {
    const char* name;
    QString (*of)(const QString&);
};

const Form kForms[] = {
    {"raw", [](const QString& s) { return s; }},
    {"upper-cased", [](const QString& s) { return s.toUpper(); }},
    {"lower-cased", [](const QString& s) { return s.toLower(); }},
    {"JSON-escaped", jsonEscaped},
    {"JSON-escaped in ASCII", jsonAscii},
    {"URL-encoded", urlEncoded},
    {"form-encoded", formEncoded},
    {"HTML-escaped", htmlEscaped},
    {"HTML numeric entities", htmlNumeric},
    {"HTML named entities", htmlNamed},
    {"upper-cased, then HTML numeric entities", [](const QString& s) { return htmlNumeric(s.toUpper()); }},
    {"upper-cased, then URL-encoded", [](const QString& s) { return urlEncoded(s.toUpper()); }},
    {"HTML-escaped, then URL-encoded", [](const QString& s) { return urlEncoded(htmlEscaped(s)); }},
    {"HTML-escaped, then JSON-escaped in ASCII", [](const QString& s) { return jsonAscii(htmlEscaped(s)); }},
    {"URL-encoded twice", [](const QString& s) { return urlEncoded(urlEncoded(s)); }},
    {"base64 at offset 0", inBase64<0, false, true>},
    {"base64 at offset 1", inBase64<1, false, true>},
    {"base64 at offset 2", inBase64<2, false, true>},
    {"base64 at offset 0, unpadded", inBase64<0, false, false>},
    {"base64 at offset 1, unpadded", inBase64<1, false, false>},
    {"base64 at offset 2, unpadded", inBase64<2, false, false>},
    {"URL-safe base64 at offset 0", inBase64<0, true, true>},
    {"URL-safe base64 at offset 1", inBase64<1, true, true>},
    {"URL-safe base64 at offset 2", inBase64<2, true, true>},
    {"URL-safe base64 at offset 0, unpadded", inBase64<0, true, false>},
    {"URL-safe base64 at offset 1, unpadded", inBase64<1, true, false>},
    {"URL-safe base64 at offset 2, unpadded", inBase64<2, true, false>},
    {"the request's JSON body in base64", requestInBase64},
    {"the request's JSON body in base64, wrapped at 76 by \\r\\n",
     [](const QString& s) { return wrapped(requestInBase64(s), 76, QStringLiteral("\r\n")); }},
    {"the request's JSON body in base64, wrapped at 64 by \\n",
     [](const QString& s) { return wrapped(requestInBase64(s), 64, QStringLiteral("\n")); }},
    {"base64 wrapped at 76 inside it, offset 0", inBase64WrappedInside<0>},
    {"base64 wrapped at 76 inside it, offset 1", inBase64WrappedInside<1>},
    {"base64 wrapped at 76 inside it, offset 2", inBase64WrappedInside<2>},
    {"base64 at offset 1, then URL-encoded", [](const QString& s) { return urlEncoded(inBase64<1, false, true>(s)); }},
    {"base64 at offset 2, then JSON-escaped in ASCII", [](const QString& s) { return jsonAscii(inBase64<2, false, true>(s)); }},
};

// ----- the secrets of requests -----

const QStringList kSecrets = {
    QStringLiteral("Shop&Co-2024"),
    QStringLiteral("Pa<ss>\"w0rd'"),
    QStringLiteral("plus+and space"),
    QString::fromUtf8("Mot-dé-passe-كلمة٢٠٢٤"),
    // Capitals of two letters: "ß" is "SS" upper-cased, "ẞ" is "ß" lower-cased.
    QString::fromUtf8("Straße-Kasse7"),
    QString::fromUtf8("GROẞ-handel-9"),
    QStringLiteral("K7QX2M9PA4TR8ZC3WD6HF5NY"),  // a till's generated password
    QStringLiteral("owner+1@shop.example"),
    QStringLiteral("AIzaSyTest-Key_0123456789"),
    QStringLiteral("eyJhbGciOi.idTok&en/+=42"),
};

// Every run of base64 characters in text, read from each of its first four characters on (the
// four ways its characters group) in both alphabets: whatever a reader of the text could decode.
QList<QByteArray> base64Readings(const QString& text) {
    QList<QByteArray> out;
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/-_");
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && alphabet.contains(text[end])) ++end;
        for (qsizetype from = i; from < std::min(end, i + 4); ++from) {
            const QByteArray run = text.mid(from, end - from).toLatin1();
            out.append(QByteArray::fromBase64(run, QByteArray::Base64Encoding));
            out.append(QByteArray::fromBase64(run, QByteArray::Base64UrlEncoding));
        }
        i = end + 1;
    }
    return out;
}

// text with its lines joined, as a reader joins a wrapped word or base64 body: every run of
// spaces and tabs that holds a line break dropped.
QString linesJoined(const QString& text) {
    static const QRegularExpression wrap(QStringLiteral("[ \\t]*[\\r\\n\\v\\f\\x{85}\\x{2028}\\x{2029}][\\s]*"));
    return QString(text).remove(wrap);
}

// A text as a reader of it could take it: in any case, and decoded from base64, its lines as
// they are and joined.
struct Readable {
    QString upper;
    QList<QByteArray> decoded;

    explicit Readable(const QString& text)
        : upper(text.toUpper()), decoded(base64Readings(text) + base64Readings(linesJoined(text))) {}

    // How the secret shows, empty when it does not: in one of the forms (any case, a capital
    // of two letters read as them), or five bytes of it together in base64 (the characters a
    // secret shares with its neighbours there hold less than a byte of it at each end; fewer
    // bytes could be a request's own words, "pass" of "password").
    QString shownAs(const QString& secret) const {
        for (const Form& form : kForms) {
            if (upper.contains(form.of(secret).toUpper())) return QString::fromLatin1(form.name);
        }
        const QByteArray bytes = secret.toUtf8();
        for (const QByteArray& d : decoded) {
            for (qsizetype k = 0; k + 5 <= bytes.size(); ++k) {
                if (d.contains(bytes.mid(k, 5))) return QStringLiteral("base64 of ") + QString::fromUtf8(bytes.mid(k, 5));
            }
        }
        return {};
    }
};

TEST(SecretScrub, NoSecretShowsInAnyFormAPageShowsItIn) {
    const QString before = QStringLiteral("<p>You sent: ");
    const QString after = QStringLiteral(" — go back</p>");
    for (const QString& secret : kSecrets) {
        for (const Form& form : kForms) {
            const QString said = before + form.of(secret) + after;
            const QString out = withoutSecrets(said, kSecrets);
            const std::string where = secret.toStdString() + " shown " + form.name + ": " + out.toStdString();
            EXPECT_TRUE(out.startsWith(before) && out.endsWith(after)) << where;
            const Readable readable(out);
            for (const QString& s : kSecrets) {
                const QString shown = readable.shownAs(s);
                EXPECT_TRUE(shown.isEmpty()) << where << "\n  shows " << s.toStdString() << " as " << shown.toStdString();
            }
        }
    }
}

// A secret's base64 is looked for only where it is long enough not to be a piece of ordinary
// words: the few characters of a short secret's stay, as the words of a text without secrets.
TEST(SecretScrub, ASecretTooShortForItsBase64LeavesWordsAlone) {
    const QStringList shortSecrets = {QStringLiteral("Ok!"), QStringLiteral("sh0p")};
    const QString said = QStringLiteral("Error T2sh: c2gwcA or T2shc2gw at the gateway, status 502");
    EXPECT_EQ(withoutSecrets(said, shortSecrets), said);
    EXPECT_EQ(withoutSecrets(said, kSecrets), said);
}

// ----- pages that split a secret, or show its bytes in hex -----

// mark put between every few characters of s, as a page that hyphenates or breaks a long word.
QString splitEvery(const QString& s, int every, const QString& mark) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (i > 0 && i % every == 0 && !s[i].isLowSurrogate()) out += mark;
        out += s[i];
    }
    return out;
}

QString hexOf(const QString& s) {
    return QString::fromLatin1(s.toUtf8().toHex());
}

// The hex of s's UTF-16 units, each high byte first or low byte first.
QString utf16HexOf(const QString& s, bool highFirst) {
    QByteArray bytes;
    for (const QChar c : s) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(highFirst ? high : low);
        bytes.append(highFirst ? low : high);
    }
    return QString::fromLatin1(bytes.toHex());
}

const Form kSplitForms[] = {
    {"split by <wbr>", [](const QString& s) { return s.left(s.size() / 2) + QStringLiteral("<wbr>") + s.mid(s.size() / 2); }},
    {"half of it in <b>", [](const QString& s) { return s.left(5) + QStringLiteral("<b>") + s.mid(5) + QStringLiteral("</b>"); }},
    {"a tag every 2 characters", [](const QString& s) { return splitEvery(s, 2, QStringLiteral("<span class=\"c\"></span>")); }},
    {"soft hyphens", [](const QString& s) { return splitEvery(s, 3, QString(QChar(0x00AD))); }},
    {"&shy;", [](const QString& s) { return splitEvery(s, 3, QStringLiteral("&shy;")); }},
    {"zero-width spaces", [](const QString& s) { return splitEvery(s, 2, QString(QChar(0x200B))); }},
    {"&#8203;", [](const QString& s) { return splitEvery(s, 4, QStringLiteral("&#8203;")); }},
    {"word joiners and zero-width joiners", [](const QString& s) { return splitEvery(s, 3, QStringLiteral("\u2060\u200D")); }},
    {"soft hyphens, then HTML-escaped", [](const QString& s) { return htmlEscaped(splitEvery(s, 3, QString(QChar(0x00AD)))); }},
    {"split by <wbr>, then JSON-escaped in ASCII", [](const QString& s) { return jsonAscii(s.left(4) + QStringLiteral("<wbr>") + s.mid(4)); }},
    {"hex", hexOf},
    {"hex in capitals", [](const QString& s) { return hexOf(s).toUpper(); }},
    {"a line break every 5 characters", [](const QString& s) { return splitEvery(s, 5, QStringLiteral("\n")); }},
    {"\\r\\n every 4 characters", [](const QString& s) { return splitEvery(s, 4, QStringLiteral("\r\n")); }},
    {"a line break and an indent every 4 characters",
     [](const QString& s) { return splitEvery(s, 4, QStringLiteral("\n      ")); }},
    {"a line break as &#10;", [](const QString& s) { return splitEvery(s, 6, QStringLiteral("&#10;")); }},
    {"a line break, then JSON-escaped", [](const QString& s) { return jsonEscaped(splitEvery(s, 6, QStringLiteral("\r\n"))); }},
    {"hex split by a line break", [](const QString& s) { return splitEvery(hexOf(s), 20, QStringLiteral("\n")); }},
    {"UTF-16 hex", [](const QString& s) { return utf16HexOf(s, true); }},
    {"UTF-16 hex in capitals", [](const QString& s) { return utf16HexOf(s, true).toUpper(); }},
    {"UTF-16 hex, low byte first", [](const QString& s) { return utf16HexOf(s, false); }},
    {"UTF-16 hex wrapped at 64", [](const QString& s) { return splitEvery(utf16HexOf(s, true), 64, QStringLiteral("\r\n")); }},
    {"hex as \\x escapes", [](const QString& s) {
         QString out;
         for (const char byte : s.toUtf8()) out += QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
         return out;
     }},
};

// What a person reads in a log line: the tags and the invisible marks gone, as a browser or a
// terminal shows it, and every space gone, so that a word a line break split (which the log
// shows as "Shop&C o-2024") reads whole.
QString asAPersonReads(QString text) {
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    static const QRegularExpression invisible(
        QStringLiteral("&shy;|&#8203;|&#10;|\\\\[rn]|[\\x{00AD}\\x{200B}-\\x{200D}\\x{2060}]|\\s"),
        QRegularExpression::CaseInsensitiveOption);
    return text.remove(tag).remove(invisible);
}

// How s shows in what a person reads, empty when it does not: as it is in any case, or as the
// hex of its bytes or of its UTF-16 units.
QString readableIn(const QString& text, const QString& s) {
    const QString read = asAPersonReads(text);
    if (read.contains(QString(s).remove(u' '), Qt::CaseInsensitive)) return QStringLiteral("as it is");
    // A secret that reads as markup itself ("Pa<ss>…") reads as the rest of it.
    if (const QString rest = asAPersonReads(s); rest.size() >= 6 && read.contains(rest, Qt::CaseInsensitive))
        return QStringLiteral("as it reads without its tag");
    if (read.contains(hexOf(s), Qt::CaseInsensitive)) return QStringLiteral("in hex");
    if (QString(read).remove(QStringLiteral("\\x")).contains(hexOf(s), Qt::CaseInsensitive)) return QStringLiteral("in \\x escapes");
    for (const bool highFirst : {true, false}) {
        if (read.contains(utf16HexOf(s, highFirst), Qt::CaseInsensitive)) return QStringLiteral("in UTF-16 hex");
    }
    return {};
}

TEST(SecretScrub, NoSecretReadsInTheLogWhereAPageSplitsItOrShowsItInHex) {
    const QString before = QStringLiteral("<p>You sent: ");
    const QString after = QStringLiteral(" — go back</p>");
    for (const QString& secret : kSecrets) {
        for (const Form& form : kSplitForms) {
            const QString said = before + form.of(secret) + after;
            const QString scrubbed = withoutSecrets(said, kSecrets);
            const QString logged = cloud::FbException::fromCloud(403, said, true, kSecrets).message();
            const std::string where = secret.toStdString() + " shown " + form.name;
            EXPECT_TRUE(scrubbed.startsWith(before) && scrubbed.endsWith(after)) << where << ": " << scrubbed.toStdString();
            EXPECT_TRUE(logged.startsWith(QStringLiteral("You sent: ")) && logged.endsWith(QStringLiteral(" — go back")))
                << where << ": " << logged.toStdString();
            for (const QString& s : kSecrets) {
                for (const auto& [what, text] : {std::pair{"scrubbed", scrubbed}, std::pair{"logged", logged}}) {
                    const QString shown = readableIn(text, s);
                    EXPECT_TRUE(shown.isEmpty()) << where << "\n  " << what << " " << text.toStdString() << "\n  shows "
                                                 << s.toStdString() << " " << shown.toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace secret_scrub_test
