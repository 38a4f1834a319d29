// The documents the shop and the phone share: each read from a literal as the cloud holds it
// today and written back to the same text, so a renamed or reordered key fails here; the
// lenient reading of what other versions write; and product ids as cloud keys.
#include "services/sync/vocabulary/cloud_documents.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace cloud;
using mireld::Value;
using mireld::ValueMap;

QString S(const char* s) {
    return QString::fromUtf8(s);
}

ValueMap mapOf(const char* json) {
    return mireld::JsonReader().read(QByteArray(json)).asMap();
}

// Every field of expected has a value of its own, so a key read into the wrong member fails.
template <typename Doc>
void expectWire(const char* json, const Doc& expected) {
    SCOPED_TRACE(json);
    EXPECT_TRUE(Doc::fromMap(mapOf(json)) == expected);
    EXPECT_EQ(mireld::JsonWriter::write(expected.toMap()).toStdString(), std::string(json));
}

const LineDoc kRice{S("Rice"), 2000, 3500, 100, 6900, false};
const LineDoc kCheese{S("Cheese"), 250, 12000, 0, 3000, true};
const RecentSaleDoc kRecent{S("S9"), S("01-P1-000008"), 1772640000456, S("sale"), 4400, S("Ali"),
                            {LineDoc{S("Tea"), 1000, 4400, std::nullopt, 4400, false}}, 3};
const char* kRecentJson =
    R"({"i":"S9","no":"01-P1-000008","ts":1772640000456,"k":"sale","t":4400,"cs":"Ali",)"
    R"("l":{"l0":{"n":"Tea","q":1000,"p":4400,"nt":4400,"w":false}},"more":3})";
const OpenShiftDoc kShift{S("SH1"), S("Mona"), 1772630000000, 10000, 25000, 7, 30000, 1500, 1,
                          {{S("cash"), 20000}, {S("card"), 8500}}};
const char* kShiftJson =
    R"({"id":"SH1","c":"Mona","o":1772630000000,"oc":10000,"ec":25000,"n":7,"s":30000,"r":1500,"v":1,)"
    R"("bm":{"cash":20000,"card":8500}})";
const DayDoc kToday{S("2026-03-04"), 8, 30001, 1502, 28499, 3503, 20004, 4992, 805, 2, 906,
                    {{S("cash"), 20007}}, Amounts{{S("h9"), 10008}, {S("h13"), 18491}},
                    QList<TopProductDoc>{{S("Tea"), 3009, 12010}, {S("Salt"), 11, 12}}};
const char* kTodayJson =
    R"({"d":"2026-03-04","n":8,"s":30001,"r":1502,"net":28499,"tax":3503,"cost":20004,"gp":4992,"x":805,)"
    R"("v":2,"vt":906,"bm":{"cash":20007},"bh":{"h9":10008,"h13":18491},)"
    R"("top":{"t0":{"n":"Tea","q":3009,"r":12010},"t1":{"n":"Salt","q":11,"r":12}}})";

std::string liveJson(const char* shift, const char* revoked) {
    return std::string(R"({"t":{".sv":"timestamp"},"v":"2.0.0","n":"Till 2","st":"Corner shop","u":"Mona","lk":true,)") +
           revoked + R"("pend":4,"sh":)" + shift + R"(,"td":)" + kTodayJson + R"(,"ls":{"s0":)" + kRecentJson +
           R"(},"low":2,"lw":{"p0":{"i":"p7","n":"Sugar","q":500,"m":2000,"w":true}},"exp":3,"stv":990000,"rcv":4500})";
}

LiveDoc live() {
    LiveDoc doc;
    doc.version = S("2.0.0");
    doc.name = S("Till 2");
    doc.store = S("Corner shop");
    doc.user = S("Mona");
    doc.locked = true;
    doc.revoked = QStringList{S("PH1"), S("PH2")};
    doc.pending = 4;
    doc.shift = kShift;
    doc.today = kToday;
    doc.recent = {kRecent};
    doc.lowCount = 2;
    doc.low = QList<LowStockDoc>{LowStockDoc{S("p7"), S("Sugar"), 500, 2000, true}};
    doc.expiring = 3;
    doc.stockValue = 990000;
    doc.receivables = 4500;
    return doc;
}

TEST(CloudDocumentsTest, EachDocumentReadsAndWritesTheKeysTheCloudHolds) {
    expectWire(R"({"no":"01-P1-000007","k":"return","ts":1772640000123,"t":7000,"tx":910,"c":5200,"d":150,)"
               R"("cs":"منى","cu":"Hoda","st":"void","vr":"wrong item","ref":"01-P1-000003","sh":"SH1",)"
               R"("pm":{"p0":{"m":"cash","a":5000},"p1":{"m":"card","a":2000}},)"
               R"("l":{"l0":{"n":"Rice","q":2000,"p":3500,"d":100,"nt":6900,"w":false},)"
               R"("l1":{"n":"Cheese","q":250,"p":12000,"d":0,"nt":3000,"w":true}}})",
               SaleDoc{S("01-P1-000007"), S("return"), 1772640000123, 7000, 910, 5200, 150, S("منى"), S("Hoda"),
                       S("void"), S("wrong item"), S("01-P1-000003"), S("SH1"),
                       {PaymentDoc{S("cash"), 5000}, PaymentDoc{S("card"), 2000}}, {kRice, kCheese}});
    expectWire(kRecentJson, kRecent);
    expectWire(kShiftJson, kShift);
    expectWire(kTodayJson, kToday);
    // A past day, as the backfill sends it: no hours, no best sellers.
    expectWire(R"({"d":"2026-03-03","n":2,"s":900,"r":10,"net":890,"tax":100,"cost":600,"gp":190,"x":7,"v":1,)"
               R"("vt":50,"bm":{"cash":890}})",
               DayDoc{S("2026-03-03"), 2, 900, 10, 890, 100, 600, 190, 7, 1, 50, {{S("cash"), 890}}, {}, {}});
    expectWire(R"({"c":"Mona","o":1,"x":2,"oc":3,"ec":4,"cc":5,"va":-1,"nt":"short","by":"Ali"})",
               ShiftDoc{S("Mona"), 1, 2, 3, 4, 5, -1, S("short"), S("Ali")});
    expectWire(R"({"n":"Cheese","b":"622100","q":1250,"p":12000,"c":9000,"m":500,"u":"kg","w":true,"a":false})",
               StockDoc{S("Cheese"), S("622100"), 1250, 12000, 9000, 500, S("kg"), true, false});
    expectWire(R"({"n":"Hoda","ph":"0100","b":2500,"l":5000})", DebtorDoc{S("Hoda"), S("0100"), 2500, 5000});
    expectWire(R"({"n":"Milk","q":3000,"e":1772640000000,"w":true})", ExpiryDoc{S("Milk"), 3000, 1772640000000, true});
    expectWire(R"({"ts":1772640000001,"a":800,"c":"Rent","nt":"March","u":"Mona"})",
               ExpenseDoc{1772640000001, 800, S("Rent"), S("March"), S("Mona")});
    expectWire(liveJson(kShiftJson, R"("rv":["PH1","PH2"],)").c_str(), live());
    // No shift open and no phone revoked: the shift is null and the list is left out.
    LiveDoc idle = live();
    idle.shift.reset();
    idle.revoked.reset();
    expectWire(liveJson("null", "").c_str(), idle);
}

TEST(CloudDocumentsTest, ACommandAndItsAnswerKeepTheirKeys) {
    const char* cmdJson =
        R"({"id":"p.1","price":1500,"type":"set_price","by":"owner@shop.test","ts":{".sv":"timestamp"},"send":"M1"})";
    const CommandDoc cmd{ValueMap{{"id", "p.1"}, {"price", 1500}}, S("set_price"), S("owner@shop.test"), 0, S("M1")};
    EXPECT_EQ(mireld::JsonWriter::write(cmd.toMap()).toStdString(), std::string(cmdJson));
    const CommandDoc read = CommandDoc::fromMap(
        mapOf(R"({"id":"p.1","price":1500,"type":"set_price","by":"owner@shop.test","ts":1772640000000,"send":"M1"})"));
    EXPECT_EQ(read.type, S("set_price"));
    EXPECT_EQ(read.by, S("owner@shop.test"));
    EXPECT_EQ(read.ts, 1772640000000);
    EXPECT_EQ(read.send, S("M1"));
    EXPECT_TRUE(read.args == cmd.args);
    // A send without a mark (an older phone's) writes none.
    const CommandDoc unmarked{ValueMap(), S("ping"), S("o"), 0, QString()};
    EXPECT_FALSE(unmarked.toMap().contains(u"send"));

    const char* answerJson =
        R"({"ok":true,"msg":"done","ts":{".sv":"timestamp"},"dev":"D1","type":"set_price","data":{"no":"7"},"send":"M1"})";
    const AnswerDoc answer{true, S("done"), 0, S("D1"), S("set_price"), Value(ValueMap{{"no", "7"}}), false, 0, S("M1")};
    EXPECT_EQ(mireld::JsonWriter::write(answer.toMap()).toStdString(), std::string(answerJson));
    const AnswerDoc back = AnswerDoc::fromMap(
        mapOf(R"({"ok":true,"msg":"done","ts":12,"dev":"D1","type":"set_price","data":{"no":"7"},"send":"M1"})"));
    EXPECT_EQ(back.send, S("M1"));
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.msg, S("done"));
    EXPECT_EQ(back.ts, 12);
    EXPECT_EQ(back.dev, S("D1"));
    EXPECT_EQ(back.type, S("set_price"));
    EXPECT_TRUE(back.data == answer.data);
    EXPECT_FALSE(back.unsure);

    // An answer that cannot tell whether its order took effect says so; only true counts.
    const AnswerDoc cut{false, S("cut short"), 0, S("D1"), S("mobile_sale"), Value(), true, 0, QString()};
    EXPECT_EQ(mireld::JsonWriter::write(cut.toMap()).toStdString(),
              std::string(R"({"ok":false,"msg":"cut short","ts":{".sv":"timestamp"},"dev":"D1","type":"mobile_sale","data":null,"unsure":true})"));
    EXPECT_TRUE(AnswerDoc::fromMap(mapOf(R"({"ok":false,"unsure":true})")).unsure);
    EXPECT_FALSE(AnswerDoc::fromMap(mapOf(R"({"ok":false,"unsure":"true"})")).unsure);
    EXPECT_EQ(back.doneAt, 0);

    // An answer read from the record of an earlier send says when that send was carried out.
    AnswerDoc kept{true, S("sold"), 0, S("D1"), S("mobile_sale"), Value(), false, 0, QString()};
    kept.doneAt = 1772640000123;
    EXPECT_EQ(mireld::JsonWriter::write(kept.toMap()).toStdString(),
              std::string(R"({"ok":true,"msg":"sold","ts":{".sv":"timestamp"},"dev":"D1","type":"mobile_sale","data":null,"doneAt":1772640000123})"));
    EXPECT_EQ(AnswerDoc::fromMap(mapOf(R"({"ok":true,"doneAt":1772640000123})")).doneAt, 1772640000123);
    EXPECT_EQ(AnswerDoc::fromMap(mapOf(R"({"ok":true,"doneAt":"soon"})")).doneAt, 0);
    EXPECT_EQ(AnswerDoc::fromMap(mapOf(R"({"ok":true,"doneAt":-5})")).doneAt, 0);
}

// A sale order's lines go out numbered in the cart's order and are read back in that order
// whatever the map's own, "l2" before "l10"; a line that is not a map is no line. A count keeps
// its keys.
TEST(CloudDocumentsTest, TheOrdersArgumentsKeepTheirKeysAndASaleTheCartsOrder) {
    QList<SaleOrderLineDoc> lines;
    for (int i = 0; i < 11; ++i) lines.append(SaleOrderLineDoc{QStringLiteral("p%1").arg(i), 1000 + i});
    const SaleOrderDoc order{lines, S("card"), S("owner")};
    const ValueMap wire = order.toMap();
    EXPECT_EQ(mireld::JsonWriter::write(Value(ValueMap{{"l0", wire.value(S("lines")).asMap().value(S("l0"))}})).toStdString(),
              std::string(R"({"l0":{"id":"p0","q":1000}})"));
    EXPECT_EQ(wire.value(S("pay")), Value("card"));
    EXPECT_EQ(wire.value(S("who")), Value("owner"));
    const SaleOrderDoc back = SaleOrderDoc::fromMap(wire);
    ASSERT_EQ(back.lines.size(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(back.lines[i].id, lines[i].id);
        EXPECT_EQ(back.lines[i].q, lines[i].q);
    }
    EXPECT_EQ(back.pay, S("card"));
    EXPECT_EQ(back.who, S("owner"));

    const ValueMap read = mapOf(R"({"lines":{"l10":{"id":"c","q":3},"l2":{"id":"b","q":2},"x":7,"l0":{"id":"a","q":1}}})");
    QStringList ids;
    for (const ValueMap& line : SaleOrderDoc::linesInOrder(read.value(S("lines")))) ids.append(line.value(S("id")).asText());
    EXPECT_EQ(ids, (QStringList{S("a"), S("b"), S("c")}));

    const ProductOrderDoc product{S(""), S("Tea"), S("622"), 2000, 1500, 3000, S("piece"), false, S("c1"), 20'000};
    EXPECT_EQ(mireld::JsonWriter::write(product.toMap()).toStdString(),
              std::string(R"({"productId":"","name":"Tea","barcode":"622","price":2000,"cost":1500,"minStock":3000,)"
                          R"("unit":"piece","weighted":false,"categoryId":"c1","qty":20000})"));
    const ProductOrderDoc edit{S("p.1"), S("Rice"), S(""), 1250, std::nullopt, std::nullopt, S("kg"), true, std::nullopt, std::nullopt};
    EXPECT_EQ(mireld::JsonWriter::write(edit.toMap()).toStdString(),
              std::string(R"({"productId":"p.1","name":"Rice","barcode":"","price":1250,"unit":"kg","weighted":true})"));
    const ProductOrderDoc given = ProductOrderDoc::fromMap(product.toMap());
    EXPECT_EQ(given.cost, std::optional<qint64>(1500));
    EXPECT_EQ(given.minStock, std::optional<qint64>(3000));
    EXPECT_EQ(given.categoryId, std::optional<QString>(S("c1")));
    EXPECT_EQ(given.qty, std::optional<qint64>(20'000));
    EXPECT_FALSE(ProductOrderDoc::fromMap(edit.toMap()).qty.has_value());

    const StockCountDoc count{S("p.1"), 19'500, S("count")};
    EXPECT_EQ(mireld::JsonWriter::write(count.toMap()).toStdString(), std::string(R"({"productId":"p.1","qty":19500,"reason":"count"})"));
    const StockCountDoc counted = StockCountDoc::fromMap(count.toMap());
    EXPECT_EQ(counted.productId, S("p.1"));
    EXPECT_EQ(counted.qty, 19'500);
    EXPECT_EQ(counted.reason, S("count"));
}

// Other versions write these too: what is missing or oddly typed keeps the member's default.
TEST(CloudDocumentsTest, OddFieldsReadAsTheirDefaults) {
    const StockDoc stock = StockDoc::fromMap(mapOf(R"({"n":12,"q":"1500","p":12.9,"w":"yes","a":null})"));
    EXPECT_EQ(stock.name, S("12"));
    EXPECT_EQ(stock.level, 1500);
    EXPECT_EQ(stock.price, 12);
    EXPECT_FALSE(stock.weighted);
    EXPECT_TRUE(stock.active);  // a product is on sale unless it says it is not
    EXPECT_FALSE(StockDoc::fromMap(mapOf(R"({"a":false})")).active);

    // Lines in the order of their numbers ("l2" before "l10"), entries that are no map left out.
    const SaleDoc sale = SaleDoc::fromMap(
        mapOf(R"({"l":{"l10":{"n":"k"},"l2":{"n":"c"},"l0":{"n":"a"},"l3":"junk"},"pm":{"1":{"m":"card"},"0":{"m":"cash"}}})"));
    ASSERT_EQ(sale.lines.size(), 3);
    EXPECT_EQ(sale.lines[0].name + sale.lines[1].name + sale.lines[2].name, S("ack"));
    ASSERT_EQ(sale.payments.size(), 2);
    EXPECT_EQ(sale.payments[0].method, S("cash"));

    // The best sellers as a list, as the database answers a map keyed by small numbers.
    const DayDoc day = DayDoc::fromMap(mapOf(R"({"d":"2026-03-04","top":[{"n":"Tea","q":5,"r":6}]})"));
    ASSERT_TRUE(day.top.has_value());
    ASSERT_EQ(day.top->size(), 1);
    EXPECT_EQ(day.top->first().revenue, 6);
    EXPECT_FALSE(day.byHour.has_value());

    const LiveDoc seen = LiveDoc::fromMap(mapOf(R"({"t":1772640000000,"off":true,"sh":"none","lk":1})"));
    EXPECT_EQ(seen.seenAt, 1772640000000);
    EXPECT_TRUE(seen.signedOff);
    EXPECT_FALSE(seen.shift.has_value());
    EXPECT_FALSE(seen.locked);
    const LiveDoc empty = LiveDoc::fromMap({});
    EXPECT_FALSE(empty.shift.has_value());
    EXPECT_FALSE(empty.signedOff);
    EXPECT_TRUE(empty.recent.isEmpty());
}

TEST(CloudDocumentsTest, ProductIdsBecomeKeysTheCloudTakesAndComeBack) {
    const struct {
        const char* id;
        const char* key;
    } cases[] = {
        {"p1", "p1"},  // an id without such characters is its own key, as before
        {"رز ٥ كيلو", "رز ٥ كيلو"},
        {"a.b", "a%2Eb"},
        {"a$b", "a%24b"},
        {"a#b", "a%23b"},
        {"a[b]", "a%5Bb%5D"},
        {"a/b", "a%2Fb"},
        {"50%", "50%25"},
        {"a\nb\x01\x7f", "a%0Ab%01%7F"},
        {"%2E", "%252E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(productKey(S(c.id)), S(c.key)) << c.id;
        EXPECT_EQ(productIdOfKey(S(c.key)), S(c.id)) << c.key;
    }
    // Keys written before ids were escaped read as they are.
    for (const char* old : {"50%", "%zz", "a%2", "%"}) EXPECT_EQ(productIdOfKey(S(old)), S(old)) << old;
}

}  // namespace
