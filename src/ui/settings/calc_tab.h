#pragma once
// The calculation and discount tab: tax-inclusive prices, rounding and its step, selling below
// zero stock, customer points, the discount allowed without a manager, expiry alerts, the scan
// beep and the screen's auto-lock.
#include <QWidget>

class QComboBox;

namespace services {
class AppSettings;
}

namespace ui {

struct ShopContext;

QWidget* calcTab(ShopContext& shop, QWidget* parent);

// The rounding step's drop-down: the stored step when it is one of its five choices, else 25
// (a stored odd step stays stored until a choice is made). Stays enabled while rounding is off.
class RoundingStepPicker final : public QWidget {
    Q_OBJECT

  public:
    RoundingStepPicker(services::AppSettings& settings, QWidget* parent = nullptr);
    QComboBox* combo() const { return _combo; }

  private:
    void refresh();

    services::AppSettings& _settings;
    QComboBox* _combo;
};

}  // namespace ui
