#pragma once
// The shelf-label tab: gather products from the catalogue and print each one's shelf price
// label, the same number of copies of each, one print after the other. What was gathered stays
// after a print, so the same labels can be printed again. A scanned code or a name and Enter
// add their product and empty the search for the next one.
//
// What was gathered follows the catalogue, and each label prints the product as the catalogue
// holds it at that moment; one deleted or stopped since is left out and named in the toast.
#include "data/product.h"
#include "ui/labels/label_services.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

class CopiesStepper;
class FlowLayout;

class ShelfLabelTab final : public QWidget {
    Q_OBJECT

  public:
    ShelfLabelTab(LabelServices services, QWidget* parent = nullptr);

    const QList<data::Product>& picked() const { return _picked; }
    const QList<data::Product>& results() const { return _results; }
    int copies() const;

    // Adds a product unless one with its id is there already; clears the search.
    void pick(const data::Product& product);
    void unpick(const QString& productId);
    // Enter in the search (a scanner's or a person's): adds the product its code names, else
    // the top match; with none, the text stays selected.
    void pickEntered();
    // Prints the labels of the products picked when it starts; toasts how many printed.
    QCoro::Task<> print();

  private:
    // Takes the picked products as the catalogue holds them now.
    void follow();
    void rebuildResults();
    void rebuildPicked();

    LabelServices _s;
    QList<data::Product> _picked;
    QList<data::Product> _results;
    QLineEdit* _search;
    QWidget* _resultsBox;
    QVBoxLayout* _resultsList;
    QWidget* _chipsBox;
    FlowLayout* _chips;
    CopiesStepper* _copies;
    QPushButton* _printButton;
};

}  // namespace ui
