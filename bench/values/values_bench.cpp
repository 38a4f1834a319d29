// Line reader throughput and the memory of decoded values, on shop-like record lines.
//
// Prints, for the same lines: MB/s of the engine's reader (building decoded values) beside a
// plain simdjson pass that visits every field and builds nothing, and the heap the decoded
// values hold per byte of file (glibc's count of bytes in use, so allocator overhead counts).
#include "mireld/immutable_record.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace mireld;

namespace {

// Produces newline-separated JSON lines for three stores from a seeded generator, so a given seed
// repeats the same text. _ms is a running clock that each id() call advances and that the records'
// timestamps read.
class ShopLines {
  public:
    explicit ShopLines(std::uint64_t seed) : _rng(seed) {}

    // All product ids are drawn before any line is written, so each sale line and stock move can
    // name a product that exists. Each sale is followed by at most two stock moves while the moves
    // budget lasts: with 25000 sales and 40000 moves, the first 20000 sales get two each and the
    // rest get none. Lines accumulate in _text, so a second call appends to the first.
    std::string build(int products, int sales, int moves) {
        for (int i = 0; i < products; ++i) _productIds.push_back(id());
        for (int i = 0; i < products; ++i) add("products", product(i));
        for (int i = 0; i < sales; ++i) {
            const QString saleId = id();
            add("sales", sale(saleId, i));
            for (int j = 0; j < 2 && moves > 0; ++j, --moves) add("stock_moves", stockMove(saleId));
        }
        return _text;
    }

  private:
    // Uniform integer in 0..n-1; n must be at least 1.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(_rng)); }

    QString id() {
        // UUIDv7 text: the time in fixed-width hexadecimal first, then random digits.
        _ms += 1 + pick(5000);
        // The clock has just moved forward 1 to 5000 ms, so ids come out in strictly rising time
        // order. The time is printed as 12 zero-padded hex digits and split 8 then 4.
        QString hex = QStringLiteral("%1").arg(_ms, 12, 16, QLatin1Char('0'));
        static const char digits[] = "0123456789abcdef";
        QString rest;
        for (int i = 0; i < 20; ++i) rest += QLatin1Char(digits[pick(16)]);
        // Groups of 8-4-4-4-12 characters, where the third group is the digit 7 followed by three
        // random digits; 36 characters in all.
        return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QStringLiteral("-7") + rest.left(3) +
               QLatin1Char('-') + rest.mid(3, 4) + QLatin1Char('-') + rest.mid(7, 12);
    }

    // Two to four random words, each followed by a blank, then a count from 1 to 5 and the
    // kilogram word; the 26 passed to pick matches the table's size.
    QString arabicName() {
        static const char* words[] = {"طماطم",  "بلدي",  "خيار", "جبنة",  "رومي",  "شاي",  "العروسة",
                                      "أرز",    "مصري",  "سكر",  "أبيض",  "زيت",   "عباد", "الشمس",
                                      "مكرونة", "لبن",   "كامل", "الدسم", "بيض",   "أحمر", "عيش",
                                      "فينو",   "صابون", "سائل", "مياه",  "معدنية"};
        QString name;
        for (int i = 0, n = 2 + pick(3); i < n; ++i)
            name += QString::fromUtf8(words[pick(26)]) + QLatin1Char(' ');
        return name + QString::number(1 + pick(5)) + QStringLiteral(" كجم");
    }

    // Thirteen digits: the fixed prefix "622" then ten random ones.
    QString barcode() {
        QString b = QStringLiteral("622");
        for (int i = 0; i < 10; ++i) b += QLatin1Char(char('0' + pick(10)));
        return b;
    }

    // Every product reads _ms after all product ids were drawn, so all products share one
    // updatedAt, with createdAt 100000000 ms earlier. Price runs from 500 to 50499, and cost is
    // 80% by integer division (a price of 1999 gives a cost of 1599).
    ValueMap product(int i) {
        const qint64 price = 500 + pick(50000);
        return ValueMap{
            {"id", _productIds[i]},
            {"name", arabicName()},
            {"barcode", barcode()},
            {"altBarcodes", ValueList{}},
            {"plu", pick(4) ? QString() : QString::number(10000 + i)},
            {"categoryId", QStringLiteral("cat-%1").arg(pick(20))},
            {"unit", pick(3) ? "piece" : "kg"},
            {"weighted", pick(3) == 0},
            {"price", price},
            {"cost", price * 8 / 10},
            {"taxRateBps", 0},
            {"minStock", 1000 * pick(10)},
            {"packSize", 0},
            {"cartonBarcode", ""},
            {"trackExpiry", false},
            {"shelfLifeDays", 0},
            {"active", true},
            {"trend", pick(10) == 0},
            {"supplierId", ""},
            {"note", ""},
            {"createdAt", _ms - 100000000},
            {"updatedAt", _ms},
        };
    }

    // One to six lines per sale, each with qty 1000, 2000 or 3000 and gross = qty * unitPrice /
    // 1000 (qty 2000 at unitPrice 1500 gives 3000). subtotal sums the gross amounts and also fills
    // total, paid and the single payment, so each sale balances. The number pads n to six digits
    // (n 7 gives "01-02-000007").
    ValueMap sale(const QString& saleId, int n) {
        ValueList lines;
        qint64 subtotal = 0;
        for (int i = 0, count = 1 + pick(6); i < count; ++i) {
            const QString& pid = _productIds[pick(int(_productIds.size()))];
            const qint64 qty = 1000 * (1 + pick(3));
            const qint64 unitPrice = 500 + pick(20000);
            const qint64 gross = qty * unitPrice / 1000;
            subtotal += gross;
            lines.append(Value(ValueMap{
                {"productId", pid},
                {"name", arabicName()},
                {"barcode", barcode()},
                {"unit", "piece"},
                {"weighted", false},
                {"qty", qty},
                {"unitPrice", unitPrice},
                {"gross", gross},
                {"discount", 0},
                {"net", gross},
                {"taxRateBps", 0},
                {"tax", 0},
                {"unitCost", unitPrice * 8 / 10},
            }));
        }
        ValueList payments{Value(ValueMap{{"method", pick(4) ? "cash" : "card"}, {"amount", subtotal}})};
        return ValueMap{
            {"id", saleId},
            {"no", QStringLiteral("01-02-%1").arg(n, 6, 10, QLatin1Char('0'))},
            {"kind", "sale"},
            {"ts", _ms},
            {"shiftId", "0193b5f0-1c2d-7e3f-8a9b-0c1d2e3f4a5b"},
            {"deviceId", "02"},
            {"cashierId", "u-1"},
            {"cashierName", "محمد"},
            {"customerId", ""},
            {"customerName", ""},
            {"lines", lines},
            {"payments", payments},
            {"subtotal", subtotal},
            {"invoiceDiscount", 0},
            {"tax", 0},
            {"rounding", 0},
            {"total", subtotal},
            {"paid", subtotal},
            {"change", 0},
            {"cost", subtotal * 8 / 10},
            {"pointsEarned", subtotal / 1000},
            {"refSaleId", ""},
            {"refSaleNo", ""},
            {"status", "done"},
            {"voidReason", ""},
            {"note", ""},
            {"printed", false},
        };
    }

    // A braced list is evaluated left to right, so id() advances _ms before "ts" reads it and the
    // move's timestamp matches the time inside its own id. qty runs from -1000 to -3000.
    ValueMap stockMove(const QString& saleId) {
        return ValueMap{{"id", id()},
                        {"productId", _productIds[pick(int(_productIds.size()))]},
                        {"qty", -1000 * (1 + pick(3))},
                        {"ts", _ms},
                        {"ref", saleId},
                        {"kind", "sale"}};
    }

    // Wraps the value in a record of the named store keyed by its "id" member, turns it into a
    // database row map and encodes it with the default codec. The result is written as one JSON
    // line plus a newline, the format the reader is timed on.
    void add(const char* store, const ValueMap& value) {
        const ImmutableMireldRecord r(QString::fromLatin1(store), value.value(u"id"), value);
        const QByteArray line =
            JsonWriter::write(mireldDefaultJsonEncodableCodec().encode(Value(r.toDatabaseRowMap())));
        _text.append(line.constData(), size_t(line.size()));
        _text.push_back('\n');
    }

    std::mt19937_64 _rng;
    qint64 _ms = 1730000000000;
    std::vector<QString> _productIds;
    std::string _text;
};

// A view into the padded file text: data points at the line's first byte and size excludes the
// newline. It stays valid only while that string is not reallocated.
struct Line {
    const char* data;
    std::size_t size;
};

// Visits every member of every value, keeping only counts: the floor a reader can reach.
struct PlainPass {
    // Sums key lengths, numbers, string lengths and flags, giving the visit a result the compiler
    // cannot discard.
    std::uint64_t sink = 0;

    // Recurses through objects and arrays and reads each scalar out in full: integers as int64,
    // and other numbers as double truncated to an integer. Every value is therefore parsed as a
    // full reader would parse it.
    void visit(simdjson::ondemand::value v) {
        switch (v.type().value()) {
            case simdjson::ondemand::json_type::object:
                for (auto field : v.get_object()) {
                    sink += field.unescaped_key().value().size();
                    visit(field.value());
                }
                break;
            case simdjson::ondemand::json_type::array:
                for (auto item : v.get_array()) visit(item.value());
                break;
            case simdjson::ondemand::json_type::number:
                if (v.is_integer().value())
                    sink += std::uint64_t(v.get_int64().value());
                else
                    sink += std::uint64_t(v.get_double().value());
                break;
            case simdjson::ondemand::json_type::string:
                sink += v.get_string().value().size();
                break;
            case simdjson::ondemand::json_type::boolean:
                sink += v.get_bool().value();
                break;
            case simdjson::ondemand::json_type::null:
                sink += v.is_null().value();
                break;
        }
    }
};

// Runs the callable for the given number of rounds and returns the fastest time in seconds; the
// first round always replaces the 1e9 start. Taking the minimum drops rounds slowed by other work
// on the machine.
template <typename F>
double bestSeconds(int rounds, F&& run) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
    }
    return best;
}

// glibc's bytes in allocated heap chunks plus bytes in mmapped blocks; callers take differences
// between two readings to measure what a step keeps.
std::size_t heapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

}  // namespace

int main() {
    // Freed heap stays with the process, so repeated rounds measure reading, not page faults.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // With the mmap threshold at 1 GiB, large blocks also come from the main heap rather than from
    // mappings unmapped on free.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // 4000 products, 25000 sales and 40000 stock moves make 69000 lines.
    std::string file = ShopLines(42).build(4000, 25000, 40000);
    const std::size_t fileBytes = file.size();
    // When the environment variable names a path, the text is written there before the padding is
    // added.
    if (const char* dump = std::getenv("TOVRA_BENCH_DUMP")) {
        if (FILE* f = std::fopen(dump, "wb")) {
            std::fwrite(file.data(), 1, file.size(), f);
            std::fclose(f);
        }
    }
    // The string is resized before the lines are cut, because the Line pointers would dangle if it
    // reallocated afterwards; the added bytes are zeros.
    file.resize(fileBytes + JsonReader::kPadding);  // the reader parses lines in place
    std::vector<Line> padded;
    {
        std::size_t start = 0;
        // Every line written by add ends in a newline, so find always hits one before fileBytes
        // and the loop stops exactly at fileBytes.
        while (start < fileBytes) {
            const std::size_t end = file.find('\n', start);
            padded.push_back({file.data() + start, end - start});
            start = end + 1;
        }
    }
    // Decimal megabytes, the unit of every MB/s figure printed.
    const double mb = double(fileBytes) / 1e6;
    std::printf(
        "shop-like lines: %zu lines, %.1f MB (products, sales with lines and payments, stock moves)\n",
        padded.size(), mb);

    simdjson::ondemand::parser parser;
    PlainPass plain;
    const double plainSec = bestSeconds(5, [&] {
        for (const Line& l : padded) {
            // The capacity is every byte from the line's start to the end of the padded string, so
            // the following lines and the trailing kPadding bytes act as this line's padding. For
            // the last line the capacity is size + 1 + kPadding.
            auto doc = parser.iterate(l.data, l.size, std::size_t(file.data() + file.size() - l.data));
            plain.visit(doc.get_value().value());
        }
    });
    // Keeps the sum, and so the whole pass, from being optimised away.
    benchmark::DoNotOptimize(plain.sink);

    // The reader keeps every decoded line, as an open database keeps its records; the values
    // are dropped between rounds, outside the timing.
    std::vector<Value> kept;
    // Reserved once, before any heap reading, and clear() keeps this capacity; the memory figures
    // below therefore count the values, not the vector's own buffer.
    kept.reserve(padded.size());
    // The first round pays for fresh pages from the kernel; later rounds reuse the heap the
    // previous one freed (kept from the kernel by the trim threshold set in main).
    double coldSec = 0;
    // Times five rounds of reading every line with the given codec, using a fresh reader each
    // round, and returns the best time. kept is cleared before the clock starts, so freeing the
    // previous round's values is not timed. coldSec comes only from round 0 of the first call, the
    // decoding run, because the zero check skips every later round.
    auto readAll = [&](const JsonEncodableCodec* codec) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            kept.clear();
            const auto t0 = std::chrono::steady_clock::now();
            JsonReader reader(codec);
            for (const Line& l : padded)
                kept.push_back(
                    reader.readPadded(l.data, l.size, std::size_t(file.data() + file.size() - l.data)));
            const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (round == 0 && coldSec == 0) coldSec = sec;
            best = std::min(best, sec);
        }
        // Leaves kept empty but with its capacity, ready for the memory measurement.
        kept.clear();
        return best;
    };
    const double readSec = readAll(&mireldDefaultJsonEncodableCodec());
    // A null codec selects the reader's raw JSON path, reported as "raw JSON only".
    const double rawSec = readAll(nullptr);
    // The same reading with each value dropped at once: allocation without fresh memory.
    const double dropSec = bestSeconds(5, [&] {
        JsonReader reader(&mireldDefaultJsonEncodableCodec());
        for (const Line& l : padded) {
            // v is destroyed at the end of each iteration, so the next line reuses the memory just
            // freed.
            Value v = reader.readPadded(l.data, l.size, std::size_t(file.data() + file.size() - l.data));
            benchmark::DoNotOptimize(v);
        }
    });

    // Memory of every decoded line kept.
    std::size_t withReader = 0;
    // Baseline taken with kept empty but already reserved.
    const std::size_t before = heapInUse();
    {
        JsonReader reader(&mireldDefaultJsonEncodableCodec());
        for (const Line& l : padded)
            kept.push_back(
                reader.readPadded(l.data, l.size, std::size_t(file.data() + file.size() - l.data)));
        // Read inside the block, while the reader and whatever it holds are still alive.
        withReader = heapInUse() - before;
    }
    // After the reader is destroyed, only the kept values remain above the baseline.
    const std::size_t valuesOnly = heapInUse() - before;

    const double plainMBs = mb / plainSec;
    // Each rate is file megabytes over the best time; the ratios divide by the plain pass rate, so
    // 0.50 means half its speed.
    const double readMBs = mb / readSec;
    std::printf("plain simdjson pass (visits every field, builds nothing): %8.1f MB/s\n", plainMBs);
    std::printf(
        "engine reader, decoding (Value per line):                %8.1f MB/s  = %.2f of the plain pass "
        "(target >= 0.33)\n",
        readMBs, readMBs / plainMBs);
    std::printf("engine reader, decoding, first round on fresh pages:     %8.1f MB/s\n", mb / coldSec);
    std::printf(
        "engine reader, raw JSON only:                            %8.1f MB/s  = %.2f of the plain pass\n",
        mb / rawSec, (mb / rawSec) / plainMBs);
    std::printf(
        "engine reader, decoding, each value dropped at once:     %8.1f MB/s  = %.2f of the plain pass\n",
        mb / dropSec, (mb / dropSec) / plainMBs);
    std::printf("decoded values held: %.1f MB = %.2f bytes per byte of file (target <= 3.0)\n",
                double(valuesOnly) / 1e6, double(valuesOnly) / double(fileBytes));
    std::printf("  while the reader's shared-text table is alive: %.2f bytes per byte of file\n",
                double(withReader) / double(fileBytes));
    // Keeps the decoded values alive and observable to the end, so building them cannot be
    // dropped.
    benchmark::DoNotOptimize(kept);
    return 0;
}
