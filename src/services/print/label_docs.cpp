// The two small labels: the weighing label stuck on a weighed pack (with the scale barcode the
// till rings up) and the shelf label. Neither has the head or the footer of the shop's papers.
#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/scale_barcode.h"
#include "data/product.h"
#include "platform/clock.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"
#include "services/settings/app_settings.h"

namespace print {

using namespace docs;
using i18n::tr;
using i18n::trf;

namespace {

// The largest value the five digits of a scale barcode hold: 999.99 or 99.999 kg.
constexpr qint64 kScaleValueMax = 99999;

void addLine(Blocks& doc, const QString& text, double size, int maxLines) {
    add<TextBlock>(doc, text, size, true, TextAlign::center, false, maxLines);
}

}  // namespace

WeighLabel DocBuilder::weighLabel(const data::Product& product, qint64 weight,
                                  std::optional<bool> byPrice) const {
    return i18n::inReceiptLang([&] {
        const services::AppSettings& s = _settings;
        // Held, never thrown: the page refuses such a weight before it asks for a label.
        const qint64 amount = core::heldTo64(core::roundHalfUpWide(core::Wide(product.price) * weight, 1000));
        const QString unit = core::kUnits().value(product.unit, product.unit);
        WeighLabel label;
        Blocks& doc = label.doc;
        addLine(doc, s.storeName(), 15, 1);
        addLine(doc, product.name, 21, 2);
        if (s.labelShowWeight()) {
            addRow(doc, tr(QStringLiteral("الوزن")), core::fmtQty(weight, true) + u' ' + unit, 17, true);
        }
        if (s.labelShowWeight() || s.labelShowPrice()) {
            addRow(doc, trf(QStringLiteral("سعر {0}"), {unit}), core::fmtMoney(product.price), 16);
        }
        if (s.labelShowPrice()) addText(doc, core::fmtMoney(amount) + u' ' + s.currency(), 30, true);
        if (s.labelShowDates()) {
            // Calendar days, not 24-hour steps: across a change of daylight-saving time a step
            // of 24 hours can land on the wrong day.
            const QDateTime packed = core::localDateTime(platform::Clock::instance().nowMs());
            addRow(doc, tr(QStringLiteral("تعبئة")), core::fmtDate(packed), 14);
            if (product.shelfLifeDays > 0) {
                addRow(doc, tr(QStringLiteral("انتهاء")),
                       core::fmtDate(packed.addDays(product.shelfLifeDays)), 14, true);
            }
        }
        if (!s.labelShowBarcode() || product.plu.isEmpty()) return label;
        const bool priced = byPrice.value_or(s.labelBarcodeByPrice());
        const qint64 value = priced ? amount : weight;
        // A clamped value would ring up a different amount than the label prints.
        if (value < 0 || value > kScaleValueMax) {
            label.barcode = WeighLabel::Barcode::doesNotFit;
            return label;
        }
        const QString code =
            core::buildScaleBarcode(priced, product.plu, s.scalePricePrefix(), value, s.scaleWeightPrefix());
        if (code.isEmpty()) {
            label.barcode = WeighLabel::Barcode::badSettings;
            return label;
        }
        add<BarcodeBlock>(doc, code, QStringLiteral("ean13"), 44.0);
        label.barcode = WeighLabel::Barcode::printed;
        return label;
    });
}

Blocks DocBuilder::shelfLabel(const data::Product& product) const {
    return i18n::inReceiptLang([&] {
        Blocks doc;
        addLine(doc, product.name, 22, 2);
        addText(doc, core::fmtMoney(product.price) + u' ' + _settings.currency(), 36, true);
        if (product.barcode.size() == 13)
            add<BarcodeBlock>(doc, product.barcode, QStringLiteral("ean13"), 44.0);
        return doc;
    });
}

}  // namespace print
