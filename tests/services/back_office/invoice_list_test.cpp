// The sales journal's reads over months of a shop: the newest rows, the two figures and the read
// a month at a time of any period must be what reading every entry of it one by one gives, whether they come
// from the months' summaries or from the records, and a summary that no longer matches its ledger (a late
// posting, a void of an old sale) must never be believed.
#include "services/back_office/invoice_list.h"

#include "../shop_fixture.h"
#include "held_file_read.h"
#include "services/history/month_summary.h"
#include "services/history/reports.h"

#include <QDate>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using data::Sale;
using services::InvoiceFigures;

class InvoiceListTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        _reports = std::make_unique<services::Reports>(*_db, *_catalog);
    }
    void TearDown() override {
        _reports.reset();
        ShopFixture::TearDown();
    }

    static qint64 at(const char* iso) { return shoptest::cairo(iso); }
    // An entry stored as the engine stores it, in the ledger of its month.
    Sale put(const char* when, qint64 total, const QString& kind = u"sale"_s, const QString& status = u"done"_s) {
        Sale s{.id = u"s%1"_s.arg(++_n, 4, 10, QChar(u'0')),
               .no = u"01-P1-%1"_s.arg(_n, 6, 10, QChar(u'0')),
               .kind = kind,
               .ts = at(when),
               .cashierName = u"Mona"_s,
               .total = total,
               .status = status};
        store(s);
        return s;
    }
    void store(const Sale& s) { data::dbPut(*_db->ledgerAtMs(s.ts), data::st(u"sales"_s), s.id, s.toMap()); }

    // March and April closed, May open on the 20th. On April 10th a sale of March is returned,
    // one of that day is voided, and an old void of a return stands in March; two entries of
    // April share the month's last millisecond.
    void fillSpring() {
        for (const char* day : {"2026-03-01", "2026-03-15", "2026-03-31", "2026-04-01", "2026-04-10",
                                "2026-04-30", "2026-05-02", "2026-05-20"}) {
            const QString d = QString::fromLatin1(day);
            for (const char* time : {"T00:00:00", "T09:15:00", "T12:00:00", "T23:59:59.999"})
                put((d + QString::fromLatin1(time)).toLatin1().constData(), 1000 + 37 * _n);
        }
        _old = put("2026-03-15T17:00:00", 4000);
        Sale voidedReturn = put("2026-03-20T10:00:00", 700, u"return"_s, u"void"_s);
        put("2026-04-10T16:00:00", 1500, u"return"_s);  // of the March sale
        Sale voided = put("2026-04-10T16:30:00", 2500);
        voided.status = u"void"_s;
        store(voided);
        put("2026-04-30T23:59:59.999", 900);
        put("2026-04-30T23:59:59.999", 800, u"return"_s);
        _clock.set(at("2026-05-20T20:00:00"));
    }

    static InvoiceFigures figuresOf(const QList<Sale>& sales) {
        InvoiceFigures f;
        for (const Sale& s : sales) f.add(s);
        return f;
    }
    static QStringList numbers(const QList<Sale>& sales) {
        QStringList out;
        for (const Sale& s : sales) out << s.no;
        return out;
    }
    // The newest rows and the figures equal a read of every entry of from..to one by one.
    void expectAsEveryEntry(services::InvoiceList& list, qint64 from, qint64 to) {
        const QList<Sale> every = list.all(from, to);
        const InvoiceFigures want = figuresOf(every);
        const InvoiceFigures got = list.figures(from, to);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.net, want.net);
        for (const qsizetype rows : {1, 3, 5, 400}) {
            SCOPED_TRACE(rows);
            const QList<Sale> newest = list.newest(from, to, rows);
            EXPECT_EQ(numbers(newest), numbers(every.mid(0, rows)));
            EXPECT_TRUE(newest == every.mid(0, rows));
        }
        // Read a month at a time, as the journal reads a narrowed period between its turns.
        const std::unique_ptr<services::InvoiceReading> reading = list.readAll(from, to);
        int steps = 0;
        while (!reading->done()) {
            reading->step();
            ++steps;
            std::this_thread::yield();
        }
        EXPECT_GE(steps, reading->monthCount());
        EXPECT_EQ(reading->monthsRead(), reading->monthCount());
        EXPECT_TRUE(reading->take() == every);
    }
    // Two entries in January, then spring, after which a restart leaves January's ledger closed.
    void fillSpringAfterAClosedJanuary() {
        put("2026-01-10T10:00:00", 1000);
        put("2026-01-20T10:00:00", 2000, u"return"_s);
        fillSpring();
        restart();
        ASSERT_FALSE(_db->ledgerIsOpen(u"2026-01"_s));
    }
    bool summaryIsCurrent(const QString& month) const {
        const services::MonthSummaryFiles files(_db->fileSystem(), _db->dir() + u"/ledger"_s);
        const auto stamp = files.stampOf(month);
        return stamp && files.read(month, *stamp);
    }

    std::unique_ptr<services::Reports> _reports;
    Sale _old;
    int _n = 0;
};

TEST_F(InvoiceListTest, EveryPeriodGivesWhatEveryEntryGivesOneByOne) {
    fillSpring();
    const qint64 now = _clock.nowMs();
    struct Period {
        const char* name;
        qint64 from;
        qint64 to;
    } periods[] = {
        {"today", at("2026-05-20T00:00:00"), now + 1000},
        {"this month", at("2026-05-01T00:00:00"), now + 1000},
        {"a closed month", at("2026-04-01T00:00:00"), at("2026-04-30T23:59:59.999")},
        {"the year", at("2026-01-01T00:00:00"), now + 1000},
        {"whole days across a month's end", at("2026-03-31T00:00:00"), at("2026-04-01T23:59:59.999")},
        {"a range across a month's end", at("2026-03-31T10:00:00"), at("2026-04-01T10:00:00")},
        {"the day of a void and a return of an old sale", at("2026-04-10T00:00:00"),
         at("2026-04-10T23:59:59.999")},
        {"the last millisecond of a month", at("2026-04-30T23:59:59.999"), at("2026-04-30T23:59:59.999")},
        {"everything", 0, now + 1000},
        {"nothing", at("2026-02-01T00:00:00"), at("2026-02-27T00:00:00")},
    };
    // With the summaries, then without them (a shop face with no reports), then from summaries
    // made before.
    services::InvoiceList withSummaries(*_engine, _reports.get());
    services::InvoiceList fromRecords(*_engine, nullptr);
    for (services::InvoiceList* list : {&withSummaries, &fromRecords, &withSummaries})
        for (const Period& p : periods) {
            SCOPED_TRACE(p.name);
            expectAsEveryEntry(*list, p.from, p.to);
        }
    // The closed months were counted from summaries kept beside them; the open one has none.
    EXPECT_TRUE(summaryIsCurrent(u"2026-03"_s));
    EXPECT_TRUE(summaryIsCurrent(u"2026-04"_s));
    EXPECT_FALSE(summaryIsCurrent(u"2026-05"_s));
    // The figures read by hand: April's three days of four sales, the return, the void and the
    // two entries of its last millisecond; its net leaves out the void and takes the returns off.
    const InvoiceFigures april =
        withSummaries.figures(at("2026-04-01T00:00:00"), at("2026-04-30T23:59:59.999"));
    EXPECT_EQ(april.count, 12 + 4);
    // 12 x 10.00 + 0.37 x (12 + ... + 23) - 15.00 + 9.00 - 8.00
    EXPECT_EQ(april.net, 12 * 1000 + 37 * 210 - 1500 + 900 - 800);
}

// A read a month at a time that is dropped half way leaves the ledgers as they were: the next
// read, and a posting into a month it had read, see every entry.
TEST_F(InvoiceListTest, AReadDroppedHalfWayLeavesNothingBehind) {
    fillSpring();
    services::InvoiceList list(*_engine, _reports.get());
    const qint64 from = at("2026-01-01T00:00:00"), to = _clock.nowMs() + 1000;
    {
        const std::unique_ptr<services::InvoiceReading> reading = list.readAll(from, to);
        ASSERT_EQ(reading->monthCount(), 3);
        reading->step();
        EXPECT_FALSE(reading->done());
    }
    put("2026-04-11T10:00:00", 1234);
    expectAsEveryEntry(list, from, to);
}

// A month whose ledger is not open is read from its file by the reading's worker: the thread
// that steps the reading goes on while that read waits (held at the file here).
TEST_F(InvoiceListTest, AClosedMonthIsReadOffTheSteppingThread) {
    fillSpringAfterAClosedJanuary();
    tovra::testing::HeldFileRead hold(_fs, u"/2026-01.db"_s);
    services::InvoiceList list(*_engine, _reports.get());
    const qint64 from = at("2026-01-01T00:00:00"), to = at("2026-01-31T23:59:59");
    const std::unique_ptr<services::InvoiceReading> reading = list.readAll(from, to);
    ASSERT_EQ(reading->monthCount(), 1);
    reading->step();
    EXPECT_TRUE(hold.waitUntilHeld());
    EXPECT_FALSE(reading->done());
    hold.letGo();
    while (!reading->done()) std::this_thread::yield();
    EXPECT_TRUE(reading->take() == list.all(from, to));
}

// Dropping a reading never waits for its worker: while the worker's read of a closed month is
// held at the file, the drop returns; the worker ends on its own afterwards, and the next
// reading of the month reads every entry.
TEST_F(InvoiceListTest, ADroppedReadingDoesNotWaitForItsMonthsFile) {
    fillSpringAfterAClosedJanuary();
    services::InvoiceList list(*_engine, _reports.get());
    const qint64 from = at("2026-01-01T00:00:00"), to = at("2026-01-31T23:59:59");
    std::unique_ptr<services::InvoiceReading> reading = list.readAll(from, to);
    {
        tovra::testing::HeldFileRead hold(_fs, u"/2026-01.db"_s);
        reading->step();
        EXPECT_TRUE(hold.waitUntilHeld());
        reading.reset();
        EXPECT_TRUE(hold.held()) << "the drop waited for the worker's read of the month's file";
    }
    reading = list.readAll(from, to);
    while (!reading->done()) {
        reading->step();
        std::this_thread::yield();
    }
    EXPECT_EQ(numbers(reading->take()), (QStringList{u"01-P1-000002"_s, u"01-P1-000001"_s}));
}

TEST_F(InvoiceListTest, ASummaryIsBelievedOnlyWhileItsLedgerIsAsItWasMade) {
    fillSpring();
    const qint64 yearFrom = at("2026-01-01T00:00:00");
    const qint64 to = _clock.nowMs() + 1000;
    services::InvoiceList list(*_engine, _reports.get());
    const InvoiceFigures truth = list.figures(yearFrom, to);

    // A summary that matches its ledger is what the figures come from: one altered by hand
    // (its stamp kept) shows through.
    const services::MonthSummaryFiles files(_db->fileSystem(), _db->dir() + u"/ledger"_s);
    const auto stamp = files.stampOf(u"2026-04"_s);
    ASSERT_TRUE(stamp);
    std::optional<services::MonthSummary> altered = files.read(u"2026-04"_s, *stamp);
    ASSERT_TRUE(altered && !altered->days.isEmpty());
    altered->days.first().figures.salesTotal += 100;
    files.write(u"2026-04"_s, *stamp, *altered);
    EXPECT_EQ(list.figures(yearFrom, to).net, truth.net + 100);

    // A posting into the month (a sale recorded late on that same day) has the days it names
    // counted again from the ledger: the hand-made change is gone with the rest of the day.
    put("2026-04-30T11:00:00", 3300);
    expectAsEveryEntry(list, yearFrom, to);
    EXPECT_EQ(list.figures(yearFrom, to).net, truth.net + 3300);

    // So does the void of an old sale, recorded on the sale in its own month's ledger.
    ASSERT_TRUE(summaryIsCurrent(u"2026-03"_s));
    Sale voided = _old;
    voided.status = u"void"_s;
    store(voided);
    expectAsEveryEntry(list, yearFrom, to);
    EXPECT_EQ(list.figures(yearFrom, to).net, truth.net + 3300 - _old.total);
    EXPECT_EQ(list.figures(yearFrom, to).count, truth.count + 1);
}

}  // namespace
