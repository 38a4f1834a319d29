/*
 * Spells whole numbers and money amounts in Arabic words. wordsOf splits a number into groups of
 * three digits and walks them from the highest group down. Each group is spelled by _below1000 and
 * named by its scale through counted, which picks the one, two, few or many form of a noun. Zero
 * groups are skipped, and the parts are joined with " و". tafqeetIn splits an amount in hundredths
 * into units and cents, counts each with the currency's nouns and wraps the result in the "فقط ...
 * لا غير" phrase. For 2500 the groups are 2 and 500, giving "ألفان وخمسمائة".
 */
#include "core/arabic_words.h"

#include "core/fixed_point.h"

#include <QStringView>

namespace core {

namespace {

constexpr QStringView kHundreds[10] = {u"",        u"مائة",   u"مائتان",  u"ثلاثمائة", u"أربعمائة",
                                       u"خمسمائة", u"ستمائة", u"سبعمائة", u"ثمانمائة", u"تسعمائة"};
// Indexed by the tens digit; the first two entries are empty because 0..19 come whole from kOnes.
constexpr QStringView kTens[10] = {u"",      u"",     u"عشرون", u"ثلاثون", u"أربعون",
                                   u"خمسون", u"ستون", u"سبعون", u"ثمانون", u"تسعون"};
constexpr QStringView kOnes[20] = {u"",         u"واحد",    u"اثنان",    u"ثلاثة",      u"أربعة",
                                   u"خمسة",     u"ستة",     u"سبعة",     u"ثمانية",     u"تسعة",
                                   u"عشرة",     u"أحد عشر", u"اثنا عشر", u"ثلاثة عشر",  u"أربعة عشر",
                                   u"خمسة عشر", u"ستة عشر", u"سبعة عشر", u"ثمانية عشر", u"تسعة عشر"};

constexpr QStringView kZero = u"صفر";
constexpr QStringView kAnd = u" و";  // a blank, then the waw joins the next word
constexpr QStringView kNegative = u"سالب ";
constexpr QStringView kOnly = u"فقط ";
constexpr QStringView kNoMore = u" لا غير";

// What a counted noun looks like for a count of 1, of 2, of 3 to 10 (after the count's
// words) and of 11 and above (likewise).
struct CountedWord {
    QStringView one;
    QStringView two;
    QStringView fewSuffix;
    QStringView manySuffix;
};

// Thousands, millions, billions (and every group above, which reuses the billions).
constexpr CountedWord kScales[3] = {{u"ألف", u"ألفان", u" آلاف", u" ألف"},
                                    {u"مليون", u"مليونان", u" ملايين", u" مليون"},
                                    {u"مليار", u"ملياران", u" مليارات", u" مليار"}};

struct Currency {
    CountedWord units;
    CountedWord cents;
    QStringView zero;
};

constexpr Currency kPound = {{u"جنيه واحد", u"جنيهان", u" جنيهات", u" جنيهاً"},
                             {u"قرش واحد", u"قرشان", u" قروش", u" قرشاً"},
                             u"صفر جنيه"};
constexpr Currency kRiyal = {{u"ريال واحد", u"ريالان", u" ريالات", u" ريالاً"},
                             {u"هللة واحدة", u"هللتان", u" هللات", u" هللة"},
                             u"صفر ريال"};

void joinTo(QString& out, QStringView part) {
    if (!out.isEmpty()) out += kAnd;
    out += part;
}

// Handles 0..999 and puts the units before the tens, joined with waw. For example, 21 gives "واحد
// وعشرون", 300 gives "ثلاثمائة" and 0 gives an empty string.
QString _below1000(int n) {
    const int h = n / 100;
    const int r = n % 100;
    QString out;
    if (h > 0) joinTo(out, kHundreds[h]);
    if (r > 19) {
        const int u = r % 10;
        if (u == 0) {
            joinTo(out, kTens[r / 10]);
        } else {
            joinTo(out, kOnes[u]);
            out += kAnd;
            out += kTens[r / 10];
        }
    } else if (r > 0) {
        joinTo(out, kOnes[r]);
    }
    return out;
}

// Counts of 1 and 2 become the noun alone, because the singular and dual forms carry the number.
// Any other count is spelled and followed by the few suffix for 3..10 or the many suffix above
// that. For example, 3 thousands give "ثلاثة آلاف" and 11 give "أحد عشر ألف".
template <typename WordsOf>
QString counted(quint64 count, const CountedWord& word, WordsOf wordsOf) {
    if (count == 1) return word.one.toString();
    if (count == 2) return word.two.toString();
    QString text = wordsOf(count);
    text += count <= 10 ? word.fewSuffix : word.manySuffix;
    return text;
}

QString _scaleWord(int order, int count) {
    // Order 1 is thousands and order 2 is millions; order 3 and above all use the billions entry.
    const CountedWord& scale = kScales[order >= 3 ? 2 : order - 1];
    return counted(quint64(count), scale, [](quint64 c) { return _below1000(int(c)); });
}

QString wordsOf(quint64 n) {
    if (n == 0) return kZero.toString();
    int groups[7] = {};  // 2^64 has 20 digits: at most 7 groups of three
    int count = 0;
    // Least significant group first, so the index is the group's order counted in threes from the
    // right.
    for (; n > 0; n /= 1000) groups[count++] = int(n % 1000);
    QString out;
    for (int order = count - 1; order >= 0; --order) {
        if (groups[order] == 0) continue;
        joinTo(out, order == 0 ? _below1000(groups[order]) : _scaleWord(order, groups[order]));
    }
    return out;
}

// amount is in hundredths: 250 gives units 2 and cents 50, so the text is "فقط جنيهان وخمسون قرشاً
// لا غير". When both parts are 0 the currency's zero phrase is used, and a negative amount gets
// the negative word ahead of "فقط".
QString tafqeetIn(qint64 amount, const Currency& currency) {
    const quint64 m = magnitude(amount);
    const quint64 units = m / 100;
    const quint64 cents = m % 100;
    QString parts;
    if (units > 0) joinTo(parts, counted(units, currency.units, wordsOf));
    if (cents > 0) joinTo(parts, counted(cents, currency.cents, wordsOf));
    if (parts.isEmpty()) parts = currency.zero.toString();

    QString out;
    if (amount < 0) out += kNegative;
    out += kOnly;
    out += parts;
    out += kNoMore;
    return out;
}

QString _tafqeetRiyal(qint64 amount) {
    return tafqeetIn(amount, kRiyal);
}

}  // namespace

QString integerToArabicWords(qint64 n) {
    return wordsOf(magnitude(n));
}

QString tafqeet(qint64 amount, bool riyal) {
    return riyal ? _tafqeetRiyal(amount) : tafqeetIn(amount, kPound);
}

}  // namespace core
