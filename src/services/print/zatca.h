#pragma once
// The QR code the Saudi tax authority requires on a simplified tax invoice, and the form check
// of a Saudi VAT registration number.
//
// The code's text is Base64 of five TLV records (tag byte, length byte, UTF-8 value): seller
// name, VAT number, UTC time stamp, total with VAT and VAT, amounts written from the integer
// halalas without floating point. Nothing here fails.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace services {

// The Base64 text (standard alphabet, padded) of the five records for a sale at time (any
// time zone given; it is written in UTC to the second). total and vat are hundredths; their sign is
// dropped, so a return prints its amounts as positive. A value longer than 255 bytes is cut
// at the last whole character that fits, so the text stays valid UTF-8.
QString zatcaQr(const QString& sellerName, const QDateTime& time, qint64 total, qint64 vat,
                const QString& vatNumber);

// The bytes of one record: tag, length and the value's UTF-8, cut as zatcaQr cuts it.
QByteArray zatcaTlv(quint8 tag, const QString& value);

// The absolute amount in units with a point and exactly two decimals: 12345 -> "123.45",
// -5 -> "0.05".
QString zatcaAmount(qint64 hundredths);

// The text, trimmed, is fifteen ASCII digits that start and end with 3.
bool validSaudiVat(const QString& text);

}  // namespace services
