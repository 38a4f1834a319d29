#pragma once
// A sale or a return, voided or not (month-ledger store "sales", in the ledger of the month of
// ts), with its lines and payments. Amounts of a return are stored positive; kind marks it.
#include <QList>
#include <QString>

#include "mireld/value.h"

namespace data {

struct SaleLine {
    QString productId{};
    QString name{};
    QString barcode{};
    QString unit = QStringLiteral("piece");
    bool weighted = false;
    qint64 qty = 0;
    qint64 unitPrice = 0;
    qint64 gross = 0;
    qint64 discount = 0;
    qint64 net = 0;
    qint64 taxRateBps = 0;
    qint64 tax = 0;
    qint64 unitCost = 0;
    QString promoId{};
    QString promoName{};

    mireld::ValueMap toMap() const;
    static SaleLine fromMap(const mireld::ValueMap& m);
    bool operator==(const SaleLine&) const = default;
};

struct Payment {
    QString method{};  // a key of Pay::labels()
    qint64 amount = 0;
    QString ref{};

    mireld::ValueMap toMap() const;
    static Payment fromMap(const mireld::ValueMap& m);
    bool operator==(const Payment&) const = default;
};

struct Sale {
    QString id{};
    QString no{};
    QString kind = QStringLiteral("sale");
    qint64 ts = 0;
    QString shiftId{};
    QString deviceId{};
    QString cashierId{};
    QString cashierName{};
    QString customerId{};
    QString customerName{};
    QList<SaleLine> lines{};
    QList<Payment> payments{};
    qint64 subtotal = 0;
    qint64 invoiceDiscount = 0;
    qint64 tax = 0;
    qint64 rounding = 0;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 change = 0;
    qint64 cost = 0;
    qint64 pointsEarned = 0;
    QString refSaleId{};
    QString refSaleNo{};
    QString status = QStringLiteral("done");
    QString voidReason{};
    QString note{};
    bool printed = false;
    // How the sale was priced: tax inside the prices (true) or added on top. A return gives
    // back what was paid under the sale's own pricing, whatever the setting says by then.
    bool pricesIncludeTax = true;
    // Loyalty points its points payments moved: spent by a sale, given back by a return. What a
    // return or a void moves back is reckoned from what the sale moved, not from a point's value
    // changed since. kPointsNotKept on a record stored before they were kept (see pointsMoved).
    qint64 pointsSpent = kPointsNotKept;
    static constexpr qint64 kPointsNotKept = -1;

    mireld::ValueMap toMap() const;
    // Elements of lines or payments that are not maps are skipped, so one damaged record
    // cannot break the reports of its month. A record stored before the pricing was kept (or
    // with it unreadable) has it read from its own figures (figuresIncludeTax).
    static Sale fromMap(const mireld::ValueMap& m);
    // Whether the figures say the tax was inside the prices: with tax added on top, the total
    // less the rounding is the subtotal less the discount plus the tax. Without tax the two
    // pricings pay the same, and inside is said.
    bool figuresIncludeTax() const;
    // Sum of the payments made with the method; 0 when there is none.
    qint64 amountBy(const QString& method) const;
    bool operator==(const Sale&) const = default;
};

}  // namespace data
