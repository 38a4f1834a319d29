#include "services/errors/fb_exception.h"

#include "core/i18n.h"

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

}  // namespace

QString plainCloudWords(const QString& said, qsizetype max) {
    QString text = said.left(kWordsLookedAt);
    if (text.contains(u'<') && text.contains(u'>')) text = withoutMarkup(text);
    // Control and format characters (direction overrides among them) could turn the line
    // around or hide part of it.
    for (QChar& c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format) c = u' ';
    }
    text = text.simplified();
    if (text.size() <= max) return text;
    qsizetype cut = max - 1;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut).trimmed() + QChar(0x2026);
}

FbException FbException::fromCloud(int code, const QString& said, bool page) {
    QString words = plainCloudWords(said);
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
