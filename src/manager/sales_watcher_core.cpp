/*
 * Turns successive snapshots of the devices' tree into phone notices. pass() walks each device
 * document and compares today's counters, its recent-sales list, its shift id and its low-stock
 * set with what the previous pass stored for that device. Notices are worded in the watcher's own
 * language. The first pass only fills these per-device memories; a device announces changes only
 * once the watcher is primed and it has been seen before. In instant mode each fresh sale or
 * return gets its own notice; otherwise they collect into pending totals. flushWith turns those
 * totals into one summary, either when a batch-mode pass finds ten or more pending sales or when
 * flush() is called.
 */
#include "manager/sales_watcher_core.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/mgr_values.h"

#include <algorithm>
#include <cmath>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A number's integer part; anything else, a text included, is 0.
qint64 num(const Value& v) {
    // Integers pass through; finite doubles are truncated toward zero and clamped at ±9.2e18, just
    // inside the qint64 range, so the cast cannot overflow. NaN, infinities, text, booleans and
    // null give 0.
    if (v.isInt()) return v.asInt();
    if (v.isDouble() && std::isfinite(v.asDouble())) {
        const double d = std::trunc(v.asDouble());
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return 0;
}

// Only a real boolean true counts; a text "true" or a number 1 reads as false.
bool isTrue(const Value& v) {
    return v.isBool() && v.asBool();
}

QString tr(const char* arabic) {
    return i18n::tr(QString::fromUtf8(arabic));
}

QString trf(const char* arabic, std::initializer_list<i18n::Arg> args) {
    return i18n::trf(QString::fromUtf8(arabic), args);
}

QString money(qint64 piasters) {
    return core::fmtMoneyShort(piasters);
}

// "#12 " when the sale has a number.
QString saleNo(const ValueMap& sale) {
    // The trailing space lets the result prefix other words directly, and the empty result leaves
    // a template reading naturally when there is no number.
    const QString no = asStr(sale.value(u"no"));
    return no.isEmpty() ? QString() : u'#' + no + u' ';
}

// Lends the UI language the watcher's language for one wording, as printed documents borrow
// the receipt language: the screens are not rebuilt.
class LangLoan {
  public:
    // The scope is opened only after the watcher's language is set, and the destructor closes it
    // before restoring the saved language, undoing the steps in reverse. Copying is deleted so one
    // saved language is never restored twice.
    explicit LangLoan(const QString& lang) : _savedReceipt(i18n::receiptLang()) {
        i18n::setReceiptLang(lang);
        _scope.emplace();
    }
    ~LangLoan() {
        _scope.reset();
        i18n::setReceiptLang(_savedReceipt);
    }
    LangLoan(const LangLoan&) = delete;
    LangLoan& operator=(const LangLoan&) = delete;

  private:
    QString _savedReceipt;
    std::optional<i18n::detail::ReceiptLangScope> _scope;
};

}  // namespace

// Labels are translated on each call, so they follow the language current at that moment.
QList<std::pair<QString, QString>> NotifyMode::labels() {
    return {{QStringLiteral("instant"), tr("فوري — إشعار مع كل فاتورة")},
            {QStringLiteral("batch"), tr("مجمّع — كل ربع ساعة أو كل 10 فواتير")},
            {QStringLiteral("off"), tr("مقفول")}};
}

// An empty mode is taken as instant.
SalesWatcherCore::SalesWatcherCore(QString mode, QString lang)
    : _mode(mode.isEmpty() ? QStringLiteral("instant") : std::move(mode)), _lang(std::move(lang)) {}

// Every tr and trf run inside build sees _lang; the loan ends when worded returns, after the
// result has been produced.
template <typename F>
auto SalesWatcherCore::worded(F&& build) const {
    LangLoan loan(_lang);
    return std::forward<F>(build)();
}

// Replaces the whole table, so a device missing from the new tree loses its name, and a non-map
// argument empties it. Non-map entries are skipped. {"P1": {name: "Front", branch: "Mall"}} gives
// "Front · Mall"; without a name the key is shown.
void SalesWatcherCore::setNamesFromDevices(const Value& devices) {
    QHash<QString, QString> names;
    if (devices.isMap()) {
        for (const auto& e : devices.asMap()) {
            if (!e.value.isMap()) continue;
            const QString name = asStr(e.value.asMap().value(u"name"));
            const QString branch = asStr(e.value.asMap().value(u"branch"));
            QString shown = name.isEmpty() ? e.key : name;
            if (!branch.isEmpty()) shown += QStringLiteral(" · ") + branch;
            names.insert(e.key, shown);
        }
    }
    _names = std::move(names);
}

// Ids rise by one per notice for the watcher's lifetime, whichever pass or flush makes it.
Notice SalesWatcherCore::next(const QString& kind, const QString& title, const QString& body) {
    return Notice{_nextId++, kind, title, body};
}

// A non-map tree yields nothing and leaves every memory untouched. _primed flips only at the end,
// so device() treats the whole first pass as unarmed, and _ongoing is set only from the second
// pass on.
QList<Notice> SalesWatcherCore::pass(const Value& tree) {
    if (!tree.isMap()) return {};
    return worded([&] {
        QList<Notice> out;
        QStringList shifts;
        qint64 net = 0;
        qint64 count = 0;
        for (const auto& e : tree.asMap()) {
            if (!e.value.isMap()) continue;
            const ValueMap td = asMap(e.value.asMap().value(u"td"));
            net += num(td.value(u"net"));
            count += num(td.value(u"n"));
            device(e.key, e.value.asMap(), out, shifts);
        }
        // Shift notices come after all the per-device sale, return and stock notices of this pass.
        for (const QString& s : shifts) out.append(next(QStringLiteral("info"), tr("توفرا المدير"), s));
        // Only batch mode flushes here, on ten or more pending sales; pending returns alone never
        // trigger it. The summary uses this pass's totals.
        if (_mode == u"batch" && _pendingCount >= 10)
            if (auto n = flushWith(net, count)) out.append(*n);
        if (_primed) _ongoing = trf("النهارده: {0} ج · {1} فاتورة", {money(net), count});
        _primed = true;
        _lastNet = net;
        _lastCount = count;
        return out;
    });
}

// Every per-device memory (_days, _shifts, _lastTs, _lowKnown) is updated before the armed check,
// so a priming pass still records the state the next pass compares against.
void SalesWatcherCore::device(const QString& dev, const ValueMap& doc, QList<Notice>& out, QStringList& shifts) {
    const ValueMap td = asMap(doc.value(u"td"));
    const Day day{asStr(td.value(u"d")), num(td.value(u"n")), num(td.value(u"net")), num(td.value(u"r"))};
    // Read before the insert below, which overwrites it.
    const std::optional<Day> prev = _days.contains(dev) ? std::optional<Day>(_days.value(dev)) : std::nullopt;
    _days.insert(dev, day);
    // A device that first appears in a later pass primes itself silently on that pass.
    const bool armed = _primed && prev.has_value();
    const std::optional<QList<ValueMap>> fresh = freshSales(dev, doc.value(u"ls"), armed);

    const Value sh = doc.value(u"sh");
    const QString shiftId = sh.isMap() ? asStr(sh.asMap().value(u"id")) : QString();
    const std::optional<QString> prevShift =
        _shifts.contains(dev) ? std::optional<QString>(_shifts.value(dev)) : std::nullopt;
    _shifts.insert(dev, shiftId);

    // Falls back from the names table to the document's own n field, then to the device key.
    QString name = _names.value(dev);
    if (name.isEmpty()) name = asStr(doc.value(u"n"));
    if (name.isEmpty()) name = dev;
    // Called before the armed return so its low-stock set is stored on priming passes too.
    lowStock(dev, name, doc.value(u"lw"), armed, out);
    if (!armed) return;

    // Only a device with a recorded shift can report a change. A non-empty new id reads as an
    // opened shift with cashier c, and an empty one as a closed shift. Going straight from one id
    // to another counts as an opening.
    if (prevShift && *prevShift != shiftId) {
        if (!shiftId.isEmpty())
            shifts.append(trf("🔓 وردية جديدة على «{0}» مع {1}", {name, asStr(asMap(sh).value(u"c"))}));
        else
            shifts.append(trf("🔒 الوردية اتقفلت على «{0}»", {name}));
    }

    qint64 newReturns = 0;
    qint64 newSales = 0;
    qint64 newAmount = 0;
    // A new day key means the counters restarted, so all of today's figures are new. Returns are
    // added back to the net difference to get the new sales amount. Same day, from n=4, net=1000,
    // r=0 to n=5, net=1150, r=50, gives 50 returned, 1 sale and an amount of 200.
    if (prev->key != day.key) {
        newReturns = day.returned;
        newSales = day.count;
        newAmount = day.net + day.returned;
    } else {
        newReturns = day.returned - prev->returned;
        newSales = day.count - prev->count;
        newAmount = (day.net - prev->net) + newReturns;
    }

    QList<ValueMap> freshReturns;
    QList<ValueMap> freshSales;
    // An absent recent list and an empty one both split into nothing.
    for (const ValueMap& s : fresh.value_or(QList<ValueMap>()))
        (asStr(s.value(u"k")) == u"return" ? freshReturns : freshSales).append(s);

    const bool instant = _mode == u"instant";
    if (instant) {
        for (const ValueMap& r : freshReturns)
            out.append(next(QStringLiteral("ret"), trf("↩️ مرتجع {0}— {1}", {saleNo(r), name}),
                            trf("{0}\nاترجع للعميل: {1} ج", {itemsText(r), money(num(r.value(u"t")))})));
    } else {
        // Outside instant mode fresh records only feed the item tally; countItems skips the
        // returns.
        for (const ValueMap& s : fresh.value_or(QList<ValueMap>())) countItems(s);
    }

    if (newReturns > 0) {
        if (instant) {
            // A return known only from the counters is announced only when no fresh return record
            // was already announced above, so one return is not announced twice.
            if (freshReturns.isEmpty())
                out.append(next(QStringLiteral("ret"), trf("↩️ مرتجع — {0}", {name}),
                                trf("اترجع للعميل {0} ج\nمرتجعات النهارده على الجهاز: {1} ج",
                                    {money(newReturns), money(day.returned)})));
        } else {
            _pendingReturns += newReturns;
            if (!_pendingDevices.contains(name)) _pendingDevices.append(name);
        }
    }
    // A zero or negative difference, as when counters drop on the same day, counts as no new
    // sales.
    if (newSales <= 0) return;
    if (!instant) {
        _pendingCount += newSales;
        _pendingAmount += newAmount;
        if (!_pendingDevices.contains(name)) _pendingDevices.append(name);
        return;
    }
    // Without fresh sale records the counters give one notice, with a singular or plural title.
    if (freshSales.isEmpty()) {
        const QString title = newSales == 1 ? trf("🛒 فاتورة جديدة — {0}", {name})
                                            : trf("🛒 {0} فواتير جديدة — {1}", {newSales, name});
        out.append(next(QStringLiteral("sale"), title,
                        trf("بـ {0} ج\nالنهارده على الجهاز: {1} ج ({2} فاتورة)",
                            {money(newAmount), money(day.net), day.count})));
        return;
    }
    // At most five per-sale notices; the rest are summed up in one, so 8 fresh sales give 5
    // notices plus one for the other 3.
    for (qsizetype i = 0; i < freshSales.size() && i < 5; ++i) {
        const ValueMap& s = freshSales[i];
        const QString cashier = asStr(s.value(u"cs")).trimmed();
        const QString who = cashier.isEmpty() ? QString() : trf("الكاشير: {0} · ", {cashier});
        out.append(next(QStringLiteral("sale"), trf("🛒 {0} ج — {1}", {money(num(s.value(u"t"))), name}),
                        trf("{0}\n{1}النهارده: {2} ج ({3} فاتورة)", {itemsText(s), who, money(day.net), day.count})));
    }
    if (freshSales.size() > 5)
        out.append(next(QStringLiteral("sale"), trf("🛒 {0} فواتير كمان — {1}", {qint64(freshSales.size() - 5), name}),
                        trf("النهارده: {0} ج ({1} فاتورة)", {money(day.net), day.count})));
}

// Returns none, without touching the mark, when recent is not a map or holds no maps. Otherwise
// the device's ts mark moves up to the newest ts seen and never down. A first sighting or an
// unarmed call returns none; an armed call returns the sales strictly newer than the old mark,
// which may be an empty list. A sale with a ts equal to the mark is not repeated.
std::optional<QList<ValueMap>> SalesWatcherCore::freshSales(const QString& dev, const Value& recent, bool armed) {
    if (!recent.isMap()) return std::nullopt;
    QList<ValueMap> sales;
    for (const auto& e : recent.asMap())
        if (e.value.isMap()) sales.append(e.value.asMap());
    if (sales.isEmpty()) return std::nullopt;
    std::stable_sort(sales.begin(), sales.end(),
                     [](const ValueMap& a, const ValueMap& b) { return num(a.value(u"ts")) < num(b.value(u"ts")); });
    const bool had = _lastTs.contains(dev);
    const qint64 previous = _lastTs.value(dev, 0);
    _lastTs.insert(dev, std::max(previous, num(sales.last().value(u"ts"))));
    if (!armed || !had) return std::nullopt;
    QList<ValueMap> fresh;
    for (const ValueMap& s : sales)
        if (num(s.value(u"ts")) > previous) fresh.append(s);
    return fresh;
}

// Items are keyed by i when present, else by n. The stored set is replaced on each call with a map
// argument, so an item that leaves the list and comes back is announced again. A non-map argument
// keeps the old set.
void SalesWatcherCore::lowStock(const QString& dev, const QString& name, const Value& low, bool armed,
                                QList<Notice>& out) {
    if (!low.isMap()) return;
    QList<std::pair<QString, ValueMap>> entries;
    QSet<QString> keys;
    for (const auto& e : low.asMap()) {
        if (!e.value.isMap()) continue;
        const ValueMap m = e.value.asMap();
        const QString key = m.contains(u"i") ? asStr(m.value(u"i")) : asStr(m.value(u"n"));
        entries.append({key, m});
        keys.insert(key);
    }
    const bool had = _lowKnown.contains(dev);
    const QSet<QString> previous = _lowKnown.value(dev);
    _lowKnown.insert(dev, keys);
    if (!armed || !had) return;
    QList<ValueMap> added;
    for (const auto& [key, m] : entries)
        if (!previous.contains(key)) added.append(m);
    if (added.isEmpty()) return;
    // A quantity below 1 gets the sold-out wording. Weighed items (w true) format the quantity as
    // weight and add a unit suffix.
    auto left = [](const ValueMap& m) {
        const qint64 q = num(m.value(u"q"));
        if (q < 1) return tr("خلص خالص");
        const bool w = isTrue(m.value(u"w"));
        return trf("فاضل {0}{1}", {core::fmtQty(q, w), w ? tr(" كجم") : QString()});
    };
    // One new item gets a detailed notice with its minimum m. Several get a list capped at six
    // lines under a title carrying the full count.
    if (added.size() == 1) {
        const ValueMap& m = added.first();
        out.append(next(QStringLiteral("alert"), trf("⚠️ قرّب يخلص: {0}", {asStr(m.value(u"n"))}),
                        trf("{0} (الحد الأدنى {1}) — {2}\nاطلب من المورد قبل ما يخلص",
                            {left(m), core::fmtQty(num(m.value(u"m")), isTrue(m.value(u"w"))), name})));
        return;
    }
    QStringList lines;
    for (qsizetype i = 0; i < added.size() && i < 6; ++i)
        lines.append(QStringLiteral("• ") + asStr(added[i].value(u"n")) + QStringLiteral(" — ") + left(added[i]));
    out.append(next(QStringLiteral("alert"), trf("⚠️ {0} أصناف قرّبت تخلص", {qint64(added.size())}),
                    lines.join(u'\n') + u'\n' + name));
}

// Line keys are ordered by the number after their first character, so "l10" follows "l2". Keys
// that do not parse sort as 0 and keep their map order among themselves. A quantity of exactly
// 1000 shows no "×" part. A sale with no lines and no more count falls back to a text naming its
// number.
QString SalesWatcherCore::itemsText(const ValueMap& sale) const {
    const ValueMap lines = asMap(sale.value(u"l"));
    QList<std::pair<qint64, QString>> keys;
    for (const auto& e : lines) {
        bool ok = false;
        const qint64 n = e.key.mid(1).toLongLong(&ok);
        keys.append({ok ? n : 0, e.key});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (const auto& [n, key] : keys) {
        const Value v = lines.value(key);
        if (!v.isMap()) continue;
        const ValueMap l = v.asMap();
        const QString name = asStr(l.value(u"n"));
        const qint64 q = num(l.value(u"q"));
        const QString amount = money(num(l.value(u"nt")));
        if (isTrue(l.value(u"w")))
            texts.append(trf("• {0} {1} — {2} ج", {name, trf("{0} كجم", {core::fmtQty(q, true)}), amount}));
        else
            texts.append(trf("• {0}{1} — {2} ج",
                             {name, q == 1000 ? QString() : QStringLiteral(" × ") + core::fmtQty(q), amount}));
    }
    const qint64 more = num(sale.value(u"more"));
    if (more > 0) texts.append(trf("و {0} أصناف كمان", {more}));
    if (texts.isEmpty()) return trf("فاتورة {0}", {saleNo(sale)});
    return texts.join(u'\n');
}

// Counts once per line, not by quantity, per item name across the pending batch; returns are
// skipped. The linear search keeps names in first-seen order, which the stable sort in flushWith
// uses to break ties.
void SalesWatcherCore::countItems(const ValueMap& sale) {
    if (asStr(sale.value(u"k")) == u"return") return;
    for (const auto& e : asMap(sale.value(u"l"))) {
        if (!e.value.isMap()) continue;
        const QString name = asStr(e.value.asMap().value(u"n"));
        auto it = std::find_if(_itemCounts.begin(), _itemCounts.end(), [&](const auto& c) { return c.first == name; });
        if (it == _itemCounts.end()) _itemCounts.append({name, 1});
        else ++it->second;
    }
}

// A flush from outside a pass uses the totals remembered from the last pass.
std::optional<Notice> SalesWatcherCore::flush() {
    return worded([&] { return flushWith(_lastNet, _lastCount); });
}

// Nothing pending gives none. A single device is named in guillemets, several are counted, and a
// batch with returns but no sales gets a returns-only title.
std::optional<Notice> SalesWatcherCore::flushWith(qint64 net, qint64 count) {
    if (_pendingCount == 0 && _pendingReturns == 0) return std::nullopt;
    const QString where = _pendingDevices.size() == 1 ? QStringLiteral("«") + _pendingDevices.first() + QStringLiteral("»")
                                                      : trf("{0} أجهزة", {qint64(_pendingDevices.size())});
    const bool salesPending = _pendingCount != 0;
    const QString title = !salesPending ? trf("↩️ مرتجعات بـ {0} ج", {money(_pendingReturns)})
                                        : trf("📊 {0} فاتورة جديدة بـ {1} ج", {_pendingCount, money(_pendingAmount)});
    const QString returns =
        salesPending && _pendingReturns != 0 ? trf("\nومرتجعات: {0} ج", {money(_pendingReturns)}) : QString();
    // The top four items by count; ties keep first-seen order, and a count is shown only when
    // above 1.
    QList<std::pair<QString, qint64>> best = _itemCounts;
    std::stable_sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList top;
    for (qsizetype i = 0; i < best.size() && i < 4; ++i)
        top.append(best[i].second > 1 ? best[i].first + QStringLiteral(" (%1)").arg(best[i].second) : best[i].first);
    const QString sellers = top.isEmpty() ? QString() : trf("\nأكتر حاجة اتباعت: {0}", {top.join(QStringLiteral("، "))});
    Notice n = next(salesPending ? QStringLiteral("sale") : QStringLiteral("ret"), title,
                    trf("على {0}{1}{2}\nإجمالي النهارده: {3} ج ({4} فاتورة)", {where, returns, sellers, money(net), count}));
    // All pending state is cleared only once the notice is built, so the next batch starts from
    // zero.
    _itemCounts.clear();
    _pendingDevices.clear();
    _pendingCount = 0;
    _pendingAmount = 0;
    _pendingReturns = 0;
    return n;
}

}  // namespace manager
