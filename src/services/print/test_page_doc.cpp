// The printer test page: a sentence, a date, a number, an EAN-13 barcode and a QR code, the
// same whatever the settings, so what comes out shows only what the printer does.
#include "core/i18n.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"

namespace print {

using namespace docs;
using i18n::tr;

QString DocBuilder::testPageBarcode() {
    return QStringLiteral("5901234123457");
}

QString DocBuilder::testPageQr() {
    return QStringLiteral("TOVRA-TEST");
}

Blocks DocBuilder::testPage() const {
    return i18n::inReceiptLang([&] {
        Blocks doc = _head(tr(QStringLiteral("صفحة اختبار الطباعة")));
        addText(doc, tr(QStringLiteral("لو شايف السطور دي واضحة ومظبوطة فالطابعة تمام")), 20);
        addRow(doc, tr(QStringLiteral("التاريخ")),
               core::fmtDateTime(core::localDateTime(platform::Clock::instance().nowMs())), 22);
        addRow(doc, tr(QStringLiteral("رقم")), QStringLiteral("1,234.50"), 22);
        add<BarcodeBlock>(doc, testPageBarcode(), QStringLiteral("ean13"), 70.0);
        add<QrBlock>(doc, testPageQr(), 120.0);
        append(doc, _footer());
        return doc;
    });
}

}  // namespace print
