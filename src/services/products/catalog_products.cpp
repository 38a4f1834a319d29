/*
 * Checks and saves one product for every door. check() builds a Checker over the catalogue, the
 * product and the opening stock, runs the door's steps in order and stops at the first refusal.
 * save() trims the name, checks, writes the product through the catalogue, books a new product's
 * positive opening stock through the engine, then writes the audit lines. addInBulk() puts a
 * permission check and an optional internal barcode in front of save(). Failures of the write and
 * of the stock booking come back as the answer's kind and words.
 */
#include "services/products/catalog_products.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/figure_refusal.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"

#include <QDebug>
#include <exception>
#include <span>

namespace services {

namespace {

using Field = ProductRefusal::Field;
using data::Product;

// The groups of refusals, in the order a door's form shows its fields.
enum class Step { Name, Codes, Price, SameName, Numbers };

// The arrays are static, so the returned span stays valid. Only the bulk add runs SameName. The
// quick edit checks the price first and the bulk add checks codes first. Editor, Import and Phone
// fall through to the form order.
std::span<const Step> stepsOf(ProductDoor door) {
    static constexpr Step quick[] = {Step::Price, Step::Name, Step::Codes, Step::Numbers};
    static constexpr Step bulk[] = {Step::Codes, Step::Name, Step::Price, Step::SameName, Step::Numbers};
    static constexpr Step form[] = {Step::Name, Step::Codes, Step::Price, Step::Numbers};
    switch (door) {
        case ProductDoor::QuickEdit: return quick;
        case ProductDoor::BulkAdd: return bulk;
        case ProductDoor::Editor:
        case ProductDoor::Import:
        case ProductDoor::Phone:
            break;
    }
    return form;
}

// Every refusal is built here, and ownerId stays empty except for a taken barcode.
ProductRefusal refusal(Field field, const QString& text, const QString& ownerId = {}) {
    return ProductRefusal{field, text, ownerId};
}

// The refusal of a figure core's check refused (words not empty), pointing at field.
std::optional<ProductRefusal> refusedFigure(Field field, const QString& words) {
    if (words.isEmpty()) return std::nullopt;
    return refusal(field, words);
}

// A failed write in the words a screen shows: a rule's own sentence, else what the store said.
QString failureText(const std::exception& e) {
    // A rule the engine raised already has words a user can read. Any other exception is wrapped
    // in the not-saved sentence around errorWords' rendering of it.
    if (const auto* rule = dynamic_cast<const EngineError*>(&e)) return rule->message();
    return i18n::trf(QStringLiteral("ماتحفظش: {0}"), {errorWords(e)});
}

// Holds references to the catalogue and the product, so it lives only for one check() call. Each
// group method returns its first refusal or none.
class Checker {
  public:
    Checker(const Catalog& catalog, const Product& p, ProductDoor door, qint64 opening)
        : _catalog(catalog), _p(p), _door(door), _opening(opening) {}

    std::optional<ProductRefusal> step(Step s) const {
        switch (s) {
            case Step::Name: return name();
            case Step::Codes: return codes();
            case Step::Price: return price();
            case Step::SameName: return sameName();
            case Step::Numbers: return numbers();
        }
        return std::nullopt;
    }

  private:
    std::optional<ProductRefusal> name() const {
        // Direction overrides are stripped before trimming and counting, so override marks alone
        // neither pass as a name nor count towards kMaxNameLength.
        const QString kept = core::withoutBidiOverrides(_p.name).trimmed();
        if (kept.isEmpty()) return refusal(Field::Name, i18n::tr(QStringLiteral("اكتب اسم الصنف")));
        if (kept.size() > Catalog::kMaxNameLength)
            return refusal(Field::Name, i18n::trf(QStringLiteral("الاسم طويل قوي — الحد {0} حرف"),
                                                  {Catalog::kMaxNameLength}));
        return std::nullopt;
    }

    // The product that rings up code, when it is another one.
    const Product* ownerOf(const QString& code) const {
        // An empty code never clashes. A code indexed to this same product is skipped, which lets
        // an edit keep its own codes.
        if (code.isEmpty()) return nullptr;
        const auto id = _catalog.barcodeIndex().constFind(code);
        if (id == _catalog.barcodeIndex().cend() || *id == _p.id) return nullptr;
        return _catalog.products().find(*id);
    }

    ProductRefusal codeTaken(Field field, const Product& owner) const {
        switch (_door) {
            case ProductDoor::BulkAdd:
                return refusal(field,
                               i18n::trf(QStringLiteral("الباركود ده متسجل لـ «{0}» — امسح باركود تاني"), {owner.name}),
                               owner.id);
            case ProductDoor::Phone:
                return refusal(field, i18n::trf(QStringLiteral("الباركود ده متسجّل على «{0}»"), {owner.name}),
                               owner.id);
            default:
                return refusal(field, i18n::trf(QStringLiteral("الباركود ده مستخدم في: {0}"), {owner.name}), owner.id);
        }
    }

    // Every code a scan or a scale label can ring up: none may belong to another product.
    std::optional<ProductRefusal> codes() const {
        // Main code first, then the alternates in list order, so the earliest field is reported. A
        // weighed product's carton code is not checked. A counted product's scale code is not
        // checked. The scale-code refusal carries no owner id.
        if (const Product* owner = ownerOf(_p.barcode)) return codeTaken(Field::Barcode, *owner);
        for (const QString& alt : _p.altBarcodes)
            if (const Product* owner = ownerOf(alt)) return codeTaken(Field::AltBarcodes, *owner);
        if (!_p.weighted)
            if (const Product* owner = ownerOf(_p.cartonBarcode)) return codeTaken(Field::CartonBarcode, *owner);
        if (_p.weighted)
            if (const auto owner = _catalog.pluOwner(_p.plu, _p.id))
                return refusal(Field::Plu, i18n::trf(QStringLiteral("كود الميزان ده مستخدم في: {0}"), {*owner}));
        return std::nullopt;
    }

    std::optional<ProductRefusal> price() const {
        // moneyRefusal runs before the door rules, so an out-of-range amount gets its words at
        // every door. Example: a price of 0 passes at the product file, but at the editor it fails
        // the test below and gets the editor's wording.
        if (auto past = refusedFigure(Field::Price, core::moneyRefusal(_p.price))) return past;
        // A file may list a product before its price is known; the counter will not sell it.
        if (_door == ProductDoor::Import && _p.price == 0) return std::nullopt;
        if (_p.price >= 1) return std::nullopt;
        switch (_door) {
            case ProductDoor::QuickEdit:
                return refusal(Field::Price, i18n::tr(QStringLiteral("اكتب سعر صحيح")));
            case ProductDoor::Phone:
            case ProductDoor::Import:
                return refusal(Field::Price, i18n::tr(QStringLiteral("سعر البيع لازم يكون أكبر من صفر")));
            default:
                return refusal(Field::Price, i18n::tr(QStringLiteral("اكتب سعر البيع")));
        }
    }

    // A department's list is read at a glance: two live products of one name in it are a slip.
    std::optional<ProductRefusal> sameName() const {
        // save stores names trimmed, so an exact match on the trimmed name finds a duplicate. The
        // product itself, inactive products and other categories never count.
        const QString name = _p.name.trimmed();
        for (const auto& e : _catalog.products())
            if (e.value.id != _p.id && e.value.active && e.value.name == name && e.value.categoryId == _p.categoryId)
                return refusal(Field::Name, i18n::tr(QStringLiteral("فيه صنف بنفس الاسم في القسم ده")));
        return std::nullopt;
    }

    std::optional<ProductRefusal> numbers() const {
        // Each sign test runs before its limit test, so a negative cost gets the negative-cost
        // sentence. The tax bounds are inclusive: 10000 passes and 10001 is refused. The pack size
        // is the only quantity checked against Least::Zero.
        if (_p.cost < 0) return refusal(Field::Cost, i18n::tr(QStringLiteral("التكلفة مينفعش تكون بالسالب")));
        if (auto past = refusedFigure(Field::Cost, core::moneyRefusal(_p.cost))) return past;
        if (_p.taxRateBps < 0 || _p.taxRateBps > CatalogProducts::kMaxTaxBps)
            return refusal(Field::Tax, i18n::tr(QStringLiteral("الضريبة لازم تكون من 0 لـ 100%")));
        if (_p.minStock < 0) return refusal(Field::MinStock, i18n::tr(QStringLiteral("حد الطلب مينفعش يكون بالسالب")));
        if (auto past = refusedFigure(Field::MinStock, core::qtyRefusal(_p.minStock))) return past;
        if (auto past = refusedFigure(Field::PackSize, core::qtyRefusal(_p.packSize, core::Least::Zero))) return past;
        if (auto past = refusedFigure(Field::Opening, core::qtyRefusal(_opening))) return past;
        // Only the product file may start a product short; from any other door a negative
        // opening stock is a slip the save would otherwise drop without a word. An edit books
        // none, so it refuses nothing there.
        if (_opening < 0 && _door != ProductDoor::Import && !_catalog.products().find(_p.id))
            return refusal(Field::Opening, i18n::tr(QStringLiteral("الرصيد الافتتاحي مينفعش يكون بالسالب")));
        return std::nullopt;
    }

    const Catalog& _catalog;
    const Product& _p;
    ProductDoor _door;
    qint64 _opening;
};

}  // namespace

CatalogProducts::CatalogProducts(Catalog& catalog, Engine& engine) : _catalog(catalog), _engine(engine) {}

// Only the first refusal in the door's order is reported, even when several fields are wrong.
std::optional<ProductRefusal> CatalogProducts::check(const Product& product, ProductDoor door, qint64 opening) const {
    const Checker checker(_catalog, product, door, opening);
    for (const Step s : stepsOf(door))
        if (auto refused = checker.step(s)) return refused;
    return std::nullopt;
}

QString CatalogProducts::openingReason(ProductDoor door) {
    // The phone's opening stocks are booked under a reason of their own, so the stock report can
    // tell them apart.
    return i18n::tr(door == ProductDoor::Phone ? QStringLiteral("رصيد افتتاحي (من الموبايل)")
                                               : QStringLiteral("رصيد افتتاحي"));
}

ProductSave CatalogProducts::save(const Actor& actor, Product product, ProductDoor door, qint64 opening) {
    // Trimmed before the check, so the check and the store see the same name.
    product.name = product.name.trimmed();
    if (auto refused = check(product, door, opening))
        return ProductSave{.kind = ProductSave::Kind::Refused, .refusal = std::move(refused)};
    // Looked up before the write. Whether the product existed decides the opening stock and the
    // audit word. The held price becomes the old price for price_change, and it is 0 for a new
    // product.
    const Product* held = _catalog.products().find(product.id);
    const bool isNew = held == nullptr;
    const qint64 oldPrice = held ? held->price : 0;
    try {
        // The scale code is drawn inside the try, so failing to get one answers Failed with
        // nothing written.
        if (product.weighted && product.plu.isEmpty()) product.plu = _catalog.nextPlu();
        product = _catalog.saveProduct(std::move(product));
    } catch (const std::exception& e) {
        qWarning().noquote() << "Product save:" << e.what();
        return ProductSave{.kind = ProductSave::Kind::Failed, .message = failureText(e)};
    }
    ProductSave answer{.kind = ProductSave::Kind::Saved, .product = product};
    // Only a new product books an opening stock, and only above 0. A negative opening that the
    // product file got past check() is not booked here.
    if (isNew && opening > 0) {
        try {
            _engine.adjustStock(actor, product, openingReason(door), opening);
        } catch (const std::exception& e) {
            // The product is stored: saving it again would make it twice, so the answer says
            // that only its opening stock is missing, or that it is stored and completes by
            // itself, so that it is not entered again either.
            qWarning().noquote() << "Product save, opening stock:" << e.what();
            answer.kind = ProductSave::Kind::StockFailed;
            // PostingIncomplete means the stock was written and will complete, and
            // storedPostingWords says so. Any other error says the opening stock was not recorded.
            const auto* stored = dynamic_cast<const PostingIncomplete*>(&e);
            answer.message = stored ? storedPostingWords(*stored)
                                    : i18n::trf(QStringLiteral("الرصيد الافتتاحي ما اتسجلش: {0}"), {errorWords(e)});
        }
    }
    // Example: a quick edit from 1500 to 1750 writes price_change with the name and both amounts,
    // old then new, then product_quick_edit. A quick edit that keeps the price writes only
    // product_quick_edit.
    if (door == ProductDoor::QuickEdit) {
        if (product.price != oldPrice)
            _engine.audit(actor, QStringLiteral("price_change"),
                          product.name + QStringLiteral(": ") + core::fmtMoney(oldPrice) + QStringLiteral(" ← ") +
                              core::fmtMoney(product.price));
        _engine.audit(actor, QStringLiteral("product_quick_edit"), product.name);
    } else {
        _engine.audit(actor, isNew ? QStringLiteral("product_add") : QStringLiteral("product_edit"), product.name);
    }
    return answer;
}

ProductSave CatalogProducts::addInBulk(const data::AppUser* user, Product product, qint64 opening, bool internalCode) {
    // The permission is checked before anything is read or written. The refusal leaves field at
    // its default.
    if (!perm::allows(user, perm::kProducts))
        return ProductSave{.kind = ProductSave::Kind::Refused,
                           .refusal = ProductRefusal{.text = i18n::tr(QStringLiteral("مفيش صلاحية لإدارة الأصناف"))}};
    // An internal barcode is drawn only when asked and only for an uncoded, unweighed product.
    // Failing to draw one answers Failed before any write.
    if (internalCode && product.barcode.isEmpty() && !product.weighted) {
        try {
            product.barcode = _catalog.nextInternalBarcode();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Bulk add, internal code:" << e.what();
            return ProductSave{.kind = ProductSave::Kind::Failed, .message = failureText(e)};
        }
    }
    return save(Actor{user->id, user->name}, std::move(product), ProductDoor::BulkAdd, opening);
}

}  // namespace services
