#pragma once
// Small helpers the document builders share to append blocks to a document in print order,
// with the default styles of every paper: a text centred, not bold, not inverted; a row not
// bold. Only the builders' own .cpp files include this header.
#include "services/print/blocks.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace print::docs {

template <typename T, typename... Args>
void add(Blocks& doc, Args&&... args) {
    doc.push_back(std::make_shared<const T>(std::forward<Args>(args)...));
}

inline void addText(Blocks& doc, const QString& text, double size, bool bold = false, bool invert = false) {
    add<TextBlock>(doc, text, size, bold, TextAlign::center, invert);
}

inline void addRow(Blocks& doc, const QString& label, const QString& value, double size, bool bold = false) {
    add<RowBlock>(doc, label, value, size, bold);
}

// A bold text at the reading start of the line: the heading of a report's section.
inline void addHeading(Blocks& doc, const QString& text, double size = 22) {
    add<TextBlock>(doc, text, size, true, TextAlign::start);
}

inline void addDivider(Blocks& doc, bool dashed) {
    add<DividerBlock>(doc, dashed);
}

inline void addSpace(Blocks& doc, double h) {
    add<SpaceBlock>(doc, h);
}

inline void append(Blocks& doc, const Blocks& part) {
    doc.insert(doc.end(), part.begin(), part.end());
}

// The line every voucher leaves for a hand signature.
inline QString signatureLine() {
    return QStringLiteral("........................");
}

// Column weights and alignments of an item table: name, quantity, price, line total.
inline const QList<double> kItemWeights = {5.0, 1.7, 1.8, 2.1};
inline const QList<TextAlign> kItemAligns = {TextAlign::start, TextAlign::center, TextAlign::center,
                                             TextAlign::end};

}  // namespace print::docs
