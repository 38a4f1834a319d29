/*
 * Lets the cashier change a product from the checkout in a modal dialog. The dialog covers only
 * the price, or, when the checkout grants full quick edit to the signed-in cashier, also the name,
 * barcode, category and active flag. showQuickEditProduct checks that right, copies the product
 * from the catalogue, opens the dialog and waits for it. The dialog saves through CatalogProducts
 * with the quick-edit door and closes only once that save succeeds. PosScreen::_quickEdit runs
 * this whole exchange and then rebuilds the screen.
 */
#include "ui/checkout/quick_product_edit.h"

#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "services/checkout/checkout.h"
#include "services/errors/engine_error.h"
#include "services/posting/engine.h"
#include "services/products/catalog_products.h"
#include "ui/checkout/cashier.h"
#include "ui/checkout/pos_screen.h"
#include "ui/scanner/code_field.h"
#include "ui/login/session.h"
#include "ui/products/product_editor.h"
#include "ui/products/product_icons.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

class QuickEditDialog final : public QDialog {
  public:
    QuickEditDialog(ShopContext& shop, const data::Product& product, QWidget* parent)
        : QDialog(parent),
          _shop(shop),
          _product(product),
          _full(shop.checkout->quickEdit(cashierOf(shop.session)) == services::QuickEdit::Full) {
        setObjectName(QStringLiteral("quickEditDialog"));
        // The dialog deletes itself once closed, so any code that keeps it past a wait holds a
        // QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(true);
        setFixedWidth(440);
        const QString titleText = i18n::trf(QStringLiteral("تعديل «{0}»"), {product.name});
        setWindowTitle(titleText);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 20, 24, 16);
        outer->setSpacing(10);
        auto* head = new QHBoxLayout();
        auto* icon = new QLabel(this);
        icon->setPixmap(pencilIcon(TovraTheme::current().colors.primary, 22).pixmap(22, 22));
        auto* title = new QLabel(this);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setPixelSize(18);
        bold.setWeight(QFont::ExtraBold);
        title->setFont(bold);
        // The title is elided to the dialog's 440 px less 48 for the two side margins and 32 more,
        // so a long name stays on one line and ends in an ellipsis.
        title->setText(QFontMetrics(bold).elidedText(titleText, Qt::ElideRight, 440 - 48 - 32));
        head->addWidget(icon);
        head->addWidget(title, 1);
        outer->addLayout(head);

        auto label = [this](const QString& text) {
            auto* l = new QLabel(text, this);
            l->setTextFormat(Qt::PlainText);
            setTone(l, QStringLiteral("muted"));
            l->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
            return l;
        };
        if (_full) {
            _name = new QLineEdit(product.name, this);
            _name->setObjectName(QStringLiteral("quickName"));
            outer->addWidget(label(i18n::tr(QStringLiteral("اسم الصنف"))));
            outer->addWidget(_name);
        }
        _price = new MoneyField(QString(), this);
        _price->setObjectName(QStringLiteral("quickPrice"));
        // A zero price shows as an empty field; any other price is formatted with its commas
        // removed, so the field holds a plain figure that reads back.
        _price->setText(product.price == 0 ? QString() : core::fmtMoney(product.price).remove(u','));
        outer->addWidget(
            label(i18n::tr(product.weighted ? QStringLiteral("سعر الكيلو") : QStringLiteral("سعر البيع"))));
        outer->addWidget(_price);
        if (_full) {
            _barcode = new QLineEdit(product.barcode, this);
            takesCodes(_barcode);
            _barcode->setObjectName(QStringLiteral("quickBarcode"));
            _barcode->setLayoutDirection(Qt::LeftToRight);
            outer->addWidget(label(i18n::tr(QStringLiteral("الباركود"))));
            outer->addWidget(_barcode);
            _category = new QComboBox(this);
            _category->setObjectName(QStringLiteral("quickCategory"));
            _category->addItem(i18n::tr(QStringLiteral("بدون تصنيف")), QString());
            for (const data::Category& c : shop.catalog->categoryList()) _category->addItem(c.name, c.id);
            // Index 0 is the entry with no category. A category id not in the list makes findData
            // answer -1, which the max turns into 0.
            _category->setCurrentIndex(
                std::max(0, product.categoryId.isEmpty() ? 0 : _category->findData(product.categoryId)));
            outer->addWidget(label(i18n::tr(QStringLiteral("التصنيف"))));
            outer->addWidget(_category);
            _active = new QCheckBox(i18n::tr(QStringLiteral("الصنف شغال (بيظهر في البيع)")), this);
            _active->setObjectName(QStringLiteral("quickActive"));
            _active->setChecked(product.active);
            outer->addWidget(_active);
        }
        _error = new QLabel(this);
        _error->setObjectName(QStringLiteral("quickError"));
        _error->setTextFormat(Qt::PlainText);
        _error->setWordWrap(true);
        setTone(_error, QStringLiteral("error"));
        _error->hide();
        outer->addWidget(_error);

        auto* actions = new QHBoxLayout();
        actions->addStretch();
        auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        setButtonKind(cancel, QStringLiteral("text"));
        cancel->setAutoDefault(false);
        auto* save = new QPushButton(i18n::tr(QStringLiteral("حفظ")), this);
        save->setObjectName(QStringLiteral("okButton"));
        setButtonKind(save, QStringLiteral("filled"));
        save->setDefault(true);
        actions->addWidget(cancel);
        actions->addWidget(save);
        outer->addLayout(actions);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, [this] { trySave(); });
        // The price refuses a scan; the barcode, when it may be changed here, takes one.
        scanGuard(this);
        _price->setFocus();
        _price->selectAll();
    }

    const data::Product& saved() const { return _product; }

  private:
    void fail(const QString& text) {
        _error->setText(text);
        _error->show();
    }

    // The catalogue's rule checks and saves a copy, with its audit; closes only once the
    // catalogue holds it.
    void trySave() {
        // The save works on a copy, so a refused or failed save leaves the dialog's product as it
        // was and keeps the dialog open for another try.
        data::Product p = _product;
        // A price that does not read is said, never saved as none.
        const QString priceLabel =
            i18n::tr(p.weighted ? QStringLiteral("سعر الكيلو") : QStringLiteral("سعر البيع"));
        const core::FieldFigure price = core::readField(core::Reader::Money, _price->text(), priceLabel);
        // Any refusal from the reader stops the save and shows its text under the fields.
        if (!price.refusal.isEmpty()) return fail(price.refusal);
        p.price = price.value;
        if (_full) {
            p.name = _name->text().trimmed();
            // Digits typed in another script become Western digits before the barcode is stored.
            p.barcode = core::toWesternDigits(_barcode->text().trimmed());
            p.categoryId = _category->currentData().toString();
            p.active = _active->isChecked();
        }
        services::CatalogProducts products(*_shop.catalog, _shop.engine);
        const services::ProductSave answer =
            products.save(sessionActor(_shop.session), p, services::ProductDoor::QuickEdit);
        // A refusal by the catalogue's rules and a failure while saving both keep the dialog open
        // and show their text.
        if (answer.kind == services::ProductSave::Kind::Refused) return fail(answer.refusal->text);
        if (answer.kind == services::ProductSave::Kind::Failed) return fail(answer.message);
        // Keeps what the catalogue returned rather than what was typed, so saved() reports the
        // stored product.
        _product = answer.product;
        accept();
    }

    ShopContext& _shop;
    data::Product _product;
    bool _full;
    QLineEdit* _name = nullptr;
    MoneyField* _price = nullptr;
    QLineEdit* _barcode = nullptr;
    QComboBox* _category = nullptr;
    QCheckBox* _active = nullptr;
    QLabel* _error = nullptr;
};

}  // namespace

QCoro::Task<bool> showQuickEditProduct(QWidget* context, ShopContext& shop, QString productId) {
    // A cashier without any quick-edit right gets an error toast and no dialog.
    if (shop.checkout->quickEdit(cashierOf(shop.session)) == services::QuickEdit::None) {
        toast(context, i18n::tr(QStringLiteral("مفيش صلاحية لتعديل الأصناف")), true);
        co_return false;
    }
    const data::Product* held = shop.catalog->products().find(productId);
    // A product id the catalogue does not hold ends quietly with false.
    if (!held) co_return false;
    const data::Product before = *held;
    QPointer<QWidget> caller(context);
    QPointer<QuickEditDialog> dialog =
        new QuickEditDialog(shop, before, context ? context->window() : nullptr);
    dialog->open();
    const int result = co_await waitForDialog(dialog, context);
    // The result is true only when the dialog was accepted and still exists to hand back the saved
    // product; a cancel gives false.
    if (result != QDialog::Accepted || !dialog) co_return false;
    const data::Product after = dialog->saved();
    // The caller may have been closed or hidden during the wait, so the toast shows only on a
    // caller that is still visible.
    if (caller && caller->isVisible()) toast(caller, i18n::trf(QStringLiteral("اتحفظ «{0}»"), {after.name}));
    co_return true;
}

bool PosScreen::_canQuickEdit() const {
    // Any right other than None counts, so a cashier who may change only the price can still open
    // the dialog.
    return _checkout.quickEdit(cashierOf(_session)) != services::QuickEdit::None;
}

QCoro::Task<> PosScreen::_quickEdit(QString productId, bool refocus) {
    QPointer<PosScreen> self(this);
    co_await showQuickEditProduct(this, _shop, productId);
    // The screen may be destroyed while the dialog is open; in that case nothing more is done.
    if (!self) co_return;
    // The rebuild follows every ending, a cancel included.
    _rebuild();
    if (refocus) focusCode();
}

}  // namespace ui
