// The catalogue's uses of the product-name helpers: similar products and the arranged order.
#include "services/catalog/catalog.h"
#include "services/catalog/product_smart.h"

#include <algorithm>

namespace services {

using data::Product;

// Scores each other active product by nameSimilarity and adds 0.1 when both share a non-empty
// category, so a score reaches at most 1.6. A product scoring 0 or less on its name is dropped
// before the bonus, so a shared category alone never makes it similar.
QList<Product> Catalog::similarTo(const Product& product) const {
    struct Scored {
        double score;
        const Product* product;
    };
    std::vector<Scored> scored;
    for (const auto& e : _products) {
        const Product& other = e.value;
        if (other.id == product.id || !other.active) continue;
        double s = nameSimilarity(product.name, other.name);
        if (s <= 0) continue;
        if (!product.categoryId.isEmpty() && other.categoryId == product.categoryId) s += 0.1;
        scored.push_back({s, &other});
    }
    // A stable sort keeps equal scores in the catalogue's insertion order, so ties come out the
    // same on every run.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    QList<Product> out;
    // At most eight, best first, and fewer when fewer products scored above zero.
    for (size_t i = 0; i < scored.size() && i < 8; ++i) out.append(*scored[i].product);
    return out;
}

// Orders by category sort value, then by kind, then by name. An empty kind compares before any
// non-empty one, so unclassified products lead their category. The stable sort keeps list order
// for products equal on all three.
QList<Product> Catalog::arrange(const QList<Product>& list) const {
    // A product whose category the catalogue does not know goes after every category.
    constexpr qint64 kNoCategory = qint64(1) << 30;
    struct Keyed {
        qint64 sort;
        QString kind;
        const Product* product;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(list.size()));
    // keyed holds pointers into list, which stays alive and unchanged for the whole call.
    for (const Product& p : list) {
        const data::Category* c = p.categoryId.isEmpty() ? nullptr : _categories.find(p.categoryId);
        keyed.push_back({c ? c->sort : kNoCategory, productKind(p.name), &p});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.sort != b.sort) return a.sort < b.sort;
        if (const int k = QStringView(a.kind).compare(QStringView(b.kind)); k != 0) return k < 0;
        return a.product->name < b.product->name;
    });
    QList<Product> out;
    out.reserve(list.size());
    for (const Keyed& k : keyed) out.append(*k.product);
    return out;
}

}  // namespace services
