#pragma once
// The weighing-label tab, worked like a scale at the counter: pick a weighed product, type or
// tap a weight, see the amount, the scale barcode the checkout will read back and a live image
// of the label, and print copies of it (always, whatever the label route's switch).
//
// The barcode line shows only the code the label really carries: when the label goes out
// without one (no room for the value in five digits, the barcode hidden by the label settings,
// a scale prefix that is not two digits) the tab says so instead. Each change starts a new
// preview; only the newest request's image is shown, so the picture is always of the weight
// that prints.
//
// The chosen product follows the catalogue: after a price change the amount, the code and the
// preview are of the new price, and printing takes the product as the catalogue holds it then
// (a product deleted or stopped since is refused with a message).
#include "data/product.h"
#include "services/print/blocks.h"
#include "ui/labels/label_services.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

class CopiesStepper;

class WeighLabelTab final : public QWidget {
    Q_OBJECT

  public:
    static const QList<int>& quickGrams();

    WeighLabelTab(LabelServices services, QWidget* parent = nullptr);

    const std::optional<data::Product>& product() const { return _product; }
    // The weight typed, in thousandths of a kilogram; 0 when it does not read.
    qint64 weight() const;
    // The amount of the weight at the product's price; 0 without a product or for a refused weight.
    qint64 total() const;
    // Why the typed weight makes no label (core::weighedLineRefusal), or empty: also for an empty
    // field or no product.
    QString refusal() const;
    // This page's barcode choice, none while the setting decides.
    std::optional<bool> byPrice() const { return _byPrice; }
    bool byPriceShown() const;
    int copies() const;
    const std::optional<QByteArray>& preview() const { return _preview; }
    bool weighedOnly() const { return _weighedOnly; }
    // The products the result list shows now.
    const QList<data::Product>& results() const { return _results; }

    // What renders a preview: the print service's preview unless replaced (a test that needs
    // renderings to finish out of order).
    using Renderer = std::function<QCoro::Task<QByteArray>(QString kind, print::Blocks blocks)>;
    void setRenderer(Renderer renderer) { _render = std::move(renderer); }

    void choose(const data::Product& product);
    void setBarcodeChoice(bool byPrice);
    QCoro::Task<> refresh();
    QCoro::Task<> print();

  private:
    // Takes the chosen product as the catalogue holds it now, when it changed.
    void follow();
    void rebuild();
    void rebuildResults();
    void rebuildChosen();
    void showPreview();

    LabelServices _s;
    Renderer _render;
    std::optional<data::Product> _product;
    std::optional<bool> _byPrice;
    std::optional<QByteArray> _preview;
    bool _weighedOnly = true;
    QList<data::Product> _results;
    int _request = 0;

    QLineEdit* _search;
    QPushButton* _clear;
    QPushButton* _filter;
    QWidget* _resultsBox;
    QVBoxLayout* _resultsList;
    QWidget* _chosen;
    QLineEdit* _weight = nullptr;
    QLabel* _summary = nullptr;
    QLabel* _total = nullptr;
    QPushButton* _byWeightButton = nullptr;
    QPushButton* _byPriceButton = nullptr;
    QLabel* _barcode = nullptr;
    QLabel* _noPlu = nullptr;
    QPushButton* _printButton = nullptr;
    CopiesStepper* _copies = nullptr;
    QWidget* _previewBox;
    QLabel* _previewImage;
};

}  // namespace ui
