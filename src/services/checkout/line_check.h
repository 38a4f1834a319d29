#pragma once
// The one check of a sale's line, for every door that sells: the counter's code entry and cart,
// and the owner's phone's sale order. Each door refuses the same line with the same words.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace services {

// Why a line is refused, and its words, ready to show.
struct LineRefusal {
    enum Kind {
        NotAboveZero,    // a quantity of nothing or less
        PastMost,        // more than one line holds (core::kMaxLineQty)
        ZeroPrice,       // a product without a price is not sold
        AmountPastBits,  // a price stored past its limit: the line's amount does not fit 64 bits
    };
    Kind kind = NotAboveZero;
    QString message{};
};

// The words of a product without a price, as the counter says them.
QString priceIsZero();

// qtyAdded (thousandths) of a product at unitPrice on top of qtyAlready of it in the cart: none
// when the line may be sold; else the first refusal of: qtyAdded above zero, the line's
// quantity within one line's most, the price above zero, the line's amount within 64 bits.
std::optional<LineRefusal> checkLine(qint64 unitPrice, qint64 qtyAlready, qint64 qtyAdded);

}  // namespace services
