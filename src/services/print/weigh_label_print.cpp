// Printing a weighed product's label: the label document with force, on the label route.
#include "data/product.h"
#include "services/print/print_service.h"

namespace print {

QCoro::Task<WeighLabelPrint> PrintService::printWeighLabel(data::Product product, qint64 weight,
                                                           std::optional<bool> byPrice, qint64 copies) {
    const WeighLabel label = docs().weighLabel(product, weight, byPrice);
    const QString kind = QStringLiteral("label");
    const PrintResult result = co_await printDoc(kind, label.doc, copies, true);
    co_return WeighLabelPrint{result, label.barcode};
}

}  // namespace print
