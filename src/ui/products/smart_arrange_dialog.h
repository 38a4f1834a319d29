#pragma once
// The smart arrange: proposes categories from the products' names (services::proposeGroups)
// and, for the proposals left ticked, moves their products into categories of those names,
// creating the missing ones. Proposals are computed when the dialog opens and when the switch
// that also takes categorised products changes; changes made elsewhere meanwhile do not reach
// them. The move is one catalogue write (new categories and moved products together, one
// notification) and one audit line.
#include "services/catalog/product_smart.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QSet>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {

struct ShopContext;

// The colours of the categories this dialog creates, in the order it gives them.
const QList<QColor>& smartArrangePalette();

class SmartArrangeDialog final : public QDialog {
    Q_OBJECT

  public:
    // shop's catalogue must be set; shop outlives the dialog.
    SmartArrangeDialog(ShopContext& shop, QWidget* parent = nullptr);

    const QList<services::SmartGroup>& groups() const { return _groups; }
    bool includesCategorised() const { return _includeCategorised; }
    // Takes categorised products in or out and proposes again; every proposal is ticked again.
    void setIncludeCategorised(bool on);
    bool isTicked(const QString& name) const { return !_unticked.contains(name); }
    void setTicked(const QString& name, bool ticked);
    // Products in the ticked proposals.
    int total() const;

    // Moves the ticked proposals' products, audits, toasts and closes. A failed write is shown
    // as an error toast and the dialog stays open. Answers the products moved, or none.
    std::optional<int> apply();

  private:
    void compute();
    void rebuild();

    ShopContext& _shop;
    bool _includeCategorised = false;
    bool _busy = false;
    QList<services::SmartGroup> _groups;
    QSet<QString> _unticked;

    QCheckBox* _switch = nullptr;
    QVBoxLayout* _lines = nullptr;
    QLabel* _empty = nullptr;
    QScrollArea* _scroll = nullptr;
    QPushButton* _sort = nullptr;
};

// Shows the dialog over context; finishes when it closes.
QCoro::Task<> showSmartArrange(QWidget* context, ShopContext& shop);

}  // namespace ui
