#pragma once
// The promotions page: every promotion of the catalogue by name, each with its description,
// its dates and whether the cart takes it now (the same rule as the cart: Promo::liveAt), and
// the editor for a new one or the one tapped. Rebuilt on every catalogue change while shown;
// hidden, it marks itself stale and rebuilds when shown again.
#include "ui/promos/promo_editor.h"

#include <QWidget>

class QVBoxLayout;

namespace services {
class Catalog;
}

namespace ui {

class StalePage;

// The one-line description of a promotion: its kind's text filled with its figures and its
// target (the product's name, "—" for a product no longer in the catalogue, or the category).
QString promoDescription(const services::Catalog& catalog, const data::Promo& promo);

class PromosScreen final : public QWidget {
    Q_OBJECT

  public:
    // pickDay: how the editor asks its dates (none: the date picker).
    PromosScreen(services::Catalog& catalog, DayPicker pickDay = {}, QWidget* parent = nullptr);

    void rebuild();

  private:
    services::Catalog& _catalog;
    DayPicker _pickDay;
    QVBoxLayout* _column;
    QWidget* _body = nullptr;
    StalePage* _follower;
};

}  // namespace ui
