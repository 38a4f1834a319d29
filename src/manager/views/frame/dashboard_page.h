#pragma once
// The first tab of the manager's home: today's figures of every linked shop computer, the
// health of phone, cloud and computers, smart alerts, the computers, sales by hour, payments
// and best sellers. Everything comes from the hub's live mirror; only the average reads the
// computers' day summaries.
#include "manager/logic/hub/hub.h"
#include "manager/logic/reports/dashboard_model.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace manager::views {

class DeviceMiniCard;
class HealthChip;
class HourBars;
class PaySplitBar;
class StatTile;

class DashboardTab : public QWidget {
    Q_OBJECT

  public:
    DashboardTab(MgrData& mgr, std::function<void()> openDevices, QWidget* parent = nullptr);

    // Shows the hub's state: texts and charts change in place, and a section's rows are made
    // again only when what they stand for changed (another computer, alert or branch).
    void rebuild();
    // Reloads the computers, measures the cloud and rereads the average.
    QCoro::Task<> refresh();
    QCoro::Task<> loadAverage(bool force = false);
    void setBranch(std::optional<QString> branch);
    const std::optional<QString>& branch() const { return _branch; }
    std::optional<qint64> average() const { return _average; }
    const DashboardFigures& figures() const { return _figures; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The labels of one row that a new figure changes.
    struct RowLabels {
        QString key;
        QList<QLabel*> labels;
    };

    void _build();
    QWidget* _hero(QWidget* parent);
    void _showHero();
    void _showBranches();
    void _showAlerts();
    void _showCards(qint64 now, const QString& today);
    void _showMethods();
    void _showBestSellers();
    void _openDevice(const QString& id);
    void _pair();

    MgrData& _mgr;
    std::function<void()> _openDevices;
    std::optional<QString> _branch;
    std::optional<qint64> _average;
    DashboardFigures _figures;
    QTimer _tick;

    QLabel *_title, *_greeting;
    QList<HealthChip*> _chips;
    QWidget *_branchRow, *_empty, *_content;
    QLabel *_net, *_versus, *_invoices, *_profit, *_margin;
    QList<StatTile*> _tiles;
    QLabel* _alertCount;
    QWidget *_alerts, *_cards, *_methodsTitle, *_methodsCard, *_bestTitle, *_bestCard;
    HourBars* _hours;
    PaySplitBar* _split;
    QWidget *_methodRows, *_bestRows;
    QString _branchKey, _alertKey;
    QStringList _cardIds;
    QList<DeviceMiniCard*> _cardWidgets;
    QList<RowLabels> _methodLabels, _bestLabels;
};

}  // namespace manager::views
