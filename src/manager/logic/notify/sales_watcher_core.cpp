/*
 * Turns successive snapshots of all computers' live documents into notices. For each computer it
 * keeps the last day totals, shift id, newest sale time and set of low-stock keys. The first pass,
 * and a computer's first appearance, only record state; nothing is announced until a later pass
 * can compare. Instant mode words each new sale, return and shift change as it is seen. Batch mode
 * accumulates counts, amounts, devices and item tallies, and words one grouped notice when ten
 * sales are pending during a pass or when flush() is called. Every wording runs under the
 * watcher's language, and each notice takes the next id.
 */
#include "manager/logic/notify/sales_watcher_core.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/login_names.h"

#include <algorithm>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// Amounts are in piasters and are formatted in the short money form.
QString money(qint64 piasters) {
    return core::fmtMoneyShort(piasters);
}

// "#12 " when the sale has a number.
QString saleNo(const cloud::RecentSaleDoc& sale) {
    // Empty when the sale has no number, so titles then read without one.
    return sale.no.isEmpty() ? QString() : u'#' + sale.no + u' ';
}

// Lends the UI language the watcher's language for one wording, as printed documents borrow
// the receipt language: the screens are not rebuilt.
class LangLoan {
  public:
    // The scope is made only after the receipt language is set, and the destructor ends it before
    // restoring the saved language: the reverse of setup.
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

// Each stored mode key with its translated label; the keys are the ones apply and the core compare
// against.
QList<std::pair<QString, QString>> NotifyMode::labels() {
    return {{QStringLiteral("instant"), i18n::tr("فوري — إشعار مع كل فاتورة")},
            {QStringLiteral("batch"), i18n::tr("مجمّع — كل ربع ساعة أو كل 10 فواتير")},
            {QStringLiteral("off"), i18n::tr("مقفول")}};
}

SalesWatcherCore::SalesWatcherCore(QString mode, QString lang)
    : _mode(mode.isEmpty() ? QStringLiteral("instant") : std::move(mode)), _lang(std::move(lang)) {}

template <typename F>
auto SalesWatcherCore::worded(F&& build) const {
    // The loan lasts for the call of build and is given back when worded returns.
    LangLoan loan(_lang);
    return std::forward<F>(build)();
}

// Each registration shows its name, or its key when unnamed, with " · branch" added when there is
// a branch; e.g. name Front and branch Cairo show as "Front · Cairo". Entries that are not maps
// are skipped, and an answer that is not a map empties the names.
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
    // Replaces the whole table, so a computer removed from the registrations also loses its name.
    _names = std::move(names);
}

Notice SalesWatcherCore::next(const QString& kind, const QString& title, const QString& body) {
    // Ids grow by one per notice, across passes and flushes alike.
    return Notice{_nextId++, kind, title, body};
}

QList<Notice> SalesWatcherCore::pass(const Value& tree) {
    // A tree that is not a map changes no state, so it neither primes the core nor updates the
    // totals.
    if (!tree.isMap()) return {};
    return worded([&] {
        QList<Notice> out;
        QStringList shifts;
        qint64 net = 0;
        qint64 count = 0;
        // net and count sum today's totals over all computers, and each computer's notices are
        // built in map order.
        for (const auto& e : tree.asMap()) {
            if (!e.value.isMap()) continue;
            const cloud::LiveDoc live = cloud::LiveDoc::fromMap(e.value.asMap());
            net += live.today.net;
            count += live.today.salesCount;
            device(e.key, live, out, shifts);
        }
        // Shift notices are gathered across all computers and appended after every computer's own
        // notices.
        for (const QString& s : shifts) out.append(next(QStringLiteral("info"), i18n::tr("توفرا المدير"), s));
        // In batch mode, ten or more pending sales flush at once with this pass's totals, without
        // waiting for the repeat.
        if (_mode == u"batch" && _pendingCount >= 10)
            if (auto n = flushWith(net, count)) out.append(*n);
        // _ongoing is set only from the second pass on, because _primed is still false during the
        // first.
        if (_primed) _ongoing = i18n::trf("النهارده: {0} ج · {1} فاتورة", {money(net), count});
        _primed = true;
        // Kept for flush(), which has no tree of its own.
        _lastNet = net;
        _lastCount = count;
        return out;
    });
}

void SalesWatcherCore::device(const QString& dev, const cloud::LiveDoc& doc, QList<Notice>& out, QStringList& shifts) {
    const Day day{doc.today.day, doc.today.salesCount, doc.today.net, doc.today.returnsTotal};
    const std::optional<Day> prev = _days.contains(dev) ? std::optional<Day>(_days.value(dev)) : std::nullopt;
    _days.insert(dev, day);
    // armed needs both an earlier pass and an earlier snapshot of this computer, so a computer
    // first seen later is recorded silently once.
    const bool armed = _primed && prev.has_value();
    // Called even when not armed, so the newest sale time is still recorded.
    const std::optional<QList<cloud::RecentSaleDoc>> fresh = freshSales(dev, doc.recent, armed);

    const QString shiftId = doc.shift ? doc.shift->id : QString();
    const std::optional<QString> prevShift =
        _shifts.contains(dev) ? std::optional<QString>(_shifts.value(dev)) : std::nullopt;
    // Recorded before the armed check, so the next pass compares against this shift.
    _shifts.insert(dev, shiftId);

    // The registration's name comes first, then the live document's own name, then the key.
    QString name = _names.value(dev);
    if (name.isEmpty()) name = doc.name;
    if (name.isEmpty()) name = dev;
    // Checked before the armed return, so the known low-stock set is updated on every pass.
    lowStock(dev, name, doc.low, armed, out);
    if (!armed) return;

    // When the shift id changes, a non-empty new id is a new shift with its cashier and an empty
    // one is a closed shift. A computer's first snapshot gives no shift notice.
    if (prevShift && *prevShift != shiftId) {
        if (!shiftId.isEmpty())
            shifts.append(i18n::trf("🔓 وردية جديدة على «{0}» مع {1}", {name, doc.shift->cashier}));
        else
            shifts.append(i18n::trf("🔒 الوردية اتقفلت على «{0}»", {name}));
    }

    qint64 newReturns = 0;
    qint64 newSales = 0;
    qint64 newAmount = 0;
    // A new day key counts the whole day as new; otherwise only the growth since the last snapshot
    // counts. newAmount adds returns back to the net change: e.g. net 500→800 with returns 0→100
    // gives newReturns 100 and newAmount 400.
    if (prev->key != day.key) {
        newReturns = day.returned;
        newSales = day.count;
        newAmount = day.net + day.returned;
    } else {
        newReturns = day.returned - prev->returned;
        newSales = day.count - prev->count;
        newAmount = (day.net - prev->net) + newReturns;
    }

    QList<cloud::RecentSaleDoc> freshReturns;
    QList<cloud::RecentSaleDoc> freshSales;
    // fresh is none when not armed or when the computer has no earlier sale time, and then both
    // splits stay empty.
    for (const cloud::RecentSaleDoc& s : fresh.value_or(QList<cloud::RecentSaleDoc>()))
        (s.isReturn() ? freshReturns : freshSales).append(s);

    const bool instant = _mode == u"instant";
    if (instant) {
        for (const cloud::RecentSaleDoc& r : freshReturns)
            out.append(next(QStringLiteral("ret"), i18n::trf("↩️ مرتجع {0}— {1}", {saleNo(r), name}),
                            i18n::trf("{0}\nاترجع للعميل: {1} ج", {itemsText(r), money(r.total)})));
    } else {
        // Batch mode tallies the item names of fresh sales for the grouped notice's best sellers.
        for (const cloud::RecentSaleDoc& s : fresh.value_or(QList<cloud::RecentSaleDoc>())) countItems(s);
    }

    // Returns go by the growth of the returns total. In instant mode a summary notice is added
    // only when no fresh return record already named them.
    if (newReturns > 0) {
        if (instant) {
            if (freshReturns.isEmpty())
                out.append(next(QStringLiteral("ret"), i18n::trf("↩️ مرتجع — {0}", {name}),
                                i18n::trf("اترجع للعميل {0} ج\nمرتجعات النهارده على الجهاز: {1} ج",
                                    {money(newReturns), money(day.returned)})));
        } else {
            _pendingReturns += newReturns;
            if (!_pendingDevices.contains(name)) _pendingDevices.append(name);
        }
    }
    // A sales count that did not grow, or that shrank, adds nothing more.
    if (newSales <= 0) return;
    if (!instant) {
        _pendingCount += newSales;
        _pendingAmount += newAmount;
        if (!_pendingDevices.contains(name)) _pendingDevices.append(name);
        return;
    }
    // Without sale records to name, one summary notice uses the count change, e.g. "3 new sales"
    // with their combined amount.
    if (freshSales.isEmpty()) {
        const QString title = newSales == 1 ? i18n::trf("🛒 فاتورة جديدة — {0}", {name})
                                            : i18n::trf("🛒 {0} فواتير جديدة — {1}", {newSales, name});
        out.append(next(QStringLiteral("sale"), title,
                        i18n::trf("بـ {0} ج\nالنهارده على الجهاز: {1} ج ({2} فاتورة)",
                            {money(newAmount), money(day.net), day.count})));
        return;
    }
    // At most five sales get a notice of their own, oldest first since freshSales sorted them by
    // time; e.g. 8 fresh sales give 5 notices plus one for the other 3.
    for (qsizetype i = 0; i < freshSales.size() && i < 5; ++i) {
        const cloud::RecentSaleDoc& s = freshSales[i];
        const QString cashier = s.cashier.trimmed();
        const QString who = cashier.isEmpty() ? QString() : i18n::trf("الكاشير: {0} · ", {cashier});
        out.append(next(QStringLiteral("sale"), i18n::trf("🛒 {0} ج — {1}", {money(s.total), name}),
                        i18n::trf("{0}\n{1}النهارده: {2} ج ({3} فاتورة)", {itemsText(s), who, money(day.net), day.count})));
    }
    if (freshSales.size() > 5)
        out.append(next(QStringLiteral("sale"), i18n::trf("🛒 {0} فواتير كمان — {1}", {qint64(freshSales.size() - 5), name}),
                        i18n::trf("النهارده: {0} ج ({1} فاتورة)", {money(day.net), day.count})));
}

std::optional<QList<cloud::RecentSaleDoc>> SalesWatcherCore::freshSales(const QString& dev,
                                                                      QList<cloud::RecentSaleDoc> sales, bool armed) {
    // An empty recent list leaves the kept time as it was and gives none.
    if (sales.isEmpty()) return std::nullopt;
    std::stable_sort(sales.begin(), sales.end(),
                     [](const cloud::RecentSaleDoc& a, const cloud::RecentSaleDoc& b) { return a.ts < b.ts; });
    const bool had = _lastTs.contains(dev);
    const qint64 previous = _lastTs.value(dev, 0);
    // The kept time never moves back, even when the recent list now ends earlier.
    _lastTs.insert(dev, std::max(previous, sales.last().ts));
    if (!armed || !had) return std::nullopt;
    QList<cloud::RecentSaleDoc> fresh;
    // Only sales strictly later than the kept time are fresh; e.g. a kept time of 100 and sales at
    // 90, 100 and 120 give only the 120 sale.
    for (const cloud::RecentSaleDoc& s : sales)
        if (s.ts > previous) fresh.append(s);
    return fresh;
}

void SalesWatcherCore::lowStock(const QString& dev, const QString& name,
                                const std::optional<QList<cloud::LowStockDoc>>& lowList, bool armed, QList<Notice>& out) {
    // A document without a low-stock list leaves the known set as it was.
    if (!lowList) return;
    const QList<cloud::LowStockDoc>& low = *lowList;
    QSet<QString> keys;
    // Items are keyed by product id, or by name when the id is empty.
    auto keyOf = [](const cloud::LowStockDoc& m) { return m.productId.isEmpty() ? m.name : m.productId; };
    for (const cloud::LowStockDoc& m : low) keys.insert(keyOf(m));
    const bool had = _lowKnown.contains(dev);
    const QSet<QString> previous = _lowKnown.value(dev);
    _lowKnown.insert(dev, keys);
    // Only items missing from the last known set are announced, so an item that left the list and
    // came back is announced again.
    if (!armed || !had) return;
    QList<cloud::LowStockDoc> added;
    for (const cloud::LowStockDoc& m : low)
        if (!previous.contains(keyOf(m))) added.append(m);
    if (added.isEmpty()) return;
    auto left = [](const cloud::LowStockDoc& m) {
        // Levels below 1 get the out-of-stock wording, and weighted levels get a unit suffix.
        if (m.level < 1) return i18n::tr("خلص خالص");
        return i18n::trf("فاضل {0}{1}", {core::fmtQty(m.level, m.weighted), m.weighted ? i18n::tr(" كجم") : QString()});
    };
    // A single new item gets a detailed notice with its minimum. Several new items share one
    // notice whose title counts them all, with at most six listed lines followed by the computer's
    // name.
    if (added.size() == 1) {
        const cloud::LowStockDoc& m = added.first();
        out.append(next(QStringLiteral("alert"), i18n::trf("⚠️ قرّب يخلص: {0}", {m.name}),
                        i18n::trf("{0} (الحد الأدنى {1}) — {2}\nاطلب من المورد قبل ما يخلص",
                            {left(m), core::fmtQty(m.minStock, m.weighted), name})));
        return;
    }
    QStringList lines;
    for (qsizetype i = 0; i < added.size() && i < 6; ++i)
        lines.append(QStringLiteral("• ") + added[i].name + QStringLiteral(" — ") + left(added[i]));
    out.append(next(QStringLiteral("alert"), i18n::trf("⚠️ {0} أصناف قرّبت تخلص", {qint64(added.size())}),
                    lines.join(u'\n') + u'\n' + name));
}

QString SalesWatcherCore::itemsText(const cloud::RecentSaleDoc& sale) const {
    QStringList texts;
    for (const cloud::LineDoc& l : sale.lines) {
        const QString amount = money(l.net);
        // Weighted lines show the quantity with its unit. A plain line shows "× qty" unless qty
        // equals 1000, in which case no count is shown.
        if (l.weighted)
            texts.append(i18n::trf("• {0} {1} — {2} ج", {l.name, i18n::trf("{0} كجم", {core::fmtQty(l.qty, true)}), amount}));
        else
            texts.append(i18n::trf("• {0}{1} — {2} ج",
                             {l.name, l.qty == 1000 ? QString() : QStringLiteral(" × ") + core::fmtQty(l.qty), amount}));
    }
    // A positive more adds a trailing line carrying its count.
    if (sale.more > 0) texts.append(i18n::trf("و {0} أصناف كمان", {sale.more}));
    // A sale with no lines and no more falls back to its number alone.
    if (texts.isEmpty()) return i18n::trf("فاتورة {0}", {saleNo(sale)});
    return texts.join(u'\n');
}

void SalesWatcherCore::countItems(const cloud::RecentSaleDoc& sale) {
    // Returns are not tallied as sold items, and each line counts once per sale whatever its
    // quantity.
    if (sale.isReturn()) return;
    for (const cloud::LineDoc& l : sale.lines) {
        auto it = std::find_if(_itemCounts.begin(), _itemCounts.end(), [&](const auto& c) { return c.first == l.name; });
        if (it == _itemCounts.end()) _itemCounts.append({l.name, 1});
        else ++it->second;
    }
}

std::optional<Notice> SalesWatcherCore::flush() {
    // Uses the totals of the last pass, so a flush between passes reports the day as it was last
    // seen.
    return worded([&] { return flushWith(_lastNet, _lastCount); });
}

std::optional<Notice> SalesWatcherCore::flushWith(qint64 net, qint64 count) {
    // With nothing pending there is no notice and no state changes.
    if (_pendingCount == 0 && _pendingReturns == 0) return std::nullopt;
    // A single device is named in guillemets; several devices are only counted.
    const QString where = _pendingDevices.size() == 1 ? QStringLiteral("«") + _pendingDevices.first() + QStringLiteral("»")
                                                      : i18n::trf("{0} أجهزة", {qint64(_pendingDevices.size())});
    // With only returns pending, the notice is a return notice titled by their amount.
    const bool salesPending = _pendingCount != 0;
    const QString title = !salesPending ? i18n::trf("↩️ مرتجعات بـ {0} ج", {money(_pendingReturns)})
                                        : i18n::trf("📊 {0} فاتورة جديدة بـ {1} ج", {_pendingCount, money(_pendingAmount)});
    const QString returns =
        salesPending && _pendingReturns != 0 ? i18n::trf("\nومرتجعات: {0} ج", {money(_pendingReturns)}) : QString();
    QList<std::pair<QString, qint64>> best = _itemCounts;
    // Sorted by count, highest first, and stable, so equal counts keep the order first seen. The
    // top four are shown, with their count when above one, e.g. "Bread (3)".
    std::stable_sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList top;
    for (qsizetype i = 0; i < best.size() && i < 4; ++i)
        top.append(best[i].second > 1 ? best[i].first + QStringLiteral(" (%1)").arg(best[i].second) : best[i].first);
    const QString sellers = top.isEmpty() ? QString() : i18n::trf("\nأكتر حاجة اتباعت: {0}", {top.join(QStringLiteral("، "))});
    Notice n = next(salesPending ? QStringLiteral("sale") : QStringLiteral("ret"), title,
                    i18n::trf("على {0}{1}{2}\nإجمالي النهارده: {3} ج ({4} فاتورة)", {where, returns, sellers, money(net), count}));
    // Everything pending resets after each grouped notice, while the per-computer snapshots stay.
    _itemCounts.clear();
    _pendingDevices.clear();
    _pendingCount = 0;
    _pendingAmount = 0;
    _pendingReturns = 0;
    return n;
}

}  // namespace manager
