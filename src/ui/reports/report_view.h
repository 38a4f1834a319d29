#pragma once
// One period report laid out: the key-figure tiles, the sales chart (by day when more than one
// day had sales or returns, else by hour, else none), the breakdowns by payment method, cashier
// and category, the best sellers, and, for a user who may see cost, the most and least
// profitable products; then expenses by item and stock losses when there are any. It shows
// what the report holds and works out only two differences of its figures.
#include "services/history/period_report.h"

#include <QWidget>

namespace ui {

class SalesChart;
class TileGrid;

class ReportView final : public QWidget {
    Q_OBJECT

  public:
    ReportView(const services::PeriodReport& report, bool viewCost, QWidget* parent = nullptr);

    TileGrid* tiles() const { return _tiles; }
    // The chart, or null when the period had no sales or returns.
    SalesChart* chart() const { return _chart; }

  private:
    TileGrid* _tiles;
    SalesChart* _chart = nullptr;
};

// The drawer difference as a tile shows it: "+" before a surplus; red for a shortage, blue
// otherwise (a zero difference included).
struct VarianceText {
    QString text;
    QColor color;
};
VarianceText drawerVariance(qint64 variance);

}  // namespace ui
