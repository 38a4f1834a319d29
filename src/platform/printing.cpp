/*
 * Holds the printing code that does not depend on the system: the process-wide call timeout,
 * custom page size names, the error type, suggested file names, readable print-server paper names
 * and parsing of the Windows printer query's JSON. mmText formats every millimetre length for both
 * customSizeName and describeMediaName, and textOf turns each JSON field into text for the
 * inventory parser. The timeout is a lone atomic read and written with relaxed ordering, so it
 * orders nothing else.
 */
#include "platform/printing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Milliseconds, 10 s until setCallTimeout changes it.
std::atomic<qint64> g_callTimeoutMs{10000};

// A length in millimetres as a size name or paper text shows it: whole when it is, else with
// up to two decimals ("80", "35.25", "215.9").
QString mmText(double mm) {
    // Rounds to two decimals, then trims: 80 gives "80.00", then "80.", then "80"; 215.9 gives
    // "215.90", then "215.9".
    QString text = QString::number(mm, 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    // The zero loop stops at the dot, so whole digits such as the zeros of "100" survive.
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

// The text form of a JSON value: a text as is, nothing for null, else its JSON.
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // Whole numbers print without a fraction or exponent (3 gives "3"); others keep 17
            // significant digits.
            if (d == double(qint64(d))) return QString::number(qint64(d));
            return QString::number(d, 'g', 17);
        }
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

}  // namespace

QString PageFormat::customSizeName() const {
    return QStringLiteral("Custom.%1x%2mm").arg(mmText(widthMm), mmText(heightMm));
}

PrintingError::PrintingError(const QString& message, bool noAnswer)
    : std::runtime_error(message.toStdString()), _noAnswer(noAnswer) {}

std::chrono::milliseconds Printing::callTimeout() {
    return std::chrono::milliseconds(g_callTimeoutMs.load(std::memory_order_relaxed));
}

void Printing::setCallTimeout(std::chrono::milliseconds timeout) {
    // Zero or negative timeouts become 1 ms.
    g_callTimeoutMs.store(std::max<qint64>(1, timeout.count()), std::memory_order_relaxed);
}

QString safeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // Control characters, DEL and the nine listed characters each become "-".
        const bool forbidden = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c);
        out.append(forbidden ? u'-' : c);
    }
    while (!out.isEmpty() && (out.front() == u' ' || out.front() == u'.')) out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == u' ' || out.back() == u'.')) out.chop(1);
    // A name of only dots and spaces, such as "..", is trimmed to nothing and gives "document".
    return out.isEmpty() ? QStringLiteral("document") : out;
}

QString describeMediaName(const QString& media) {
    // Self-describing paper names: class, name, then width x height and the unit.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z0-9]+)_(.+)_(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)(mm|in)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(media.trimmed());
    if (!m.hasMatch()) return media;
    // For "na_letter_8.5x11in" the captures are "na", "letter", 8.5, 11 and "in"; 8.5 × 25.4 and
    // 11 × 25.4 give "215.9 x 279.4 mm".
    const double perUnit = m.captured(5).compare(u"in", Qt::CaseInsensitive) == 0 ? 25.4 : 1.0;
    const QString size = mmText(m.captured(3).toDouble() * perUnit) + QStringLiteral(" x ") +
                         mmText(m.captured(4).toDouble() * perUnit) + QStringLiteral(" mm");
    const QString name = m.captured(2);
    // A custom or minimum/maximum size carries nothing but its numbers.
    static const QRegularExpression bare(QStringLiteral("^(custom|max|min)|^[\\d.]+x[\\d.]+(mm|in)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // For "custom_80x297mm_80x297mm" the name capture is "custom_80x297mm", since the last groups
    // must reach the end; it starts with "custom", so only the size is returned.
    if (bare.match(name).hasMatch()) return size;
    return name + u' ' + size;
}

QList<PrinterInventoryRow> parsePrinterInventoryJson(const QByteArray& json) {
    const QByteArray text = json.trimmed();
    // Whitespace alone counts as empty and gives no rows, not an error.
    if (text.isEmpty()) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        throw PrintingError(QStringLiteral("printer list is not JSON: ") + error.errorString());
    }
    // One printer comes back as a lone object instead of an array of one.
    const QJsonArray items = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    QList<PrinterInventoryRow> rows;
    for (const QJsonValue& item : items) {
        if (!item.isObject()) continue;
        const QJsonObject o = item.toObject();
        PrinterInventoryRow row;
        row.name = textOf(o.value(u"n"));
        row.driver = textOf(o.value(u"d"));
        row.port = textOf(o.value(u"p"));
        // Only a JSON true counts; the text "true" leaves it false.
        row.isDefault = o.value(u"def").isBool() && o.value(u"def").toBool();
        const QJsonValue status = o.value(u"st");
        // A missing or non-numeric status gives 0; a fraction is truncated.
        row.status = status.isDouble() ? int(status.toDouble()) : 0;
        // Status 7 is the printer class's "offline", also when the work-offline flag is clear.
        row.offline = (o.value(u"off").isBool() && o.value(u"off").toBool()) ||
                      (status.isDouble() && status.toDouble() == 7);
        const QJsonValue papers = o.value(u"pp");
        if (papers.isArray()) {
            // Each paper goes through textOf, so a null entry still adds an empty name.
            for (const QJsonValue& paper : papers.toArray()) row.papers.append(textOf(paper));
        }
        rows.append(row);
    }
    return rows;
}

}  // namespace platform
