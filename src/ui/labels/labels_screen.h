#pragma once
// The page from which the shop prints its own labels: a weighing label with a scale barcode the
// checkout reads back, and shelf price labels for any products. Label size, printer and what a
// label shows are set in the printing settings; both tabs print whatever the route's switch.
#include "ui/labels/label_services.h"

#include <QWidget>

class QTabWidget;

namespace ui {

class ShelfLabelTab;
class WeighLabelTab;

class LabelsScreen final : public QWidget {
    Q_OBJECT

  public:
    LabelsScreen(LabelServices services, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return _tabs; }
    WeighLabelTab* weighTab() const { return _weigh; }
    ShelfLabelTab* shelfTab() const { return _shelf; }

  private:
    QTabWidget* _tabs;
    WeighLabelTab* _weigh;
    ShelfLabelTab* _shelf;
};

}  // namespace ui
