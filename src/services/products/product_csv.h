#pragma once
// The product file: comma-separated UTF-8 text with a byte-order mark that a spreadsheet opens
// as it is, one header line and one line of eight cells per product (name, barcode, selling
// price, cost, quantity, unit, category, tax %). What the export and the template write, the
// import (product_csv_import.h) reads back.
//
// A cell is quoted whenever it holds a separator the reader knows ("," ";" or a tab) or a
// double quote, and a line break inside a text becomes a blank, so that no text can shift the
// cells after it. A name or category a spreadsheet would run as a formula ("=", "+", "-", "@"
// first) is written after an apostrophe, which the reader takes off again.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace services {

class Catalog;

// The translated header line, without its line feed.
QString productCsvHeader();

// The cells of one line: quoting starts off; off, a double quote turns it on (and is dropped)
// and ",", ";" or a tab ends a cell; on, two double quotes give one and a single one turns it
// off. A line gives at least one cell; a trailing separator gives a final empty one. Every
// cell is trimmed.
QStringList splitProductCsvLine(QStringView line);

// A text cell as written: line breaks as blanks, quoted when needed, and for a name or a
// category (guardFormula) an apostrophe in front of a text a spreadsheet would run.
QString productCsvText(const QString& text, bool guardFormula);
// A name or category cell as read: the apostrophe the writer put in front taken off.
QString productCsvUnguard(const QString& cell);

// taxRateBps / 100 in its shortest exact decimal form, always with a point: 1400 -> "14.0",
// 1455 -> "14.55", 0 -> "0.0".
QString productCsvTax(qint64 bps);

struct ProductCsvExport {
    QString text{};  // header, then one line per product, each ended by "\n"
    int count = 0;   // product lines
};
// Every active product in catalogue order. Without withCost the cost cells stay empty (a
// user not allowed to see costs exports none).
ProductCsvExport exportProductCsv(const Catalog& catalog, bool withCost);

// The header and two sample products (kept in Arabic in either language).
QString productCsvTemplate();

// The names offered to the save dialog: "tovra-products-YYYY-MM-DD.csv" for the local day of
// nowMs, and the template's.
QString productCsvExportName(qint64 nowMs);
QString productCsvTemplateName();

// What is written: the byte-order mark, then the text in UTF-8.
QByteArray productCsvBytes(const QString& text);

// The file's text when it is UTF-8 (a byte-order mark allowed) without a NUL character, as any
// text file is; otherwise why it is not (a file in another code page or in UTF-16 is refused
// before anything is imported). The error is a translated sentence.
struct CsvFileText {
    std::optional<QString> text{};
    QString error{};
};
CsvFileText decodeProductCsv(const QByteArray& bytes);
// Reads and decodes the file; an unreadable file answers the system's reason.
CsvFileText readProductCsvFile(const QString& path);

// Writes the bytes to path whole or not at all: through a temporary file beside it that
// replaces the old one only once everything is on disk. Answers nothing, or the reason.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace services
