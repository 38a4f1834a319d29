#pragma once
// What the dashboard shows, worked out from the live mirror of the shop computers with no
// widget in sight: today's figures, the hour, payment and best-seller maps and the smart
// alerts. The view only lays these out.
#include "manager/logic/devices/device_view.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace manager {

enum class Tone { red, amber, blue, green };

struct Alert {
    QString icon;  // a name of the dashboard's drawn icons
    Tone tone;
    QString text;
};

struct BestSeller {
    QString name;
    qint64 qty = 0;      // thousandths
    qint64 revenue = 0;  // hundredths
};

// One method of the payment split.
struct PaySegment {
    QString key;
    qint64 amount = 0;
    int flex = 1;   // of the stacked bar, 1..1000
    int share = 0;  // whole percent of the total
};

struct DashboardFigures {
    QList<DeviceView> devices;  // all, by branch then name
    QList<DeviceView> shown;    // of the chosen branch
    QStringList branches;       // distinct, in order of first appearance
    qint64 net = 0, invoices = 0, returns = 0, grossProfit = 0, voided = 0, expenses = 0;
    int online = 0;
    QMap<int, qint64> hours;
    QMap<QString, qint64> methods;
    QList<BestSeller> bestSellers;  // every one, by revenue; the view shows six
    QList<Alert> alerts;
};

class DashboardModel {
  public:
    static DashboardFigures compute(const QList<DeviceView>& devices, qint64 nowMs, const QString& today,
                                    const std::optional<QString>& branch, std::optional<qint64> average);

    // The rules over every device: per device rules 1 to 7, then the branch, average and
    // version rules, and the all-good line when nothing else fired.
    static QList<Alert> insights(const QList<DeviceView>& devices, qint64 nowMs, const QString& today, qint64 net,
                                 std::optional<qint64> average);

    // "Good morning" before noon, "good evening" (two wordings) from 12 and from 18, with the date.
    static QString greeting(const QDateTime& local);
    // Net against the average in whole percent (half away from zero); none unless average >= 1.
    static std::optional<qint64> versusAverage(qint64 net, std::optional<qint64> average);
    // Gross profit over net as "N%", or "—" at net 0.
    static QString margin(qint64 grossProfit, qint64 net);
    static QList<PaySegment> paySplit(const QMap<QString, qint64>& methods);

    // The first day the average reads: the calendar date a week before, so a clock change in
    // the week moves neither end.
    static QString averageFrom(const QDateTime& local);
    // The mean daily net of the computers' past day summaries (day key to summary, one map per
    // computer); today is left out. None with fewer than two distinct days.
    static std::optional<qint64> average(const QList<mireld::ValueMap>& daysPerDevice, const QString& today);
};

// Half away from zero, as the owner reads percentages.
qint64 roundHalfAway(double value);

}  // namespace manager
