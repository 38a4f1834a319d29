#pragma once
// The forms a page shows a text of the request in: escaped for JSON, URLs or HTML, as servers of
// every kind write them. For the tests that prove no secret of a request reaches a log.
#include "mireld/json_writer.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace secretforms {

inline QString jsonEscaped(const QString& s) {
    const QByteArray quoted = mireld::JsonWriter::write(mireld::Value(s));
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

// Every character but a letter or digit of ASCII as \uXXXX, as JSON writers that keep to ASCII
// and escape HTML's characters write it.
inline QString jsonAscii(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) out += c;
        else out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

inline QString urlEncoded(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// A form's encoding as some servers write it: escapes in lower case, a space as "+".
inline QString formEncoded(const QString& s) {
    QString out = QString::fromLatin1(QUrl::toPercentEncoding(s, " ")).replace(u' ', u'+');
    for (qsizetype i = 0; i + 2 < out.size(); ++i) {
        if (out[i] != u'%') continue;
        out[i + 1] = out[i + 1].toLower();
        out[i + 2] = out[i + 2].toLower();
    }
    return out;
}

inline QString htmlEscaped(const QString& s) {
    QString out = s;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

// Every character but a letter or digit of ASCII as a numeric entity, decimal for ASCII.
inline QString htmlNumeric(const QString& s) {
    QString out;
    for (const char32_t cp : s.toUcs4()) {
        if (cp < 128 && QChar(cp).isLetterOrNumber()) out += QChar(cp);
        else if (cp < 128) out += QStringLiteral("&#%1;").arg(cp);
        else out += QStringLiteral("&#x%1;").arg(cp, 0, 16);
    }
    return out;
}

// HTML's special characters escaped and the Latin letters named, as a page written by PHP's
// htmlentities shows them.
inline QString htmlNamed(const QString& s) {
    static const QList<QPair<QChar, QString>> named = {{QChar(0xE9), QStringLiteral("&eacute;")},
                                                       {QChar(0xE4), QStringLiteral("&auml;")},
                                                       {QChar(0xFC), QStringLiteral("&uuml;")},
                                                       {QChar(0xDF), QStringLiteral("&szlig;")}};
    QString out = htmlEscaped(s).replace(QStringLiteral("&#39;"), QStringLiteral("&apos;"));
    for (const auto& [letter, name] : named) out.replace(letter, name);
    return out;
}

}  // namespace secretforms
