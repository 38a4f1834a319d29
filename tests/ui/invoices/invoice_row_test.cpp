// The sales journal row's second line as the text engine lays it out: the time, the cashier
// and the customer follow one another in the row's reading direction, whatever the direction
// of the names in it.
#include "ui/invoices/invoice_row.h"
#include "../ui_fixture.h"

#include <QFont>
#include <QTextLayout>

namespace {

using namespace Qt::Literals::StringLiterals;

// Where the middle of part is drawn along the laid-out line, in pixels from its left.
qreal middleOf(QTextLayout& layout, const QString& part) {
    const qsizetype at = layout.text().indexOf(part);
    EXPECT_GE(at, 0) << part.toStdString();
    return layout.lineAt(0).cursorToX(int(at + part.size() / 2));
}

TEST(InvoiceRowMeta, TheCashierComesBeforeTheCustomerInTheReadingDirection) {
    struct Case {
        const char* name;
        bool rtl;
        QString cashier, customer;
    };
    const Case cases[] = {
        {"Arabic names in an English row", false, u"سارة"_s, u"أحمد سعيد"_s},
        {"English names in an Arabic row", true, u"Sara"_s, u"Ahmed Saeed"_s},
        {"Arabic names in an Arabic row", true, u"سارة"_s, u"أحمد سعيد"_s},
        {"English names in an English row", false, u"Sara"_s, u"Ahmed Saeed"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        i18n::setAppLang(c.rtl ? u"ar"_s : u"en"_s);
        data::Sale sale;
        sale.ts = 1'765'715'400'000;
        sale.cashierName = c.cashier;
        sale.customerName = c.customer;
        QTextLayout layout(ui::invoiceRowMeta(sale, c.rtl),
                           QFont(QStringLiteral("IBM Plex Sans Arabic"), 12));
        QTextOption option;
        option.setTextDirection(c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const qreal cashier = middleOf(layout, c.cashier);
        const qreal customer = middleOf(layout, c.customer);
        if (c.rtl)
            EXPECT_GT(cashier, customer);
        else
            EXPECT_LT(cashier, customer);
    }
    i18n::setAppLang(u"ar"_s);
}

}  // namespace
