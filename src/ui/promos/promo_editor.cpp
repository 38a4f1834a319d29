/*
 * Builds the promotion editor dialog and its helpers: the kind labels, a calendar-backed day
 * picker and small field factories. The constructor fills the widgets from the working copy _p,
 * then connects them so each edit writes straight back into _p. follow() shows the boxes that fit
 * _p.type and refreshes the date buttons, and suggest() offers up to five products for the typed
 * text. save() checks a copy of _p, reads the visible figures into it and hands it to the
 * catalogue; only a successful store commits it to _p and closes the dialog. editPromo opens the
 * dialog without blocking and waits until it has closed.
 */
#include "ui/promos/promo_editor.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/errors/error_words.h"
#include "ui/scanner/code_field.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/guarded.h"
#include "ui/scanner/scan_guard.h"
#include "ui/widgets/date_picker.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {
namespace {

using i18n::tr;

// Keys compared against _p.type in follow() and save(); they also key two entries of promoKinds().
const QString kBxgy = QStringLiteral("buy_x_get_y");
const QString kThreshold = QStringLiteral("invoice_threshold");

// Basis points and piasters both count hundredths: one text serves a percentage and an amount.
QString promoHundredths(qint64 v) {
    // Group commas are stripped, so the field shows a bare figure without separators.
    return core::fmtMoney(v).remove(QLatin1Char(','));
}

// The placeholder and tooltip both carry the translated label, so an empty field still names
// itself; hints steer the on-screen keyboard for the figure fields.
QLineEdit* promoField(QWidget* parent, const QString& objectName, const QString& label,
                 Qt::InputMethodHints hints = Qt::ImhNone) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    f->setPlaceholderText(i18n::tr(label));
    f->setToolTip(i18n::tr(label));
    f->setInputMethodHints(hints);
    return f;
}

// A small muted caption placed above each field.
QLabel* promoCaption(QWidget* parent, const QString& source) {
    auto* l = new QLabel(i18n::tr(source), parent);
    setTone(l, QStringLiteral("muted"));
    l->setStyleSheet(QStringLiteral("font-size: 12px;"));
    return l;
}

}  // namespace

DayPicker calendarDayPicker() {
    // Adapts pickDate, which answers milliseconds since the epoch, to the DayPicker shape: the
    // milliseconds are turned back into a local calendar day, and a cancelled pick stays none.
    return [](QWidget* context, QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
        const DatePickerOptions options{.initial = initial, .first = first, .last = last};
        const std::optional<qint64> ms = co_await pickDate(context, options);
        if (!ms) co_return std::nullopt;
        co_return QDateTime::fromMSecsSinceEpoch(*ms).date();
    };
}

const core::LabelMap& promoKinds() {
    // A function-local static built on the first call, so the labels carry the language current at
    // that moment; the list order is the order of the kind box.
    static const core::LabelMap kinds{
        {QStringLiteral("percent_off"), tr(QStringLiteral("خصم نسبة % على صنف/تصنيف"))},
        {QStringLiteral("amount_off"), tr(QStringLiteral("خصم مبلغ على الوحدة"))},
        {QStringLiteral("fixed_price"), tr(QStringLiteral("سعر ثابت للصنف"))},
        {kBxgy, tr(QStringLiteral("اشتري X وخد Y"))},
        {kThreshold, tr(QStringLiteral("خصم % على الفاتورة لو تعدّت حد"))},
    };
    return kinds;
}

PromoEditor::PromoEditor(services::Catalog& catalog, std::optional<data::Promo> promo, DayPicker pickDay,
                         QWidget* parent)
    : QDialog(parent), _catalog(catalog), _pickDay(pickDay ? std::move(pickDay) : calendarDayPicker()), _isNew(!promo) {
    if (promo) {
        _p = *promo;
    } else {
        // A new promotion gets its id up front, and that id is the one save() stores.
        _p.id = _catalog.newId();
    }
    setObjectName(QStringLiteral("promoEditor"));
    // The dialog deletes itself when closed, which is why pickFrom and pickTo check a QPointer
    // after awaiting.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    const QString title = i18n::tr(_isNew ? QStringLiteral("عرض جديد") : QStringLiteral("تعديل عرض"));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    outer->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(500);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setMinimumWidth(480);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    v->addWidget(promoCaption(body, QStringLiteral("اسم العرض")));
    _name = promoField(body, QStringLiteral("promoName"), QStringLiteral("اسم العرض"));
    _name->setText(_p.name);
    v->addWidget(_name);

    v->addWidget(promoCaption(body, QStringLiteral("النوع")));
    _kind = new QComboBox(body);
    _kind->setObjectName(QStringLiteral("promoKind"));
    for (const auto& kind : promoKinds()) _kind->addItem(kind.label, kind.key);
    // A stored kind this build does not offer is kept as it is until another one is chosen.
    if (_kind->findData(_p.type) < 0) _kind->addItem(_p.type, _p.type);
    // The index is set before currentIndexChanged is connected below, so this first selection does
    // not write back into _p; follow() is called explicitly at the end instead.
    _kind->setCurrentIndex(_kind->findData(_p.type));
    v->addWidget(_kind);

    _targetBox = new QWidget(body);
    auto* t = new QVBoxLayout(_targetBox);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(8);
    _product = promoField(_targetBox, QStringLiteral("promoProduct"), QStringLiteral("الصنف (ابحث بالاسم)"));
    // Found by its name or by scanning its barcode.
    takesCodes(_product);
    // The field shows the product's name only while the product is still found in the catalogue.
    if (!_p.productId.isEmpty()) {
        if (const data::Product* product = _catalog.products().find(_p.productId)) _product->setText(product->name);
    }
    t->addWidget(promoCaption(_targetBox, QStringLiteral("الصنف (ابحث بالاسم)")));
    t->addWidget(_product);
    _suggestions = new QVBoxLayout();
    _suggestions->setSpacing(2);
    t->addLayout(_suggestions);
    t->addWidget(promoCaption(_targetBox, QStringLiteral("أو التصنيف كله")));
    _category = new QComboBox(_targetBox);
    _category->setObjectName(QStringLiteral("promoCategory"));
    // The first entry, with an empty id, stands for no category.
    _category->addItem(QStringLiteral("—"), QString());
    for (const data::Category& c : _catalog.categoryList()) _category->addItem(c.name, c.id);
    // An id not in the list gives -1 from findData, which is clamped to 0, the no-category entry.
    _category->setCurrentIndex(std::max(0, _category->findData(_p.categoryId)));
    t->addWidget(_category);
    v->addWidget(_targetBox);

    _bxgyBox = new QWidget(body);
    auto* q = new QHBoxLayout(_bxgyBox);
    q->setContentsMargins(0, 0, 0, 0);
    q->setSpacing(8);
    _buy = promoField(_bxgyBox, QStringLiteral("promoBuy"), QStringLiteral("اشتري (X)"), Qt::ImhFormattedNumbersOnly);
    _get = promoField(_bxgyBox, QStringLiteral("promoGet"), QStringLiteral("وخد (Y)"), Qt::ImhFormattedNumbersOnly);
    _getPct = promoField(_bxgyBox, QStringLiteral("promoGetPct"), QStringLiteral("خصم الـ Y %"),
                    Qt::ImhFormattedNumbersOnly);
    _getPct->setToolTip(i18n::tr(QStringLiteral("100 = مجاناً")));
    // Each of the three figure fields gets its own column, with its caption above it.
    for (auto [label, f] : {std::pair{QStringLiteral("اشتري (X)"), _buy}, std::pair{QStringLiteral("وخد (Y)"), _get},
                            std::pair{QStringLiteral("خصم الـ Y %"), _getPct}}) {
        auto* cell = new QVBoxLayout();
        cell->addWidget(promoCaption(_bxgyBox, label));
        cell->addWidget(f);
        q->addLayout(cell);
    }
    // Zero quantities, and below zero value and threshold, show as empty fields; the share of Y
    // off is always shown, even when zero.
    _buy->setText(_p.buyQty ? core::fmtQty(_p.buyQty) : QString());
    _get->setText(_p.getQty ? core::fmtQty(_p.getQty) : QString());
    _getPct->setText(promoHundredths(_p.getPct));
    v->addWidget(_bxgyBox);

    _valueBox = new QWidget(body);
    auto* vb = new QVBoxLayout(_valueBox);
    vb->setContentsMargins(0, 0, 0, 0);
    vb->addWidget(promoCaption(_valueBox, QStringLiteral("النسبة %")));
    _value = promoField(_valueBox, QStringLiteral("promoValue"), QStringLiteral("النسبة %"), Qt::ImhFormattedNumbersOnly);
    _value->setText(_p.value ? promoHundredths(_p.value) : QString());
    vb->addWidget(_value);
    v->addWidget(_valueBox);

    _thresholdBox = new QWidget(body);
    auto* tb = new QVBoxLayout(_thresholdBox);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->addWidget(promoCaption(_thresholdBox, QStringLiteral("حد الفاتورة (جنيه)")));
    _threshold = promoField(_thresholdBox, QStringLiteral("promoThreshold"), QStringLiteral("حد الفاتورة (جنيه)"),
                       Qt::ImhFormattedNumbersOnly);
    _threshold->setText(_p.threshold ? promoHundredths(_p.threshold) : QString());
    tb->addWidget(_threshold);
    v->addWidget(_thresholdBox);

    // The two date buttons get their texts from follow(), not here.
    auto* dates = new QHBoxLayout();
    dates->setSpacing(8);
    _from = new QPushButton(body);
    _from->setObjectName(QStringLiteral("promoFrom"));
    // Not auto-default, so focusing a date button does not take Enter away from Save.
    _from->setAutoDefault(false);
    _to = new QPushButton(body);
    _to->setObjectName(QStringLiteral("promoTo"));
    _to->setAutoDefault(false);
    dates->addWidget(_from, 1);
    dates->addWidget(_to, 1);
    v->addLayout(dates);

    _active = new QCheckBox(i18n::tr(QStringLiteral("مفعّل")), body);
    _active->setObjectName(QStringLiteral("promoActive"));
    _active->setChecked(_p.active);
    v->addWidget(_active);
    v->addStretch();

    auto* row = new QHBoxLayout();
    if (!_isNew) {
        auto* del = new QPushButton(i18n::tr(QStringLiteral("حذف")), this);
        del->setObjectName(QStringLiteral("promoDelete"));
        setButtonKind(del, QStringLiteral("text"));
        setTone(del, QStringLiteral("error"));
        del->setAutoDefault(false);
        connect(del, &QPushButton::clicked, this, &PromoEditor::remove);
        row->addWidget(del);
    }
    row->addStretch();
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(i18n::tr(QStringLiteral("حفظ")), this);
    ok->setObjectName(QStringLiteral("okButton"));
    setButtonKind(ok, QStringLiteral("filled"));
    // Save is the default button, so Enter in a field runs save().
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    outer->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PromoEditor::save);

    connect(_kind, &QComboBox::currentIndexChanged, this, [this] {
        _p.type = _kind->currentData().toString();
        follow();
    });
    // textEdited fires only on typing, not on setText, so typing forgets a chosen product while
    // picking a suggestion, which uses setText, keeps it.
    connect(_product, &QLineEdit::textEdited, this, [this] {
        _p.productId.clear();
        suggest();
    });
    // Choosing the dash entry writes an empty category id.
    connect(_category, &QComboBox::currentIndexChanged, this,
            [this] { _p.categoryId = _category->currentData().toString(); });
    connect(_active, &QCheckBox::toggled, this, [this](bool on) { _p.active = on; });
    connect(_from, &QPushButton::clicked, this, [this] { runGuarded(pickFrom()); });
    connect(_to, &QPushButton::clicked, this, [this] { runGuarded(pickTo()); });
    scanGuard(this);
    // Sets the first visibility and date texts once every widget exists.
    follow();
    resize(560, 620);
    _name->setFocus();
}

void PromoEditor::follow() {
    // Example: for invoice_threshold the target box hides, the value box shows as a percentage and
    // the threshold box appears; for buy_x_get_y the target and X/Y boxes show and the value box
    // hides.
    const bool bxgy = _p.type == kBxgy;
    const bool threshold = _p.type == kThreshold;
    _targetBox->setVisible(!threshold);
    _bxgyBox->setVisible(bxgy);
    _valueBox->setVisible(!bxgy);
    _thresholdBox->setVisible(threshold);
    const bool percent = _p.type == QStringLiteral("percent_off") || threshold;
    const QString valueLabel = i18n::tr(percent ? QStringLiteral("النسبة %") : QStringLiteral("المبلغ (جنيه)"));
    _value->setPlaceholderText(valueLabel);
    // The caption is item 0 of the value box's layout because it is added before the field in the
    // constructor; reordering that box breaks this relabelling.
    if (auto* label = qobject_cast<QLabel*>(_valueBox->layout()->itemAt(0)->widget())) label->setText(valueLabel);
    // A zero start or end means no bound and is shown with the open-ended wording.
    _from->setText(_p.from ? i18n::trf(QStringLiteral("يبدأ {0}"), {core::fmtDate(QDateTime::fromMSecsSinceEpoch(_p.from))})
                           : i18n::tr(QStringLiteral("يبدأ: فوراً")));
    _to->setText(_p.to ? i18n::trf(QStringLiteral("ينتهي {0}"), {core::fmtDate(QDateTime::fromMSecsSinceEpoch(_p.to))})
                       : i18n::tr(QStringLiteral("ينتهي: مفتوح")));
}

void PromoEditor::suggest() {
    // Old suggestion buttons are taken out and deleted first, so each call shows only the current
    // matches.
    while (QLayoutItem* item = _suggestions->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString text = _product->text().trimmed();
    // Fewer than two characters after trimming leaves the list empty.
    if (text.size() < 2) return;
    // Once a product is chosen and the field holds its exact name, nothing is offered; this is
    // what empties the list after a pick.
    if (!_p.productId.isEmpty()) {
        if (const data::Product* product = _catalog.products().find(_p.productId); product && product->name == text)
            return;
    }
    // At most five matches, searched with an empty second argument.
    for (const data::Product& product : _catalog.search(text, {}, 5)) {
        auto* b = new QPushButton(product.name, _targetBox);
        b->setObjectName(QStringLiteral("promoSuggestion"));
        setButtonKind(b, QStringLiteral("text"));
        b->setAutoDefault(false);
        // The id and name are captured by value, so the button does not depend on the search
        // result living on.
        connect(b, &QPushButton::clicked, this, [this, id = product.id, name = product.name] {
            _p.productId = id;
            _product->setText(name);
            // Deleted once the click that chose it has returned.
            QMetaObject::invokeMethod(this, [this] { suggest(); }, Qt::QueuedConnection);
        });
        _suggestions->addWidget(b);
    }
}

QCoro::Task<> PromoEditor::pickFrom() {
    QPointer<PromoEditor> self(this);
    const QDate today = localToday();
    // Starts on today and allows 2020-01-01 to 2100-01-01; pickTo starts a week later.
    const auto day = co_await _pickDay(this, today, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // A cancelled pick leaves the date as it was, and a dialog closed during the wait (self null)
    // is not touched.
    if (!day || !self) co_return;
    // The start is stored as local midnight of the chosen day.
    _p.from = localMidnightMs(*day);
    follow();
}

QCoro::Task<> PromoEditor::pickTo() {
    QPointer<PromoEditor> self(this);
    const QDate today = localToday();
    const auto day = co_await _pickDay(this, today.addDays(7), QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (!day || !self) co_return;
    // The end is stored as the last second of the chosen day in local time, so the whole day is
    // covered.
    _p.to = QDateTime(*day, QTime(23, 59, 59, 0)).toMSecsSinceEpoch();
    follow();
}

void PromoEditor::save() {
    const QString name = _name->text().trimmed();
    if (name.isEmpty()) {
        toast(this, i18n::tr(QStringLiteral("اكتب اسم العرض")), true);
        return;
    }
    // Only the invoice threshold kind may have neither a product nor a category.
    if (_p.type != kThreshold && _p.productId.isEmpty() && _p.categoryId.isEmpty()) {
        toast(this, i18n::tr(QStringLiteral("اختار صنف أو تصنيف للعرض")), true);
        return;
    }
    // Checked on a copy: a refused save leaves the working record as it was.
    data::Promo p = _p;
    p.name = name;
    // Each figure is read by core's reader of its kind; one that does not read is said, naming
    // its field, and nothing is stored. An empty share of Y off gives Y free.
    const auto read = [this](QLineEdit* field, core::Reader reader, const QString& label, qint64& into,
                             qint64 whenEmpty = 0) {
        const core::FieldFigure typed = core::readField(reader, field->text(), i18n::tr(label), whenEmpty);
        if (!typed.refusal.isEmpty()) {
            toast(this, typed.refusal, true);
            field->setFocus();
            return false;
        }
        into = typed.value;
        return true;
    };
    const bool percent = p.type == QStringLiteral("percent_off") || p.type == kThreshold;
    // The reads chain with &&, so the first refusing field stops the rest and is the only one
    // reported. Only the fields of the current kind are read; the others keep their values from
    // _p. Example: amount_off reads _value as Money; invoice_threshold reads _value as Percent and
    // _threshold as Money; an empty share of Y off reads as 10000 hundredths, 100 %.
    const bool typed =
        p.type == kBxgy
            ? read(_buy, core::Reader::Qty, QStringLiteral("اشتري (X)"), p.buyQty) &&
                  read(_get, core::Reader::Qty, QStringLiteral("وخد (Y)"), p.getQty) &&
                  read(_getPct, core::Reader::Percent, QStringLiteral("خصم الـ Y %"), p.getPct, 10000)
            : read(_value, percent ? core::Reader::Percent : core::Reader::Money,
                   percent ? QStringLiteral("النسبة %") : QStringLiteral("المبلغ (جنيه)"), p.value) &&
                  (p.type != kThreshold ||
                   read(_threshold, core::Reader::Money, QStringLiteral("حد الفاتورة (جنيه)"), p.threshold));
    if (!typed) return;
    // The figures' bounds are the catalogue's, said in its words.
    try {
        _catalog.savePromo(p);
    } catch (const services::EngineError& e) {
        toast(this, e.message(), true);
        return;
    } catch (const std::exception& e) {
        qWarning().noquote() << "Saving a promotion failed:" << QString::fromUtf8(e.what());
        toast(this, services::errorSentence(e), true);
        return;
    }
    // Only a successful store commits the copy to _p; accept() then closes the dialog, which
    // deletes itself.
    _p = p;
    accept();
}

void PromoEditor::remove() {
    try {
        // Deletes by the working copy's id; a failure is logged and shown, and the dialog stays
        // open.
        _catalog.deletePromo(_p.id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Deleting a promotion failed:" << QString::fromUtf8(e.what());
        toast(this, services::errorSentence(e), true);
        return;
    }
    accept();
}

QCoro::Task<> editPromo(QWidget* context, services::Catalog& catalog, std::optional<data::Promo> promo,
                        DayPicker pickDay) {
    // Parented to the context's top-level window when there is a context; open() shows it modal
    // without blocking, and waitForDialog resumes this task once it has closed.
    auto* editor = new PromoEditor(catalog, std::move(promo), std::move(pickDay), context ? context->window() : nullptr);
    editor->open();
    co_await waitForDialog(editor, context);
}

}  // namespace ui
