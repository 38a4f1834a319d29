/*
 * A dialog that edits one product on one shop computer, or creates a new one when no product is
 * given. The constructor takes its starting values from ProductForm::from and builds a scrolling
 * form of line edits, unit chips and, for a new product, a category combo that loadCats fills.
 * save gathers form(), checks it with problem and sends it through productOrders; toggleActive
 * sends the stop/resume command. Both record _outcome and accept the dialog. showProductEditor
 * opens the dialog, waits until it closes and reads outcome before scheduling deletion. Every
 * coroutine returns as soon as its QPointer shows the dialog has gone during an await.
 */
#include "manager/views/products/product_editor.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// Input-method hints only guide on-screen keyboards; they do not reject other typed text.
QLineEdit* field(QWidget* parent, const QString& name, const QString& text, Qt::InputMethodHints hints = {}) {
    auto* f = new QLineEdit(text, parent);
    f->setObjectName(name);
    f->setMinimumHeight(42);
    f->setInputMethodHints(hints);
    return f;
}

// A labelled field: the label above, the field (with a suffix label) under it.
QWidget* labelled(QWidget* parent, QLabel* label, QLineEdit* f, QLabel* suffix = nullptr) {
    // The label sits on top and the field fills a row, with the suffix after it when one is given.
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(label);
    auto* row = new QHBoxLayout();
    row->addWidget(f, 1);
    if (suffix) row->addWidget(suffix);
    col->addLayout(row);
    return box;
}

}  // namespace

ProductEditor::ProductEditor(MgrData& mgr, QString dev, std::optional<MProduct> product, const QString& barcode,
                             ScanFn scan, QWidget* parent)
    : QDialog(parent), _mgr(mgr), _dev(std::move(dev)), _product(std::move(product)), _scan(std::move(scan)) {
    setObjectName(QStringLiteral("productEditor"));
    // The unit is kept in _unit rather than read from the chips, because form() and _unitChanged
    // both read it from there.
    const ProductForm initial = ProductForm::from(_product, barcode);
    _unit = initial.unit;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A resizable scroll area with no horizontal bar makes the body follow the dialog's width and
    // scroll only vertically.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);

    auto* handle = new QWidget(body);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(ui::themed(QStringLiteral("background: {line}; border-radius: 2px;")));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    auto* head = new QHBoxLayout();
    head->addWidget(plainLabel(isNew() ? i18n::tr("صنف جديد") : i18n::tr("تعديل الصنف"), body, 17, true), 1);
    // Only an existing product gets the stop/resume button; its text and style show the action
    // opposite to its current active state.
    if (!isNew()) {
        _toggle = new QPushButton(_product->active() ? i18n::tr("وقّف بيعه") : i18n::tr("رجّعه للبيع"), body);
        _toggle->setObjectName(QStringLiteral("editorToggle"));
        ui::setButtonKind(_toggle, _product->active() ? QStringLiteral("danger") : QStringLiteral("outlined"));
        connect(_toggle, &QPushButton::clicked, this, [this] { toggleActive(); });
        head->addWidget(_toggle);
    }
    col->addLayout(head);

    _name = field(body, QStringLiteral("editorName"), initial.name);
    col->addWidget(labelled(body, plainLabel(i18n::tr("اسم الصنف"), body), _name));
    _barcode = field(body, QStringLiteral("editorBarcode"), initial.barcode, Qt::ImhDigitsOnly);
    // Forced left-to-right so digits keep their order inside the right-to-left interface.
    _barcode->setLayoutDirection(Qt::LeftToRight);
    auto* barcodeBox = labelled(body, plainLabel(i18n::tr("الباركود (اختياري)"), body), _barcode);
    if (_scan) {
        auto* scanButton = new QPushButton(QStringLiteral("⌷"), barcodeBox);
        scanButton->setObjectName(QStringLiteral("editorScan"));
        scanButton->setToolTip(i18n::tr("امسح بالكاميرا"));
        ui::setButtonKind(scanButton, QStringLiteral("outlined"));
        // The box's layout is its vertical column, so the scan button lands under the field row,
        // not beside it.
        barcodeBox->layout()->addWidget(scanButton);
        connect(scanButton, &QPushButton::clicked, this, [this]() -> QCoro::Task<> {
            QPointer<ProductEditor> self(this);
            const QString defaultTitle;
            const std::optional<QString> code = co_await _scan(this, defaultTitle);
            // A cancelled scan, or a dialog closed while the camera was open, leaves the barcode
            // field as it was.
            if (self && code) _barcode->setText(*code);
        });
    }
    col->addWidget(barcodeBox);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    _price = field(body, QStringLiteral("editorPrice"), initial.price, Qt::ImhFormattedNumbersOnly);
    // Left empty here; _unitChanged fills it at the end of the constructor.
    _priceLabel = plainLabel(QString(), body);
    _cost = field(body, QStringLiteral("editorCost"), initial.cost, Qt::ImhFormattedNumbersOnly);
    grid->addWidget(labelled(body, _priceLabel, _price, plainLabel(i18n::tr("ج"), body)), 0, 0);
    grid->addWidget(labelled(body, plainLabel(i18n::tr("التكلفة"), body), _cost, plainLabel(i18n::tr("ج"), body)), 0, 1);
    _qty = field(body, QStringLiteral("editorQty"), initial.qty, Qt::ImhFormattedNumbersOnly);
    _qtySuffix = plainLabel(i18n::tr("كجم"), body);
    _min = field(body, QStringLiteral("editorMin"), initial.minStock, Qt::ImhFormattedNumbersOnly);
    grid->addWidget(labelled(body, plainLabel(isNew() ? i18n::tr("الكمية الموجودة") : i18n::tr("الرصيد الفعلي"), body), _qty,
                             _qtySuffix),
                    1, 0);
    grid->addWidget(labelled(body, plainLabel(i18n::tr("نبّهني لما يوصل"), body), _min), 1, 1);
    col->addLayout(grid);

    auto* chips = new QGridLayout();
    chips->setSpacing(6);
    _units = new QButtonGroup(this);
    // Only the first six units in the map's key order get chips, three per row: the fifth unit (i
    // = 4) goes to row 1, column 1.
    const QStringList keys = core::kUnits().keys();
    for (qsizetype i = 0; i < keys.size() && i < 6; ++i) {
        auto* chip = new QPushButton(core::kUnits().value(keys[i]), body);
        chip->setObjectName(QStringLiteral("unit_") + keys[i]);
        chip->setCheckable(true);
        // If the starting unit is not among the six, no chip starts checked and _unit keeps its
        // starting value.
        chip->setChecked(keys[i] == _unit);
        ui::setButtonKind(chip, QStringLiteral("outlined"));
        chip->setProperty("unitKey", keys[i]);
        _units->addButton(chip);
        chips->addWidget(chip, int(i / 3), int(i % 3));
    }
    connect(_units, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        _unit = b->property("unitKey").toString();
        _unitChanged();
    });
    col->addLayout(chips);

    // The category combo exists only for a new product and stays hidden until loadCats finds
    // categories.
    if (isNew()) {
        _category = new QComboBox(body);
        _category->setObjectName(QStringLiteral("editorCategory"));
        _category->setPlaceholderText(i18n::tr("القسم"));
        _category->setMinimumHeight(40);
        _category->hide();
        col->addWidget(_category);
    }
    _error = plainLabel(QString(), body);
    _error->setObjectName(QStringLiteral("editorError"));
    ui::setTone(_error, QStringLiteral("error"));
    _error->hide();
    col->addWidget(_error);
    _save = new QPushButton(QStringLiteral("✓  ") + (isNew() ? i18n::tr("أضف الصنف") : i18n::tr("احفظ")), body);
    _save->setObjectName(QStringLiteral("editorSave"));
    _save->setMinimumHeight(48);
    ui::setButtonKind(_save, QStringLiteral("filled"));
    connect(_save, &QPushButton::clicked, this, [this] { save(); });
    col->addWidget(_save);
    auto* note = plainLabel(i18n::tr("بيتبعت للكاشير ويتسجّل عنده على طول."), body, 9);
    note->setAlignment(Qt::AlignCenter);
    ui::setTone(note, QStringLiteral("muted"));
    col->addWidget(note);
    col->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Run once so the price label and the kilogram suffix match the starting unit.
    _unitChanged();
    // A new product that arrives with a barcode already has that field filled, so focus goes to
    // the name.
    if (isNew() && !barcode.isEmpty()) _name->setFocus();
    // loadCats is started but not awaited; it fills the combo later, whenever the categories
    // arrive.
    if (isNew()) loadCats();
}

ProductForm ProductEditor::form() const {
    ProductForm f;
    f.name = _name->text();
    f.barcode = _barcode->text();
    f.price = _price->text();
    f.cost = _cost->text();
    f.qty = _qty->text();
    f.minStock = _min->text();
    f.unit = _unit;
    // No categoryId is set until the user picks one, because loadCats leaves the combo at index
    // −1.
    if (_category && _category->currentIndex() >= 0) f.categoryId = _category->currentData().toString();
    return f;
}

void ProductEditor::_unitChanged() {
    const bool kg = _unit == u"kg";
    _priceLabel->setText(kg ? i18n::tr("سعر الكيلو") : i18n::tr("سعر البيع"));
    _qtySuffix->setVisible(kg);
}

void ProductEditor::_setBusy(bool busy) {
    _save->setEnabled(!busy);
    // The label is rebuilt the same way the constructor builds it, with the tick swapped for an
    // ellipsis while busy.
    _save->setText((busy ? QStringLiteral("…  ") : QStringLiteral("✓  ")) + (isNew() ? i18n::tr("أضف الصنف") : i18n::tr("احفظ")));
    if (_toggle) _toggle->setEnabled(!busy);
}

void ProductEditor::_showError(const QString& text) {
    _error->setText(text);
    // An empty text hides the error label entirely.
    _error->setVisible(!text.isEmpty());
}

QCoro::Task<> ProductEditor::loadCats() {
    QPointer<ProductEditor> self(this);
    const mireld::ValueMap cats = co_await _mgr.productOrders().categories(_dev);
    // _category is null for an existing product, so the check also covers that case.
    if (!self || !_category) co_return;
    for (const auto& e : cats) _category->addItem(asStr(e.value), e.key);
    // Index −1 leaves the placeholder showing, and the combo stays hidden when the computer has no
    // categories.
    _category->setCurrentIndex(-1);
    _category->setVisible(!cats.isEmpty());
}

QCoro::Task<> ProductEditor::save() {
    QPointer<ProductEditor> self(this);
    const ProductForm f = form();
    // A form that fails the check shows the problem and stops before the dialog turns busy or
    // sends anything.
    if (const std::optional<QString> problem = f.problem(isNew())) {
        _showError(*problem);
        co_return;
    }
    _setBusy(true);
    // Any earlier error is cleared before the command goes out.
    _showError(QString());
    const CmdResult r = co_await _mgr.productOrders().save(_dev, _product, f);
    if (!self) co_return;
    // On failure the dialog stays open and enabled, so the user can correct the form and try
    // again.
    if (!r.ok) {
        _setBusy(false);
        _showError(r.msg);
        co_return;
    }
    // The message goes to the parent because this dialog is about to close.
    snack(parentWidget(), QStringLiteral("✓ ") + r.msg, true);
    _outcome = true;
    accept();
}

QCoro::Task<> ProductEditor::toggleActive() {
    if (!_product) co_return;
    QPointer<ProductEditor> self(this);
    _setBusy(true);
    // The product is copied before the await, so the command does not depend on the dialog's
    // member once it is suspended.
    const MProduct product = *_product;
    const CmdResult r = co_await _mgr.productOrders().toggleActive(_dev, product);
    if (!self) co_return;
    snack(parentWidget(), (r.ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + r.msg, r.ok);
    // Unlike save, this closes the dialog whether the command succeeded or not; the outcome
    // carries the result and a failed snack starts with ✗.
    _outcome = r.ok;
    accept();
}

QCoro::Task<std::optional<bool>> showProductEditor(MgrData& mgr, QWidget* context, QString dev,
                                                   std::optional<MProduct> product, QString barcode, ScanFn scan) {
    QPointer<ProductEditor> editor =
        new ProductEditor(mgr, std::move(dev), std::move(product), barcode, std::move(scan), context);
    // The sheet takes the full width and nine tenths of the height of the context's window, for
    // example 400×800 becomes 400×720.
    if (QWidget* w = context ? context->window() : nullptr) editor->resize(w->width(), w->height() * 9 / 10);
    editor->open();
    co_await ui::waitForDialog(editor, context);
    // If the dialog was destroyed while waiting, there is no outcome to read.
    if (!editor) co_return std::nullopt;
    const std::optional<bool> outcome = editor->outcome();
    // The outcome is read before deleteLater, while the dialog still exists.
    editor->deleteLater();
    co_return outcome;
}

}  // namespace manager::views
