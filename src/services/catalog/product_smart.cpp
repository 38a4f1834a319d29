/*
 * Turns product names into normalised word lists, guesses each name's kind of goods from a
 * built-in keyword table, scores how alike two names are, and groups products for the smart
 * arrange. tokensOf does the splitting. productTokens and productKind put process-wide caches,
 * keyed by the raw name, in front of that splitting and of the keyword lookup. nameSimilarity and
 * proposeGroups build only on those two. kKinds is read through kindIndex, normalised, for
 * matching, and through productKindTable, as written. The static tables are built on first use,
 * and the caches grow with each distinct name and are never emptied.
 */
#include "services/catalog/product_smart.h"

#include "core/arabic_search.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace services {

namespace {

// Unit and size words: they say how much, not what.
const QSet<QString>& stopWords() {
    // Built once on the first call. The words are stored as written and are compared against
    // pieces cut from already normalised text.
    static const QSet<QString> words = [] {
        const char16_t* const list[] = {u"جم",   u"جرام", u"ج",      u"كجم", u"كيلو", u"ك",    u"لتر",
                                        u"ل",    u"مل",   u"قطعه",   u"قطع", u"حبه",  u"علبه", u"عبوه",
                                        u"كيس",  u"باكو", u"كرتونه", u"g",   u"kg",   u"ml",   u"l",
                                        u"صغير", u"كبير", u"وسط",    u"حجم", u"عائلي"};
        QSet<QString> out;
        for (const char16_t* w : list) out.insert(QString::fromUtf16(w));
        return out;
    }();
    return words;
}

// A kind and its keywords as static literals, turned into QString only when kindIndex or
// productKindTable is built.
struct KindRow {
    const char16_t* kind;
    std::initializer_list<const char16_t*> keywords;
};

// The kinds in the order they are tried; a keyword listed twice belongs to the first kind.
const KindRow kKinds[] = {
    {u"كروت الشحن", {u"كارت", u"كروت", u"شحن", u"فودافون", u"اورنج", u"اتصالات", u"رصيد", u"فكه"}},
    {u"البيض", {u"بيض", u"بيضه", u"طبق"}},
    {u"شيبسي وتسالي",
     {u"شيبسي", u"شيبس", u"دوريتوس", u"تايجر", u"كرانشي", u"بوبس", u"فشار", u"لب", u"مقرمشات", u"تسالي",
      u"مكسرات", u"فستق", u"بندق", u"كاجو", u"لوز"}},
    {u"شيكولاتة وحلويات",
     {u"شيكولاته", u"شوكولاته", u"شوكولا", u"كادبوري", u"جالاكسي", u"سنيكرز", u"مارس", u"كيت",   u"تويكس",
      u"نوتيلا",   u"مولتو",    u"كيك",    u"كيكه",    u"بسكويت",  u"ويفر",   u"بيتي", u"اوريو", u"حلاوه",
      u"حلويات",   u"بونبون",   u"لبان",   u"مصاصه",   u"سكاكر",   u"جيلي",   u"مربي", u"عسل"}},
    {u"مشروبات", {u"بيبسي", u"كوكاكولا", u"كولا",  u"سبرايت", u"فانتا", u"سفن",  u"ميرندا",
                  u"شويبس", u"عصير",     u"جهينه", u"بيتي",   u"ماء",   u"مياه", u"مياة",
                  u"صودا",  u"ريدبول",   u"باور",  u"موسي",   u"بيريل", u"مشروب"}},
    {u"شاي وقهوة",
     {u"شاي", u"ليبتون", u"العروسه", u"قهوه", u"نسكافيه", u"كابتشينو", u"نعناع", u"ينسون", u"كركديه",
      u"اعشاب", u"سكر", u"كاكاو"}},
    {u"ألبان وجبن",
     {u"لبن", u"حليب", u"جبن", u"جبنه", u"رومي", u"شيدر", u"موتزاريلا", u"فيتا", u"زبادي", u"رايب", u"قشطه",
      u"زبده", u"دومتي", u"بريزيدون", u"لافاش", u"ابو", u"كيري", u"مراعي"}},
    {u"بقالة", {u"مكرونه",  u"اسباجتي", u"شعريه",  u"رز",    u"ارز",  u"عدس",  u"فول",   u"لوبيا",
                u"فاصوليا", u"دقيق",    u"طحين",   u"زيت",   u"سمن",  u"خل",   u"صلصه",  u"كاتشب",
                u"مايونيز", u"ملح",     u"بهارات", u"فلفل",  u"كمون", u"تونه", u"سردين", u"اندومي",
                u"نودلز",   u"نشا",     u"خميره",  u"شوفان", u"كورن"}},
    {u"لحوم ومجمدات",
     {u"لحم", u"لحمه", u"فراخ", u"دجاج", u"كفته", u"برجر", u"سجق", u"لانشون", u"بسطرمه", u"كبده", u"سمك",
      u"جمبري", u"مجمد", u"مجمده", u"بطاطس"}},
    {u"خضار وفاكهة",
     {u"طماطم", u"خيار", u"بصل", u"ثوم", u"جزر", u"كوسه", u"باذنجان", u"موز", u"تفاح", u"برتقال", u"عنب",
      u"مانجو", u"ليمون", u"فاكهه", u"خضار"}},
    {u"مخبوزات", {u"عيش", u"خبز", u"توست", u"صمون", u"فينو", u"كرواسون", u"باتيه"}},
    {u"منظفات",
     {u"صابون", u"مسحوق", u"برسيل", u"اريال", u"تايد", u"اومو", u"فيري", u"كلوركس", u"كلور", u"ديتول",
      u"منظف", u"مطهر", u"سلك", u"اسفنجه", u"ملمع", u"معطر"}},
    {u"عناية شخصية",
     {u"شامبو", u"بلسم", u"معجون", u"فرشاه", u"ديودرنت", u"مزيل", u"كريم", u"لوشن", u"موس", u"حفاض",
      u"حفاضات", u"بامبرز", u"مناديل", u"فاين", u"زيرو", u"فوط"}},
    {u"بلاستيك وأدوات",
     {u"اكياس", u"كيس", u"شنط", u"اطباق", u"كوبايات", u"معالق", u"الومنيوم", u"بطاريه", u"بطاريات", u"ولاعه",
      u"كبريت"}},
};

// normalised keyword -> kind, built once.
const QHash<QString, QString>& kindIndex() {
    // Keys go through the same normaliser tokensOf applies to names, so a keyword matches a token
    // whatever spelling variants the normaliser folds together. When two keywords normalise alike,
    // the one met first in kKinds keeps its kind.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> out;
        for (const KindRow& row : kKinds) {
            const QString kind = QString::fromUtf16(row.kind);
            for (const char16_t* keyword : row.keywords) {
                const QString key = core::normalizeArabic(QString::fromUtf16(keyword));
                if (!out.contains(key)) out.insert(key, kind);
            }
        }
        return out;
    }();
    return index;
}

// Raw name -> tokens, filled by productTokens, with no locking and no eviction.
QHash<QString, QStringList>& tokenCache() {
    static QHash<QString, QStringList> cache;
    return cache;
}

// Raw name -> kind, empty kinds included, so a name the table does not know is also worked out
// only once.
QHash<QString, QString>& kindCache() {
    static QHash<QString, QString> cache;
    return cache;
}

// Splits the normalised name, so the words it returns are normalised too, not as the owner wrote
// them.
QStringList tokensOf(const QString& name) {
    const QString text = core::normalizeArabic(name);
    QStringList out;
    QString piece;
    auto flush = [&] {
        // Lengths are in UTF-16 units, so a single letter outside the basic plane already counts
        // as 2. The stop-word test runs before the article comes off, so only the full word is
        // checked against the set.
        if (piece.size() >= 2 && !stopWords().contains(piece)) {
            // The 5-unit minimum leaves at least 3 units after the 2-unit article goes: a 5-unit
            // word becomes 3 units, while a 4-unit one stays whole.
            if (piece.size() >= 5 && piece.startsWith(u"ال")) piece.remove(0, 2);  // the article
            out.append(piece);
        }
        piece.clear();
    };
    // Letters of any script make words; whole code points, so a letter outside the basic
    // plane is not cut in two.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Digits, spaces and punctuation all end a word. For example, "330ml" gives no piece for
        // the digits and gives the piece "ml" after them.
        char32_t c = text.at(i).unicode();
        // A high surrogate with no low one after it is taken as a lone unit. QChar::isLetter is
        // false for it, so it ends the word.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        if (QChar::isLetter(c)) {
            piece += pair ? text.mid(i, 2) : QString(text.at(i));
        } else {
            flush();
        }
        // Steps over the low half that was already consumed with its pair.
        if (pair) ++i;
    }
    // Emits the last word, which has no separator after it.
    flush();
    return out;
}

}  // namespace

const QList<std::pair<QString, QStringList>>& productKindTable() {
    // Keeps every row and every keyword as written, duplicates included, unlike kindIndex, which
    // normalises keywords and keeps only the first owner.
    static const QList<std::pair<QString, QStringList>> table = [] {
        QList<std::pair<QString, QStringList>> out;
        for (const KindRow& row : kKinds) {
            QStringList keywords;
            for (const char16_t* keyword : row.keywords) keywords.append(QString::fromUtf16(keyword));
            out.append({QString::fromUtf16(row.kind), keywords});
        }
        return out;
    }();
    return table;
}

QStringList productTokens(const QString& name) {
    QHash<QString, QStringList>& cache = tokenCache();
    // A hit returns the cached list. The key is the exact raw name, so names that differ only in
    // spacing or diacritics are tokenised and cached separately.
    if (const auto it = cache.constFind(name); it != cache.cend()) return *it;
    QStringList tokens = tokensOf(name);
    cache.insert(name, tokens);
    return tokens;
}

QString productKind(const QString& name) {
    QHash<QString, QString>& cache = kindCache();
    if (const auto it = cache.constFind(name); it != cache.cend()) return *it;
    QString kind;
    const QHash<QString, QString>& index = kindIndex();
    // Tokens are tried in name order and the first known one decides. A name holding keywords of
    // two kinds therefore gets the kind whose keyword comes first in the name.
    for (const QString& token : productTokens(name)) {
        if (const auto k = index.constFind(token); k != index.cend()) {
            kind = *k;
            break;
        }
    }
    cache.insert(name, kind);
    return kind;
}

double nameSimilarity(const QString& a, const QString& b) {
    const QStringList ta = productTokens(a);
    const QStringList tb = productTokens(b);
    double j = 0;
    if (!ta.isEmpty() && !tb.isEmpty()) {
        // Sets drop repeated words, so j is common words over distinct words. For example, {a, b,
        // c} and {b, c, d} share 2 of 4 distinct words, giving 0.5.
        const QSet<QString> sa(ta.cbegin(), ta.cend());
        const QSet<QString> sb(tb.cbegin(), tb.cend());
        qsizetype common = 0;
        for (const QString& t : sa) common += sb.contains(t);
        j = double(common) / double(sa.size() + sb.size() - common);
    }
    const QString kind = productKind(a);
    // An empty kind never earns the bonus, so two unknown names score on their words alone.
    // Identical word sets of the same kind reach 1.5.
    if (!kind.isEmpty() && kind == productKind(b)) j += 0.5;
    return j;
}

// For example, A and B of kind K, C and D starting with word t, and E starting with u give kinds
// [K: A, B] and words [t: C, D] and [u: E]. u is dropped for having a single product, so the
// result is K, then t.
QList<SmartGroup> proposeGroups(const QList<std::pair<QString, QString>>& names) {
    QList<SmartGroup> kinds;
    QHash<QString, qsizetype> kindAt;
    QList<SmartGroup> words;
    QHash<QString, qsizetype> wordAt;
    for (const auto& [id, name] : names) {
        // A product with a kind never enters a word group as well.
        if (const QString kind = productKind(name); !kind.isEmpty()) {
            auto at = kindAt.constFind(kind);
            if (at == kindAt.cend()) {
                at = kindAt.insert(kind, kinds.size());
                kinds.append(SmartGroup{kind, {}});
            }
            kinds[*at].productIds.append(id);
            continue;
        }
        const QStringList tokens = productTokens(name);
        if (tokens.isEmpty()) continue;
        // Groups are keyed by the first normalised token, so names whose first words normalise
        // alike share one group, titled after the first of them.
        auto at = wordAt.constFind(tokens.first());
        if (at == wordAt.cend()) {
            // The title is the opening word as the owner wrote it, diacritics and all.
            at = wordAt.insert(tokens.first(), words.size());
            // The title is the trimmed name up to its first space, and a name without a space is
            // its own title.
            words.append(SmartGroup{name.trimmed().split(u' ').first(), {}});
        }
        words[*at].productIds.append(id);
    }
    // Kinds are placed before words, so the stable sort by size keeps kind groups ahead of word
    // groups of the same size.
    QList<SmartGroup> out = kinds;
    for (const SmartGroup& g : std::as_const(words))
        if (g.productIds.size() >= 2) out.append(g);
    std::stable_sort(out.begin(), out.end(), [](const SmartGroup& x, const SmartGroup& y) {
        return x.productIds.size() > y.productIds.size();
    });
    return out;
}

}  // namespace services
