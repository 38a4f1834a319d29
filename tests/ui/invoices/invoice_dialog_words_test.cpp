// The invoice dialog's keys say what they do in both languages: the void key is named for the
// void, never with the word that closes a dialog.
#include "invoices_fixture.h"
#include "ui/invoices/invoice_dialog.h"
#include "ui/retranslate.h"

namespace {

using invoicestest::InvoicesTest;

TEST_F(InvoicesTest, TheVoidKeyIsNamedForTheVoidInBothLanguages) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    QWidget window;
    window.resize(1000, 700);
    window.show();
    const struct {
        const char* lang;
        QString word;
    } cases[] = {{"ar", QStringLiteral("إلغاء الفاتورة")}, {"en", QStringLiteral("Void invoice")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        i18n::setAppLang(QString::fromLatin1(c.lang));
        ui::broadcastLanguageChange();
        auto shown = ui::showInvoice(&window, *_shop, *_shiftState, std::make_shared<data::Sale>(sale));
        QApplication::processEvents();
        QWidget* d = uitest::topLevel(QStringLiteral("invoiceDialog"));
        ASSERT_TRUE(d);
        auto* key = uitest::child<QPushButton>(d, QStringLiteral("voidButton"));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->text(), c.word);
        EXPECT_NE(key->text(), i18n::tr(QStringLiteral("إلغاء")));  // the dialogs' own cancel
        static_cast<QDialog*>(d)->reject();
        uitest::answer(shown);
    }
    i18n::setAppLang(QStringLiteral("ar"));
    ui::broadcastLanguageChange();
}

}  // namespace
