/*
 * Builds one weighing label. The user searches for a product (weighed ones only by default) and
 * chooses it. They then type a weight in kilos or tap a quick weight, choose whether the scale
 * barcode carries the weight or the price, and print a number of copies. Whether _product is set
 * switches the tab between the result list and the chosen panel. rebuild redraws all of it;
 * rebuildChosen redraws the panel's totals, barcode line and print button. refresh renders a
 * preview without blocking, stamped with _request so only the newest one shows. print checks the
 * product against the catalogue again before printing.
 */
#include "ui/labels/weigh_label_tab.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "core/scale_barcode.h"
#include "core/weighed_line.h"
#include "services/catalog/catalog.h"
#include "services/catalog/label_product.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/scanner/code_field.h"
#include "ui/guarded.h"
#include "ui/labels/copies_stepper.h"
#include "ui/labels/label_parts.h"
#include "ui/retranslate.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {


// The quick weights in grams, built once on first use.
const QList<int>& WeighLabelTab::quickGrams() {
    static const QList<int> grams{100, 250, 500, 750, 1000, 2000};
    return grams;
}

WeighLabelTab::WeighLabelTab(LabelServices services, QWidget* parent) : QWidget(parent), _s(services) {
    setObjectName(QStringLiteral("weighLabelTab"));
    QVBoxLayout* column = scrollingPage(this);
    QWidget* page = column->parentWidget();

    auto* controls = new QWidget;
    auto* c = new QVBoxLayout(controls);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(10);
    auto* searchRow = new QHBoxLayout;
    _search = new QLineEdit(controls);
    _search->setObjectName(QStringLiteral("labelSearch"));
    takesCodes(_search);
    onLanguageChange(_search, [search = _search] {
        search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث عن الصنف الموزون")));
    });
    trToolTip(_search, QStringLiteral("الصنف"));
    _search->addAction(magnifierIcon(colors::kGrey), QLineEdit::LeadingPosition);
    searchRow->addWidget(_search, 1);
    // The clear button shows only while a product is chosen (see rebuild).
    _clear = new QPushButton(QStringLiteral("✕"), controls);
    _clear->setObjectName(QStringLiteral("labelClear"));
    _clear->setFixedWidth(40);
    setButtonKind(_clear, QStringLiteral("text"));
    searchRow->addWidget(_clear);
    _filter = new QPushButton(controls);
    trButton(_filter, QStringLiteral("الموزون فقط"));
    _filter->setObjectName(QStringLiteral("weighedOnly"));
    _filter->setCheckable(true);
    // setChecked comes before the toggled connection below, so this starting state reaches no
    // handler.
    _filter->setChecked(true);
    setButtonKind(_filter, QStringLiteral("filled"));
    searchRow->addWidget(_filter);
    c->addLayout(searchRow);

    _resultsBox = new QWidget(controls);
    _resultsList = new QVBoxLayout(_resultsBox);
    _resultsList->setContentsMargins(0, 0, 0, 0);
    _resultsList->setSpacing(2);
    c->addWidget(_resultsBox);

    _chosen = new QWidget(controls);
    _chosen->setObjectName(QStringLiteral("weighChosen"));
    auto* ch = new QVBoxLayout(_chosen);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(10);
    auto* weightRow = new QHBoxLayout;
    auto* weightColumn = new QVBoxLayout;
    weightColumn->addWidget(trLabel(QStringLiteral("الوزن بالكيلو (مثال 0.350)"), _chosen,
                                    QStringLiteral("font-weight: 700;")));
    auto* weightLine = new QHBoxLayout;
    _weight = new QLineEdit(_chosen);
    _weight->setObjectName(QStringLiteral("labelWeight"));
    // Only a hint to input methods; the text itself is read by parseQty and checked by readField.
    _weight->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _weight->setStyleSheet(QStringLiteral("font: 800 24px '%1';").arg(kFontFamily));
    weightLine->addWidget(_weight, 1);
    weightLine->addWidget(trLabel(QStringLiteral("كجم"), _chosen));
    weightColumn->addLayout(weightLine);
    weightRow->addLayout(weightColumn, 1);
    auto* summaryBox = new QFrame(_chosen);
    summaryBox->setObjectName(QStringLiteral("weighSummary"));
    summaryBox->setStyleSheet(themed(QStringLiteral("QFrame#weighSummary { border: 1px solid {line};"
                                                    " border-radius: 12px; }")));
    auto* sb = new QVBoxLayout(summaryBox);
    _summary = new QLabel(summaryBox);
    _summary->setObjectName(QStringLiteral("labelSummary"));
    _summary->setLayoutDirection(Qt::LeftToRight);
    setTone(_summary, QStringLiteral("muted"));
    sb->addWidget(_summary);
    _total = new QLabel(summaryBox);
    _total->setObjectName(QStringLiteral("labelTotal"));
    _total->setStyleSheet(QStringLiteral("font: 900 24px '%1';").arg(kFontFamily));
    sb->addWidget(_total);
    weightRow->addWidget(summaryBox);
    ch->addLayout(weightRow);

    auto* quick = new QWidget(_chosen);
    auto* quickFlow = new FlowLayout(quick, 8);
    quickFlow->setContentsMargins(0, 0, 0, 0);
    for (int grams : quickGrams()) {
        auto* b = new QPushButton(quick);
        onLanguageChange(b, [b, grams] {
            // Weights under 1000 g read in grams, the rest in whole kilos by integer division: 750
            // stays 750 g, and 2000 becomes 2 kg.
            b->setText(grams < 1000 ? i18n::trf(QStringLiteral("{0} جم"), {grams})
                                    : i18n::trf(QStringLiteral("{0} كجم"), {grams / 1000}));
        });
        b->setObjectName(QStringLiteral("quick_%1").arg(grams));
        b->setFocusPolicy(Qt::NoFocus);
        setButtonKind(b, QStringLiteral("outlined"));
        // Setting the text fires textChanged, which redraws the panel and starts a new preview.
        connect(b, &QPushButton::clicked, this, [this, grams] { _weight->setText(core::fmtQty(grams, true)); });
        quickFlow->addWidget(b);
    }
    ch->addWidget(quick);

    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(trLabel(QStringLiteral("باركود الليبل:"), _chosen));
    _byWeightButton = new QPushButton(_chosen);
    trButton(_byWeightButton, QStringLiteral("بالوزن"));
    _byWeightButton->setObjectName(QStringLiteral("byWeight"));
    _byPriceButton = new QPushButton(_chosen);
    trButton(_byPriceButton, QStringLiteral("بالسعر"));
    _byPriceButton->setObjectName(QStringLiteral("byPrice"));
    // The two buttons are checkable but not grouped. rebuildChosen sets both checked states each
    // time, so clicking the one already chosen leaves it checked.
    for (auto* b : {_byWeightButton, _byPriceButton}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        choiceRow->addWidget(b);
    }
    connect(_byWeightButton, &QPushButton::clicked, this, [this] { setBarcodeChoice(false); });
    connect(_byPriceButton, &QPushButton::clicked, this, [this] { setBarcodeChoice(true); });
    choiceRow->addSpacing(18);
    choiceRow->addWidget(trLabel(QStringLiteral("عدد النسخ"), _chosen));
    _copies = new CopiesStepper(_chosen);
    // A new copy count only changes the print button's text; the preview does not depend on it.
    connect(_copies, &CopiesStepper::changed, this, [this] { rebuildChosen(); });
    choiceRow->addWidget(_copies);
    choiceRow->addStretch(1);
    ch->addLayout(choiceRow);

    _noPlu = trLabel(QStringLiteral("الصنف ده مالوش كود PLU — عدّله من شاشة الأصناف عشان الباركود يتولّد"), _chosen);
    _noPlu->setObjectName(QStringLiteral("noPluWarning"));
    _noPlu->setWordWrap(true);
    setTone(_noPlu, QStringLiteral("warning"));
    ch->addWidget(_noPlu);
    _barcode = new QLabel(_chosen);
    _barcode->setObjectName(QStringLiteral("labelBarcode"));
    _barcode->setTextFormat(Qt::PlainText);
    _barcode->setStyleSheet(QStringLiteral("font-weight: 700;"));
    ch->addWidget(_barcode);
    _printButton = new QPushButton(_chosen);
    _printButton->setObjectName(QStringLiteral("labelPrint"));
    _printButton->setIcon(printerIcon(Qt::white));
    _printButton->setMinimumHeight(44);
    setButtonKind(_printButton, QStringLiteral("filled"));
    connect(_printButton, &QPushButton::clicked, this, [this] { runGuarded(print()); });
    ch->addWidget(_printButton);
    c->addWidget(_chosen);
    column->addWidget(new TovraCard(controls, 16, {}, page));

    _previewBox = new QWidget(page);
    auto* pv = new QVBoxLayout(_previewBox);
    pv->setContentsMargins(0, 0, 0, 0);
    auto* previewTitle = new SectionTitle(QString(), _previewBox);
    onLanguageChange(previewTitle, [previewTitle] { previewTitle->setText(i18n::tr(QStringLiteral("معاينة الليبل"))); });
    pv->addWidget(previewTitle);
    _previewImage = new QLabel(_previewBox);
    _previewImage->setObjectName(QStringLiteral("labelPreview"));
    _previewImage->setAlignment(Qt::AlignCenter);
    // The preview sits on white whatever the theme, as a printed label would.
    _previewImage->setStyleSheet(QStringLiteral("background: white; border: 1px solid #E2E8F0; padding: 8px;"));
    pv->addWidget(_previewImage, 0, Qt::AlignHCenter);
    column->addWidget(_previewBox);
    auto* note = trLabel(QStringLiteral("مقاس الليبل وطابعته وبنوده بتتظبط من الإعدادات ← الطباعة ← الليبل."), page,
                         QStringLiteral("font-size: 12px;"));
    setTone(note, QStringLiteral("muted"));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    // textEdited fires only when the user types, not on setText. So choose()'s setText of the
    // product's name keeps the product it has just set.
    connect(_search, &QLineEdit::textEdited, this, [this] {
        _product.reset();
        _preview.reset();
        ++_request;  // a preview still on its way is of the product left
        rebuild();
    });
    // clear() fires textChanged, not textEdited, so the handler above does not run a second time.
    connect(_clear, &QPushButton::clicked, this, [this] {
        _product.reset();
        _preview.reset();
        ++_request;
        _search->clear();
        rebuild();
    });
    connect(_filter, &QPushButton::toggled, this, [this](bool on) {
        _weighedOnly = on;
        setButtonKind(_filter, on ? QStringLiteral("filled") : QStringLiteral("outlined"));
        rebuild();
    });
    // Each change of weight redraws the totals, then starts a preview that replaces any still on
    // its way.
    connect(_weight, &QLineEdit::textChanged, this, [this] {
        rebuildChosen();
        runGuarded(refresh());
    });
    connect(&_s.catalog, &services::Catalog::changed, this, &WeighLabelTab::follow);
    // With no product this shows no rows, hides the chosen panel and the clear button, and hides
    // the preview.
    rebuild();
}

void WeighLabelTab::follow() {
    if (!_product) return;
    // A product deleted or stopped meanwhile stays shown; printing says why it gets no label.
    const services::LabelProduct now = services::labelProductNow(_s.catalog, *_product);
    // Nothing changes when the catalogue refuses the product or holds it unchanged.
    if (!now.ok() || *now.product == *_product) return;
    _product = now.product;
    rebuildChosen();
    runGuarded(refresh());
}

qint64 WeighLabelTab::weight() const {
    // An empty or unreadable field reads as a weight of 0.
    return _weight ? core::parseQty(_weight->text()).value_or(0) : 0;
}

qint64 WeighLabelTab::total() const {
    // Example: a weight that is refused gives a total of 0, whatever the price.
    return _product && refusal().isEmpty() ? core::lineGross(_product->price, weight()) : 0;
}

QString WeighLabelTab::refusal() const {
    // An empty field is not refused. The print button still stays off, because weight() is 0.
    if (!_product || !_weight || _weight->text().trimmed().isEmpty()) return {};
    // The reader is asked first, so malformed text gets the reader's reason instead of passing on
    // as a weight of 0.
    if (const QString unread = core::readField(core::Reader::Qty, _weight->text(), {}).refusal;
        !unread.isEmpty())
        return unread;
    return core::weighedLineRefusal(_product->price, weight());
}

bool WeighLabelTab::byPriceShown() const {
    // Until the user picks, the choice follows the setting, which is read again on every call.
    return _byPrice.value_or(_s.settings.labelBarcodeByPrice());
}

int WeighLabelTab::copies() const {
    return _copies->value();
}

void WeighLabelTab::choose(const data::Product& product) {
    // _product is set before setText, and rebuild then shows the chosen panel instead of the
    // results.
    _product = product;
    _search->setText(product.name);
    rebuild();
    _weight->setFocus();
    runGuarded(refresh());
}

void WeighLabelTab::setBarcodeChoice(bool byPrice) {
    // Once the user has picked, the choice overrides the setting; no method of this tab resets it.
    _byPrice = byPrice;
    rebuildChosen();
    runGuarded(refresh());
}

void WeighLabelTab::rebuild() {
    _clear->setVisible(_product.has_value());
    rebuildResults();
    _chosen->setVisible(_product.has_value());
    rebuildChosen();
    showPreview();
}

void WeighLabelTab::rebuildResults() {
    clearLayout(_resultsList);
    _results.clear();
    const QString text = _search->text().trimmed();
    // While a product is chosen, the list stays empty even though the field holds the product's
    // name.
    if (_product || text.isEmpty()) return;
    for (const data::Product& p : _s.catalog.search(text, {}, 8))
        if (!_weighedOnly || p.weighted) _results.append(p);
    for (const data::Product& p : _results) {
        auto* row = productRow(_resultsBox, QStringLiteral("labelResult"), p.name,
                               i18n::trf(QStringLiteral("{0} / كجم"), {core::fmtMoney(p.price)}));
        connect(row, &QPushButton::clicked, this, [this, p] { choose(p); });
        _resultsList->addWidget(row);
    }
}

void WeighLabelTab::rebuildChosen() {
    if (!_product) return;
    const qint64 w = weight();
    const QString currency = _s.settings.currency();
    // Left to right in either language, as the scale shows it.
    _summary->setText(QChar(0x200E) + core::fmtQty(w, true) + QStringLiteral(" × ") + core::fmtMoney(_product->price));
    // A weight that makes no line says why in place of its amount, and nothing prints.
    const QString refused = refusal();
    // The currency follows the amount, and a refusal shows in the error tone in its place.
    _total->setText(refused.isEmpty() ? core::fmtMoney(total()) + u' ' + currency : refused);
    setTone(_total, refused.isEmpty() ? QString() : QStringLiteral("error"));
    const bool priced = byPriceShown();
    _byWeightButton->setChecked(!priced);
    _byPriceButton->setChecked(priced);
    setButtonKind(_byWeightButton, priced ? QStringLiteral("outlined") : QStringLiteral("filled"));
    setButtonKind(_byPriceButton, priced ? QStringLiteral("filled") : QStringLiteral("outlined"));
    const bool hasPlu = !_product->plu.isEmpty();
    _noPlu->setVisible(!hasPlu);
    // Only the code the label really carries; when it goes out without one, that is said.
    _barcode->setVisible(false);
    if (w > 0 && hasPlu && refused.isEmpty()) {
        // The builder gets the unresolved _byPrice and decides whether the label carries a barcode
        // at all. The code line shows only when it does.
        const print::WeighLabel label = print::DocBuilder(_s.settings).weighLabel(*_product, w, _byPrice);
        if (label.barcode == print::WeighLabel::Barcode::printed) {
            const QString code =
                core::buildScaleBarcode(priced, _product->plu, _s.settings.scalePricePrefix(),
                                        priced ? total() : w, _s.settings.scaleWeightPrefix());
            _barcode->setText(i18n::trf(QStringLiteral("الباركود: {0}"), {code}));
            _barcode->setLayoutDirection(Qt::LeftToRight);
            setTone(_barcode, QString());
        } else {
            _barcode->setText(i18n::tr(QStringLiteral("الليبل ده هيتطبع من غير باركود")));
            setTone(_barcode, QStringLiteral("warning"));
        }
        _barcode->setVisible(true);
    }
    _printButton->setText(i18n::trf(QStringLiteral("طباعة {0} ليبل"), {copies()}));
    // A missing PLU does not turn printing off; only the warning and the missing code line say so.
    _printButton->setEnabled(w >= 1 && refused.isEmpty());
}

void WeighLabelTab::showPreview() {
    _previewBox->setVisible(_preview.has_value());
    if (!_preview) return;
    QPixmap pm;
    // Data that does not load as PNG leaves pm null, and the image shows empty.
    pm.loadFromData(*_preview, "PNG");
    // Example: a 58 mm label previews 290 px wide. A width of 0 or less leaves the picture at its
    // own size.
    const int width = int(_s.settings.labelWidthMm() * 5);
    if (!pm.isNull() && width > 0) pm = pm.scaledToWidth(width, Qt::SmoothTransformation);
    _previewImage->setPixmap(pm);
}

QCoro::Task<> WeighLabelTab::refresh() {
    // Bumping the stamp before the early return also discards any preview still pending from an
    // earlier change.
    const int request = ++_request;
    const qint64 w = weight();
    // Without a product, a weight of at least 1 and no refusal there is nothing to preview, so the
    // old picture goes.
    if (!_product || w < 1 || !refusal().isEmpty()) {
        _preview.reset();
        showPreview();
        co_return;
    }
    QPointer<WeighLabelTab> self(this);
    // The document is built before the await, from the product and weight as they are at this
    // moment.
    print::Blocks doc = _s.print.docs().weighLabel(*_product, w, _byPrice).doc;
    QByteArray png;
    try {
        const QString kind = QStringLiteral("label");
        // When _render is set it renders the picture in place of the print service.
        if (_render)
            png = co_await _render(kind, std::move(doc));
        else
            png = co_await _s.print.preview(kind, std::move(doc));
    } catch (const std::exception& e) {
        // The picture on screen stays; printing says what goes wrong.
        qWarning().noquote() << "The label preview failed:" << QString::fromUtf8(e.what());
        co_return;
    }
    // A newer change started its own preview: this one is of a weight that will not print.
    if (!self || request != _request) co_return;
    _preview = png;
    showPreview();
}

QCoro::Task<> WeighLabelTab::print() {
    const qint64 w = weight();
    // Returns quietly without a product or weight; the print button is disabled in that state
    // anyway.
    if (!_product || w <= 0) co_return;
    if (const QString refused = refusal(); !refused.isEmpty()) {
        toast(this, refused, true);
        co_return;
    }
    // The label states what the checkout will charge for its code: the price held now.
    const services::LabelProduct now = services::labelProductNow(_s.catalog, *_product);
    if (!now.ok()) {
        toast(this, now.refusal, true);
        co_return;
    }
    // follow brings _product and the panel in step with the version about to print.
    follow();
    QPointer<WeighLabelTab> self(this);
    const int n = copies();
    // The product printed is the catalogue's current one, with the choice and the copies as they
    // are now.
    const print::WeighLabelPrint r = co_await _s.print.printWeighLabel(*now.product, w, _byPrice, n);
    if (!self) co_return;
    // On success the toast counts the copies asked for; otherwise it shows the service's message,
    // in the error tone when the result is an error.
    toast(this, r.result.ok() ? i18n::trf(QStringLiteral("اتطبع {0} ليبل"), {n}) : r.result.message, r.result.isError());
}

}  // namespace ui
