#pragma once
// One invoice in full: its lines, discount, tax, total, payments and profit, and for a sale
// that is neither voided nor a return the button that voids it on its computer.
#include "manager/logic/reports/reports.h"

#include <QDialog>

namespace manager::views {

class SaleDetails final : public QDialog {
    Q_OBJECT

  public:
    SaleDetails(const QString& deviceName, const cloud::SaleDoc& sale, QWidget* parent = nullptr);
    bool voidable() const { return _voidable; }

  signals:
    void voidRequested();

  private:
    bool _voidable = false;
};

}  // namespace manager::views
