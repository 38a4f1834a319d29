#pragma once
// What the sale notifications say, worked out from the shop computers' live documents: each
// pass over the live tree is compared with the one before and answers the notices to post
// (new sales, returns, products running low, shifts opened and closed) and the ongoing text.
// Pure: the shell (sales_watcher.h) brings the cloud, the timers and the notifier.
#include "mireld/value.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace manager {

// One notification: its id, its kind ("sale", "ret", "alert", "info"), title and body.
struct Notice {
    int id = 0;
    QString kind;
    QString title;
    QString body;
};

// The modes and their labels, in the order the More tab offers them.
struct NotifyMode {
    static QList<std::pair<QString, QString>> labels();
};

class SalesWatcherCore {
  public:
    // mode "instant", "batch" or "off"; lang "en" or anything else for Arabic: every notice is
    // worded in it, whatever the UI language is meanwhile.
    SalesWatcherCore(QString mode, QString lang);

    const QString& mode() const { return _mode; }
    // Display names by device key: the name, " · " and the branch when there is one.
    void setNames(QHash<QString, QString> names) { _names = std::move(names); }
    void setNamesFromDevices(const mireld::Value& devices);

    // One pass over the live tree (shops/<shop>/live): the notices to post, in order.
    QList<Notice> pass(const mireld::Value& tree);
    // "Today: ... · ... invoices" after every pass but the first; empty before.
    const QString& ongoing() const { return _ongoing; }
    bool primed() const { return _primed; }
    // Grouped mode's repeat: the pending summary, with the totals of the last pass.
    std::optional<Notice> flush();

  private:
    struct Day {
        QString key;
        qint64 count = 0;
        qint64 net = 0;
        qint64 returned = 0;
    };
    template <typename F>
    auto worded(F&& build) const;
    void device(const QString& dev, const cloud::LiveDoc& doc, QList<Notice>& out, QStringList& shifts);
    std::optional<QList<cloud::RecentSaleDoc>> freshSales(const QString& dev, QList<cloud::RecentSaleDoc> sales,
                                                          bool armed);
    void lowStock(const QString& dev, const QString& name, const std::optional<QList<cloud::LowStockDoc>>& low,
                  bool armed, QList<Notice>& out);
    QString itemsText(const cloud::RecentSaleDoc& sale) const;
    void countItems(const cloud::RecentSaleDoc& sale);
    std::optional<Notice> flushWith(qint64 net, qint64 count);
    Notice next(const QString& kind, const QString& title, const QString& body);

    QString _mode;
    QString _lang;
    QHash<QString, QString> _names;
    QHash<QString, Day> _days;
    QHash<QString, QString> _shifts;
    QHash<QString, qint64> _lastTs;
    QList<std::pair<QString, qint64>> _itemCounts;  // in order of first sale
    bool _primed = false;
    int _nextId = 1000;
    qint64 _pendingCount = 0;
    qint64 _pendingAmount = 0;
    qint64 _pendingReturns = 0;
    QStringList _pendingDevices;
    qint64 _lastNet = 0;
    qint64 _lastCount = 0;
    QHash<QString, QSet<QString>> _lowKnown;
    QString _ongoing;
};

}  // namespace manager
