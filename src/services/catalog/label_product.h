#pragma once
// The product a label is printed for, as the catalogue holds it at the moment of printing: a
// label states a price, and the checkout charges the price the catalogue holds when the label
// is scanned, so a copy taken when the product was picked would print another amount. A
// product deleted or stopped since it was picked gets no label: the counter no longer sells it.
#include "data/product.h"

#include <QString>
#include <optional>

namespace services {

class Catalog;

struct LabelProduct {
    std::optional<data::Product> product{};  // as held now; none when refused
    QString refusal{};                       // why not, translated; empty when there is a product

    bool ok() const { return product.has_value(); }
};

// picked: the product as it was picked (its id decides; its name names it when it is gone).
LabelProduct labelProductNow(const Catalog& catalog, const data::Product& picked);

}  // namespace services
