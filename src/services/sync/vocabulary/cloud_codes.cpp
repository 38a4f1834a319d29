/*
 * Makes and reads the pairing codes and gives a short elapsed-time text. The pair code, device key
 * and device password are drawn from one alphabet. A scanned link or typed text is read back into
 * a code and a host.
 */
#include "services/sync/vocabulary/cloud_codes.h"

#include "core/i18n.h"
#include "platform/cloud_defaults.h"
#include "platform/random.h"

#include <QUrl>
#include <QUrlQuery>

namespace cloud {

QString randomCode(int n) {
    constexpr quint32 size = sizeof(kCodeAlphabet) - 1;
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) out += QChar::fromLatin1(kCodeAlphabet[platform::Random::instance().uniform(size)]);
    return out;
}

QString newPairCode() {
    return randomCode(10);
}

QString newDeviceKey() {
    // "D" plus nine random characters makes the key ten characters long.
    return QStringLiteral("D") + randomCode(9);
}

QString devicePassword() {
    return randomCode(24);
}

QString deviceEmail(const QString& deviceKey) {
    return deviceKey.toLower() + QStringLiteral("@devices.") + platform::builtInMailDomain();
}

QString pairQrPayload(const QString& code, const QString& host) {
    return QStringLiteral("tovra://pair?c=") + code + QStringLiteral("&h=") + host;
}

QString normalizeCode(const QString& text) {
    QString out;
    // Only ASCII letters and digits survive the uppercasing: "ab-12 cd" gives "AB12CD".
    for (const QChar c : text.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
    }
    return out;
}

std::optional<PairPayload> parsePairPayload(const QString& text) {
    const QString t = text.trimmed();
    // A link takes its code from c and its host from h. An invalid link has no items, so its code
    // is empty and refused. Any other text, such as a typed "abcde-fghij", is read as the code
    // itself with no host.
    if (t.startsWith(QStringLiteral("tovra://pair"))) {
        const QUrl url(t);
        const QUrlQuery query = url.isValid() ? QUrlQuery(url) : QUrlQuery();
        const QString code = normalizeCode(query.queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded));
        if (code.size() != 10) return std::nullopt;
        return PairPayload{code, query.queryItemValue(QStringLiteral("h"), QUrl::FullyDecoded)};
    }
    const QString code = normalizeCode(t);
    if (code.size() != 10) return std::nullopt;
    return PairPayload{code, QString()};
}

QString prettyCode(const QString& code) {
    // "ABCDEFGHIJ" shows as "ABCDE-FGHIJ"; normalizeCode removes the dash again.
    return code.size() == 10 ? code.left(5) + u'-' + code.right(5) : code;
}

QString ago(qint64 ms) {
    // Negative ages count as zero. Under 60 seconds gives the first text, and under 60 minutes
    // counts minutes. Over 23 whole hours counts days, and the rest counts hours, so 90 minutes
    // gives 1 hour and 24 hours gives 1 day.
    ms = std::max<qint64>(ms, 0);
    if (ms / 1000 < 60) return i18n::tr(QStringLiteral("دلوقتي"));
    if (ms / 60000 < 60) return i18n::trf(QStringLiteral("من {0} دقيقة"), {ms / 60000});
    if (ms / 3600000 > 23) return i18n::trf(QStringLiteral("من {0} يوم"), {ms / 86400000});
    return i18n::trf(QStringLiteral("من {0} ساعة"), {ms / 3600000});
}

}  // namespace cloud
