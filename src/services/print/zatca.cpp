/*
 * Builds a receipt's QR payload as five tag-length-value fields, Base64-encoded. The fields,
 * tagged 1 to 5, are seller name, VAT number, UTC timestamp, total and VAT. Each value is UTF-8,
 * cut so that its length fits the single length byte. The file also checks the shape of a Saudi
 * VAT number.
 */
#include "services/print/zatca.h"

#include "core/fixed_point.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace services {

namespace {

constexpr qsizetype kMaxValueBytes = 255;

// Cuts UTF-8 to at most max bytes without splitting a character: a cut that would land on a
// continuation byte (10xxxxxx) moves back to the start of that character.
QByteArray cutUtf8(QByteArray bytes, qsizetype max) {
    if (bytes.size() <= max) return bytes;
    qsizetype end = max;
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80) --end;
    bytes.truncate(end);
    return bytes;
}

QString utcStamp(const QDateTime& time) {
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

}  // namespace

QByteArray zatcaTlv(quint8 tag, const QString& value) {
    const QByteArray bytes = cutUtf8(value.toUtf8(), kMaxValueBytes);
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out.append(char(tag));
    // The length fits one byte because cutUtf8 capped the value at 255.
    out.append(char(quint8(bytes.size())));
    out.append(bytes);
    return out;
}

QString zatcaAmount(qint64 hundredths) {
    const quint64 m = core::magnitude(hundredths);
    core::ReverseText text;
    text.number(m % 100, 2);
    text.put(u'.');
    text.number(m / 100);
    return text.text();
}

QString zatcaQr(const QString& sellerName, const QDateTime& time, qint64 total, qint64 vat,
                const QString& vatNumber) {
    QByteArray tlv;
    tlv += zatcaTlv(1, sellerName);
    tlv += zatcaTlv(2, vatNumber);
    tlv += zatcaTlv(3, utcStamp(time));
    tlv += zatcaTlv(4, zatcaAmount(total));
    tlv += zatcaTlv(5, zatcaAmount(vat));
    // Base64 output is pure ASCII, so reading it as Latin-1 is exact.
    return QString::fromLatin1(tlv.toBase64());
}

bool validSaudiVat(const QString& text) {
    // The text is trimmed first and must be exactly 15 digits that begin and end with 3.
    static const QRegularExpression re(QStringLiteral("^3[0-9]{13}3$"));
    return re.match(text.trimmed()).hasMatch();
}

}  // namespace services
