#pragma once
// The first tab of the manager's home: today's figures of every linked shop computer, the
// health of phone, cloud and computers, smart alerts, the computers, sales by hour, payments
// and best sellers. Everything comes from the hub's live mirror; only the average reads the
// computers' day summaries.
#include "manager/dashboard_model.h"
#include "manager/mgr_data.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace manager {

class DashboardTab : public QWidget {
    Q_OBJECT

  public:
    DashboardTab(MgrData& mgr, std::function<void()> openDevices, QWidget* parent = nullptr);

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
    QWidget* _hero(QWidget* parent) const;
    QWidget* _methods(QWidget* parent) const;
    QWidget* _bestSellers(QWidget* parent) const;
    QWidget* _alerts(QWidget* parent) const;
    void _openDevice(const QString& id);
    void _pair();

    MgrData& _mgr;
    std::function<void()> _openDevices;
    std::optional<QString> _branch;
    std::optional<qint64> _average;
    DashboardFigures _figures;
    QTimer _tick;
    QVBoxLayout* _outer;
    QWidget* _list = nullptr;
    bool _queued = false;
};

}  // namespace manager
