/*
 * Writes and reads the pieces of the product file. productCsvText escapes a cell's text, and
 * splitProductCsvLine and productCsvUnguard undo it. Amounts and tax rates are written in forms
 * the importer reads back, and exportProductCsv joins them into one line per active product. The
 * byte and file helpers add the byte-order mark on the way out, refuse text that is not UTF-8 on
 * the way in, and replace a file only once its new bytes are fully written.
 */
#include "services/products/product_csv.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "services/catalog/catalog.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace services {

namespace {

bool isFormulaStart(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// Whether text, past any apostrophes in front, begins as a spreadsheet formula.
bool looksLikeFormula(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'') ++i;
    return i < text.size() && isFormulaStart(text[i]);
}

bool needsQuotes(QStringView text) {
    for (QChar c : text)
        if (c == u',' || c == u';' || c == u'\t' || c == u'"') return true;
    return false;
}

}  // namespace

QString productCsvHeader() {
    return i18n::tr(QStringLiteral("الاسم,الباركود,سعر البيع,التكلفة,الكمية,الوحدة,التصنيف,الضريبة %"));
}

QStringList splitProductCsvLine(QStringView line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    // Quoting can start mid-cell: ab"c,d" gives the single cell abc,d. Example: "a,b",c gives a,b
    // and c. Trimming after unquoting also drops blanks that the quotes kept.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',' || c == u';' || c == u'\t') {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell.trimmed());
    return cells;
}

QString productCsvText(const QString& given, bool guardFormula) {
    QString text = given;
    // CRLF is replaced first, so it becomes one blank, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    // The guard runs before quoting, so the apostrophe ends up inside the quotes.
    if (guardFormula && looksLikeFormula(text)) text.prepend(u'\'');
    if (!needsQuotes(text)) return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString productCsvUnguard(const QString& cell) {
    // Only an apostrophe followed by a formula start is the writer's, so a name such as 'Tis keeps
    // its own.
    if (cell.startsWith(u'\'') && looksLikeFormula(cell)) return cell.mid(1);
    return cell;
}

QString productCsvTax(qint64 bps) {
    // The negation is done in unsigned arithmetic, so the lowest qint64 has a magnitude too.
    // Example: 1405 gives whole 14 and hundredths 5, written "05", so "14.05". 1450 gives 50, a
    // multiple of ten, written as tenths, so "14.5".
    const quint64 magnitude = bps < 0 ? quint64(0) - quint64(bps) : quint64(bps);
    const quint64 whole = magnitude / 100, hundredths = magnitude % 100;
    QString text = bps < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole) + u'.';
    if (hundredths % 10 == 0)
        text += QString::number(hundredths / 10);
    else
        text += QString::number(hundredths).rightJustified(2, u'0');
    return text;
}

ProductCsvExport exportProductCsv(const Catalog& catalog, bool withCost) {
    ProductCsvExport out;
    out.text.reserve(qsizetype(catalog.products().size()) * 80 + 100);
    out.text += productCsvHeader();
    out.text += u'\n';
    // Commas are removed from fmtMoney's text, so a grouped amount stays one cell.
    const auto money = [](qint64 amount) { return core::fmtMoney(amount).remove(u','); };
    for (const auto& e : catalog.products()) {
        const data::Product& p = e.value;
        if (!p.active) continue;
        const data::Category* category = catalog.categories().find(p.categoryId);
        out.text += productCsvText(p.name, true);
        out.text += u',';
        out.text += productCsvText(p.barcode, false);
        out.text += u',';
        out.text += money(p.price);
        out.text += u',';
        // The separator is written either way, so the columns after cost keep their place.
        if (withCost) out.text += money(p.cost);
        out.text += u',';
        out.text += core::fmtQty(catalog.levelOf(p.id), p.weighted);
        out.text += u',';
        out.text += productCsvText(p.unit, false);
        out.text += u',';
        // A product whose category is not found gets an empty cell.
        if (category) out.text += productCsvText(category->name, true);
        out.text += u',';
        out.text += productCsvTax(p.taxRateBps);
        out.text += u'\n';
        ++out.count;
    }
    return out;
}

QString productCsvTemplate() {
    // Only the header follows the language: the samples show what an Arabic shop's lines look like.
    return productCsvHeader() + QStringLiteral("\nمكرونة 400 جم,6221234567890,20,16,50,piece,بقالة,0\n"
                                               "جبنة رومي,,240,200,3.5,kg,ألبان,0\n");
}

QString productCsvExportName(qint64 nowMs) {
    return QStringLiteral("tovra-products-") + core::dayKey(nowMs) + QStringLiteral(".csv");
}

QString productCsvTemplateName() {
    return QStringLiteral("tovra-products-template.csv");
}

QByteArray productCsvBytes(const QString& text) {
    // The UTF-8 byte-order mark, which lets a spreadsheet recognise the encoding.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

CsvFileText decodeProductCsv(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // A UTF-16 file without a byte-order mark is valid UTF-8 byte for byte, full of NULs.
    if (decoder.hasError() || text.contains(QChar(0)))
        return {std::nullopt,
                i18n::tr(QStringLiteral("الملف مش مكتوب بترميز UTF-8 — احفظه من الإكسل كـ CSV UTF-8"))};
    return {std::move(text), {}};
}

CsvFileText readProductCsvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    // readAll can stop short on a read error, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) return {std::nullopt, file.errorString()};
    return decodeProductCsv(bytes);
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // On a short write, cancelWriting drops the temporary file and the old file at path stays as
    // it was.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace services
