/*
 * Keeps a list of picked products, shown as removable chips, and prints a shelf label for each.
 * Typing rebuilds clickable result rows from a catalogue search. A click or Enter goes through
 * pick, which skips an id already there, clears the search and redraws the chips. Catalogue
 * changes replace picked entries through follow. print works on a copy of the list, awaiting one
 * print after another, and ends with a toast that counts the labels printed and lists the
 * refusals.
 */
#include "ui/labels/shelf_label_tab.h"

#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "services/catalog/label_product.h"
#include "services/print/print_service.h"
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

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {


ShelfLabelTab::ShelfLabelTab(LabelServices services, QWidget* parent) : QWidget(parent), _s(services) {
    setObjectName(QStringLiteral("shelfLabelTab"));
    QVBoxLayout* column = scrollingPage(this);
    // The column's parent is the scroll area's page, which the card below needs as its parent.
    QWidget* page = column->parentWidget();

    // controls is created without a parent and handed to the card further down.
    auto* controls = new QWidget;
    auto* c = new QVBoxLayout(controls);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(10);
    _search = new QLineEdit(controls);
    _search->setObjectName(QStringLiteral("shelfSearch"));
    takesCodes(_search);
    onLanguageChange(_search, [search = _search] {
        search->setPlaceholderText(i18n::tr(QStringLiteral("ضيف أصناف لطباعة ليبل السعر")));
    });
    _search->addAction(magnifierIcon(colors::kGrey), QLineEdit::LeadingPosition);
    c->addWidget(_search);
    _resultsBox = new QWidget(controls);
    _resultsList = new QVBoxLayout(_resultsBox);
    _resultsList->setContentsMargins(0, 0, 0, 0);
    _resultsList->setSpacing(2);
    c->addWidget(_resultsBox);
    _chipsBox = new QWidget(controls);
    _chips = new FlowLayout(_chipsBox, 8);
    _chips->setContentsMargins(0, 0, 0, 0);
    c->addWidget(_chipsBox);
    auto* row = new QHBoxLayout;
    row->addWidget(trLabel(QStringLiteral("نسخ لكل صنف"), controls));
    _copies = new CopiesStepper(controls);
    row->addWidget(_copies);
    row->addStretch(1);
    _printButton = new QPushButton(controls);
    trButton(_printButton, QStringLiteral("طباعة"));
    _printButton->setObjectName(QStringLiteral("shelfPrint"));
    _printButton->setIcon(printerIcon(Qt::white));
    setButtonKind(_printButton, QStringLiteral("filled"));
    // The button's enabled state follows whether anything is picked (rebuildPicked), and print
    // returns at once on an empty list as well.
    connect(_printButton, &QPushButton::clicked, this, [this] { runGuarded(print()); });
    row->addWidget(_printButton);
    c->addLayout(row);
    column->addWidget(new TovraCard(controls, 16, {}, page));
    column->addStretch(1);

    // textChanged also fires on clear(). So pick's clear runs rebuildResults with empty text, and
    // the result rows disappear as a product is added.
    connect(_search, &QLineEdit::textChanged, this, &ShelfLabelTab::rebuildResults);
    connect(_search, &QLineEdit::returnPressed, this, &ShelfLabelTab::pickEntered);
    connect(&_s.catalog, &services::Catalog::changed, this, &ShelfLabelTab::follow);
    // Starts with no result rows, no chips and a disabled print button.
    rebuildResults();
    rebuildPicked();
}

void ShelfLabelTab::follow() {
    bool changed = false;
    // p is a reference, so the entry in _picked itself is replaced.
    for (data::Product& p : _picked) {
        // One deleted or stopped meanwhile stays picked; printing says why it gets no label.
        const services::LabelProduct now = services::labelProductNow(_s.catalog, p);
        // Unchanged products are skipped as well, so a catalogue change that touches no picked
        // product redraws nothing.
        if (!now.ok() || *now.product == p) continue;
        p = *now.product;
        changed = true;
    }
    if (changed) rebuildPicked();
}

int ShelfLabelTab::copies() const {
    return _copies->value();
}

void ShelfLabelTab::pick(const data::Product& product) {
    const bool there =
        std::any_of(_picked.begin(), _picked.end(), [&](const data::Product& p) { return p.id == product.id; });
    if (!there) _picked.append(product);
    // The search is cleared even for a duplicate, so the next scan starts from an empty field.
    _search->clear();
    rebuildPicked();
}

void ShelfLabelTab::pickEntered() {
    const QString text = _search->text().trimmed();
    if (text.isEmpty()) return;
    // A scanned code names its product even where a name search would not; else the top match.
    std::optional<data::Product> match;
    // The scan is tried first, so a code the catalogue recognises wins over the first name match.
    if (const std::optional<services::ScanResult> scanned = _s.catalog.scan(text))
        match = scanned->product;
    else if (!_results.isEmpty())
        match = _results.first();
    if (match) {
        pick(*match);
        return;
    }
    // Nothing matched: the next scan or word replaces the text instead of joining it.
    _search->selectAll();
}

void ShelfLabelTab::unpick(const QString& productId) {
    // An id that is not picked leaves the list as it was, and only the chips are redrawn.
    _picked.removeIf([&](const data::Product& p) { return p.id == productId; });
    rebuildPicked();
}

void ShelfLabelTab::rebuildResults() {
    clearLayout(_resultsList);
    _results.clear();
    const QString text = _search->text().trimmed();
    if (text.isEmpty()) return;
    // An empty search text returned early above, so an emptied field shows no rows and leaves
    // _results empty for pickEntered.
    _results = _s.catalog.search(text, {}, 8);
    for (const data::Product& p : _results) {
        auto* b = productRow(_resultsBox, QStringLiteral("shelfResult"), p.name, core::fmtMoney(p.price));
        // The product is captured by value, so the row picks the product as it was found, even
        // after _results has been cleared.
        connect(b, &QPushButton::clicked, this, [this, p] { pick(p); });
        _resultsList->addWidget(b);
    }
}

void ShelfLabelTab::rebuildPicked() {
    // Chips are rebuilt from scratch each time, in the order products were picked.
    clearLayout(_chips);
    for (const data::Product& p : _picked) {
        auto* chip = new QFrame(_chipsBox);
        chip->setObjectName(QStringLiteral("shelfChip"));
        chip->setStyleSheet(themed(QStringLiteral("QFrame#shelfChip { border: 1px solid {line};"
                                                  " border-radius: 15px; background: {surface}; }")));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 2, 4, 2);
        auto* name = new QLabel(p.name, chip);
        name->setTextFormat(Qt::PlainText);
        h->addWidget(name);
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("shelfChipRemove"));
        remove->setText(QStringLiteral("✕"));
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::NoFocus);
        // Only the id is captured: removal matches by id, just as pick does.
        connect(remove, &QToolButton::clicked, this, [this, id = p.id] { unpick(id); });
        h->addWidget(remove);
        _chips->addWidget(chip);
    }
    // The chip area hides while empty, and the print button turns off with it.
    _chipsBox->setVisible(!_picked.isEmpty());
    _printButton->setEnabled(!_picked.isEmpty());
}

QCoro::Task<> ShelfLabelTab::print() {
    if (_picked.isEmpty()) co_return;
    // The tab may be destroyed while a print is awaited; self becomes null then, and the toast is
    // skipped.
    QPointer<ShelfLabelTab> self(this);
    // The run goes through the products picked when it started, one after the other, each as
    // the catalogue holds it when its turn comes: a price changed meanwhile prints the new one.
    const QList<data::Product> run = _picked;
    // The copies are read once, so moving the stepper during a run does not change the prints
    // still to come.
    const qint64 n = copies();
    // The loop uses these locals and run, not members, so it reads nothing from the tab after its
    // first await.
    print::PrintService& printing = _s.print;
    services::Catalog& catalog = _s.catalog;
    int printed = 0;
    QStringList refused;
    for (const data::Product& p : run) {
        const services::LabelProduct now = services::labelProductNow(catalog, p);
        if (!now.ok()) {
            // A refused product is not printed; its reason is collected for the toast instead.
            refused.append(now.refusal);
            continue;
        }
        const print::PrintResult r = co_await printing.printDoc(QStringLiteral("shelfLabel"),
                                                                printing.docs().shelfLabel(*now.product), n, true);
        // A print that fails is neither counted nor named; only refusals add lines.
        if (r.ok()) ++printed;
    }
    if (!self) co_return;
    // The count line comes first, and the refusals follow it, one per line.
    refused.prepend(i18n::trf(QStringLiteral("اتطبع ليبل {0} صنف"), {printed}));
    // The error tone shows when nothing printed or when any refusal follows the count. Example:
    // with 3 picked, 1 refused and 2 printed, there are two lines and the toast shows as an error.
    toast(this, refused.join(u'\n'), printed == 0 || refused.size() > 1);
}

}  // namespace ui
