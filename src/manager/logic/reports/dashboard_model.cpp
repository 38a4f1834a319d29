/*
 * Works out the manager dashboard from a list of DeviceView mirrors, with no widgets involved.
 * compute sums today's figures over the devices of the chosen branch, or all of them when no
 * branch is given. It fills the hour, payment-method and best-seller maps only from devices whose
 * stored day is today, then passes every device and the summed net to insights. insights runs the
 * per-device rules first, then the branch, average and version rules, and adds a single all-good
 * line when none fired. The remaining static helpers turn those figures into the greeting,
 * percentages, the payment bar and the weekly average.
 */
#include "manager/logic/reports/dashboard_model.h"

#include "core/dates.h"
#include "core/digits.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/login_names.h"
#include "services/sync/vocabulary/cloud_codes.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace manager {

using mireld::ValueMap;

// std::round already sends halves away from zero, so 2.5 gives 3 and -2.5 gives -3; the cast then
// only drops the fractional part, which is zero by then.
qint64 roundHalfAway(double value) { return static_cast<qint64>(std::round(value)); }

namespace {

// A device whose latest summary belongs to an earlier day fails this test, so its stale breakdowns
// stay out of today's maps.
bool todayIs(const DeviceView& d, const QString& today) { return d.today().day == today; }

}  // namespace

DashboardFigures DashboardModel::compute(const QList<DeviceView>& devices, qint64 nowMs, const QString& today,
                                         const std::optional<QString>& branch, std::optional<qint64> average) {
    DashboardFigures f;
    // devices keeps every device, and online below counts over all of them, so the branch filter
    // narrows only shown and the sums taken from it.
    f.devices = devices;
    for (const DeviceView& d : devices) {
        if (!f.branches.contains(d.branch())) f.branches.append(d.branch());
        if (!branch || d.branch() == *branch) f.shown.append(d);
        if (d.presence(nowMs) == Presence::online) ++f.online;
    }
    QHash<QString, int> bestAt;
    for (const DeviceView& d : f.shown) {
        const cloud::DayDoc td = d.todayAs(today);
        f.net += td.net;
        f.invoices += td.salesCount;
        f.returns += td.returnsTotal;
        f.grossProfit += td.grossProfit;
        f.voided += td.voidsCount;
        f.expenses += td.expenses;
        // The totals above come from todayAs for every shown device, but the hour, method and
        // best-seller maps below are filled only when the stored day is today.
        if (!todayIs(d, today)) continue;
        for (const auto& [key, amount] : td.byHour.value_or(cloud::Amounts{})) {
            // "h13": the hour after its letter; a key that names none counts at midnight.
            const std::optional<qint64> hour = core::parseWhole(QStringView(key).mid(1));
            // The int check also sends an hour too large for int to slot 0. For example, "h9"
            // gives 9, while "hx" gives none and goes to 0.
            f.hours[hour && *hour == int(*hour) ? int(*hour) : 0] += amount;
        }
        for (const auto& [method, amount] : td.byMethod) f.methods[method] += amount;
        for (const cloud::TopProductDoc& e : td.top.value_or(QList<cloud::TopProductDoc>{})) {
            // bestAt maps a product name to its index in bestSellers, so the same name from
            // several devices merges into one entry that keeps its first-appearance position.
            auto at = bestAt.find(e.name);
            if (at == bestAt.end()) {
                at = bestAt.insert(e.name, int(f.bestSellers.size()));
                f.bestSellers.append({e.name, 0, 0});
            }
            f.bestSellers[*at].qty += e.qty;
            f.bestSellers[*at].revenue += e.revenue;
        }
    }
    // The sort is stable, so products with equal revenue keep the order in which they first
    // appeared.
    std::stable_sort(f.bestSellers.begin(), f.bestSellers.end(),
                     [](const BestSeller& a, const BestSeller& b) { return a.revenue > b.revenue; });
    // The alerts look at every device, not just the shown ones, but the average rule compares it
    // with the net of the shown devices.
    f.alerts = insights(devices, nowMs, today, f.net, average);
    return f;
}

QList<Alert> DashboardModel::insights(const QList<DeviceView>& devices, qint64 now, const QString& today, qint64 net,
                                      std::optional<qint64> average) {
    QList<Alert> out;
    for (const DeviceView& d : devices) {
        const std::optional<cloud::OpenShiftDoc>& sh = d.shift();
        const Presence p = d.presence(now);
        const QString name = d.name();
        // An open shift on a device that is offline or idle fires here; the text gives how long
        // ago the device was last seen and the cashier of the shift.
        if (sh && (p == Presence::offline || p == Presence::idle))
            out.append({QStringLiteral("wifiOff"), Tone::red,
                        i18n::trf(QStringLiteral("«{0}» {1} {2} والوردية مفتوحة مع {3}"),
                            {name, p == Presence::offline ? i18n::tr(QStringLiteral("أوفلاين")) : i18n::tr(QStringLiteral("مش بيرد")),
                             cloud::ago(now - d.lastSeen()), sh->cashier})});
        if (d.locked())
            out.append({QStringLiteral("lock"), Tone::amber, i18n::trf(QStringLiteral("«{0}» مقفول من عندك"), {name})});
        const qint64 pend = d.live().pending;
        // This fires only above 15 pending uploads, so exactly 15 stays quiet.
        if (pend > 15)
            out.append({QStringLiteral("upload"), Tone::amber,
                        i18n::trf(QStringLiteral("{0} فاتورة على «{1}» لسه مارفعتش — غالباً النت عنده ضعيف"), {pend, name})});
        // With no open shift, ec is 0 and this rule cannot fire.
        const qint64 ec = sh ? sh->expectedCash : 0;
        if (ec >= 500000)
            out.append({QStringLiteral("savings"), Tone::blue,
                        i18n::trf(QStringLiteral("درج «{0}» فيه {1} ج — وقت مناسب تورّد للخزنة"), {name, core::fmtMoneyShort(ec)})});
        const qint64 opened = sh ? sh->openedAt : 0;
        // 50400000 ms is 14 hours. The hour count is rounded, so a shift opened 14.6 hours ago
        // reads 15.
        if (sh && opened > 0 && now - opened > 50400000)
            out.append({QStringLiteral("clock"), Tone::amber,
                        i18n::trf(QStringLiteral("وردية «{0}» مفتوحة بقالها {1} ساعة"),
                            {name, roundHalfAway(double(now - opened) / 3600000.0)})});
        const cloud::DayDoc td = d.todayAs(today);
        const qint64 voided = td.voidsCount;
        // It takes at least 3 voided invoices today on one device to fire.
        if (voided > 2)
            out.append({QStringLiteral("cancel"), Tone::red,
                        i18n::trf(QStringLiteral("{0} فواتير اتلغت النهارده على «{1}» — راجعها"), {voided, name})});
        const qint64 sales = td.salesTotal;
        // The sales > 0 guard avoids dividing by zero. For example, returns of 150 on sales of
        // 1000 give x = 15, which is above 10 and shows as 15%.
        if (sales > 0) {
            const double x = double(td.returnsTotal) * 100.0 / double(sales);
            if (x > 10)
                out.append({QStringLiteral("undo"), Tone::amber,
                            i18n::trf(QStringLiteral("المرتجعات على «{0}» {1}% من المبيعات (عالي)"), {name, roundHalfAway(x)})});
        }
    }
    // Per branch, in order of first appearance.
    QStringList branches;
    // These sums run over all devices, and only positive counts are added, so a branch appears in
    // low or exp only when something is actually pending there.
    QHash<QString, qint64> low, exp;
    for (const DeviceView& d : devices) {
        const QString b = d.branch();
        if (!branches.contains(b)) branches.append(b);
        const qint64 l = d.live().lowCount;
        const qint64 e = d.live().expiring;
        if (l > 0) low[b] += l;
        if (e > 0) exp[b] += e;
    }
    // Every inventory alert comes before every expiry alert, and each group follows the order in
    // which branches first appear.
    for (const QString& b : branches)
        if (low.value(b) > 0)
            out.append({QStringLiteral("inventory"), Tone::amber,
                        i18n::trf(QStringLiteral("{0} صنف قرّب يخلص في «{1}» — اطلب بضاعة"), {low.value(b), b})});
    for (const QString& b : branches)
        if (exp.value(b) > 0)
            out.append({QStringLiteral("event"), Tone::red,
                        i18n::trf(QStringLiteral("{0} دفعة صلاحيتها قربت تخلص (أو خلصت) في «{1}» — شوف «المزيد ← الصلاحيات القريبة»"),
                            {exp.value(b), b})});
    // This fires only when an average above 0 exists and net beats it. The text shows the margin,
    // for example net 1200 over average 1000 shows 200.
    if (average && *average > 0 && net > *average)
        out.append({QStringLiteral("trending"), Tone::green,
                    i18n::trf(QStringLiteral("النهارده عدّيت متوسط يومك بـ {0} ج 🎉"), {core::fmtMoneyShort(net - *average)})});
    QStringList versions;
    for (const DeviceView& d : devices) {
        const QString v = d.version();
        // Devices that report an empty version are ignored, so they never trigger the mismatch
        // alert on their own.
        if (!v.isEmpty() && !versions.contains(v)) versions.append(v);
    }
    if (versions.size() > 1)
        out.append({QStringLiteral("update"), Tone::blue,
                    i18n::trf(QStringLiteral("فيه أجهزة على نسخ مختلفة من البرنامج ({0})"), {versions.join(QStringLiteral("، "))})});
    // The all-good line appears only when no rule above added an alert.
    if (out.isEmpty())
        out.append({QStringLiteral("verified"), Tone::green, i18n::tr(QStringLiteral("كل حاجة تمام — كل الأجهزة شغالة ومفيش مشاكل"))});
    return out;
}

QString DashboardModel::greeting(const QDateTime& local) {
    const int hour = local.time().hour();
    // Hours 0 to 11 take the first wording, 12 to 17 the second, and 18 to 23 the third.
    const QString hello = hour < 12   ? i18n::tr(QStringLiteral("صباح الخير"))
                          : hour < 18 ? i18n::tr(QStringLiteral("مساء النور"))
                                      : i18n::tr(QStringLiteral("مساء الخير"));
    return hello + QStringLiteral(" · ") + core::fmtDate(local);
}

std::optional<qint64> DashboardModel::versusAverage(qint64 net, std::optional<qint64> average) {
    // An average below 1 returns none, which also keeps the division below from ever using zero.
    if (!average || *average < 1) return std::nullopt;
    // For example, net 1500 against an average of 1000 gives 50, and net 900 gives -10.
    return roundHalfAway(double(net - *average) * 100.0 / double(*average));
}

QString DashboardModel::margin(qint64 grossProfit, qint64 net) {
    // For example, gross profit 250 on net 1000 gives "25%". A negative net yields a negative
    // percentage.
    if (net == 0) return QStringLiteral("—");
    return QString::number(roundHalfAway(double(grossProfit) * 100.0 / double(net))) + u'%';
}

QList<PaySegment> DashboardModel::paySplit(const QMap<QString, qint64>& methods) {
    qint64 total = 0;
    // The total includes every method, even those skipped below, so shares are always fractions of
    // the full sum.
    for (qint64 v : methods) total += v;
    QList<PaySegment> out;
    for (auto it = methods.begin(); it != methods.end(); ++it) {
        if (it.value() == 0) continue;
        PaySegment s{it.key(), it.value()};
        // flex comes from integer per-mille division and is then clamped to 1..1000, so a tiny
        // method still gets a sliver. For example, 1 out of 5000 gives 0, which is raised to 1.
        s.flex = int(std::clamp<qint64>(it.value() * 1000 / (total == 0 ? 1 : total), 1, 1000));
        // The shares are rounded independently, so they need not add up to 100; three equal
        // methods give 33 each.
        s.share = total == 0 ? 0 : int(roundHalfAway(double(it.value()) * 100.0 / double(total)));
        out.append(s);
    }
    // QMap iterates in key order and the sort is stable, so methods with equal amounts stay in key
    // order.
    std::stable_sort(out.begin(), out.end(), [](const PaySegment& a, const PaySegment& b) { return a.amount > b.amount; });
    return out;
}

QString DashboardModel::averageFrom(const QDateTime& local) {
    // The key is built from the calendar date seven days back with a fixed 12:00 time, so the time
    // of day of local has no effect on it.
    return core::dayKey(QDateTime(local.date().addDays(-7), QTime(12, 0)));
}

std::optional<qint64> DashboardModel::average(const QList<ValueMap>& daysPerDevice, const QString& today) {
    qint64 total = 0;
    QSet<QString> days;
    for (const ValueMap& deviceDays : daysPerDevice)
        for (const auto& e : deviceDays) {
            if (e.key == today) continue;
            total += cloud::DayDoc::fromMap(asMap(e.value)).net;
            days.insert(e.key);
        }
    // The divisor is the number of distinct day keys, not the number of entries. For example,
    // A{d1:100, d2:200} and B{d1:50} give 350 / 2 = 175, with integer division.
    if (days.size() < 2) return std::nullopt;
    return total / days.size();
}

}  // namespace manager
