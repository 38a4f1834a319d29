/*
 * A modal dialog for adding many products to one department in a row. The department, unit, tax,
 * minimum stock and the two chips are chosen once and shared, while the product line (barcode,
 * name, price, cost, stock) is filled for each product and cleared after each save. Enter or a
 * scan in the barcode field looks the code up in the catalog's barcode index and shows the owner
 * notice when the code is taken. save() reads every figure with core's readers, has
 * CatalogProducts check and then add the product, and prepends its id to _added. The band, its
 * count pill and the added list are rebuilt from _added and the catalog, and each coroutine action
 * holds a QPointer and stops if the dialog is gone after an await.
 */
#include "ui/products/bulk_add_dialog.h"

#include "core/bidi_text.h"
#include "core/constants.h"
#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/percent.h"
#include "core/quantity.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/products/catalog_products.h"
#include "services/settings/app_settings.h"
#include "ui/scanner/code_field.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/products/category_dialog.h"
#include "ui/products/product_editor.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {
namespace {

// The strip colour of an added row whose category id finds no category, including a product saved
// with no department.
const QColor kNoCategory(0x94, 0xA3, 0xB8);

// A pixmap of an icon drawn on the shared 24 x 24 grid.
template <typename Paint>
QPixmap drawn(int size, Paint&& paint) {
    // The callback always receives 24 as s, so every shape below is placed as fractions of s; size
    // only sets the width and height of the returned pixmap.
    return drawnIcon(size, [&](QPainter& p) { paint(p, qreal(24)); }).pixmap(size, size);
}

// A filled circle over the whole grid with no outline. It is the department's colour mark in the
// department choice.
QPixmap dot(const QColor& color, int size = 12) {
    return drawn(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, s, s));
    });
}

// A list with a plus: the band's icon.
QPixmap listAddIcon(const QColor& color, int size = 28) {
    // Three list lines sit at 25%, 45% and 65% of the height. The plus is centred at (0.76 s, 0.8
    // s) with arms 0.14 s long, and at s = 24 the pen is 2.4 units wide.
    return drawn(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(color, s / 10.0, Qt::SolidLine, Qt::RoundCap));
        for (const qreal y : {0.25, 0.45, 0.65}) p.drawLine(QPointF(s * 0.12, s * y), QPointF(s * 0.58, s * y));
        p.drawLine(QPointF(s * 0.62, s * 0.8), QPointF(s * 0.9, s * 0.8));
        p.drawLine(QPointF(s * 0.76, s * 0.66), QPointF(s * 0.76, s * 0.94));
    });
}

// A circled "i": the owner notice's icon.
QPixmap infoIcon(const QColor& color, int size = 20) {
    // The ring is inset by 0.08 s on each side. The stem runs from 0.45 s to 0.72 s, and the round
    // cap is what makes the single point at 0.3 s show as the dot.
    return drawn(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(color, s / 10.0));
        p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
        p.setPen(QPen(color, s / 9.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.72));
        p.drawPoint(QPointF(s * 0.5, s * 0.3));
    });
}

// A labelled field of the product line.
QWidget* labelled(QLabel*& label, QWidget* field, QWidget* parent) {
    // The label is returned through the reference so the caller can give it its text later on a
    // change of language. The box stacks the label over the field with no margins and a 2-pixel
    // gap.
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    label = new QLabel(box);
    setTone(label, QStringLiteral("muted"));
    label->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    v->addWidget(label);
    v->addWidget(field);
    return box;
}

// leftToRight is for codes and figures, so their digits keep left-to-right order in a
// right-to-left layout. number only sets an input-method hint and does not restrict what can be
// typed.
QLineEdit* field(const char* name, QWidget* parent, bool leftToRight = false, bool number = false) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    if (leftToRight) f->setLayoutDirection(Qt::LeftToRight);
    if (number) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

// autoDefault is off so Enter in a field of the dialog never presses a chip. The {line}, {surface}
// and {primary} placeholders are filled in by themed().
QPushButton* chip(const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setStyleSheet(themed(QStringLiteral(
        "QPushButton { border: 1px solid {line}; border-radius: 14px; padding: 4px 12px; background: "
        "{surface}; }"
        "QPushButton:checked { background: {primary}; color: white; border-color: {primary}; }")));
    return b;
}

// Wraps so that a long section title breaks onto more lines instead of widening the dialog.
QLabel* section(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    l->setWordWrap(true);
    return l;
}

}  // namespace

// The dialog starts on the first category. With no categories, _department stays empty, which is
// the entry for no department in the department choice.
BulkAddDialog::BulkAddDialog(ShopContext& shop, QWidget* parent) : QDialog(parent), _shop(shop) {
    setObjectName(QStringLiteral("bulkAddDialog"));
    setModal(true);
    const QList<data::Category> categories = shop.catalog->categoryList();
    if (!categories.isEmpty()) _department = categories.first().id;
    build();
    onLanguageChange(this, [this] { retranslate(); });
    _barcode->setFocus();
}

void BulkAddDialog::build() {
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    // The size follows the host window: the width is at most 1100, and the height is the host's
    // less 48 but never below 400. For example, a 1366 x 768 host gives 1100 x 720, and an 800 x
    // 400 host gives 800 x 400.
    if (host) resize(qMin(1100, host->width()), qMax(400, host->height() - 48));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(10);

    // 1. The band.
    _band = new QFrame(this);
    _band->setObjectName(QStringLiteral("bulkBand"));
    auto* band = new QHBoxLayout(_band);
    band->setContentsMargins(20, 12, 20, 12);
    band->setSpacing(10);
    _bandIcon = new QLabel(_band);
    _title = new QLabel(_band);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setStyleSheet(QStringLiteral("font: 800 18px '%1'; background: transparent;").arg(kFontFamily));
    auto* pillSlot = new QWidget(_band);
    _bandPillSlot = new QVBoxLayout(pillSlot);
    _bandPillSlot->setContentsMargins(0, 0, 0, 0);
    auto* done = new QPushButton(_band);
    done->setObjectName(QStringLiteral("doneButton"));
    setButtonKind(done, QStringLiteral("filled"));
    done->setAutoDefault(false);
    band->addWidget(_bandIcon);
    band->addWidget(_title, 1);
    band->addWidget(pillSlot);
    band->addWidget(done);
    outer->addWidget(_band);
    // Done accepts the dialog. Every product is already stored as it is added, so accepting has
    // nothing left to commit.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(20, 0, 20, 0);
    v->setSpacing(8);
    outer->addWidget(body, 1);

    // 2. The department and its shared settings.
    auto* sharedLabel = section(body);
    sharedLabel->setObjectName(QStringLiteral("sharedLabel"));
    v->addWidget(sharedLabel);
    auto* shared = new QHBoxLayout();
    shared->setSpacing(10);
    _departments = new QComboBox(body);
    _departments->setObjectName(QStringLiteral("departmentChoice"));
    _departments->setMinimumWidth(180);
    auto* newDept = new QPushButton(body);
    newDept->setObjectName(QStringLiteral("newDepartmentButton"));
    setButtonKind(newDept, QStringLiteral("text"));
    newDept->setAutoDefault(false);
    _units = new QComboBox(body);
    _units->setObjectName(QStringLiteral("unitChoice"));
    // Each entry shows the unit's name and carries its key as data. setUnit and save work with the
    // key only, so a change of language can replace the names.
    for (const QString& key : core::kUnits().keys()) _units->addItem(core::unitName(key), key);
    _tax = field("taxField", body, true, true);
    // The tax default depends on the country setting: "sa" gives 15, any other country 0. Like the
    // other shared fields, it is read again on every save.
    _tax->setText(_shop.settings.country() == u"sa" ? QStringLiteral("15") : QStringLiteral("0"));
    _minStock = field("minStockField", body, true, true);
    _expiry = chip("expiryChip", body);
    // The chip is hidden when expiry tracking is off, and save also checks the setting, so a
    // checked but hidden chip has no effect.
    _expiry->setVisible(_shop.settings.expiryEnabled());
    _autoBarcode = chip("autoBarcodeChip", body);
    QLabel *deptLabel, *unitLabel, *taxLabel, *minLabel;
    // The buttons keep their whole text; the fields give way.
    for (QPushButton* b : {newDept, _expiry, _autoBarcode}) b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stretch factors 2:1:1:1 give the department choice twice the room of each other field.
    shared->addWidget(labelled(deptLabel, _departments, body), 2);
    shared->addWidget(newDept, 0, Qt::AlignBottom);
    shared->addWidget(labelled(unitLabel, _units, body), 1);
    shared->addWidget(labelled(taxLabel, _tax, body), 1);
    shared->addWidget(labelled(minLabel, _minStock, body), 1);
    v->addLayout(shared);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(10);
    chips->addWidget(_expiry);
    chips->addWidget(_autoBarcode);
    chips->addStretch();
    v->addLayout(chips);

    // 3. The product line.
    _lineLabel = section(body);
    _lineLabel->setObjectName(QStringLiteral("lineLabel"));
    v->addWidget(_lineLabel);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    _barcode = field("barcodeField", body, true);
    takesCodes(_barcode);
    _name = field("nameField", body);
    _price = field("priceField", body, true, true);
    _cost = field("costField", body, true, true);
    _stock = field("stockField", body, true, true);
    QLabel *barcodeLabel, *nameLabel, *costLabel;
    // Stretch factors 3:4:2:2:2 give the name the most room and the three figures equal shares.
    line->addWidget(labelled(barcodeLabel, _barcode, body), 3);
    line->addWidget(labelled(nameLabel, _name, body), 4);
    line->addWidget(labelled(_priceLabel, _price, body), 2);
    line->addWidget(labelled(costLabel, _cost, body), 2);
    line->addWidget(labelled(_stockLabel, _stock, body), 2);
    _add = new QPushButton(body);
    _add->setObjectName(QStringLiteral("addButton"));
    setButtonKind(_add, QStringLiteral("filled"));
    _add->setAutoDefault(false);
    line->addWidget(_add, 0, Qt::AlignBottom);
    v->addLayout(line);

    // 4. The owner notice, the error line and the hint.
    _notice = new QFrame(body);
    _notice->setObjectName(QStringLiteral("ownerNotice"));
    // The notice is the amber colour at 14% alpha with a solid amber border.
    _notice->setStyleSheet(QStringLiteral("QFrame#ownerNotice { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; }")
                               .arg(rgba(colors::kAmber, 0.14), colors::kAmber.name()));
    auto* notice = new QHBoxLayout(_notice);
    notice->setContentsMargins(12, 6, 12, 6);
    auto* info = new QLabel(_notice);
    info->setPixmap(infoIcon(QColor(0xB4, 0x53, 0x09)));
    info->setStyleSheet(QStringLiteral("background: transparent;"));
    _noticeText = new QLabel(_notice);
    _noticeText->setObjectName(QStringLiteral("ownerText"));
    _noticeText->setTextFormat(Qt::PlainText);
    _noticeText->setWordWrap(true);
    _noticeText->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* editIt = new QPushButton(_notice);
    editIt->setObjectName(QStringLiteral("editOwnerButton"));
    setButtonKind(editIt, QStringLiteral("text"));
    editIt->setAutoDefault(false);
    notice->addWidget(info);
    notice->addWidget(_noticeText, 1);
    notice->addWidget(editIt);
    _notice->hide();
    v->addWidget(_notice);
    _error = new QLabel(body);
    _error->setObjectName(QStringLiteral("errorLine"));
    _error->setTextFormat(Qt::PlainText);
    setTone(_error, QStringLiteral("error"));
    _error->setStyleSheet(QStringLiteral("font-weight: 700;"));
    _error->hide();
    v->addWidget(_error);
    auto* hint = new QLabel(body);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    setTone(hint, QStringLiteral("muted"));
    hint->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    v->addWidget(hint);

    // 5. What was added.
    _addedLabel = section(body);
    _addedLabel->setObjectName(QStringLiteral("addedLabel"));
    v->addWidget(_addedLabel);
    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(6);
    // The stretch stays last in the list. refreshAdded deletes every item before it and inserts
    // the rows from index 0, so the rows stay at the top.
    _rows->addStretch();
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    // The keyboard: Enter moves along the line; in the last field it saves.
    connect(_barcode, &QLineEdit::returnPressed, this, &BulkAddDialog::onBarcode);
    connect(_name, &QLineEdit::returnPressed, _price, [this] { _price->setFocus(); });
    connect(_price, &QLineEdit::returnPressed, _cost, [this] { _cost->setFocus(); });
    connect(_cost, &QLineEdit::returnPressed, _stock, [this] { _stock->setFocus(); });
    connect(_stock, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(_add, &QPushButton::clicked, this, [this] { save(); });
    // Any typing clears the error line, because it spoke of the line as it was before the edit.
    for (QLineEdit* f : {_barcode, _name, _price, _cost, _stock})
        connect(f, &QLineEdit::textEdited, this, [this] { setError({}); });
    // Editing the code hides the owner notice, which described the code as it was before the edit.
    connect(_barcode, &QLineEdit::textEdited, this, [this] { showOwner(std::nullopt); });
    // activated fires only on the user's own pick, not on setCurrentIndex, so fillDepartments and
    // setDepartment do not call back into this handler.
    connect(_departments, &QComboBox::activated, this, [this] {
        setDepartment(_departments->currentData().toString());
        _barcode->setFocus();
    });
    connect(_units, &QComboBox::activated, this, [this] { setUnit(_units->currentData().toString()); });
    connect(newDept, &QPushButton::clicked, this, [this] { runGuarded(newCategory()); });
    connect(editIt, &QPushButton::clicked, this, [this] { runGuarded(editOwner()); });

    // Texts that do not change with the state, set again on a change of language.
    onLanguageChange(this, [=, this] {
        done->setText(i18n::tr(QStringLiteral("خلصت (Esc)")));
        sharedLabel->setText(
            i18n::tr(QStringLiteral("١) القسم وإعداداته — بتتختار مرة واحدة وتفضل لكل الأصناف")));
        newDept->setText(i18n::tr(QStringLiteral("قسم جديد")));
        deptLabel->setText(i18n::tr(QStringLiteral("القسم")));
        unitLabel->setText(i18n::tr(QStringLiteral("الوحدة")));
        taxLabel->setText(i18n::tr(QStringLiteral("الضريبة %")));
        minLabel->setText(i18n::tr(QStringLiteral("حد أدنى للمخزون")));
        _expiry->setText(i18n::tr(QStringLiteral("ليه تاريخ صلاحية")));
        _autoBarcode->setText(i18n::tr(QStringLiteral("باركود تلقائي للي مالوش")));
        _autoBarcode->setToolTip(i18n::tr(QStringLiteral(
            "للأصناف اللي مالهاش باركود (زي البضاعة السايبة) — البرنامج يعمل لها باركود تقدر تطبعه ليبل")));
        barcodeLabel->setText(i18n::tr(QStringLiteral("الباركود (امسحه)")));
        nameLabel->setText(i18n::tr(QStringLiteral("اسم الصنف")));
        costLabel->setText(i18n::tr(QStringLiteral("التكلفة (اختياري)")));
        _add->setText(i18n::tr(QStringLiteral("أضف")));
        editIt->setText(i18n::tr(QStringLiteral("عدّله")));
        hint->setText(core::inDirection(
            i18n::tr(QStringLiteral("Enter بينقلك للخانة اللي بعدها — وفي آخر خانة (أو زرار «أضف») الصنف "
                                    "بيتحفظ والسطر يفضى لصنف جديد. "
                                    "التكلفة والكمية ممكن تسيبهم فاضيين.")),
            i18n::appDirection()));
        // Wide enough for the whole text in the style sheet's font.
        for (QPushButton* b : {newDept, _expiry, _autoBarcode}) {
            // Polishing first applies the style sheet's font before measuring. The 36 pixels cover
            // the chip's 12-pixel padding on each side and its border.
            b->ensurePolished();
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 36);
        }
        // The unit names are looked up again by key in the new language, and the selection is
        // kept.
        for (int i = 0; i < _units->count(); ++i) _units->setItemText(i, core::unitName(_units->itemData(i).toString()));

    });
}

// The department choice is refilled so its no-department entry is in the new language. setUnit
// redoes the texts that depend on the unit being weighed, and the owner notice gets its text again
// when one is shown.
void BulkAddDialog::retranslate() {
    setWindowTitle(i18n::tr(QStringLiteral("إضافة أصناف قسم")));
    fillDepartments();
    setUnit(_unit);
    refreshHeader();
    refreshAdded();
    if (_owner) showOwner(_owner);
}

// The first entry carries an empty id for no department. The selection is restored from
// _department; an id not in the list shows the first entry, and _department is left as it was.
void BulkAddDialog::fillDepartments() {
    _departments->clear();
    _departments->addItem(i18n::tr(QStringLiteral("بدون قسم")), QString());
    for (const data::Category& c : _shop.catalog->categoryList())
        _departments->addItem(QIcon(dot(QColor::fromRgba(QRgb(c.color)))), c.name, c.id);
    const int at = _departments->findData(_department);
    _departments->setCurrentIndex(at < 0 ? 0 : at);
}

// An empty id or a category that is not found gives the brand colour.
QColor BulkAddDialog::departmentColor() const {
    const data::Category* c = _shop.catalog->categories().find(_department);
    return c ? QColor::fromRgba(QRgb(c->color)) : colors::kBrand;
}

void BulkAddDialog::setDepartment(const QString& categoryId) {
    _department = categoryId;
    const int at = _departments->findData(categoryId);
    _departments->setCurrentIndex(at < 0 ? 0 : at);
    refreshHeader();
}

// An unknown key selects the first unit, but _unit keeps the key. Only "kg" counts as weighed: the
// auto-barcode chip is hidden, and the line, price and stock labels switch to the weighed texts.
void BulkAddDialog::setUnit(const QString& unitKey) {
    _unit = unitKey;
    _units->setCurrentIndex(std::max(0, _units->findData(unitKey)));
    const bool weighed = unitKey == u"kg";
    _autoBarcode->setVisible(!weighed);
    _lineLabel->setText(
        weighed ? i18n::tr(QStringLiteral("٢) الصنف — موزون: السعر للكيلو، وكود الميزان بيتعمل لوحده"))
                : i18n::tr(QStringLiteral("٢) الصنف — امسح الباركود وكمّل بـ Enter")));
    _priceLabel->setText(weighed ? i18n::tr(QStringLiteral("سعر الكيلو"))
                                 : i18n::tr(QStringLiteral("سعر البيع")));
    _stockLabel->setText(weighed ? i18n::tr(QStringLiteral("المخزون بالكيلو"))
                                 : i18n::tr(QStringLiteral("المخزون (العدد)")));
}

// The band is the department colour at 12% alpha with a 2-pixel border in that colour. The title
// gains " — " and the name only when the category is found.
void BulkAddDialog::refreshHeader() {
    const QColor color = departmentColor();
    _band->setStyleSheet(QStringLiteral("QFrame#bulkBand { background: %1; border-bottom: 2px solid %2; }")
                             .arg(rgba(color, 0.12), color.name()));
    _bandIcon->setPixmap(listAddIcon(color));
    const data::Category* c = _shop.catalog->categories().find(_department);
    _title->setText(
        i18n::trf(QStringLiteral("إضافة أصناف القسم{0}"), {c ? QStringLiteral(" — ") + c->name : QString()}));
    // The pill is replaced, not re-texted. It is hidden at once because deleteLater removes it
    // only when control returns to the event loop.
    if (_countPill) {
        _countPill->hide();
        _countPill->deleteLater();
        _countPill = nullptr;
    }
    // The count is the size of _added. For example, three saves give a pill with 3.
    if (!_added.isEmpty()) {
        _countPill = pill(i18n::trf(QStringLiteral("اتضاف {0} صنف"), {_added.size()}), colors::kGreen);
        _countPill->setObjectName(QStringLiteral("addedPill"));
        _bandPillSlot->addWidget(_countPill);
    }
}

// The products are returned in _added order, newest first. An id whose product is no longer in the
// catalog is skipped, so the list can hold fewer rows than _added has ids.
QList<data::Product> BulkAddDialog::added() const {
    QList<data::Product> out;
    for (const QString& id : _added)
        if (const data::Product* p = _shop.catalog->products().find(id)) out.append(*p);
    return out;
}

void BulkAddDialog::refreshAdded() {
    // Removes everything but the trailing stretch. Each old row is hidden first, since deleteLater
    // leaves it on screen until the event loop runs.
    while (_rows->count() > 1) {
        QLayoutItem* item = _rows->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const services::Catalog& catalog = *_shop.catalog;
    _addedLabel->setText(_added.isEmpty()
                             ? i18n::tr(QStringLiteral("٣) الأصناف اللي هتضيفها هتظهر هنا"))
                             : i18n::trf(QStringLiteral("٣) اللي اتضاف دلوقتي ({0})"), {_added.size()}));
    int at = 0;
    for (const data::Product& p : added()) {
        auto* row = new QFrame();
        row->setObjectName(QStringLiteral("addedRow"));
        row->setProperty("productId", p.id);
        row->setStyleSheet(
            themed(QStringLiteral("QFrame#addedRow { border: 1px solid {line}; border-radius: 12px; "
                                  "background: {surface}; }")));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 8, 0);
        h->setSpacing(10);
        const data::Category* c = catalog.categories().find(p.categoryId);
        auto* strip = new QFrame(row);
        strip->setFixedWidth(6);
        strip->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 3px;")
                                 .arg((c ? QColor::fromRgba(QRgb(c->color)) : kNoCategory).name()));
        auto* texts = new QVBoxLayout();
        texts->setContentsMargins(0, 6, 0, 6);
        texts->setSpacing(0);
        auto* name = new QLabel(p.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
        // The code shown is the barcode, else the scale code (plu) in its text, else the
        // no-barcode text.
        const QString code = !p.barcode.isEmpty() ? p.barcode
                             : !p.plu.isEmpty() ? i18n::trf(QStringLiteral("كود ميزان {0}"), {p.plu})
                                                : i18n::tr(QStringLiteral("بدون باركود"));
        auto* sub = new QLabel(
            code + QStringLiteral(" · ") + (c ? c->name : i18n::tr(QStringLiteral("بدون قسم"))), row);
        sub->setObjectName(QStringLiteral("addedSub"));
        sub->setTextFormat(Qt::PlainText);
        setTone(sub, QStringLiteral("muted"));
        sub->setStyleSheet(QStringLiteral("font-size: 12.5px; border: none;"));
        texts->addWidget(name);
        texts->addWidget(sub);
        auto* price = new QLabel(
            core::fmtMoney(p.price) + (p.weighted ? i18n::tr(QStringLiteral(" /كجم")) : QString()), row);
        price->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
        // The stock level comes from the catalog at the time of the rebuild, formatted by weight
        // or by count, so an edit made in the product editor shows after refreshAdded.
        auto* level = new QLabel(core::fmtQty(catalog.levelOf(p.id), p.weighted), row);
        level->setObjectName(QStringLiteral("addedLevel"));
        level->setStyleSheet(QStringLiteral("border: none;"));
        auto* edit = new QPushButton(row);
        edit->setObjectName(QStringLiteral("editAdded"));
        edit->setIcon(pencilIcon(TovraTheme::current().text, 20));
        edit->setToolTip(i18n::tr(QStringLiteral("تعديل")));
        setButtonKind(edit, QStringLiteral("text"));
        edit->setAutoDefault(false);
        auto* del = new QPushButton(row);
        del->setObjectName(QStringLiteral("removeAdded"));
        del->setIcon(binIcon(colors::kRed, 20));
        del->setToolTip(i18n::tr(QStringLiteral("شيله")));
        setButtonKind(del, QStringLiteral("text"));
        del->setAutoDefault(false);
        h->addWidget(strip);
        h->addLayout(texts, 1);
        h->addWidget(price);
        h->addSpacing(16);
        h->addWidget(level);
        h->addWidget(edit);
        h->addWidget(del);
        // The id is copied by value into both handlers, because p belongs to the temporary list
        // returned by added().
        const QString id = p.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { runGuarded(editAdded(id)); });
        connect(del, &QPushButton::clicked, this, [this, id] { runGuarded(remove(id)); });
        _rows->insertWidget(at++, row);
    }
}

// Empty while the line is hidden, whatever text it last held.
QString BulkAddDialog::error() const {
    return _error->isHidden() ? QString() : _error->text();
}

// An empty text hides the line; any other text shows it.
void BulkAddDialog::setError(const QString& text) {
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

// The owner is kept so that retranslate can set the notice's text again and editOwner can open the
// product.
void BulkAddDialog::showOwner(const std::optional<data::Product>& owner) {
    _owner = owner;
    _notice->setVisible(owner.has_value());
    if (owner)
        _noticeText->setText(i18n::trf(QStringLiteral("الباركود ده متسجل قبل كده: «{0}» بسعر {1}"),
                                       {owner->name, core::fmtMoney(owner->price)}));
}

// Digits are converted to Western and the text is trimmed, so a code typed in Arabic-Indic digits
// or with stray spaces matches the barcode index.
QString BulkAddDialog::code() const {
    return core::toWesternDigits(_barcode->text()).trimmed();
}

// An empty or unknown code moves on to the name field. A known code shows its owner, and the code
// is selected so the next scan replaces it rather than appending to it.
void BulkAddDialog::onBarcode() {
    const QString c = code();
    const services::Catalog& catalog = *_shop.catalog;
    const auto id = catalog.barcodeIndex().constFind(c);
    const data::Product* p = id == catalog.barcodeIndex().cend() ? nullptr : catalog.products().find(*id);
    if (c.isEmpty() || !p) {
        showOwner(std::nullopt);
        _name->setFocus();
        return;
    }
    showOwner(*p);
    setError({});
    _barcode->setFocus();
    _barcode->selectAll();  // the next scan replaces it
}

// _saving refuses a second save while one is running, for example from Enter and the add button
// together. The return value is true only when the product was stored.
bool BulkAddDialog::save() {
    if (_saving) return false;
    services::Catalog& catalog = *_shop.catalog;
    const bool weighed = _unit == u"kg";
    data::Product p = catalog.newProduct(_name->text().trimmed());
    p.barcode = code();
    p.categoryId = _department;
    p.unit = _unit;
    p.weighted = weighed;
    p.trackExpiry = _shop.settings.expiryEnabled() && _expiry->isChecked();
    // Every figure is read by core's reader of its kind: one left empty is none, one that does
    // not read is refused in words on its field (the department's tax, typed once for all its
    // products, included) and nothing is added.
    const auto read = [this](QLineEdit* field, core::Reader reader, const QString& label, qint64& into) {
        const core::FieldFigure typed = core::readField(reader, field->text(), label);
        if (typed.refusal.isEmpty()) {
            into = typed.value;
            return true;
        }
        setError(typed.refusal);
        field->setFocus();
        field->selectAll();
        return false;
    };
    qint64 opening = 0;
    // The order is tax, minimum stock, price, cost, then stock. The || stops at the first refusal,
    // so the error always names the earliest field that does not read.
    if (!read(_tax, core::Reader::Percent, i18n::tr(QStringLiteral("الضريبة %")), p.taxRateBps) ||
        !read(_minStock, core::Reader::Qty, i18n::tr(QStringLiteral("حد أدنى للمخزون")), p.minStock) ||
        !read(_price, core::Reader::Money, _priceLabel->text(), p.price) ||
        !read(_cost, core::Reader::Money, i18n::tr(QStringLiteral("التكلفة (اختياري)")), p.cost) ||
        !read(_stock, core::Reader::Qty, _stockLabel->text(), opening))
        return false;

    services::CatalogProducts products(catalog, _shop.engine);
    // A code typed without Enter is checked too: one scan must never ring up two products.
    if (const auto refused = products.check(p, services::ProductDoor::BulkAdd, opening)) {
        // A refusal that names an existing product shows it in the owner notice. Focus goes to the
        // name or price field when the refusal is about that field.
        if (const data::Product* owner = catalog.products().find(refused->ownerId)) showOwner(*owner);
        setError(refused->text);
        if (refused->field == services::ProductRefusal::Field::Name) _name->setFocus();
        if (refused->field == services::ProductRefusal::Field::Price) _price->setFocus();
        return false;
    }

    // The add button is disabled for the save and enabled again whatever the answer, and the old
    // error is cleared before the new answer is shown.
    _saving = true;
    _add->setEnabled(false);
    setError({});
    const services::ProductSave answer = products.addInBulk(_shop.session.current(), p, opening, _autoBarcode->isChecked());
    using Kind = services::ProductSave::Kind;
    // Saved and StockFailed both mean the product exists. Refused and Failed keep the line as
    // typed so it can be corrected.
    const bool stored = answer.kind == Kind::Saved || answer.kind == Kind::StockFailed;
    if (answer.kind == Kind::Refused) setError(answer.refusal->text);
    if (answer.kind == Kind::Failed) setError(answer.message);
    if (stored) {
        // The product is stored and listed even when its opening stock is not: the line is
        // cleared, since adding it again would be refused as the same name, and the error line
        // says which part is missing.
        if (answer.kind == Kind::StockFailed) setError(answer.message);
        showOwner(std::nullopt);
        for (QLineEdit* f : {_barcode, _name, _price, _cost, _stock}) f->clear();
        // The id is prepended, so the header count and the list both show the newest product
        // first.
        _added.prepend(answer.product.id);
        refreshHeader();
        refreshAdded();
    }
    _saving = false;
    _add->setEnabled(true);
    _barcode->setFocus();
    return stored;
}

// The prompt is awaited, so the dialog may be closed meanwhile. A cancelled or blank answer adds
// nothing.
QCoro::Task<> BulkAddDialog::newCategory() {
    QPointer<BulkAddDialog> self(this);
    PromptTextOptions options;
    options.hint = i18n::tr(QStringLiteral("مثلاً: مشروبات، شيبس وسناكس"));
    const QString title = i18n::tr(QStringLiteral("قسم جديد"));
    const auto answer = co_await promptText(this, title, options);
    if (!self || !answer || answer->trimmed().isEmpty()) co_return;
    // If saving throws, the department stays as it was and the reason goes to the error line. On
    // success the choice is refilled and the new department is selected.
    const data::Category category = ui::newCategory(*_shop.catalog, answer->trimmed());
    try {
        _shop.catalog->saveCategory(category);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Bulk add:" << e.what();
        setError(i18n::trf(QStringLiteral("ماتحفظش: {0}"), {services::errorWords(e)}));
        co_return;
    }
    fillDepartments();
    setDepartment(category.id);
    _barcode->setFocus();
}

QCoro::Task<> BulkAddDialog::editOwner() {
    QPointer<BulkAddDialog> self(this);
    if (!_owner) co_return;
    // The owner is copied before the await, since _owner can change while the editor is open.
    // Afterwards the notice is hidden and the code cleared, whatever the editor did.
    const data::Product owner = *_owner;
    co_await editProduct(this, _shop, owner);
    if (!self) co_return;
    showOwner(std::nullopt);
    _barcode->clear();
    _barcode->setFocus();
}

QCoro::Task<> BulkAddDialog::editAdded(QString productId) {
    QPointer<BulkAddDialog> self(this);
    const data::Product* p = _shop.catalog->products().find(productId);
    if (!p) co_return;
    // The product is copied before the await, since the catalog can change while the editor is
    // open. The list is rebuilt afterwards so edits to the name, price or stock show.
    const data::Product product = *p;
    co_await editProduct(this, _shop, product);
    if (!self) co_return;
    refreshAdded();
    _barcode->setFocus();
}

QCoro::Task<> BulkAddDialog::remove(QString productId) {
    QPointer<BulkAddDialog> self(this);
    const data::Product* p = _shop.catalog->products().find(productId);
    if (!p) co_return;
    // The confirmation is marked as dangerous. Declining, or closing the dialog while it is open,
    // leaves the product in place.
    ConfirmOptions options;
    options.danger = true;
    const QString title = i18n::tr(QStringLiteral("شيل الصنف"));
    const QString body = i18n::trf(QStringLiteral("تشيل «{0}»؟ (بيتوقف بيعه)"), {p->name});
    const bool yes = co_await confirmDialog(this, title, body, QStringLiteral("شيله"), options);
    if (!self || !yes) co_return;
    try {
        _shop.catalog->deleteProduct(productId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Bulk add:" << e.what();
        setError(i18n::trf(QStringLiteral("ماتحفظش: {0}"), {services::errorWords(e)}));
        co_return;
    }
    // Only after a delete that did not throw is the id dropped from _added and the count and list
    // rebuilt.
    _added.removeAll(productId);
    refreshHeader();
    refreshAdded();
    _barcode->setFocus();
}

QCoro::Task<> showBulkAdd(QWidget* context, ShopContext& shop) {
    // Without the products permission there is no dialog, only an error toast.
    if (!shop.session.can(services::perm::kProducts)) {
        toast(context, i18n::tr(QStringLiteral("مفيش صلاحية لإدارة الأصناف")), true);
        co_return;
    }
    // The dialog is parented to the context's window and deletes itself on close. open() shows it
    // window-modal and returns at once, so the caller waits through waitForDialog.
    auto* dialog = new BulkAddDialog(shop, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await waitForDialog(dialog, context);
}

}  // namespace ui
