#pragma once
// The documents the shop computer and the owner's phone share through the cloud tree, each
// defined once with its map form: the shop writes them with toMap and the phone reads them
// with fromMap, so a key renamed on one side breaks the other's build or tests, not the
// owner's phone.
//
// The keys and their values are what the cloud already holds from older versions and must
// not change. fromMap is lenient, since other versions write these too: a missing or oddly
// typed field keeps the member's default. toMap writes the keys in the order the documents
// have always had, so their JSON text (and the hashes the upload compares) stays the same.
#include "mireld/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace cloud {

// The database's placeholder for its own clock, {".sv": "timestamp"}.
mireld::Value serverTime();

// Amounts by key in the order met, as {key: amount}: payment method or hour key -> amount.
using Amounts = QList<std::pair<QString, qint64>>;

// A sale line; the recent-sale entry leaves out its discount.
struct LineDoc {
    QString name;
    qint64 qty = 0;
    qint64 price = 0;
    std::optional<qint64> discount;
    qint64 net = 0;
    bool weighted = false;
    mireld::ValueMap toMap() const;
    static LineDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const LineDoc&) const = default;
};

struct PaymentDoc {
    QString method;
    qint64 amount = 0;
    mireld::ValueMap toMap() const;
    static PaymentDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const PaymentDoc&) const = default;
};

// A sale at sales/<dev>/<sale id>: every line and payment, keyed "l0", "p0", ...
struct SaleDoc {
    QString no;
    QString kind;  // "sale" or "return"
    qint64 ts = 0;
    qint64 total = 0;
    qint64 tax = 0;
    qint64 cost = 0;
    qint64 discount = 0;  // on the invoice
    QString cashier;
    QString customer;
    QString status;  // "done" or "void"
    QString voidReason;
    QString refNo;  // the returned sale's number
    QString shiftId;
    QList<PaymentDoc> payments;
    QList<LineDoc> lines;
    bool isReturn() const { return kind == u"return"; }
    bool isVoid() const { return status == u"void"; }
    mireld::ValueMap toMap() const;
    static SaleDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const SaleDoc&) const = default;
};

// A recent sale of the live document: its first lines and how many more it has.
struct RecentSaleDoc {
    QString id;
    QString no;
    qint64 ts = 0;
    QString kind;
    qint64 total = 0;
    QString cashier;
    QList<LineDoc> lines;
    qint64 more = 0;
    bool isReturn() const { return kind == u"return"; }
    mireld::ValueMap toMap() const;
    static RecentSaleDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const RecentSaleDoc&) const = default;
};

// The live document's open shift with its running totals.
struct OpenShiftDoc {
    QString id;
    QString cashier;
    qint64 openedAt = 0;
    qint64 openingCash = 0;
    qint64 expectedCash = 0;
    qint64 salesCount = 0;
    qint64 salesTotal = 0;
    qint64 returnsTotal = 0;
    qint64 voidsCount = 0;
    Amounts byMethod;
    mireld::ValueMap toMap() const;
    static OpenShiftDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const OpenShiftDoc&) const = default;
};

// A shift at shifts/<dev>/<shift id>; closedAt is 0 while it is open.
struct ShiftDoc {
    QString cashier;
    qint64 openedAt = 0;
    qint64 closedAt = 0;
    qint64 openingCash = 0;
    qint64 expectedCash = 0;
    qint64 countedCash = 0;
    qint64 variance = 0;
    QString note;
    QString closedBy;
    mireld::ValueMap toMap() const;
    static ShiftDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const ShiftDoc&) const = default;
};

struct TopProductDoc {
    QString name;
    qint64 qty = 0;
    qint64 revenue = 0;
    mireld::ValueMap toMap() const;
    static TopProductDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const TopProductDoc&) const = default;
};

// A customer who owes, at debtors/<dev>/<customer id>; a limit of 0 is none.
struct DebtorDoc {
    QString name;
    QString phone;
    qint64 balance = 0;
    qint64 limit = 0;
    mireld::ValueMap toMap() const;
    static DebtorDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const DebtorDoc&) const = default;
};

// A batch near or past its expiry, at expiry/<dev>/<batch key>.
struct ExpiryDoc {
    QString name;  // "—" when the product is gone
    qint64 qty = 0;
    qint64 expiresAt = 0;
    bool weighted = false;
    mireld::ValueMap toMap() const;
    static ExpiryDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const ExpiryDoc&) const = default;
};

// An expense of this month, at expenses/<dev>/<expense id>.
struct ExpenseDoc {
    qint64 ts = 0;
    qint64 amount = 0;
    QString category;
    QString note;
    QString user;
    mireld::ValueMap toMap() const;
    static ExpenseDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const ExpenseDoc&) const = default;
};

// A day's summary at days/<dev>/<YYYY-MM-DD>; today's in the live document also carries the
// hours ("h" and the hour -> amount) and the best sellers.
struct DayDoc {
    QString day;
    qint64 salesCount = 0;
    qint64 salesTotal = 0;
    qint64 returnsTotal = 0;
    qint64 net = 0;
    qint64 tax = 0;
    qint64 cost = 0;
    qint64 grossProfit = 0;
    qint64 expenses = 0;
    qint64 voidsCount = 0;
    qint64 voidsTotal = 0;
    Amounts byMethod;
    std::optional<Amounts> byHour;
    std::optional<QList<TopProductDoc>> top;
    mireld::ValueMap toMap() const;
    static DayDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const DayDoc&) const = default;
};

// A product running low, as the live document lists it.
struct LowStockDoc {
    QString productId;
    QString name;
    qint64 level = 0;
    qint64 minStock = 0;
    bool weighted = false;
    mireld::ValueMap toMap() const;
    static LowStockDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const LowStockDoc&) const = default;
};

// A stock row at stock/<dev>/<product key> (productKey below); level in thousandths.
struct StockDoc {
    QString name;
    QString barcode;
    qint64 level = 0;
    qint64 price = 0;
    qint64 cost = 0;
    qint64 minStock = 0;
    QString unit;
    bool weighted = false;
    bool active = true;
    mireld::ValueMap toMap() const;
    static StockDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const StockDoc&) const = default;
};

// A shop computer's live state at live/<dev>.
struct LiveDoc {
    qint64 seenAt = 0;  // the server's time of the last write; written as serverTime()
    QString version;
    QString name;
    QString store;
    QString user;  // empty when nobody is logged in at the counter
    bool locked = false;
    std::optional<QStringList> revoked;  // phone ids; written only when there are some
    qint64 pending = 0;                  // sales waiting to go up
    std::optional<OpenShiftDoc> shift;   // written as null when no shift is open
    DayDoc today;
    QList<RecentSaleDoc> recent;  // newest first
    qint64 lowCount = 0;
    // Lowest level first; none when the document holds no list (the database keeps no empty
    // map, so a reader cannot tell "none low" from "not said").
    std::optional<QList<LowStockDoc>> low;
    qint64 expiring = 0;
    // None when a level or cost stored out of range spoils it: the key is left out, and the
    // rest of the document goes up as ever.
    std::optional<qint64> stockValue;
    qint64 receivables = 0;
    bool signedOff = false;  // set by the computer that unlinked itself
    mireld::ValueMap toMap() const;
    static LiveDoc fromMap(const mireld::ValueMap& map);
    bool operator==(const LiveDoc&) const = default;
};

// A remote command at ctl/<dev>/cmds/<id>: its arguments beside its kind, sender and time.
struct CommandDoc {
    mireld::ValueMap args;
    QString type;  // a kind of CloudPaths' Cmd
    QString by;
    qint64 ts = 0;  // the server's time; written as serverTime()
    // This send's own mark, new at every send, the same order sent again too: the computer tells
    // a new send from the same one delivered again by it, and its answer carries it back. Written
    // only when set.
    QString send;
    mireld::ValueMap toMap() const;
    static CommandDoc fromMap(const mireld::ValueMap& map);
};

// The computer's answer to a command at out/<id>.
struct AnswerDoc {
    bool ok = false;
    QString msg;
    qint64 ts = 0;  // the server's time; written as serverTime()
    QString dev;
    QString type;
    mireld::Value data;
    // The computer cannot tell whether the order took effect (it was cut short there before its
    // answer): neither done nor refused. Written only when true.
    bool unsure = false;
    // The answer is read from the computer's record of an earlier send of the same id: the
    // server's time at which that send was carried out. Written only then; 0 when this send
    // was carried out now.
    qint64 doneAt = 0;
    // The mark of the send this answers (CommandDoc::send); written only when set.
    QString send;
    mireld::ValueMap toMap() const;
    static AnswerDoc fromMap(const mireld::ValueMap& map);
};

// What the orders of a kind carry as their arguments: the phone writes them with toMap and knows
// an order again by fromMap; the computer reads them by the same keys.
// A sale order's line: a product id and its quantity in thousandths.
struct SaleOrderLineDoc {
    QString id;
    qint64 q = 0;
    mireld::ValueMap toMap() const;
    static SaleOrderLineDoc fromMap(const mireld::ValueMap& map);
};
// A sale order's (mobile_sale): the cart's lines keyed "l0", "l1", ... in the cart's order, the
// payment's key, and who sells (the owner's login as shown).
struct SaleOrderDoc {
    QList<SaleOrderLineDoc> lines;
    QString pay;
    QString who;
    mireld::ValueMap toMap() const;
    static SaleOrderDoc fromMap(const mireld::ValueMap& map);
    // The lines that are maps, in the order of their numbers ("l2" before "l10"), lines without a
    // number after them in the order met.
    static QList<mireld::ValueMap> linesInOrder(const mireld::Value& lines);
};
// A product order's (upsert_product): the product ("" for a new one), its name, barcode and unit,
// its figures in piasters and thousandths; the cost and the alert level only when given, the
// category and the opening quantity only for a new product and when given.
struct ProductOrderDoc {
    QString productId;
    QString name;
    QString barcode;
    qint64 price = 0;
    std::optional<qint64> cost;
    std::optional<qint64> minStock;
    QString unit;
    bool weighted = false;
    std::optional<QString> categoryId;
    std::optional<qint64> qty;
    mireld::ValueMap toMap() const;
    static ProductOrderDoc fromMap(const mireld::ValueMap& map);
};
// A count's (adjust_stock): the product, its stock level as counted in thousandths, and why.
struct StockCountDoc {
    QString productId;
    qint64 qty = 0;
    QString reason;
    mireld::ValueMap toMap() const;
    static StockCountDoc fromMap(const mireld::ValueMap& map);
};

// What the answers of three kinds carry as their data, beside the answer's own fields: the
// computer writes them with toMap, the phone reads them with fromMap.
// A sale order's (mobile_sale): the invoice made and its total in piasters.
struct SaleAnswerDoc {
    QString no;
    qint64 total = 0;
    mireld::ValueMap toMap() const;
    static SaleAnswerDoc fromMap(const mireld::ValueMap& map);
};
// A product order's (upsert_product): the product's id, a new one's as the computer made it.
struct ProductAnswerDoc {
    QString id;
    mireld::ValueMap toMap() const;
    static ProductAnswerDoc fromMap(const mireld::ValueMap& map);
};
// The categories order's (catalog_info): category id -> name, unit key -> label.
struct CatalogInfoDoc {
    mireld::ValueMap cats;
    mireld::ValueMap units;
    mireld::ValueMap toMap() const;
    static CatalogInfoDoc fromMap(const mireld::ValueMap& map);
};

// A product id as a key of the cloud tree, and back. The cloud takes no key holding
// . $ # [ ] / % or a control character: each such character becomes "%" and its two hex
// digits, so any id goes up and comes back as it was, and an id without them is its own key.
QString productKey(const QString& productId);
QString productIdOfKey(const QString& key);

}  // namespace cloud
