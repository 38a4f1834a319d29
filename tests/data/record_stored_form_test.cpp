// The stored form of every record, to the byte: the JSON line each record's map becomes, and
// what lenient reading makes of values written by older or foreign writers. A shop's files
// outlive any version of this program, so these lines are pinned as they stand, not derived.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/i18n.h"
#include "mireld/json_writer.h"
#include "record_samples.h"

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using namespace Qt::Literals::StringLiterals;

namespace {

using namespace record_samples;

// Appends the JSON encoding of the map to an empty buffer and returns its bytes, so every
// comparison in this file is byte for byte, including key order and escapes.
std::string line(const ValueMap& m) {
    QByteArray out;
    mireld::JsonWriter::appendEncoded(out, Value(m));
    return out.toStdString();
}

// The map as an older or foreign writer may have left it: integers as text (with spaces),
// bools as 0 and 1, and every third key missing. Nested maps get the same treatment.
Value asOlderWriter(const Value& v);

// Keeps the entries at positions 0 and 1 of every three and drops those at 2, 5, 8 and so on. For
// promo that drops type, value, getPct and to, which reread as "percent_off", 0, 10000 and 0. The
// counter is local, so each nested map restarts at position zero.
ValueMap asOlderWriter(const ValueMap& m) {
    ValueMap out;
    qsizetype i = 0;
    for (const ValueMap::Entry& e : m) {
        // The post-increment tests the position before counting it, so the first dropped key is
        // the third one.
        if (i++ % 3 != 2) out.insert(e.key, asOlderWriter(e.value));
    }
    return out;
}

// An integer becomes its decimal text padded with one space on each side, so 1400 becomes " 1400
// ". A bool becomes the integer 1 or 0. Lists and maps are rebuilt element by element, and texts
// and any other type pass unchanged. The older rereads show that both forms are accepted: " 14000
// " reads as cost 14000 and 1 reads as weighted true.
Value asOlderWriter(const Value& v) {
    switch (v.type()) {
        case Value::Type::Int:
            return Value(u" "_s + QString::number(v.asInt()) + u" "_s);
        case Value::Type::Bool:
            return Value(v.asBool() ? 1 : 0);
        case Value::Type::Map:
            return Value(asOlderWriter(v.asMap()));
        case Value::Type::List: {
            ValueList out;
            for (const Value& e : v.asList()) out.append(asOlderWriter(e));
            return Value(out);
        }
        default:
            return v;
    }
}

// The map as a careless writer may have left it: integers as reals a half above, bools as
// other numbers, texts as null, the first key missing and lists holding stray non-maps.
Value asCarelessWriter(const Value& v);

// Drops only the first key of each map, nested ones included. std::exchange returns the old flag
// and clears it, so only the first entry is skipped. This key is id at the top and productId or
// method inside sale lines and payments.
ValueMap asCarelessWriter(const ValueMap& m) {
    ValueMap out;
    bool first = true;
    for (const ValueMap::Entry& e : m) {
        if (!std::exchange(first, false)) out.insert(e.key, asCarelessWriter(e.value));
    }
    return out;
}

Value asCarelessWriter(const Value& v) {
    switch (v.type()) {
        case Value::Type::Int:
            return Value(double(v.asInt()) + 0.5);
        case Value::Type::Bool:
            return v.asBool() ? Value(-2) : Value(0.0);
        case Value::Type::Text:
            return Value();
        case Value::Type::Map:
            return Value(asCarelessWriter(v.asMap()));
        case Value::Type::List: {
            ValueList out{Value(7)};
            for (const Value& e : v.asList()) out.append(asCarelessWriter(e));
            return Value(out);
        }
        default:
            return v;
    }
}

// Anything where it does not belong: texts as numbers, numbers as bools, bools as texts and
// lists as texts; every reader falls back.
Value asForeignWriter(const Value& v);

// Replaces each text value with the next integer, counting only text fields in key order, so
// product's id, name and barcode become 1, 2 and 3. The rereads show texts accept integers as
// their decimal form, giving "1", "2" and "3".
ValueMap asForeignWriter(const ValueMap& m) {
    ValueMap out;
    qint64 i = 0;
    for (const ValueMap::Entry& e : m) {
        out.insert(e.key, e.value.isText() ? Value(++i) : asForeignWriter(e.value));
    }
    return out;
}

// An integer becomes true, a bool becomes the text of its opposite, and a list becomes the text
// "[]". Maps pass unchanged, and at top level they occur only inside lists, which are replaced
// anyway. The rereads show each reader returning its default here: price 0, getPct 10000,
// pointsSpent -1, weighted false and an empty altBarcodes.
Value asForeignWriter(const Value& v) {
    switch (v.type()) {
        case Value::Type::Int:
            return Value(true);
        case Value::Type::Bool:
            return Value(v.asBool() ? u"false"_s : u"true"_s);
        case Value::Type::List:
            return Value(u"[]"_s);
        default:
            return v;
    }
}

// what labels the case in failure output, written is the map to encode, and json is the expected
// line.
struct Pinned {
    std::string what;
    ValueMap written;
    const char* json;
};

// Each case is checked on its own, so one failing record does not hide the others. A failure
// prints the label and the actual line, ready to compare with the pinned one.
void expectLines(const std::vector<Pinned>& cases) {
    for (const Pinned& c : cases)
        EXPECT_EQ(line(c.written), c.json) << c.what << " wrote\n" << line(c.written);
}

// The lines fromMap's records write after each writer above mangled the record's map.
struct Rereads {
    // The line written by a record read from an empty map, that is, what fromMap supplies for
    // every missing key.
    const char* empty;
    // The line after asOlderWriter: spaced integer texts, 0 or 1 for bools, and every third key
    // dropped.
    const char* older;
    // The line after asCarelessWriter: integers plus a half, other numbers for bools, null texts,
    // no first key and a stray 7 in lists.
    const char* careless;
    // The line after asForeignWriter: every value of a type its reader does not take, except texts
    // given integers.
    const char* foreign;
};

// The record's map is built once, and each of the four mangled copies goes through fromMap and
// then toMap. What is pinned is therefore the rewritten line, which shows both what the reader
// kept and what it defaulted.
template <typename T>
void expectRereads(const char* what, const T& record, const Rereads& want) {
    const ValueMap m = record.toMap();
    expectLines({
        {std::string(what) + " from nothing", T::fromMap({}).toMap(), want.empty},
        {std::string(what) + " from an older writer", T::fromMap(asOlderWriter(m)).toMap(), want.older},
        {std::string(what) + " from a careless writer", T::fromMap(asCarelessWriter(m)).toMap(),
         want.careless},
        {std::string(what) + " from a foreign writer", T::fromMap(asForeignWriter(m)).toMap(), want.foreign},
    });
}

// The catch-all expense category is read in the language of the moment: pin Arabic.
class RecordStoredForm : public ::testing::Test {
  protected:
    // Runs before each test, so the expense rereads meet the same language no matter what earlier
    // tests or the environment set. The empty, older and careless expense lines all pin the Arabic
    // text for the lost category.
    void SetUp() override { i18n::setAppLang(u"ar"_s); }
};

// Besides the samples' own values, these lines pin details of the writer: pricesIncludeTax appears
// in the sale line although the sample leaves it unset, the category color is an unsigned decimal,
// nested lines and payments keep their key order, and the product note's quote is written as \".
TEST_F(RecordStoredForm, EveryRecordWritesItsPinnedLine) {
    expectLines({
        {"product", product().toMap(),
         R"({"id":"p-1","name":"جبنة رومي","barcode":"6221000000017","altBarcodes":["111","222"],"plu":"00042","categoryId":"cat-1","unit":"kg","weighted":true,"price":18550,"cost":14000,"taxRateBps":1400,"minStock":2500,"packSize":12000,"cartonBarcode":"16221000000014","trackExpiry":true,"shelfLifeDays":21,"active":false,"trend":true,"supplierId":"sup-9","note":"ثلاجة \"٢\"","createdAt":1765700000000,"updatedAt":1765790000000})"},
        {"category", category().toMap(), R"({"id":"c-1","name":"ألبان","color":4279383126,"sort":3})"},
        {"customer", customer().toMap(),
         R"({"id":"cu-1","name":"أم أحمد","phone":"01000000000","address":"شارع ٩","creditLimit":50000,"active":false,"note":"n","createdAt":1765700000000})"},
        {"supplier", supplier().toMap(),
         R"({"id":"s-1","name":"شركة النيل","phone":"02","address":"العبور","active":false,"note":"n"})"},
        {"promo", promo().toMap(),
         R"({"id":"pr-1","name":"٢ + ١","type":"buy_x_get_y","productId":"prod","categoryId":"cat","value":7,"buyQty":2000,"getQty":1000,"getPct":5000,"threshold":20000,"from":1765000000000,"to":1766000000000,"active":false})"},
        {"user", user().toMap(),
         R"({"id":"u-1","name":"منى","role":"manager","pinHash":"ab12","pinSalt":"k3m9","perms":["sell","refund"],"maxDiscountBps":1000,"active":false,"failed":2,"lockedUntil":1765700060000})"},
        {"sale", sale().toMap(),
         R"({"id":"sa-1","no":"D1-000042","kind":"return","ts":1765700000000,"shiftId":"sh-1","deviceId":"dev-1","cashierId":"u-1","cashierName":"منى","customerId":"cu-1","customerName":"أم أحمد","lines":[{"productId":"prod-1","name":"فول مدمس","barcode":"622100001","unit":"kg","weighted":true,"qty":1251,"unitPrice":3001,"gross":3751,"discount":251,"net":3501,"taxRateBps":1401,"tax":431,"unitCost":2101,"promoId":"promo-1","promoName":"خصم"},{"productId":"prod-2","name":"فول مدمس","barcode":"622100002","unit":"kg","weighted":true,"qty":1252,"unitPrice":3002,"gross":3752,"discount":252,"net":3502,"taxRateBps":1402,"tax":432,"unitCost":2102,"promoId":"promo-2","promoName":"خصم"}],"payments":[{"method":"cash","amount":5000,"ref":"r1"},{"method":"card","amount":2000,"ref":"r2"}],"subtotal":7000,"invoiceDiscount":100,"tax":860,"rounding":-5,"total":6895,"paid":7000,"change":105,"cost":4200,"pointsEarned":6,"refSaleId":"sa-0","refSaleNo":"D1-000041","status":"void","voidReason":"خطأ","note":"n","printed":true,"pricesIncludeTax":true,"pointsSpent":7})"},
        {"shift", shift().toMap(),
         R"({"id":"sh-1","deviceId":"dev-1","cashierId":"u-1","cashierName":"منى","openedAt":1765700000000,"openingCash":50000,"closedAt":1765730000000,"countedCash":120000,"expectedCash":121000,"variance":-1000,"closeNote":"عجز","closedBy":"u-2"})"},
        {"stockMove", stockMove().toMap(),
         R"({"id":"sm-1","ts":1765700000000,"productId":"p-1","productName":"جبنة","type":"adjust","qty":-2500,"unitCost":14000,"ref":"ref","reason":"تالف","userName":"منى"})"},
        {"purchase", purchase().toMap(),
         R"({"id":"pu-1","no":"P-000007","ts":1765700000000,"supplierId":"s-1","supplierName":"شركة النيل","lines":[{"productId":"p-1","name":"جبنة","qty":12000,"unitCost":14000,"expiry":1766000000000},{"productId":"p-2","name":"شاي","qty":6000,"unitCost":2500,"expiry":0}],"total":183000,"paid":100000,"paidFromDrawer":true,"note":"n","userName":"منى"})"},
        {"ledgerEntry", ledgerEntry().toMap(),
         R"({"id":"le-1","ts":1765700000000,"partyId":"cu-1","partyName":"أم أحمد","kind":"payment","amount":-5000,"ref":"sa-1","note":"n"})"},
        {"expense", expense().toMap(),
         R"({"id":"ex-1","ts":1765700000000,"category":"كهرباء","amount":35000,"note":"n","shiftId":"sh-1","fromDrawer":false,"userName":"منى"})"},
        {"cashMove", cashMove().toMap(),
         R"({"id":"cm-1","ts":1765700000000,"shiftId":"sh-1","type":"drop","amount":-20000,"ref":"r","note":"n","userName":"منى"})"},
    });
}

// The user's default perms follow its role: an empty AppUser writes sell, openDrawer and
// customers, while role "stock" writes products, stock and purchases. A new sale writes
// pointsSpent -1 and a new expense writes fromDrawer true.
TEST_F(RecordStoredForm, NewRecordsWriteTheirDefaults) {
    expectLines({
        {"category", data::Category{}.toMap(), R"({"id":"","name":"","color":4279203438,"sort":0})"},
        {"supplier", data::Supplier{}.toMap(),
         R"({"id":"","name":"","phone":"","address":"","active":true,"note":""})"},
        {"promo", data::Promo{}.toMap(),
         R"({"id":"","name":"","type":"percent_off","productId":"","categoryId":"","value":0,"buyQty":0,"getQty":0,"getPct":10000,"threshold":0,"from":0,"to":0,"active":true})"},
        {"user", data::AppUser{}.toMap(),
         R"({"id":"","name":"","role":"cashier","pinHash":"","pinSalt":"","perms":["sell","openDrawer","customers"],"maxDiscountBps":500,"active":true,"failed":0,"lockedUntil":0})"},
        {"stock user", data::AppUser{.role = u"stock"_s}.toMap(),
         R"({"id":"","name":"","role":"stock","pinHash":"","pinSalt":"","perms":["products","stock","purchases"],"maxDiscountBps":500,"active":true,"failed":0,"lockedUntil":0})"},
        {"saleLine", data::SaleLine{}.toMap(),
         R"({"productId":"","name":"","barcode":"","unit":"piece","weighted":false,"qty":0,"unitPrice":0,"gross":0,"discount":0,"net":0,"taxRateBps":0,"tax":0,"unitCost":0,"promoId":"","promoName":""})"},
        {"payment", data::Payment{}.toMap(), R"({"method":"","amount":0,"ref":""})"},
        {"sale", data::Sale{}.toMap(),
         R"({"id":"","no":"","kind":"sale","ts":0,"shiftId":"","deviceId":"","cashierId":"","cashierName":"","customerId":"","customerName":"","lines":[],"payments":[],"subtotal":0,"invoiceDiscount":0,"tax":0,"rounding":0,"total":0,"paid":0,"change":0,"cost":0,"pointsEarned":0,"refSaleId":"","refSaleNo":"","status":"done","voidReason":"","note":"","printed":false,"pricesIncludeTax":true,"pointsSpent":-1})"},
        {"shift", data::Shift{}.toMap(),
         R"({"id":"","deviceId":"","cashierId":"","cashierName":"","openedAt":0,"openingCash":0,"closedAt":0,"countedCash":0,"expectedCash":0,"variance":0,"closeNote":"","closedBy":""})"},
        {"stockMove", data::StockMove{}.toMap(),
         R"({"id":"","ts":0,"productId":"","productName":"","type":"","qty":0,"unitCost":0,"ref":"","reason":"","userName":""})"},
        {"purchaseLine", data::PurchaseLine{}.toMap(),
         R"({"productId":"","name":"","qty":0,"unitCost":0,"expiry":0})"},
        {"purchase", data::Purchase{}.toMap(),
         R"({"id":"","no":"","ts":0,"supplierId":"","supplierName":"","lines":[],"total":0,"paid":0,"paidFromDrawer":false,"note":"","userName":""})"},
        {"ledgerEntry", data::LedgerEntry{}.toMap(),
         R"({"id":"","ts":0,"partyId":"","partyName":"","kind":"","amount":0,"ref":"","note":""})"},
        {"expense", data::Expense{}.toMap(),
         R"({"id":"","ts":0,"category":"","amount":0,"note":"","shiftId":"","fromDrawer":true,"userName":""})"},
        {"cashMove", data::CashMove{}.toMap(),
         R"({"id":"","ts":0,"shiftId":"","type":"","amount":0,"ref":"","note":"","userName":""})"},
    });
}

// Each record runs through the four manglings. The expected lines record which fields each reader
// rescues and which fall back to defaults, so changing a reader's fallback shows up here.
TEST_F(RecordStoredForm, LenientReadsWriteTheirPinnedLine) {
    // In the older line, barcode, categoryId, price, minStock, trackExpiry, trend and createdAt
    // (positions 2, 5, 8 up to 20) take their defaults. In the careless line, unit "piece" comes
    // from the null text, and weighted true comes from -2.
    expectRereads(
        "product", product(),
        {
            .empty =
                R"({"id":"","name":"","barcode":"","altBarcodes":[],"plu":"","categoryId":"","unit":"piece","weighted":false,"price":0,"cost":0,"taxRateBps":0,"minStock":0,"packSize":0,"cartonBarcode":"","trackExpiry":false,"shelfLifeDays":0,"active":true,"trend":false,"supplierId":"","note":"","createdAt":0,"updatedAt":0})",
            .older =
                R"({"id":"p-1","name":"جبنة رومي","barcode":"","altBarcodes":["111","222"],"plu":"00042","categoryId":"","unit":"kg","weighted":true,"price":0,"cost":14000,"taxRateBps":1400,"minStock":0,"packSize":12000,"cartonBarcode":"16221000000014","trackExpiry":false,"shelfLifeDays":21,"active":false,"trend":false,"supplierId":"sup-9","note":"ثلاجة \"٢\"","createdAt":0,"updatedAt":1765790000000})",
            .careless =
                R"({"id":"","name":"","barcode":"","altBarcodes":["7","",""],"plu":"","categoryId":"","unit":"piece","weighted":true,"price":18551,"cost":14001,"taxRateBps":1401,"minStock":2501,"packSize":12001,"cartonBarcode":"","trackExpiry":true,"shelfLifeDays":22,"active":false,"trend":true,"supplierId":"","note":"","createdAt":1765700000001,"updatedAt":1765790000001})",
            .foreign =
                R"({"id":"1","name":"2","barcode":"3","altBarcodes":[],"plu":"4","categoryId":"5","unit":"6","weighted":false,"price":0,"cost":0,"taxRateBps":0,"minStock":0,"packSize":0,"cartonBarcode":"7","trackExpiry":false,"shelfLifeDays":0,"active":true,"trend":false,"supplierId":"8","note":"9","createdAt":0,"updatedAt":0})",
        });
    // In the older line, color sits at position two and falls back to the default. In the foreign
    // line, color and sort were turned into true, so they too read as defaults.
    expectRereads("category", category(),
                  {
                      .empty = R"({"id":"","name":"","color":4279203438,"sort":0})",
                      .older = R"({"id":"c-1","name":"ألبان","color":4279203438,"sort":3})",
                      .careless = R"({"id":"","name":"","color":4279383127,"sort":4})",
                      .foreign = R"({"id":"1","name":"2","color":4279203438,"sort":0})",
                  });
    // In the older line, phone and active are dropped, so active reads back as true. In the
    // careless line, active false becomes 0.0 and stays false.
    expectRereads(
        "customer", customer(),
        {
            .empty =
                R"({"id":"","name":"","phone":"","address":"","creditLimit":0,"active":true,"note":"","createdAt":0})",
            .older =
                R"({"id":"cu-1","name":"أم أحمد","phone":"","address":"شارع ٩","creditLimit":50000,"active":true,"note":"n","createdAt":1765700000000})",
            .careless =
                R"({"id":"","name":"","phone":"","address":"","creditLimit":50001,"active":false,"note":"","createdAt":1765700000001})",
            .foreign =
                R"({"id":"1","name":"2","phone":"3","address":"4","creditLimit":0,"active":true,"note":"5","createdAt":0})",
        });
    // In the careless line, the only non-text field, active, survives as false, and every text is
    // empty.
    expectRereads(
        "supplier", supplier(),
        {
            .empty = R"({"id":"","name":"","phone":"","address":"","active":true,"note":""})",
            .older =
                R"({"id":"s-1","name":"شركة النيل","phone":"","address":"العبور","active":false,"note":""})",
            .careless = R"({"id":"","name":"","phone":"","address":"","active":false,"note":""})",
            .foreign = R"({"id":"1","name":"2","phone":"3","address":"4","active":true,"note":"5"})",
        });
    // In the careless line, the getPct of 5000 becomes 5001 instead of the default 10000. In the
    // older line, getPct was dropped at position eight and reads as 10000.
    expectRereads(
        "promo", promo(),
        {
            .empty =
                R"({"id":"","name":"","type":"percent_off","productId":"","categoryId":"","value":0,"buyQty":0,"getQty":0,"getPct":10000,"threshold":0,"from":0,"to":0,"active":true})",
            .older =
                R"({"id":"pr-1","name":"٢ + ١","type":"percent_off","productId":"prod","categoryId":"cat","value":0,"buyQty":2000,"getQty":1000,"getPct":10000,"threshold":20000,"from":1765000000000,"to":0,"active":false})",
            .careless =
                R"({"id":"","name":"","type":"percent_off","productId":"","categoryId":"","value":8,"buyQty":2001,"getQty":1001,"getPct":5001,"threshold":20001,"from":1765000000001,"to":1766000000001,"active":false})",
            .foreign =
                R"({"id":"1","name":"2","type":"3","productId":"4","categoryId":"5","value":0,"buyQty":0,"getQty":0,"getPct":10000,"threshold":0,"from":0,"to":0,"active":true})",
        });
    // An empty map reads perms as [], unlike the role-based list written by a default-constructed
    // AppUser, and the older line shows the same because perms sits at position five.
    expectRereads(
        "user", user(),
        {
            .empty =
                R"({"id":"","name":"","role":"cashier","pinHash":"","pinSalt":"","perms":[],"maxDiscountBps":500,"active":true,"failed":0,"lockedUntil":0})",
            .older =
                R"({"id":"u-1","name":"منى","role":"cashier","pinHash":"ab12","pinSalt":"k3m9","perms":[],"maxDiscountBps":1000,"active":false,"failed":0,"lockedUntil":1765700060000})",
            .careless =
                R"({"id":"","name":"","role":"cashier","pinHash":"","pinSalt":"","perms":["7","",""],"maxDiscountBps":1001,"active":false,"failed":3,"lockedUntil":1765700060001})",
            .foreign =
                R"({"id":"1","name":"2","role":"3","pinHash":"4","pinSalt":"5","perms":[],"maxDiscountBps":500,"active":true,"failed":0,"lockedUntil":0})",
        });
    // In the older line, each sale line also drops barcode, qty, discount, tax and promoName, and
    // the sale drops payments at position eleven. In the careless line, rounding -5 survives as
    // -4.5, and printed true as -2. In the foreign line, the counter runs to 14 for status-later
    // texts, and pricesIncludeTax falls back to true.
    expectRereads("sale", sale(),
                  {
                      .empty =
                          R"({"id":"","no":"","kind":"sale","ts":0,"shiftId":"","deviceId":"","cashierId":"","cashierName":"","customerId":"","customerName":"","lines":[],"payments":[],"subtotal":0,"invoiceDiscount":0,"tax":0,"rounding":0,"total":0,"paid":0,"change":0,"cost":0,"pointsEarned":0,"refSaleId":"","refSaleNo":"","status":"done","voidReason":"","note":"","printed":false,"pricesIncludeTax":true,"pointsSpent":-1})",
                      .older =
                          R"({"id":"sa-1","no":"D1-000042","kind":"sale","ts":1765700000000,"shiftId":"sh-1","deviceId":"","cashierId":"u-1","cashierName":"منى","customerId":"","customerName":"أم أحمد","lines":[{"productId":"prod-1","name":"فول مدمس","barcode":"","unit":"kg","weighted":true,"qty":0,"unitPrice":3001,"gross":3751,"discount":0,"net":3501,"taxRateBps":1401,"tax":0,"unitCost":2101,"promoId":"promo-1","promoName":""},{"productId":"prod-2","name":"فول مدمس","barcode":"","unit":"kg","weighted":true,"qty":0,"unitPrice":3002,"gross":3752,"discount":0,"net":3502,"taxRateBps":1402,"tax":0,"unitCost":2102,"promoId":"promo-2","promoName":""}],"payments":[],"subtotal":7000,"invoiceDiscount":100,"tax":0,"rounding":-5,"total":6895,"paid":0,"change":105,"cost":4200,"pointsEarned":0,"refSaleId":"sa-0","refSaleNo":"D1-000041","status":"done","voidReason":"خطأ","note":"n","printed":false,"pricesIncludeTax":true,"pointsSpent":7})",
                      .careless =
                          R"({"id":"","no":"","kind":"sale","ts":1765700000001,"shiftId":"","deviceId":"","cashierId":"","cashierName":"","customerId":"","customerName":"","lines":[{"productId":"","name":"","barcode":"","unit":"piece","weighted":true,"qty":1252,"unitPrice":3002,"gross":3752,"discount":252,"net":3502,"taxRateBps":1402,"tax":432,"unitCost":2102,"promoId":"","promoName":""},{"productId":"","name":"","barcode":"","unit":"piece","weighted":true,"qty":1253,"unitPrice":3003,"gross":3753,"discount":253,"net":3503,"taxRateBps":1403,"tax":433,"unitCost":2103,"promoId":"","promoName":""}],"payments":[{"method":"","amount":5001,"ref":""},{"method":"","amount":2001,"ref":""}],"subtotal":7001,"invoiceDiscount":101,"tax":861,"rounding":-5,"total":6896,"paid":7001,"change":106,"cost":4201,"pointsEarned":7,"refSaleId":"","refSaleNo":"","status":"done","voidReason":"","note":"","printed":true,"pricesIncludeTax":true,"pointsSpent":8})",
                      .foreign =
                          R"({"id":"1","no":"2","kind":"3","ts":0,"shiftId":"4","deviceId":"5","cashierId":"6","cashierName":"7","customerId":"8","customerName":"9","lines":[],"payments":[],"subtotal":0,"invoiceDiscount":0,"tax":0,"rounding":0,"total":0,"paid":0,"change":0,"cost":0,"pointsEarned":0,"refSaleId":"10","refSaleNo":"11","status":"12","voidReason":"13","note":"14","printed":false,"pricesIncludeTax":true,"pointsSpent":-1})",
                  });
    // In the older line, variance " -1000 " shows that spaced negative texts are read. cashierId,
    // openingCash, expectedCash and closedBy are dropped.
    expectRereads(
        "shift", shift(),
        {
            .empty =
                R"({"id":"","deviceId":"","cashierId":"","cashierName":"","openedAt":0,"openingCash":0,"closedAt":0,"countedCash":0,"expectedCash":0,"variance":0,"closeNote":"","closedBy":""})",
            .older =
                R"({"id":"sh-1","deviceId":"dev-1","cashierId":"","cashierName":"منى","openedAt":1765700000000,"openingCash":0,"closedAt":1765730000000,"countedCash":120000,"expectedCash":0,"variance":-1000,"closeNote":"عجز","closedBy":""})",
            .careless =
                R"({"id":"","deviceId":"","cashierId":"","cashierName":"","openedAt":1765700000001,"openingCash":50001,"closedAt":1765730000001,"countedCash":120001,"expectedCash":121001,"variance":-1000,"closeNote":"","closedBy":""})",
            .foreign =
                R"({"id":"1","deviceId":"2","cashierId":"3","cashierName":"4","openedAt":0,"openingCash":0,"closedAt":0,"countedCash":0,"expectedCash":0,"variance":0,"closeNote":"5","closedBy":"6"})",
        });
    // In the older line, productId, qty and reason are dropped. In the careless line, the negative
    // qty -2499.5 reads back as -2500.
    expectRereads(
        "stockMove", stockMove(),
        {
            .empty =
                R"({"id":"","ts":0,"productId":"","productName":"","type":"","qty":0,"unitCost":0,"ref":"","reason":"","userName":""})",
            .older =
                R"({"id":"sm-1","ts":1765700000000,"productId":"","productName":"جبنة","type":"adjust","qty":0,"unitCost":14000,"ref":"ref","reason":"","userName":"منى"})",
            .careless =
                R"({"id":"","ts":1765700000001,"productId":"","productName":"","type":"","qty":-2500,"unitCost":14001,"ref":"","reason":"","userName":""})",
            .foreign =
                R"({"id":"1","ts":0,"productId":"2","productName":"3","type":"4","qty":0,"unitCost":0,"ref":"5","reason":"6","userName":"7"})",
        });
    // In the older line, ts and the whole lines list are dropped. In the careless line, the stray
    // 7 is skipped and the second line's expiry 0 becomes 0.5 and reads back as 1.
    expectRereads(
        "purchase", purchase(),
        {
            .empty =
                R"({"id":"","no":"","ts":0,"supplierId":"","supplierName":"","lines":[],"total":0,"paid":0,"paidFromDrawer":false,"note":"","userName":""})",
            .older =
                R"({"id":"pu-1","no":"P-000007","ts":0,"supplierId":"s-1","supplierName":"شركة النيل","lines":[],"total":183000,"paid":100000,"paidFromDrawer":false,"note":"n","userName":"منى"})",
            .careless =
                R"({"id":"","no":"","ts":1765700000001,"supplierId":"","supplierName":"","lines":[{"productId":"","name":"","qty":12001,"unitCost":14001,"expiry":1766000000001},{"productId":"","name":"","qty":6001,"unitCost":2501,"expiry":1}],"total":183001,"paid":100001,"paidFromDrawer":true,"note":"","userName":""})",
            .foreign =
                R"({"id":"1","no":"2","ts":0,"supplierId":"3","supplierName":"4","lines":[],"total":0,"paid":0,"paidFromDrawer":false,"note":"5","userName":"6"})",
        });
    // In the older line, partyId and amount are dropped. In the careless line, the amount -4999.5
    // reads back as -5000.
    expectRereads(
        "ledgerEntry", ledgerEntry(),
        {
            .empty =
                R"({"id":"","ts":0,"partyId":"","partyName":"","kind":"","amount":0,"ref":"","note":""})",
            .older =
                R"({"id":"le-1","ts":1765700000000,"partyId":"","partyName":"أم أحمد","kind":"payment","amount":0,"ref":"sa-1","note":"n"})",
            .careless =
                R"({"id":"","ts":1765700000001,"partyId":"","partyName":"","kind":"","amount":-5000,"ref":"","note":""})",
            .foreign =
                R"({"id":"1","ts":0,"partyId":"2","partyName":"3","kind":"4","amount":0,"ref":"5","note":"6"})",
        });
    // The older line drops category and shiftId, and the careless line nulls category, so both
    // read it as the Arabic text. The foreign line gives category the integer 2, which reads as
    // "2".
    expectRereads(
        "expense", expense(),
        {
            .empty =
                R"({"id":"","ts":0,"category":"أخرى","amount":0,"note":"","shiftId":"","fromDrawer":true,"userName":""})",
            .older =
                R"({"id":"ex-1","ts":1765700000000,"category":"أخرى","amount":35000,"note":"n","shiftId":"","fromDrawer":false,"userName":"منى"})",
            .careless =
                R"({"id":"","ts":1765700000001,"category":"أخرى","amount":35001,"note":"","shiftId":"","fromDrawer":false,"userName":""})",
            .foreign =
                R"({"id":"1","ts":0,"category":"2","amount":0,"note":"3","shiftId":"4","fromDrawer":true,"userName":"5"})",
        });
}

}  // namespace
