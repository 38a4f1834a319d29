// Checks the English side of the built-in text table: a shop that switches to
// English must see English everywhere, and trf must find every placeholder it fills.

#include <gtest/gtest.h>

#include <QChar>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

namespace {

// The table only grows: rows are added with new texts, and one lost in a merge shows here.
constexpr qsizetype kRowsAtLeast = 1652;

// Rows whose English keeps Arabic on purpose (a proper name that stays Arabic).
// No row needs it today; a key added here must name the reason beside it.
const QSet<QString>& arabicAllowed() {
    static const QSet<QString> allowed{};
    return allowed;
}

struct Row {
    int line = 0;
    QString ar;
    QString en;
};

struct Table {
    QList<Row> rows;
    QStringList problems;
};

QString tablePath() {
    // The data file in the source tree, named by the build: __FILE__ may be a relative path
    // (a compiler cache rewrites it), which says nothing about where the sources are.
    return QString::fromUtf8(TOVRA_TEXT_TABLE_FILE);
}

Table readTable() {
    Table t;
    QFile file(tablePath());
    if (!file.open(QIODevice::ReadOnly)) {
        t.problems << QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return t;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const int lineNo = static_cast<int>(i) + 1;
        if (line.isEmpty() && i == lines.size() - 1) break;  // the newline that ends the last row
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            t.problems << QStringLiteral("line %1: not a JSON object").arg(lineNo);
            continue;
        }
        const QJsonObject o = doc.object();
        if (o.size() != 2 || !o.value(QLatin1String("ar")).isString() ||
            !o.value(QLatin1String("en")).isString()) {
            t.problems << QStringLiteral("line %1: needs exactly the texts \"ar\" and \"en\"").arg(lineNo);
            continue;
        }
        t.rows.append(
            {lineNo, o.value(QLatin1String("ar")).toString(), o.value(QLatin1String("en")).toString()});
    }
    return t;
}

const Table& table() {
    static const Table t = readTable();
    return t;
}

QStringList sortedPlaceholders(const QString& text) {
    static const QRegularExpression re(QStringLiteral("\\{\\d+\\}"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    return found;
}

bool hasArabicScript(const QString& text) {
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Arabic) return true;
    }
    return false;
}

bool startsBlank(const QString& s) {
    return !s.isEmpty() && s.front().isSpace();
}
bool endsBlank(const QString& s) {
    return !s.isEmpty() && s.back().isSpace();
}

// One message per offending row, shown in full so the row can be found and fixed.
std::string describe(const QStringList& faults) {
    return faults.join(QLatin1Char('\n')).toStdString();
}

QString rowRef(const Row& r) {
    return QStringLiteral("line %1 \"%2\"").arg(r.line).arg(r.ar);
}

TEST(TextTableEnglishTest, FileReadsAsOneRowPerDistinctKey) {
    const Table& t = table();
    ASSERT_TRUE(t.problems.isEmpty()) << describe(t.problems);
    EXPECT_GE(t.rows.size(), kRowsAtLeast);

    QSet<QString> keys;
    QStringList faults;
    for (const Row& r : t.rows) {
        if (r.ar.isEmpty())
            faults << rowRef(r) + QStringLiteral(": empty key");
        else if (keys.contains(r.ar))
            faults << rowRef(r) + QStringLiteral(": key repeated");
        keys.insert(r.ar);
    }
    EXPECT_TRUE(faults.isEmpty()) << describe(faults);
    EXPECT_EQ(keys.size(), t.rows.size());
}

TEST(TextTableEnglishTest, EveryRowHasEnglish) {
    QStringList faults;
    for (const Row& r : table().rows) {
        if (r.en.trimmed().isEmpty()) faults << rowRef(r);
    }
    EXPECT_TRUE(faults.isEmpty()) << "rows without English:\n" << describe(faults);
}

TEST(TextTableEnglishTest, EnglishCarriesExactlyTheKeysPlaceholders) {
    QStringList faults;
    for (const Row& r : table().rows) {
        const QStringList want = sortedPlaceholders(r.ar);
        const QStringList got = sortedPlaceholders(r.en);
        if (want != got) {
            faults << rowRef(r) + QStringLiteral(": key has [%1], English \"%2\" has [%3]")
                                      .arg(want.join(QLatin1Char(' ')), r.en, got.join(QLatin1Char(' ')));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << describe(faults);
}

TEST(TextTableEnglishTest, EnglishHoldsNoArabicUnlessAllowed) {
    QStringList faults;
    for (const Row& r : table().rows) {
        if (hasArabicScript(r.en) && !arabicAllowed().contains(r.ar))
            faults << rowRef(r) + QStringLiteral(": \"%1\"").arg(r.en);
    }
    EXPECT_TRUE(faults.isEmpty()) << describe(faults);

    // An allowed row that no longer exists or no longer needs it is stale.
    QSet<QString> keys;
    for (const Row& r : table().rows) {
        if (hasArabicScript(r.en)) keys.insert(r.ar);
    }
    for (const QString& k : arabicAllowed())
        EXPECT_TRUE(keys.contains(k)) << "allow-list entry not needed: " << k.toStdString();
}

// A path of steps ("Settings → Users") points the way its line reads: the Arabic arrow "←"
// turned toward the left reads backwards in an English line.
TEST(TextTableEnglishTest, EnglishArrowsPointTheWayTheLineReads) {
    QStringList faults;
    for (const Row& r : table().rows) {
        if (r.en.contains(QChar(0x2190))) faults << rowRef(r) + QStringLiteral(": \"%1\"").arg(r.en);
        if (r.ar.contains(QChar(0x2190)) && !r.en.isEmpty() && !r.en.contains(QChar(0x2192)))
            faults << rowRef(r) + QStringLiteral(" lost its arrow: \"%1\"").arg(r.en);
    }
    EXPECT_TRUE(faults.isEmpty()) << describe(faults);
}

// Texts that are glued to others (a leading or trailing blank) or laid out over
// several lines must keep that shape in English, or the joined text breaks.
TEST(TextTableEnglishTest, EnglishKeepsEdgeBlanksAndLineBreaks) {
    QStringList faults;
    for (const Row& r : table().rows) {
        if (startsBlank(r.ar) != startsBlank(r.en) || endsBlank(r.ar) != endsBlank(r.en))
            faults << rowRef(r) + QStringLiteral(": edge blanks differ in \"%1\"").arg(r.en);
        if (r.ar.count(QLatin1Char('\n')) != r.en.count(QLatin1Char('\n')))
            faults << rowRef(r) + QStringLiteral(": line breaks differ in \"%1\"").arg(r.en);
    }
    EXPECT_TRUE(faults.isEmpty()) << describe(faults);
}

// The literal as the program holds it: the escapes the sources use for quotes, backslashes
// and line breaks undone.
QString unescaped(const QString& literal) {
    QString out;
    out.reserve(literal.size());
    for (qsizetype i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        if (c != QLatin1Char('\\') || i + 1 == literal.size()) {
            out.append(c);
            continue;
        }
        const QChar next = literal.at(++i);
        out.append(next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next);
    }
    return out;
}

// Every Arabic text the business core writes (its refusals, its documents' words) reaches a user
// through tr: one without a row stays Arabic in an English shop.
TEST(TextTableEnglishTest, EveryArabicTextOfTheBusinessCoreHasARow) {
    QSet<QString> keys;
    for (const Row& r : table().rows) keys.insert(r.ar);
    static const QRegularExpression literal(
        QStringLiteral(R"re(QStringLiteral\(\s*"((?:[^"\\]|\\.)*)"\s*\))re"));
    QStringList faults;
    int files = 0;
    QDirIterator it(QString::fromUtf8(TOVRA_SERVICES_SOURCE_DIR),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto m = literal.globalMatch(source); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            const QString text = unescaped(hit.captured(1));
            if (hasArabicScript(text) && !keys.contains(text))
                faults << QStringLiteral("%1:%2 \"%3\"")
                              .arg(QFileInfo(file.fileName()).fileName())
                              .arg(source.left(hit.capturedStart()).count(QLatin1Char('\n')) + 1)
                              .arg(text);
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(faults.isEmpty()) << "texts without a row:\n" << describe(faults);
}

}  // namespace
