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

QString withoutMarkup(QString text) {
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b.*?</\\1\\s*>|<!--.*?-->"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    text.remove(hidden);
    text.replace(tag, QStringLiteral(" "));
    static const QPair<const char*, const char*> entities[] = {
        {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        text.replace(QLatin1String(entity), QLatin1String(plain), Qt::CaseInsensitive);
    return text;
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

FbException FbException::fromCloud(int code, const QString& said, bool page, const QStringList& secrets) {
    QString words = plainCloudWords(said, kCloudWordsMax, secrets);
    if (words.isEmpty()) words = QString::number(code);
    FbException e(code, words);
    e._cloudsWords = true;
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
