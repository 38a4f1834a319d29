// The catalogue's index: building it, keeping it in step, and searching it.
#include "services/catalog/catalog_index.h"
#include "core/arabic_search.h"
#include "platform/huge_pages.h"

#include <algorithm>

namespace services {

using data::Product;

QString pluKeyOf(const QString& plu) {
    return plu.size() >= 5 ? plu : QString(5 - plu.size(), u'0') + plu;
}

namespace {

QString searchTextOf(const Product& p) {
    return core::normalizeArabic(QString(p.name + u' ' + p.barcode + u' ' + p.plu));
}

// The pieces between runs of white space, empty ones dropped.
QStringList splitWords(const QString& text) {
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (!space && start < 0) start = i;
        if (space && start >= 0) {
            out.append(text.mid(start, i - start));
            start = -1;
        }
    }
    return out;
}

constexpr quint64 kUnigram = quint64(1) << 32;

// The distinct pieces of a text (blanks excluded): each character, and each pair of
// neighbouring characters.
std::vector<quint64> gramsOf(QStringView text) {
    std::vector<quint64> out;
    out.reserve(size_t(text.size()) * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isSpace(c)) continue;
        out.push_back(kUnigram | c);
        if (i + 1 < text.size() && !text[i + 1].isSpace())
            out.push_back((quint64(c) << 16) | text[i + 1].unicode());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The pieces a query word's holder must have: its pairs, or the character of a one-character word.
std::vector<quint64> wordGrams(QStringView word) {
    if (word.size() == 1) return {kUnigram | word[0].unicode()};
    std::vector<quint64> out;
    for (qsizetype i = 0; i + 1 < word.size(); ++i)
        out.push_back((quint64(word[i].unicode()) << 16) | word[i + 1].unicode());
    return out;
}

bool nameOrder(const QString& aName, qsizetype aSlot, const QString& bName, qsizetype bSlot) {
    const int c = QStringView(aName).compare(QStringView(bName));
    return c != 0 ? c < 0 : aSlot < bSlot;
}

}  // namespace

QString CatalogIndex::searchText(const QString& productId) const {
    const auto slot = _products.slotOf(productId);
    if (!slot || size_t(*slot) >= _indexed.size() || !_indexed[size_t(*slot)].live) return {};
    return _indexed[size_t(*slot)].text;
}

void CatalogIndex::update(const QStringList& changedIds) {
    // A map that was replaced or lost an entry has slots this index no longer knows.
    if (_products.generation() != _indexedGeneration) {
        rebuild();
        return;
    }
    for (const QString& id : changedIds) {
        const auto slot = _products.slotOf(id);
        if (!slot || size_t(*slot) >= _indexed.size()) continue;
        const Indexed& ix = _indexed[size_t(*slot)];
        if (ix.live && ix.sameFields(_products.slot(*slot).value)) continue;
        if (ix.live) unindexSlot(*slot);
        indexSlot(*slot);
    }
    // New products (an import adds thousands at once) join the name order in one merge rather
    // than one insertion each.
    const auto sorted = std::ptrdiff_t(_byName.size());
    for (qsizetype i = qsizetype(_indexed.size()); i < _products.slotCount(); ++i)
        if (_products.slot(i).live) indexSlot(i, true);
    const auto byName = [](const NameEntry& a, const NameEntry& b) {
        return nameOrder(a.name, a.slot, b.name, b.slot);
    };
    std::sort(_byName.begin() + sorted, _byName.end(), byName);
    std::inplace_merge(_byName.begin(), _byName.begin() + sorted, _byName.end(), byName);
}

namespace {

// The distinct pieces of the texts of a rebuild, numbered densely as first met: an open table
// keyed by piece. Counting every piece's products before a list is made lets each list be
// allocated once at its final size; growing 50,000-entry lists one product at a time is most
// of a load's index time otherwise.
class PieceNumbers {
  public:
    PieceNumbers() : _characters(size_t(1) << 16, -1) { grow(); }
    // The piece's number, a new one when first met.
    qint32 numberOf(quint64 piece) {
        // One character is a piece of nearly every text: it needs no search.
        if (piece & kUnigram) {
            qint32& n = _characters[size_t(piece & 0xFFFF)];
            if (n < 0) {
                n = qint32(_pieces.size());
                _pieces.push_back(piece);
            }
            return n;
        }
        const size_t mask = _slots.size() - 1;
        for (size_t at = spread(piece) & mask;; at = (at + 1) & mask) {
            Entry& e = _slots[at];
            if (e.number >= 0 && e.piece == piece) return e.number;
            if (e.number >= 0) continue;
            e = Entry{piece, qint32(_pieces.size())};
            _pieces.push_back(piece);
            if (_pieces.size() * 2 > _slots.size()) grow();
            return qint32(_pieces.size() - 1);
        }
    }
    const std::vector<quint64>& pieces() const { return _pieces; }

  private:
    struct Entry {
        quint64 piece = 0;
        qint32 number = -1;
    };
    static size_t spread(quint64 piece) { return size_t((piece * 0x9E3779B97F4A7C15ULL) >> 32); }
    void grow() {
        _slots.assign(_slots.empty() ? 4096 : _slots.size() * 2, Entry{});
        const size_t mask = _slots.size() - 1;
        for (size_t n = 0; n < _pieces.size(); ++n) {
            size_t at = spread(_pieces[n]) & mask;
            while (_slots[at].number >= 0) at = (at + 1) & mask;
            _slots[at] = Entry{_pieces[n], qint32(n)};
        }
    }
    std::vector<qint32> _characters;  // a one-character piece's number by its character
    std::vector<Entry> _slots;        // the two-character pieces'
    std::vector<quint64> _pieces;
};

}  // namespace

void CatalogIndex::adopt(CatalogIndex&& other) {
    _barcodeIndex = std::move(other._barcodeIndex);
    _pluIndex = std::move(other._pluIndex);
    _sharedBarcodes = std::move(other._sharedBarcodes);
    _sharedPlus = std::move(other._sharedPlus);
    _indexed = std::move(other._indexed);
    _byName = std::move(other._byName);
    _grams = std::move(other._grams);
    _indexedGeneration = _products.generation();
}

void CatalogIndex::rebuild() {
    _barcodeIndex.clear();
    _pluIndex.clear();
    _sharedBarcodes.clear();
    _sharedPlus.clear();
    _grams.clear();
    std::vector<Indexed>().swap(_indexed);
    _indexed.reserve(size_t(_products.slotCount()));
    platform::memory::adviseHugePages(_indexed.data(), _indexed.capacity() * sizeof(Indexed));
    _indexed.resize(size_t(_products.slotCount()));
    _byName.clear();
    _byName.reserve(size_t(_products.size()));
    _barcodeIndex.reserve(_products.size());

    // Each text's distinct pieces by number, texts in slot order, for the second pass below.
    PieceNumbers numbers;
    std::vector<qint32> textPieces;
    // At most two pieces per character of a text: room for them all at once, on huge pages.
    qsizetype characters = 0;
    for (qsizetype i = 0; i < _products.slotCount(); ++i) {
        const auto& s = _products.slot(i);
        if (s.live) characters += s.value.name.size() + s.value.barcode.size() + s.value.plu.size() + 2;
    }
    textPieces.reserve(size_t(characters) * 2);
    platform::memory::adviseHugePages(textPieces.data(), textPieces.capacity() * sizeof(qint32));
    std::vector<size_t> piecesEnd(size_t(_products.slotCount()), 0);
    std::vector<qint32> lastSlot, products;  // per piece number
    for (qsizetype i = 0; i < _products.slotCount(); ++i) {
        const auto& s = _products.slot(i);
        if (s.live) {
            const Product& p = s.value;
            Indexed& ix = _indexed[size_t(i)];
            ix = Indexed{true, p.name, p.barcode, p.altBarcodes, p.cartonBarcode, p.plu, searchTextOf(p)};
            ix.forEachCode([&](const QString& code) { claim(_barcodeIndex, _sharedBarcodes, code, i); });
            if (!p.plu.isEmpty()) claim(_pluIndex, _sharedPlus, pluKeyOf(p.plu), i);
            const QStringView text(ix.text);
            auto enter = [&](quint64 piece) {
                const qint32 n = numbers.numberOf(piece);
                if (size_t(n) == lastSlot.size()) {
                    lastSlot.push_back(-1);
                    products.push_back(0);
                }
                if (lastSlot[size_t(n)] == qint32(i)) return;  // a repeated piece of this text
                lastSlot[size_t(n)] = qint32(i);
                ++products[size_t(n)];
                textPieces.push_back(n);
            };
            for (qsizetype k = 0; k < text.size(); ++k) {
                const char16_t c = text[k].unicode();
                if (QChar::isSpace(c)) continue;
                enter(kUnigram | c);
                if (k + 1 < text.size() && !text[k + 1].isSpace())
                    enter((quint64(c) << 16) | text[k + 1].unicode());
            }
            _byName.push_back(NameEntry{p.name, i});
        }
        piecesEnd[size_t(i)] = textPieces.size();
    }
    // Every list at its final size, then filled in slot order: ascending, as search expects.
    std::vector<std::vector<qint32>*> lists(numbers.pieces().size());
    _grams.reserve(lists.size());
    for (size_t n = 0; n < lists.size(); ++n) {
        lists[n] = &_grams[numbers.pieces()[n]];
        lists[n]->reserve(size_t(products[n]));
    }
    size_t from = 0;
    for (qsizetype i = 0; i < _products.slotCount(); ++i) {
        for (size_t k = from; k < piecesEnd[size_t(i)]; ++k) lists[size_t(textPieces[k])]->push_back(qint32(i));
        from = piecesEnd[size_t(i)];
    }
    std::sort(_byName.begin(), _byName.end(), [](const NameEntry& a, const NameEntry& b) {
        return nameOrder(a.name, a.slot, b.name, b.slot);
    });
    _indexedGeneration = _products.generation();
}

void CatalogIndex::addGrams(qsizetype slot, const QString& text) {
    for (const quint64 g : gramsOf(text)) {
        std::vector<qint32>& list = _grams[g];
        list.insert(std::lower_bound(list.begin(), list.end(), qint32(slot)), qint32(slot));
    }
}

void CatalogIndex::removeGrams(qsizetype slot, const QString& text) {
    for (const quint64 g : gramsOf(text)) {
        const auto it = _grams.find(g);
        if (it == _grams.end()) continue;
        std::vector<qint32>& list = it->second;
        const auto at = std::lower_bound(list.begin(), list.end(), qint32(slot));
        if (at != list.end() && *at == qint32(slot)) list.erase(at);
        if (list.empty()) _grams.erase(it);
    }
}

void CatalogIndex::claim(QHash<QString, QString>& index, QHash<QString, std::vector<qsizetype>>& shared,
                         const QString& code, qsizetype slot) {
    const auto it = index.find(code);
    if (it == index.end()) {
        index.insert(code, _products.slot(slot).key);
        return;
    }
    auto claims = shared.find(code);
    if (claims == shared.end()) {
        // Its one claimant so far is the product the index names.
        const auto owner = _products.slotOf(*it);
        std::vector<qsizetype> both{slot};
        if (owner && *owner != slot) both.insert(*owner < slot ? both.begin() : both.end(), *owner);
        claims = shared.insert(code, std::move(both));
    } else {
        claims->insert(std::lower_bound(claims->begin(), claims->end(), slot), slot);
    }
    *it = _products.slot(claims->back()).key;
}

void CatalogIndex::unclaim(QHash<QString, QString>& index, QHash<QString, std::vector<qsizetype>>& shared,
                           const QString& code, qsizetype slot) {
    const auto claims = shared.find(code);
    if (claims == shared.end()) {
        const auto it = index.find(code);
        if (it != index.end() && *it == _products.slot(slot).key) index.erase(it);
        return;
    }
    std::erase(*claims, slot);
    if (claims->empty()) {
        index.remove(code);
        shared.erase(claims);
        return;
    }
    index.insert(code, _products.slot(claims->back()).key);
    if (claims->size() == 1) shared.erase(claims);
}

void CatalogIndex::indexSlot(qsizetype slot, bool appendName) {
    if (size_t(slot) >= _indexed.size()) _indexed.resize(size_t(slot) + 1);
    const auto& s = _products.slot(slot);
    const Product& p = s.value;
    Indexed& ix = _indexed[size_t(slot)];
    ix = Indexed{true, p.name, p.barcode, p.altBarcodes, p.cartonBarcode, p.plu, searchTextOf(p)};
    ix.forEachCode([&](const QString& code) { claim(_barcodeIndex, _sharedBarcodes, code, slot); });
    if (!p.plu.isEmpty()) claim(_pluIndex, _sharedPlus, pluKeyOf(p.plu), slot);
    addGrams(slot, ix.text);
    NameEntry entry{p.name, slot};
    if (appendName) {
        _byName.push_back(std::move(entry));
        return;
    }
    const auto at = std::lower_bound(
        _byName.begin(), _byName.end(), entry,
        [](const NameEntry& a, const NameEntry& b) { return nameOrder(a.name, a.slot, b.name, b.slot); });
    _byName.insert(at, std::move(entry));
}

void CatalogIndex::unindexSlot(qsizetype slot) {
    Indexed& ix = _indexed[size_t(slot)];
    ix.forEachCode([&](const QString& code) { unclaim(_barcodeIndex, _sharedBarcodes, code, slot); });
    if (!ix.plu.isEmpty()) unclaim(_pluIndex, _sharedPlus, pluKeyOf(ix.plu), slot);
    removeGrams(slot, ix.text);
    const auto at = std::lower_bound(
        _byName.begin(), _byName.end(), NameEntry{ix.name, slot},
        [](const NameEntry& a, const NameEntry& b) { return nameOrder(a.name, a.slot, b.name, b.slot); });
    if (at != _byName.end() && at->slot == slot) _byName.erase(at);
    ix = Indexed{};
}

QList<Product> CatalogIndex::search(const QString& query, const QString& categoryId, int limit,
                               bool onlyActive) const {
    const QStringList words = splitWords(core::normalizeArabic(query));
    QList<Product> out;
    if (limit <= 0) return out;

    // With words, only the products that hold the rarest piece of any word can match: mark
    // them, and look at no other product's text.
    std::vector<quint64> marked;
    if (!words.isEmpty()) {
        // The two rarest pieces: a match holds both.
        const std::vector<qint32>* rarest = nullptr;
        const std::vector<qint32>* second = nullptr;
        for (const QString& w : words)
            for (const quint64 g : wordGrams(w)) {
                const auto it = _grams.find(g);
                if (it == _grams.end()) return out;  // no text holds this piece
                const std::vector<qint32>* list = &it->second;
                if (list == rarest || list == second) continue;
                if (!rarest || list->size() < rarest->size()) {
                    second = rarest;
                    rarest = list;
                } else if (!second || list->size() < second->size()) {
                    second = list;
                }
            }
        const size_t words64 = size_t(_products.slotCount()) / 64 + 1;
        marked.assign(words64, 0);
        for (const qint32 slot : *rarest) marked[size_t(slot) / 64] |= quint64(1) << (slot % 64);
        if (second) {
            std::vector<quint64> also(words64, 0);
            for (const qint32 slot : *second) also[size_t(slot) / 64] |= quint64(1) << (slot % 64);
            for (size_t k = 0; k < words64; ++k) marked[k] &= also[k];
        }
    }
    // Walking the name order means the first `limit` matches are the answer, with no sort.
    for (const NameEntry& e : _byName) {
        if (!marked.empty() && !(marked[size_t(e.slot) / 64] & (quint64(1) << (e.slot % 64)))) continue;
        const auto& s = _products.slot(e.slot);
        if (!s.live) continue;
        const Product& p = s.value;
        if (onlyActive && !p.active) continue;
        if (!categoryId.isEmpty() && p.categoryId != categoryId) continue;
        const QString& text = _indexed[size_t(e.slot)].text;
        bool all = true;
        for (const QString& w : std::as_const(words))
            if (!text.contains(w)) {
                all = false;
                break;
            }
        if (!all) continue;
        out.append(p);
        if (out.size() >= limit) break;
    }
    return out;
}

}  // namespace services
