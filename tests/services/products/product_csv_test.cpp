// The product file: cutting lines into cells, writing cells that survive a spreadsheet, the
// export byte for byte and its import back, a file of awkward lines, the refusals, a write
// that fails part way, and a large import written in chunks that ends exactly where the same
// file read line by line ends.
#include "services/products/product_csv.h"
#include "../shop_fixture.h"
#include "month_ledger_fault.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/percent.h"
#include "data/category.h"
#include "data/stock_move.h"
#include "services/products/product_csv_import.h"
// The benchmarks' file system without device flushes: the large import below is about what is
// written, not about waiting for the disk.
#include "../../../bench/support/no_flush_file_system.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

using data::Category;
using data::Product;
using mireld::ValueMap;
using services::ProductCsvImport;
using services::ProductCsvImporter;
using shoptest::SignalCount;
using Status = services::ProductCsvImport::Status;

using shoptest::u8;

// splitProductCsvLine treats comma, semicolon and tab alike as separators outside quotes, trims
// spaces around each cell and drops the quote characters themselves. Example: "x,\t,y" has three
// separators, so four cells: "x", the empty cell between comma and tab, the empty one between tab
// and comma, and "y".
TEST(ProductCsvSplit, CellsFollowTheQuotes) {
    struct Case {
        const char* line;
        QStringList cells;
    };
    // Inside quotes a doubled quote is one literal quote and separators are plain text; a quote
    // never closed keeps quoting on to the end of the line, and an empty line still yields one
    // empty cell.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"a;b\tc", {"a", "b", "c"}},
        {"\"a;b\tc\"", {"a;b\tc"}},
        {"ab\"c,d\"ef,g", {"abc,def", "g"}},  // a quote inside a cell still turns quoting on
        {"a,", {"a", ""}},
        {"", {""}},
        {"  x  , y ", {"x", "y"}},
        {"x,\t,y", {"x", "", "", "y"}},
        {"\"open, to the end", {"open, to the end"}},
        {"\"a\"\"", {"a\""}},
        {"\"\",,", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The whole list is compared, so the number of trailing empty cells matters: "a," must
        // give two cells.
        EXPECT_EQ(services::splitProductCsvLine(u8(c.line)), c.cells);
    }
}

// productCsvText quotes a cell holding a comma, semicolon, tab or quote, doubling the quotes
// inside; line breaks become single spaces; with guard on, a leading =, -, +, @ or apostrophe gets
// an apostrophe in front. The guard comes before quoting: "=a,b" becomes '=a,b and only then gains
// its quotes.
TEST(ProductCsvWrite, TextsTaxesAndTheirWayBack) {
    struct Text {
        const char* text;
        bool guard;
        const char* written;
    };
    const Text texts[] = {
        {"plain", true, "plain"},
        {"رز, أبيض", true, "\"رز, أبيض\""},
        {"a\"b", true, "\"a\"\"b\""},
        {"a;b", true, "\"a;b\""},
        {"a\tb", false, "\"a\tb\""},
        {"two\nlines\r\nhere\rend", true, "two lines here end"},
        {"=1+2", true, "'=1+2"},
        {"-5 off", true, "'-5 off"},
        {"+20", true, "'+20"},
        {"@me", true, "'@me"},
        {"'=x", true, "''=x"},
        {"=a,b", true, "\"'=a,b\""},
        {"=x", false, "=x"},
        {"it's", true, "it's"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        const QString written = services::productCsvText(u8(t.text), t.guard);
        EXPECT_EQ(written, u8(t.written));
        if (!t.guard) continue;
        // What the reader makes of it is the text itself, line breaks aside.
        QString back = services::productCsvUnguard(services::splitProductCsvLine(written).value(0));
        // The expected text flattens a CR LF pair to one space before lone CR or LF, as the writer
        // does: "two\nlines\r\nhere\rend" reads back as four words with single spaces.
        QString expected = u8(t.text).replace(QStringLiteral("\r\n"), " ").replace(u'\n', u' ').replace(u'\r', u' ');
        EXPECT_EQ(back, expected);
    }
    // The unguard strips an apostrophe only when a guarded character follows it: "'abc" and a lone
    // "'" come back unchanged, while "''=x" above loses exactly one.
    EXPECT_EQ(services::productCsvUnguard("'abc"), "'abc");
    EXPECT_EQ(services::productCsvUnguard("'"), "'");

    // productCsvTax turns basis points into a percent with at least one decimal and a second only
    // when the hundredths are non-zero: 1455 is "14.55", 1450 is "14.5", 1400 is "14.0", 5 is
    // "0.05", and a negative rate keeps its sign.
    const std::pair<qint64, const char*> taxes[] = {{1400, "14.0"}, {1455, "14.55"}, {0, "0.0"},
                                                    {1450, "14.5"}, {5, "0.05"},     {-150, "-1.5"}};
    for (const auto& [bps, text] : taxes) EXPECT_EQ(services::productCsvTax(bps), text) << bps;
}

TEST(ProductCsvWrite, NamesTemplateAndBytes) {
    // The export name is a fixed prefix plus the calendar day of the local time that
    // shoptest::cairo builds.
    EXPECT_EQ(services::productCsvExportName(shoptest::cairo("2026-03-05T23:30:00")),
              "tovra-products-2026-03-05.csv");
    EXPECT_EQ(services::productCsvTemplateName(), "tovra-products-template.csv");
    // Under Arabic the template is the header plus two sample rows, one counted with a barcode and
    // one weighed without.
    EXPECT_EQ(services::productCsvTemplate(),
              u8("الاسم,الباركود,سعر البيع,التكلفة,الكمية,الوحدة,التصنيف,الضريبة %\n"
                 "مكرونة 400 جم,6221234567890,20,16,50,piece,بقالة,0\n"
                 "جبنة رومي,,240,200,3.5,kg,ألبان,0\n"));
    // Switching to English changes the header, while the sample rows stay as they were; Arabic is
    // set back before the byte check.
    i18n::setAppLang("en");
    EXPECT_EQ(services::productCsvHeader(), "Name,Barcode,Selling price,Cost,Quantity,Unit,Category,Tax %");
    EXPECT_TRUE(services::productCsvTemplate().endsWith(u8("جبنة رومي,,240,200,3.5,kg,ألبان,0\n")));
    i18n::setAppLang("ar");
    // productCsvBytes prepends the three-byte UTF-8 mark and otherwise keeps the text, final
    // newline included.
    EXPECT_EQ(services::productCsvBytes("x\n"), QByteArray("\xEF\xBB\xBFx\n"));
}

// In each case decodeProductCsv yields either text or an error, not both: UTF-8 with or without
// its mark is taken, while bytes that are not UTF-8 and UTF-16 with or without a mark are refused.
TEST(ProductCsvFile, OnlyUtf8TextIsTaken) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool taken;
    };
    // Explicit lengths are needed because these arrays hold zero bytes, which would end a C string
    // early; every byte of utf16NoMark is valid UTF-8, zeros included, so its refusal rests on
    // more than byte validity.
    const QByteArray utf16le("\xFF\xFE" "a\0,\0b\0\n\0", 10);
    const QByteArray utf16NoMark("N\0a\0m\0e\0\n\0x\0\n\0", 14);
    const Case cases[] = {
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + u8("الاسم\nشاي,5\n").toUtf8(), true},
        {"UTF-8 without", u8("الاسم\nشاي,5\n").toUtf8(), true},
        {"Windows-1256", QByteArray("\xC7\xE1\xC7\xD3\xE3\n\xD4\xC7\xED,5\n"), false},
        {"UTF-16 with its mark", utf16le, false},
        {"UTF-16 without a mark", utf16NoMark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const services::CsvFileText read = services::decodeProductCsv(c.bytes);
        EXPECT_EQ(read.text.has_value(), c.taken);
        EXPECT_EQ(read.error.isEmpty(), c.taken);
    }
    // A file that cannot be opened gives no text either.
    EXPECT_FALSE(services::readProductCsvFile("/no/such/folder/products.csv").text.has_value());
}

// writeFileAtomically returns nullopt on success and a non-empty message on failure; on success
// the old content must be gone entirely.
TEST(ProductCsvFile, SavingReplacesWholeOrReportsWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.csv");
    {
        // The block closes the old file before the atomic write replaces it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new, so any tail left by a write without truncation
        // would fail the exact comparison below.
        old.write("an old export that must not survive\n");
    }
    EXPECT_EQ(services::writeFileAtomically(path, "new\n"), std::nullopt);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new\n");

    // A folder that cannot exist: its parent is a file.
    const std::optional<QString> error = services::writeFileAtomically(path + "/x.csv", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}

class ProductCsvTest : public shoptest::ShopFixture {
  protected:
    // Every test in this fixture runs in Arabic, so headers, category names and messages compared
    // below are the Arabic ones.
    void SetUp() override {
        ShopFixture::SetUp();
        i18n::setAppLang("ar");
    }
    // putCategory and setLevel write straight into the main database, not through the catalogue;
    // tests call _catalog->load() afterwards so it sees them. Levels are in thousandths of a unit:
    // 12000 is 12 and 3500 is 3.5.
    void putCategory(const Category& c) { putMain("categories", c.id, c.toMap()); }
    void setLevel(const QString& id, qint64 qty) { putMain("levels", id, ValueMap{{"id", id}, {"qty", qty}}); }
    // A new importer is made for each call with the fixture's catalogue, engine and actor, so
    // options of one call do not carry over to the next.
    ProductCsvImport importText(const QString& text, ProductCsvImporter::Options options = {}) {
        return ProductCsvImporter(*_catalog, *_engine, _actor, options).importText(text);
    }
    // byName scans every product and returns the first whose name matches exactly, or nullptr when
    // none does.
    const Product* byName(const QString& name) const {
        for (const auto& e : _catalog->products())
            if (e.value.name == name) return &e.value;
        return nullptr;
    }
    // moves reads the stock_moves rows of the ledger at the clock's current time and decodes each
    // one.
    QList<data::StockMove> moves() {
        QList<data::StockMove> out;
        for (const ValueMap& m : ledgerAll(_clock.nowMs(), "stock_moves")) out.append(data::StockMove::fromMap(m));
        return out;
    }
    QString header() const { return services::productCsvHeader(); }

    // The actor's name is what each booked move and audit row carries as its user.
    const services::Actor _actor{"u1", u8("سارة")};
};

TEST_F(ProductCsvTest, ExportIsExactAndImportsBackUnchanged) {
    putCategory(Category{.id = "c1", .name = u8("ألبان"), .sort = 0});
    putCategory(Category{.id = "c2", .name = u8("خضار, فاكهة"), .sort = 1});
    // The products cover each export path: quotes and a comma in a name, a weighed product with a
    // scale code, a formula-like name, an inactive one, kg without the weighed flag, weighed with
    // an empty unit, and a category id no category has.
    const Product products[] = {
        {.id = "a", .name = u8("جبنة \"رومي\", قديمة"), .barcode = "6221", .categoryId = "c1",
         .price = 24000, .cost = 20000, .taxRateBps = 1455},
        {.id = "b", .name = u8("طماطم"), .plu = "00001", .categoryId = "c2", .unit = "kg", .weighted = true,
         .price = 1250, .cost = 900},
        {.id = "c", .name = "=SUM(A1)", .barcode = "6223", .unit = "pack", .price = 500, .taxRateBps = 1400},
        {.id = "d", .name = u8("موقوف"), .barcode = "6224", .price = 100, .active = false},
        {.id = "e", .name = u8("دقيق سايب"), .barcode = "6225", .unit = "kg", .price = 1800, .cost = 1500},
        {.id = "f", .name = u8("لحمة"), .barcode = "6226", .plu = "00002", .weighted = true, .price = 40000},
        {.id = "g", .name = u8("ورق; سوليفان"), .barcode = "6227", .categoryId = "gone", .price = 100},
    };
    for (const Product& p : products) putMain("products", p.id, p.toMap());
    setLevel("a", 12000);
    setLevel("b", 3500);
    setLevel("c", -2000);
    setLevel("f", 1250);
    _catalog->load();

    // The second argument allows cost cells. Six of seven rows are written: the inactive product d
    // is left out.
    const services::ProductCsvExport exported = services::exportProductCsv(*_catalog, true);
    EXPECT_EQ(exported.count, 6);
    // Money is in hundredths (24000 gives 240.00); counted quantities print whole (12000 gives 12,
    // -2000 gives -2), weighed ones with three decimals (3500 gives 3.500); an empty unit is
    // written piece, an unknown category an empty cell, a zero rate 0.0, and c's name gains its
    // apostrophe.
    const QString expected = u8(
        "الاسم,الباركود,سعر البيع,التكلفة,الكمية,الوحدة,التصنيف,الضريبة %\n"
        "\"جبنة \"\"رومي\"\", قديمة\",6221,240.00,200.00,12,piece,ألبان,14.55\n"
        "طماطم,,12.50,9.00,3.500,kg,\"خضار, فاكهة\",0.0\n"
        "'=SUM(A1),6223,5.00,0.00,-2,pack,,14.0\n"
        "دقيق سايب,6225,18.00,15.00,0,kg,,0.0\n"
        "لحمة,6226,400.00,0.00,1.250,piece,,0.0\n"
        "\"ورق; سوليفان\",6227,1.00,0.00,0,piece,,0.0\n");
    EXPECT_EQ(exported.text, expected);
    // The bytes carry the UTF-8 mark, LF line ends only and a final newline.
    const QByteArray bytes = services::productCsvBytes(exported.text);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith('\n'));

    // Without the right to see costs the cost cells stay empty.
    const QString noCost = services::exportProductCsv(*_catalog, false).text;
    EXPECT_TRUE(noCost.contains(u8(",6221,240.00,,12,piece,")));
    EXPECT_FALSE(noCost.contains("200.00"));

    SignalCount changes(_catalog.get(), &services::Catalog::changed);
    // The export read back: rows are found by barcode, and b, which has none, by name. No opening
    // stock is booked since no product is new, and d stays as it was because it was never in the
    // file.
    const ProductCsvImport back = importText(*services::decodeProductCsv(bytes).text);
    EXPECT_EQ(back.status, Status::Imported);
    EXPECT_EQ(back.count, 6);
    EXPECT_EQ(back.ownedElsewhere, 0);
    EXPECT_EQ(_catalog->products().size(), 7);
    EXPECT_EQ(_catalog->categories().size(), 2);
    EXPECT_TRUE(moves().isEmpty());
    EXPECT_EQ(changes.count(), 1);  // one chunk: e and f changed

    const auto& held = _catalog->products();
    // a and b come back equal field by field, quotes, comma and the 14.55 rate included.
    EXPECT_EQ(held.value("a"), products[0]);
    EXPECT_EQ(held.value("b"), products[1]);
    EXPECT_EQ(held.value("c").name, "=SUM(A1)");
    EXPECT_EQ(held.value("c").updatedAt, 0);  // left as it was: not written again
    EXPECT_TRUE(held.value("e").weighted);    // kg makes it weighed, with a scale code
    EXPECT_EQ(held.value("e").plu.size(), 5);
    EXPECT_FALSE(held.value("f").weighted);   // another unit makes it counted
    // An empty category cell leaves a product's category as it was, even an id no category has.
    EXPECT_EQ(held.value("g").categoryId, "gone");
    // The negative level is untouched: the import sets no stock for a product that already exists.
    EXPECT_EQ(_catalog->levelOf("c"), -2000);
}

TEST_F(ProductCsvTest, AwkwardLinesEachReadTheirWay) {
    // tea has an extra barcode 999 and a carton barcode 888; the lines below that use those codes
    // are counted as owned elsewhere and import nothing.
    Product tea{.id = "x", .name = u8("شاي العروسة"), .barcode = "111", .altBarcodes = {"999"},
                .price = 1000, .cost = 800, .packSize = 12000, .cartonBarcode = "888"};
    Product sugar{.id = "y", .name = u8("سكر"), .price = 2000};
    putMain("products", tea.id, tea.toMap());
    putMain("products", sugar.id, sugar.toMap());
    setLevel("x", 5000);
    _catalog->load();

    // Traced: the first line is the header whatever it says; blank and whitespace-only lines are
    // skipped, as is the line with no name; a name alone finds sugar by name; 999 and 888 are
    // owned elsewhere; 555 is a new sugar; the last line, in Arabic-Indic digits, finds tea again.
    // That makes nine counted lines.
    const QString text = u8("\xEF\xBB\xBFاي حاجة في الأول\r\n"
                            "\r\n"
                            "شاي العروسة\xEF\xBB\xBF,111,12,-3,7,,,14.55\r\n"
                            ",222,5,5\n"
                            "   \n"
                            "سكر\n"
                            "عيش,333,abc,xyz,-2,KG,مخبوزات,bad\n"
                            "بسكويت,444,7.50,6,10,piece,مخبوزات,\"14,5\"\n"
                            "لحمة,,300,250,2.5,kg,لحوم,0\n"
                            "تفاح,999,10,8,3\n"
                            "برتقال,888,10\n"
                            "سكر,555,30\n"
                            "'=cmd,666,1,,,,'@cat,0\n"
                            "جبنة,777,-5\n"
                            "شاي جديد,١١١,13");
    const ProductCsvImport r = importText(text);
    EXPECT_EQ(r.status, Status::Imported);
    EXPECT_EQ(r.count, 9);
    EXPECT_EQ(r.ownedElsewhere, 2);

    const Product x = _catalog->products().value("x");
    EXPECT_EQ(x.name, u8("شاي جديد"));  // found again by its barcode, in Arabic-Indic digits
    EXPECT_EQ(x.price, 1300);
    EXPECT_EQ(x.cost, 800);  // a negative cost is unreadable
    // The rate comes from the first tea line; the last line has no tax cell, so it stays.
    EXPECT_EQ(x.taxRateBps, 1455);
    // The extra code is kept although a line named it.
    EXPECT_EQ(x.altBarcodes, QStringList{"999"});
    EXPECT_EQ(_catalog->levelOf("x"), 5000);  // an existing product's stock is never changed
    // The name-only line matched sugar and, with no other cells, left it equal to what was stored.
    EXPECT_EQ(_catalog->products().value("y"), sugar);

    const Product* bread = byName(u8("عيش"));
    ASSERT_TRUE(bread);
    // On the line with 333 an unreadable price and cost leave a new product at zero, KG is kept as
    // written but does not make it weighed, an unreadable tax gives zero, and -2 books an opening
    // of -2000.
    EXPECT_EQ(bread->price, 0);
    EXPECT_EQ(bread->unit, "KG");
    EXPECT_FALSE(bread->weighted);
    EXPECT_EQ(bread->taxRateBps, 0);
    EXPECT_EQ(_catalog->levelOf(bread->id), -2000);
    const Product* biscuit = byName(u8("بسكويت"));
    ASSERT_TRUE(biscuit);
    EXPECT_EQ(biscuit->categoryId, bread->categoryId);  // named twice, created once
    // "14,5" in quotes reads with a comma as the decimal point: 1450. The price 7.50 gives 750.
    EXPECT_EQ(biscuit->taxRateBps, 1450);
    EXPECT_EQ(biscuit->price, 750);
    const Product* meat = byName(u8("لحمة"));
    ASSERT_TRUE(meat);
    // kg makes the product weighed with a five-character scale code, and 2.5 opens its stock at
    // 2500.
    EXPECT_TRUE(meat->weighted);
    EXPECT_EQ(meat->plu.size(), 5);
    EXPECT_EQ(_catalog->levelOf(meat->id), 2500);
    EXPECT_FALSE(byName(u8("تفاح")));
    EXPECT_FALSE(byName(u8("برتقال")));
    int sugars = 0;
    for (const auto& e : _catalog->products()) sugars += e.value.name == u8("سكر");
    EXPECT_EQ(sugars, 2);  // a barcode no product has makes a new one whatever its name
    const Product* formula = byName("=cmd");
    ASSERT_TRUE(formula);
    // Both the name and the category cell lose their guarding apostrophe.
    EXPECT_EQ(_catalog->categories().value(formula->categoryId).name, "@cat");
    const Product* cheese = byName(u8("جبنة"));
    ASSERT_TRUE(cheese);
    // A negative price is unreadable, leaving the new product at zero.
    EXPECT_EQ(cheese->price, 0);

    QStringList categories;
    // Created categories all take one colour and sorts in order of first appearance: the one on
    // the line with 333 first, then the one on the meat line, then @cat at sort 2.
    for (const data::Category& c : _catalog->categoryList()) {
        categories.append(c.name);
        EXPECT_EQ(c.color, 0xFF0F766E);
    }
    EXPECT_EQ(categories, (QStringList{u8("مخبوزات"), u8("لحوم"), "@cat"}));
    EXPECT_EQ(_catalog->categoryList().at(2).sort, 2);

    // Three openings are booked: the lines with 333 (-2), 444 (10) and the meat line (2.5); every
    // other line was an existing product or had no quantity.
    const QList<data::StockMove> booked = moves();
    ASSERT_EQ(booked.size(), 3);
    for (const data::StockMove& m : booked) {
        EXPECT_EQ(m.reason, u8("رصيد افتتاحي"));
        EXPECT_EQ(m.userName, u8("سارة"));
        EXPECT_EQ(m.type, "adjust");
    }
}

// Input with no data row under the header is refused as Empty and writes nothing; the first
// non-blank line is taken as the header even when it is just text.
TEST_F(ProductCsvTest, RefusalsWriteNothing) {
    const char* empties[] = {"", "\n\n   \n", "header only\n", "\xEF\xBB\xBFheader\r\n\r\n  \r\n"};
    for (const char* text : empties) {
        SCOPED_TRACE(text);
        EXPECT_EQ(importText(u8(text)).status, Status::Empty);
    }
    EXPECT_TRUE(_catalog->products().isEmpty());
    // Neither the catalogue nor the main database's products table gains a row.
    EXPECT_TRUE(mainAll("products").isEmpty());
}

// With withCost off the importer ignores the cost cell: an existing product keeps its cost while
// its price is still updated, and a new product starts at cost 0.
TEST_F(ProductCsvTest, CostsStayForAUserWhoCannotSeeThem) {
    Product rice{.id = "r", .name = u8("رز"), .barcode = "1", .price = 100, .cost = 70};
    addProduct(rice);
    // Header plus two lines, both with cost 9; the first matches rice by barcode 1.
    const ProductCsvImport r = importText(header() + u8("\nرز,1,2,9\nفول,2,3,9\n"), {.withCost = false});
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(_catalog->products().value("r").cost, 70);
    EXPECT_EQ(_catalog->products().value("r").price, 200);
    ASSERT_TRUE(byName(u8("فول")));
    EXPECT_EQ(byName(u8("فول"))->cost, 0);
    // The new product's cost is missing, and said so for the owner to complete.
    EXPECT_EQ(r.costMissing, QStringList{u8("فول")});
    // With default options the cost cell is read, so nothing is reported missing.
    EXPECT_TRUE(importText(header() + u8("\nعدس,3,3,9\n")).costMissing.isEmpty());
}

// The tax cell is read as every form reads a rate, exactly; a sign or an exponent is
// unreadable and the rate stays as it was.
TEST_F(ProductCsvTest, TaxCellsReadExactlyAsTheFormsReadThem) {
    addProduct(Product{.id = "t", .name = u8("شاي"), .barcode = "7", .price = 100, .taxRateBps = 1400});
    struct Case {
        const char* cell;
        qint64 bps;
    };
    // Each cell is read as a percent into basis points: 1.005 rounds to 101, 2.3 is 230, a quoted
    // comma decimal and Arabic-Indic digits with the Arabic decimal sign read too, while a cell
    // that cannot be read, or an empty one, leaves 1400.
    const Case cases[] = {{"1.005", 101}, {"2.3", 230}, {"\"14,5\"", 1450}, {"٢٫٥", 250},
                          {"-14", 1400},  {"1e2", 1400}, {"+5", 1400},      {"", 1400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // The product is put back each time so every case starts at 1400.
        addProduct(Product{.id = "t", .name = u8("شاي"), .barcode = "7", .price = 100, .taxRateBps = 1400});
        // The line matches by barcode 7 and leaves every cell but price and tax empty.
        const ProductCsvImport r = importText(header() + u8("\nشاي,7,1,,,,,") + u8(c.cell) + u'\n');
        EXPECT_EQ(r.status, Status::Imported);
        EXPECT_EQ(_catalog->products().value("t").taxRateBps, c.bps);
    }
}

// A chunk whose opening stocks cannot be booked after its products were written: the import
// stops naming those products, and the same file imported again books their stock, once.
TEST_F(ProductCsvTest, OpeningStocksNotBookedAreNamedAndTheSameFileBooksThem) {
    // Three new products, two with opening quantities (5 and -3) and one without.
    const QString text = header() + u8("\nأ,1,1,,5\nب,2,1,,-3\nج,3,1\n");
    // The fault comes from monthLedgerFault for the current time; the products are still written
    // and only their openings fail.
    _fs.add(tovra::testing::monthLedgerFault(_clock.nowMs()));
    const ProductCsvImport failed = importText(text);
    EXPECT_EQ(failed.status, Status::Failed);
    // All three products count as written although the status is Failed, and stockMissing names
    // exactly the two with a quantity.
    EXPECT_EQ(failed.count, 3);
    EXPECT_EQ(failed.stockMissing, (QStringList{u8("أ"), u8("ب")}));
    EXPECT_TRUE(failed.error.startsWith(u8("الرصيد الافتتاحي ما اتسجلش"))) << failed.error.toStdString();
    ASSERT_TRUE(byName(u8("أ")));
    // A level of zero shows that nothing was booked.
    EXPECT_EQ(_catalog->levelOf(byName(u8("أ"))->id), 0);
    _fs.clear();

    // What was owed outlives a restart.
    restart();
    // The second import finds the three products by barcode, so none is new, yet the openings owed
    // from the failed run are booked, and openings_owed is left empty.
    const ProductCsvImport again = importText(text);
    EXPECT_EQ(again.status, Status::Imported);
    EXPECT_EQ(_catalog->products().size(), 3);
    EXPECT_EQ(_catalog->levelOf(byName(u8("أ"))->id), 5000);
    EXPECT_EQ(_catalog->levelOf(byName(u8("ب"))->id), -3000);
    EXPECT_EQ(moves().size(), 2);
    EXPECT_TRUE(mainAll("openings_owed").isEmpty());

    // A third import owes nothing and books nothing more.
    EXPECT_EQ(importText(text).status, Status::Imported);
    EXPECT_EQ(moves().size(), 2);  // booked once
    EXPECT_EQ(_catalog->levelOf(byName(u8("أ"))->id), 5000);
}

// A stock posting that reached the ledger but was not applied is booked by the engine (at the
// next start, or its retry once the disk has room): importing the same file again, with or
// without a start in between that could not finish it, books it no second time.
TEST_F(ProductCsvTest, OpeningStocksWrittenButNotAppliedAreNotOwed) {
    struct Case {
        const char* name;
        const char* product;
        const char* line;  // the product, new, with an opening stock of 5
        bool startBetween;
    };
    const Case cases[] = {
        {"no start in between", "أ", "\nأ,11,1,,5\n", false},
        {"a start on a full disk in between", "ب", "\nب,12,1,,5\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = header() + u8(c.line);
        // The main database refuses the effects once, right after the ledger commit.
        _engine->setStepHook([this](services::PostingStep step, const QString&) {
            // The hook runs at each posting step; only at LedgerCommitted does it add an append
            // fault on main.db, so the posting stands in the ledger but its effect on the main
            // database is not applied.
            if (step != services::PostingStep::LedgerCommitted) return;
            platform::Fault apply;
            apply.op = platform::FileOp::Append;
            apply.pathEndsWith = "main.db";
            _fs.add(apply);
        });
        const ProductCsvImport failed = importText(text);
        // The hook is cleared right after, so later postings in this case run without it.
        _engine->setStepHook({});
        EXPECT_EQ(failed.status, Status::Failed);
        // No product is named as missing stock and nothing is owed: the ledger already holds the
        // posting, so booking it again would count it twice.
        EXPECT_TRUE(failed.stockMissing.isEmpty());
        // Said as every posting stored whose completion waits is said.
        EXPECT_TRUE(failed.error.startsWith(u8("اتسجلت ولسه ما اكتملتش ("))) << failed.error.toStdString();
        EXPECT_TRUE(
            failed.error.endsWith(u8("): هتكمل لوحدها مع العملية الجاية لما الديسك يشتغل، متدخلهاش تاني")))
            << failed.error.toStdString();
        EXPECT_TRUE(mainAll("openings_owed").isEmpty());
        // In the second case a restart finds the disk full, so the engine's recovery at init fails
        // and reports a problem; the disk is then freed and the clock moved by the retry interval.
        if (c.startBetween) {
            restart();
            _fs.fillDisk();
            _engine->init();
            ASSERT_FALSE(_engine->recoveryProblem().isEmpty());
            _fs.clear();
            _clock.advance(services::Engine::kRecoveryRetryMs);
        }
        // The second import finds the product by barcode and books no opening of its own.
        EXPECT_EQ(importText(text).status, Status::Imported);
        // After a restart and init the stored posting is complete: the product shows 5000 and
        // exactly one move.
        restart();
        _engine->init();
        ASSERT_TRUE(byName(u8(c.product)));
        const QString id = byName(u8(c.product))->id;
        EXPECT_EQ(_catalog->levelOf(id), 5000);
        const QList<data::StockMove> booked = moves();
        EXPECT_EQ(std::count_if(booked.begin(), booked.end(), [&](const data::StockMove& m) { return m.productId == id; }),
                  1);
    }
}

// Every line is held to the product rule: a price past what the counter takes ends the import
// there, naming the line, with the lines before it written.
TEST_F(ProductCsvTest, ALineTheProductRuleRefusesStopsTheImportThere) {
    // The second line's price cell holds a barcode-sized number, far above the limit the error
    // names, so the import stops there: the first line is written with its opening move and the
    // third is never reached.
    const QString text = header() + u8("\nأ,1,1,,5\nب,2,6221000000011\nج,3,1\n");
    const ProductCsvImport r = importText(text);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.count, 1);
    // The error names the line's product and the limit.
    EXPECT_EQ(r.error, u8("«ب»: المبلغ أكبر من المسموح (10,000,000.00)"));
    EXPECT_TRUE(byName(u8("أ")));
    EXPECT_FALSE(byName(u8("ب")));
    EXPECT_EQ(moves().size(), 1);
}

TEST_F(ProductCsvTest, AFailedWriteSaysHowManyLinesWereWritten) {
    QString text = header() + u'\n';
    // Five lines P1 to P5, each with barcode equal to its number and price 1.
    for (int i = 1; i <= 5; ++i) text += QStringLiteral("P%1,%1,1\n").arg(i);
    // The third write of the main database (the third chunk of two lines) fails.
    platform::Fault fault;
    fault.op = platform::FileOp::Append;
    fault.nth = 3;
    fault.pathEndsWith = "main.db";
    _fs.add(fault);
    // Chunks of two are P1 and P2, P3 and P4, then P5 alone; the failing write is the one for P5,
    // so four lines count as written.
    const ProductCsvImport r = importText(text, {.chunkLines = 2});
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.count, 4);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(_catalog->products().size(), 4);
    EXPECT_TRUE(byName("P4"));
    EXPECT_FALSE(byName("P5"));
}

TEST_F(ProductCsvTest, ANameTheCatalogueRefusesStopsTheImportThere) {
    // A name one character past the catalogue's limit.
    const QString tooLong(services::Catalog::kMaxNameLength + 1, u'x');
    // Lines: one with an opening of 5, one without, the long name with 5, then one more. The first
    // two are written, with one move; the long name stops the import, so neither it nor the line
    // after is written.
    const QString text = header() + u8("\nأ,1,1,,5\nب,2,1\n") + tooLong + u8(",3,1,,5\nج,4,1\n");
    const ProductCsvImport r = importText(text);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(r.error.contains(u8("طويل")));
    EXPECT_EQ(_catalog->products().size(), 2);
    EXPECT_EQ(moves().size(), 1);
    // A category name past the limit fails the import too, and no category is created.
    const QString longCategory = header() + u8("\nد,5,1,,,,") + tooLong + u'\n';
    EXPECT_EQ(importText(longCategory).status, Status::Failed);
    EXPECT_TRUE(_catalog->categories().isEmpty());
}

// The Part's reading of a file, one line at a time, each written at once (with the same sound
// readings of money, quantities and barcodes owned by other products as the chunked import).
int importLineByLine(services::Catalog& catalog, services::Engine& engine, const services::Actor& actor,
                     const QString& text) {
    // Every byte order mark is removed from the whole text, a trailing CR dropped from each line
    // and blank lines skipped; lines[0] is the header.
    QStringList lines;
    for (QString line : QString(text).remove(QChar(0xFEFF)).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.trimmed().isEmpty()) lines.append(line);
    }
    int count = 0;
    // A money cell counts only when it parses and is not negative; otherwise the field keeps its
    // value.
    const auto money = [](const QString& cell) {
        const auto v = core::parseMoney(cell);
        return v && *v >= 0 ? v : std::nullopt;
    };
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = services::splitProductCsvLine(lines[i]);
        const QString name = services::productCsvUnguard(cells[0]);
        // A line with no name is skipped and not counted.
        if (name.isEmpty()) continue;
        const QString barcode = cells.size() > 1 ? core::toWesternDigits(cells[1]) : QString();
        std::optional<Product> found;
        // Without a barcode a product is matched by trimmed name, with one by its main barcode;
        // the loop does not stop, so with several matches the last in catalogue order wins.
        for (const auto& e : catalog.products())
            if (barcode.isEmpty() ? e.value.name.trimmed() == name : e.value.barcode == barcode) found = e.value;
        // A barcode the index holds while no product has it as main barcode skips the line
        // uncounted.
        if (!found && !barcode.isEmpty() && catalog.barcodeIndex().contains(barcode)) continue;
        const bool created = !found;
        Product p = found ? *found : catalog.newProduct(name);
        p.name = name;
        if (!barcode.isEmpty()) p.barcode = barcode;
        if (cells.size() >= 3)
            if (const auto v = money(cells[2])) p.price = *v;
        if (cells.size() >= 4)
            if (const auto v = money(cells[3])) p.cost = *v;
        // A non-empty unit replaces the unit, and the product is weighed only when it is exactly
        // kg; an empty cell leaves both alone.
        if (cells.size() >= 6 && !cells[5].isEmpty()) {
            p.unit = cells[5];
            p.weighted = cells[5] == u"kg";
        }
        // Categories are matched by exact name; a new one gets a uuidV7 id and a sort equal to the
        // number of categories already present.
        if (cells.size() >= 7 && !cells[6].isEmpty()) {
            const QString catName = services::productCsvUnguard(cells[6]);
            QString id;
            for (const auto& e : catalog.categories())
                if (e.value.name == catName) id = e.key;
            if (id.isEmpty()) {
                id = core::uuidV7();
                catalog.saveCategory(Category{.id = id, .name = catName, .sort = catalog.categories().size()});
            }
            p.categoryId = id;
        }
        // A tax cell parsePercent cannot read leaves the rate as it was.
        if (cells.size() >= 8)
            if (const auto tax = core::parsePercent(cells[7])) p.taxRateBps = *tax;
        // A weighed product without a scale code gets the next one before it is saved.
        if (p.weighted && p.plu.isEmpty()) p.plu = catalog.nextPlu();
        // The saved product is kept, since the opening below posts against it.
        p = catalog.saveProduct(p);
        // Only a created product gets an opening: the sign is taken off before parseQty and put
        // back, an unreadable cell counts as zero, and zero books nothing.
        if (created && cells.size() >= 5) {
            QString q = cells[4];
            const bool negative = q.startsWith(u'-');
            const qint64 qty = core::parseQty(negative ? q.mid(1) : q).value_or(0);
            if (qty != 0) engine.adjustStock(actor, p, u8("رصيد افتتاحي"), negative ? -qty : qty);
        }
        ++count;
    }
    return count;
}

TEST_F(ProductCsvTest, ALargeFileInChunksEndsAsLineByLine) {
    // 10,000 lines in chunks of 500 make 20 chunks.
    constexpr int kLines = 10'000;
    constexpr int kChunk = 500;
    // A shop with some products and categories, then a file that adds, updates by barcode and
    // by name, renames, reuses and creates categories, weighs, and names other products' codes.
    const auto seed = [&] {
        // Five categories cat0 to cat4; 200 products whose names repeat from the 150th on, every
        // third without a main barcode, each with an extra code 8 followed by its number, category
        // ids up to c5, which no category has, and every 17th inactive.
        for (int c = 0; c < 5; ++c)
            putCategory(Category{.id = QStringLiteral("c%1").arg(c), .name = QStringLiteral("cat%1").arg(c), .sort = c});
        for (int i = 0; i < 200; ++i) {
            Product p{.id = QStringLiteral("s%1").arg(i, 3, 10, QChar(u'0')),
                      .name = QStringLiteral("name%1").arg(i % 150),
                      .barcode = i % 3 ? QStringLiteral("7%1").arg(i) : QString(),
                      .altBarcodes = {QStringLiteral("8%1").arg(i)},
                      .categoryId = QStringLiteral("c%1").arg(i % 6),
                      .price = 100 + i,
                      .active = i % 17 != 0};
            putMain("products", p.id, p.toMap());
        }
        _catalog->load();
    };
    // The seed is fixed and the text is built once, so both runs read the same file.
    QRandomGenerator rng(35);
    QString text = header() + u'\n';
    const char* units[] = {"piece", "kg", "pack", "", "KG"};
    for (int i = 0; i < kLines; ++i) {
        const int kind = int(rng.bounded(100));
        QString barcode;
        // Of 100 kinds, 45 take a 9-code from 6000 values, 15 a shop 7-code, which for every third
        // shop product matches no main barcode, 3 another product's extra 8-code, and the rest no
        // barcode, matched by name.
        if (kind < 45)
            barcode = QStringLiteral("9%1").arg(rng.bounded(6000));  // new, then found again
        else if (kind < 60)
            barcode = QStringLiteral("7%1").arg(rng.bounded(200));  // a product of the shop (or none)
        else if (kind < 63)
            barcode = QStringLiteral("8%1").arg(rng.bounded(200));  // another product's extra code
        // From 97 up the name is empty, so those lines are skipped.
        const QString name = kind >= 97 ? QString() : QStringLiteral("name%1").arg(rng.bounded(400));
        // Price 0.00 to 49.99; cost usually 0 to 299 but one time in ten -1, which is unreadable;
        // quantity empty three times in four, else -2 to 17; one of five units, empty and KG among
        // them; a category two times in three from cat0 to cat11, so cat5 upward are created; a
        // rate 0 to 14.99.
        text += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\n")
                    .arg(name, barcode, QString::number(rng.bounded(5000) / 100.0, 'f', 2),
                         rng.bounded(10) ? QString::number(rng.bounded(300)) : QStringLiteral("-1"),
                         rng.bounded(4) ? QString() : QString::number(int(rng.bounded(20)) - 2),
                         QString::fromLatin1(units[rng.bounded(5)]),
                         rng.bounded(3) ? QStringLiteral("cat%1").arg(rng.bounded(12)) : QString(),
                         QString::number(rng.bounded(1500) / 100.0));
    }

    // Both runs start from a fresh folder written without device flushes.
    benchsupport::NoFlushFileSystem noFlush(platform::FileSystem::standard());
    // freshShop closes the shop, deletes its data folder, reopens it over the no-flush file system
    // and seeds it, so both runs start from the same shop.
    const auto freshShop = [&] {
        closeShop();
        ASSERT_TRUE(QDir(_tmp.path() + "/data").removeRecursively());
        _factory = std::make_unique<mireld::DatabaseFactoryIo>(noFlush);
        openShop();
        seed();
    };
    freshShop();
    // The line-by-line reader runs first, and its count is what the chunked import must report.
    const int expectedCount = importLineByLine(*_catalog, *_engine, _actor, text);
    // Ids are left out and each product's category appears by name, since categories created on
    // import get new ids in each run; each product's fields, flags and level, each category's
    // colour and sort, every move and the number of stock_adjust audits are recorded.
    const auto snapshot = [&] {
        QStringList out;
        for (const auto& e : _catalog->products()) {
            const Product& p = e.value;
            out.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                           .arg(p.name, p.barcode, QString::number(p.price), QString::number(p.cost), p.unit,
                                QString::number(p.weighted), _catalog->categories().value(p.categoryId).name,
                                QString::number(p.taxRateBps), p.plu) +
                       QStringLiteral("|%1|%2").arg(p.active).arg(_catalog->levelOf(p.id)));
        }
        for (const data::Category& c : _catalog->categoryList())
            out.append(QStringLiteral("%1|%2|%3").arg(c.name).arg(c.color).arg(c.sort));
        for (const ValueMap& m : ledgerAll(_clock.nowMs(), "stock_moves")) {
            const data::StockMove move = data::StockMove::fromMap(m);
            out.append(QStringLiteral("move %1|%2|%3").arg(move.productName).arg(move.qty).arg(move.reason));
        }
        int audits = 0;
        for (const QString& action : auditActions(_clock.nowMs())) audits += action == u"stock_adjust";
        out.append(QStringLiteral("audits %1").arg(audits));
        return out;
    };
    QStringList expected = snapshot();

    freshShop();
    SignalCount changes(_catalog.get(), &services::Catalog::changed);
    const ProductCsvImport r = importText(text, {.chunkLines = kChunk});
    EXPECT_EQ(r.status, Status::Imported);
    EXPECT_EQ(r.count, expectedCount);
    // The lines naming other products' extra codes make this positive.
    EXPECT_GT(r.ownedElsewhere, 0);
    QStringList got = snapshot();
    // Moves of one millisecond are keyed in no particular order.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // The screens hear of each chunk (its products, then its opening stocks), not of each line.
    EXPECT_LE(changes.count(), 2 * (kLines / kChunk + 1));
    closeShop();  // before the file system it writes through goes
}

// adjustStock with a list drops zero entries; a list with nothing left posts nothing and emits no
// change.
TEST_F(ProductCsvTest, BatchStockCorrectionWritesWhatSingleOnesWould) {
    Product a = shoptest::product("A", 1000, 600);
    Product b = shoptest::product("B", 2000, 900);
    // B is weighed, so its quantities print with three decimals in the audit.
    b.weighted = true;
    addProduct(a);
    addProduct(b);
    const QString reason = u8("رصيد افتتاحي");

    SignalCount engineChanges(_engine.get(), &services::Engine::changed);
    SignalCount catalogChanges(_catalog.get(), &services::Catalog::changed);
    _engine->adjustStock(_actor, QList<services::StockAdjustment>{{a, 0, reason}});
    _engine->adjustStock(_actor, QList<services::StockAdjustment>{});
    EXPECT_EQ(engineChanges.count(), 0);
    EXPECT_TRUE(moves().isEmpty());

    // Four entries, one of them zero: one posting and one signal each from engine and catalogue; A
    // ends at 3000 - 500 = 2500, B at -1250, and the main database's levels row agrees.
    _engine->adjustStock(_actor, {{a, 3000, reason}, {b, 0, reason}, {b, -1250, reason}, {a, -500, reason}});
    EXPECT_EQ(engineChanges.count(), 1);
    EXPECT_EQ(catalogChanges.count(), 1);
    EXPECT_EQ(_catalog->levelOf("A"), 2500);
    EXPECT_EQ(_catalog->levelOf("B"), -1250);
    EXPECT_EQ(mainGet("levels", "B").value_or(ValueMap()).value(u"qty").asInt(), -1250);

    QStringList got;
    // Each move carries the product's cost as unit cost, the reason, the adjust type and the
    // actor's name.
    for (const data::StockMove& m : moves())
        got.append(QStringLiteral("%1 %2 %3 %4 %5 %6").arg(m.productId).arg(m.qty).arg(m.unitCost).arg(m.reason, m.type,
                                                                                                    m.userName));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (QStringList{u8("A -500 600 رصيد افتتاحي adjust سارة"), u8("A 3000 600 رصيد افتتاحي adjust سارة"),
                                u8("B -1250 900 رصيد افتتاحي adjust سارة")}));
    QStringList details;
    // One audit row per move; counted quantities print trimmed (-500 as -0.5, 3000 as 3), weighed
    // ones with three decimals.
    for (const ValueMap& row : ledgerAll(_clock.nowMs(), "audit")) {
        EXPECT_EQ(row.value(u"action").asText(), "stock_adjust");
        EXPECT_EQ(row.value(u"user").asText(), u8("سارة"));
        details.append(row.value(u"detail").asText());
    }
    std::sort(details.begin(), details.end());
    EXPECT_EQ(details, (QStringList{u8("صنف A -0.5 — رصيد افتتاحي"), u8("صنف A 3 — رصيد افتتاحي"),
                                    u8("صنف B -1.250 — رصيد افتتاحي")}));
    // No posting is left pending once the batch has been applied.
    EXPECT_TRUE(ledgerAll(_clock.nowMs(), "pending").isEmpty());
}

}  // namespace
