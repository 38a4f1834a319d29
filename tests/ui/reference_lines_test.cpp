// Lines built from parts (a kind's label, a reference, a name, a time) keep every inserted part
// in its own order inside a right-to-left line: the reader sees "01-P1-000002" as stored.
#include "core/bidi_text.h"
#include "ui/customers/ledger_view.h"
#include "ui/purchases/supplier_detail.h"
#include "ui/stock/stock_screen.h"
#include "ui_fixture.h"

#include <QTextLayout>

namespace {

// Where each character of line from index from (count of them) begins, as a right-to-left
// paragraph shows them.
QList<qreal> starts(const QString& line, qsizetype from, qsizetype count) {
    QTextLayout layout(line, QFont(QStringLiteral("IBM Plex Sans Arabic"), 14));
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(2000);
    layout.endLayout();
    QList<qreal> out;
    for (qsizetype i = from; i < from + count; ++i) out.append(l.cursorToX(int(i)));
    return out;
}

// Whether part shows inside line left to right, as it reads on its own.
bool readsAsStored(const QString& line, const QString& part) {
    const qsizetype at = line.indexOf(part);
    if (at < 0) return false;
    const QList<qreal> x = starts(line, at, part.size());
    // The part's first position lies on a boundary between runs, where a cursor has two
    // places: the order is read from the second character on.
    for (qsizetype i = 2; i < x.size(); ++i)
        if (x[i] <= x[i - 1]) return false;
    return true;
}

class ReferenceLinesTest : public uitest::UiTest {};

TEST_F(ReferenceLinesTest, ReferencesKeepTheirOrderInRightToLeftLines) {
    const qint64 at = uitest::cairo("2026-03-05T10:15:00");
    const QString ref = QStringLiteral("01-P1-000002");
    struct Case {
        const char* what;
        QString line;
        QStringList parts;  // each must read as stored (an Arabic time reads right to left)
    };
    for (const char* lang : {"ar", "en"}) {
        i18n::setAppLang(QString::fromLatin1(lang));
        const Case cases[] = {
            {"customer ledger, a sale on credit",
             ui::ledgerEntryTitle(data::LedgerEntry{.ts = at, .kind = "sale", .amount = 5000, .ref = ref}),
             {ref}},
            {"customer ledger, a payment",
             ui::ledgerEntryTitle(data::LedgerEntry{.ts = at, .kind = "payment", .amount = -5000, .ref = "R-000017"}),
             {"R-000017"}},
            {"supplier ledger",
             ui::ledgerTitle(data::LedgerEntry{.ts = at, .kind = "purchase", .amount = 90000, .ref = "GR-000004"}),
             {"GR-000004"}},
            {"stock move of a sale",
             ui::stockMoveLine(data::StockMove{.ts = at, .type = "sale", .qty = -2000, .ref = ref}),
             {ref}},
            {"stock move with a Latin reason",
             ui::stockMoveLine(
                 data::StockMove{.ts = at, .type = "adjust", .qty = 1000, .ref = "GR-7", .reason = "Count 2"}),
             {"GR-7", "Count 2"}},
        };
        for (const Case& c : cases)
            for (const QString& part : c.parts)
                EXPECT_TRUE(readsAsStored(c.line, part)) << lang << " / " << c.what << ": " << part.toStdString() << " in " << c.line.toStdString();
    }
    // The helper itself: empty parts leave no separator behind.
    EXPECT_EQ(core::isolatedLine({"a", "", "b"}), QStringLiteral("\u2068a\u2069 · \u2068b\u2069"));
}

}  // namespace
