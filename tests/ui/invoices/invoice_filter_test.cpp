// The journal's period bounds (in Cairo time, daylight-saving changes included) and its filter
// by type and text, with the key figures of what it keeps.
#include "ui/invoices/invoice_filter.h"

#include <gtest/gtest.h>
#include <QDateTime>

namespace {

qint64 cairoAt(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

ui::SaleRef journalSale(const QString& no, qint64 total, const QString& kind = QStringLiteral("sale"),
                 const QString& status = QStringLiteral("done")) {
    auto s = std::make_shared<data::Sale>();
    s->no = no;
    s->kind = kind;
    s->status = status;
    s->total = total;
    s->cashierName = QStringLiteral("Sara");
    return s;
}

}  // namespace

TEST(InvoicePeriodTest, BoundsInLocalTimeAcrossADaylightSavingChange) {
    ASSERT_EQ(qgetenv("TZ"), "Africa/Cairo");
    struct Case {
        const char* key;
        const char* now;
        qint64 from;
    } cases[] = {
        {"today", "2026-03-05T10:00:00", cairoAt("2026-03-05T00:00:00")},
        {"week", "2026-03-05T10:00:00", cairoAt("2026-02-27T00:00:00")},
        {"month", "2026-03-05T10:00:00", cairoAt("2026-03-01T00:00:00")},
        {"year", "2026-03-05T10:00:00", cairoAt("2026-01-01T00:00:00")},
        {"all", "2026-03-05T10:00:00", 0},
        // Clocks went forward at midnight on 24 April: a week later it still starts at a midnight,
        // not an hour before it as six times 24 hours back would.
        {"week", "2026-04-28T10:00:00", cairoAt("2026-04-22T00:00:00")},
        // The day of the change has no 00:00: it begins at 01:00.
        {"today", "2026-04-24T10:00:00", cairoAt("2026-04-24T01:00:00")},
        {"week", "2026-04-30T10:00:00", cairoAt("2026-04-24T01:00:00")},
        // Clocks went back at the end of 29 October.
        {"week", "2026-11-02T10:00:00", cairoAt("2026-10-27T00:00:00")},
        {"unknown", "2026-03-05T10:00:00", cairoAt("2026-03-05T00:00:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.now);
        const ui::journal::PeriodBounds b = ui::journal::periodBounds(QString::fromLatin1(c.key), cairoAt(c.now));
        EXPECT_EQ(b.from, c.from);
        EXPECT_EQ(b.to, cairoAt(c.now) + 1000);
    }
    // A week is seven calendar days, today included.
    const ui::journal::PeriodBounds week = ui::journal::periodBounds(QStringLiteral("week"), cairoAt("2026-04-28T10:00:00"));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(week.from).date().daysTo(QDate(2026, 4, 28)), 6);
}

TEST(InvoiceFilterTest, TypesAndTexts) {
    ui::SaleRef plain = journalSale(QStringLiteral("01-P1-000001"), 5000);
    plain->customerName = QStringLiteral("AHMED Ali");
    data::SaleLine pepsi;
    pepsi.name = QStringLiteral("Pepsi Can");
    pepsi.barcode = QStringLiteral("6221234567890");
    plain->lines = {pepsi};
    ui::SaleRef voided = journalSale(QStringLiteral("01-P1-000002"), 3000, QStringLiteral("sale"), QStringLiteral("void"));
    ui::SaleRef ret = journalSale(QStringLiteral("R-01-P1-000001"), 2500, QStringLiteral("return"));
    ret->cashierName = QStringLiteral("MONA");
    const QList<ui::SaleRef> all{plain, voided, ret};

    struct Case {
        const char* name;
        QString type, text;
        QStringList nos;
    } cases[] = {
        {"all", "all", "", {"01-P1-000001", "01-P1-000002", "R-01-P1-000001"}},
        {"sales hide voids and returns", "sale", "", {"01-P1-000001"}},
        {"returns", "return", "", {"R-01-P1-000001"}},
        {"voids", "void", "", {"01-P1-000002"}},
        {"lower case finds a capital customer", "all", "  ahmed ", {"01-P1-000001"}},
        {"lower case finds a capital cashier", "all", "mona", {"R-01-P1-000001"}},
        {"a number in part", "all", "p1-00000", {"01-P1-000001", "01-P1-000002", "R-01-P1-000001"}},
        {"a product name, any case", "all", "PEPSI", {"01-P1-000001"}},
        {"a whole barcode", "all", "6221234567890", {"01-P1-000001"}},
        {"part of a barcode finds none", "all", "622123", {}},
        {"type and text together", "return", "ahmed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const ui::SaleRef& s : ui::filterInvoices(all, c.type, c.text)) got << s->no;
        EXPECT_EQ(got, c.nos);
    }
}

TEST(InvoiceFilterTest, FiguresCountVoidsButLeaveThemOutOfTheNet) {
    const QList<ui::SaleRef> all{journalSale("a", 5000), journalSale("b", 3000, "sale", "void"), journalSale("c", 2500, "return")};
    const ui::JournalFigures f = ui::journalFigures(all);
    EXPECT_EQ(f.count, 3);
    // 50.00 sold, the void left out, the return of 25.00 taken off.
    EXPECT_EQ(f.net, 2500);
    const ui::JournalFigures voids = ui::journalFigures(ui::filterInvoices(all, "void", {}));
    EXPECT_EQ(voids.count, 1);
    EXPECT_EQ(voids.net, 0);
}
