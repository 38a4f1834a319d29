#pragma once
// Direction marks in texts that mix Arabic and Latin. A name or number put into a sentence is
// isolated, so it keeps its own direction and cannot reorder the words around it ("أحمد's
// shift" stays in that order). Saved names and texts lose the embedding and override controls
// (U+202A to U+202E), with which a name could make a printed text read as something else
// ("Cheese \u202Effo %05" would show "Cheese 50% off").
#include <QString>
#include <QStringList>

namespace core {

// text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE; empty text stays empty.
inline QString isolated(const QString& text) {
    if (text.isEmpty()) return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

// A line built from parts (a kind, a reference, a name, a time), each part isolated and the
// parts joined by separator; empty parts are left out. "01-P1-000002" after an Arabic word
// reads as it is stored, not as "P1-000002-01".
inline QString isolatedLine(const QStringList& parts, const QString& separator = QStringLiteral(" · ")) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty()) kept.append(isolated(part));
    return kept.join(separator);
}

// text laid out in the direction given, whatever its first letter: a right-to-left or
// left-to-right mark ahead of it. An Arabic sentence that opens on a Latin word ("Enter …")
// would otherwise read left to right, its full stop at the end Arabic reads first.
inline QString inDirection(const QString& text, Qt::LayoutDirection direction) {
    return QChar(direction == Qt::RightToLeft ? 0x200F : 0x200E) + text;
}

// text without the bidi embedding and override controls U+202A to U+202E; the isolates and the
// plain marks stay, since they cannot reorder anything outside their own run.
inline QString withoutBidiOverrides(const QString& text) {
    QString out = text;
    out.removeIf([](QChar c) { return c.unicode() >= 0x202A && c.unicode() <= 0x202E; });
    return out;
}

}  // namespace core
