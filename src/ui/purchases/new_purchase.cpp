#include "ui/purchases/new_purchase.h"

#include "core/dates.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/posting/purchase_rules.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/scanner/code_field.h"
#include "ui/scanner/scan_left_code.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/posting_failure.h"
#include "ui/guarded.h"
#include "ui/key_handler.h"
#include "ui/login/session.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/stock/stock_icons.h"
#include "ui/widgets/date_picker.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/pushed_pages.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

using i18n::trf;

constexpr int kPurchaseSuggestions = 8;
constexpr int kLineFieldWidth = 130;  // a line's quantity and unit cost

// A field with its label above it.
QWidget* labelledField(const QString& source, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* l = trLabel(source, box, QStringLiteral("font-size: 11.5px;"));
    setTone(l, QStringLiteral("muted"));
    v->addWidget(l);
    v->addWidget(field);
    return box;
}

QString unitCostText(qint64 cost) {
    return cost == 0 ? QString() : core::fmtMoney(cost).remove(u',');
}

// The width of a line's expiry button, whether it asks for the date or shows one.
int expirySlotWidth(QWidget* parent) {
    int width = 0;
    for (const QString& text : {i18n::tr(QStringLiteral("صلاحية")), QStringLiteral("00/00/0000")}) {
        QPushButton probe(text, parent);
        probe.ensurePolished();
        width = std::max(width, probe.sizeHint().width());
    }
    return width;
}

}  // namespace

NewPurchase::NewPurchase(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift) {
    setObjectName(QStringLiteral("newPurchase"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    _supplierBox = new QComboBox(this);
    _supplierBox->setObjectName(QStringLiteral("supplierBox"));
    _supplierBox->addItem(i18n::tr(QStringLiteral("بدون مورد (نقدي)")), QString());
    if (_shop.catalog)
        for (const auto& slot : _shop.catalog->suppliers())
            if (slot.value.active) _supplierBox->addItem(slot.value.name, slot.key);
    connect(_supplierBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString id = _supplierBox->itemData(i).toString();
        const data::Supplier* s = id.isEmpty() || !_shop.catalog ? nullptr : _shop.catalog->suppliers().find(id);
        _supplier = s ? std::optional<data::Supplier>(*s) : std::nullopt;
    });
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("purchaseSearch"));
    takesCodes(_search);
    // A code a scan left (one sent without its end key) is replaced by the next, never run on.
    new ScanLeftCode(_search);
    _search->addAction(searchIcon(colors::kGrey, 18), QLineEdit::LeadingPosition);
    onLanguageChange(_search, [this] {
        _search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث عن صنف أو امسح الباركود لإضافته")));
    });
    top->addWidget(labelledField(QStringLiteral("المورد"), _supplierBox, this), 1);
    top->addWidget(_search, 2, Qt::AlignBottom);
    column->addLayout(top);

    _suggestBox = new QListWidget(this);
    _suggestBox->setObjectName(QStringLiteral("suggestions"));
    _suggestBox->hide();
    column->addWidget(_suggestBox);
    connect(_search, &QLineEdit::textChanged, this, &NewPurchase::onSearchText);
    connect(_search, &QLineEdit::returnPressed, this, &NewPurchase::submitSearch);
    connect(_suggestBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = _suggestBox->row(item);
        if (row >= 0 && row < _suggestions.size()) add(_suggestions.at(row));
    });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* linesHost = new QWidget(scroll);
    _linesBox = new QVBoxLayout(linesHost);
    _linesBox->setContentsMargins(0, 0, 0, 0);
    _linesBox->setSpacing(6);
    _empty = new EmptyState(QStringLiteral("ضيف أصناف الإذن"), inboxIcon(colors::kGrey, 56), linesHost);
    _empty->setObjectName(QStringLiteral("purchaseEmpty"));
    _linesBox->addWidget(_empty, 1);
    _linesBox->addStretch();
    scroll->setWidget(linesHost);
    column->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(10);
    _total = new QLabel(this);
    _total->setObjectName(QStringLiteral("purchaseTotal"));
    _total->setStyleSheet(QStringLiteral("font: 800 20px '%1';").arg(kFontFamily));
    _paid = new MoneyField(QString(), this);
    _paid->setObjectName(QStringLiteral("paidField"));
    onLanguageChange(_paid, [this] { _paid->setPlaceholderText(i18n::tr(QStringLiteral("المدفوع الآن"))); });
    _drawer = new QPushButton(this);
    _drawer->setObjectName(QStringLiteral("drawerChip"));
    _drawer->setCheckable(true);
    trButton(_drawer, QStringLiteral("من الدرج"));
    setButtonKind(_drawer, QStringLiteral("outlined"));
    // A chip: filled while chosen.
    connect(_drawer, &QPushButton::toggled, this,
            [this](bool on) { setButtonKind(_drawer, on ? QStringLiteral("filled") : QStringLiteral("outlined")); });
    _saveButton = new QPushButton(this);
    _saveButton->setObjectName(QStringLiteral("saveReceipt"));
    setButtonKind(_saveButton, QStringLiteral("filled"));
    trButton(_saveButton, QStringLiteral("استلام وحفظ"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { runGuarded(save()); });
    bottom->addWidget(_total, 1);
    bottom->addWidget(_paid);
    bottom->addWidget(_drawer);
    bottom->addWidget(_saveButton);
    column->addLayout(bottom);

    // Escape closes the suggestions and nothing else: a stray key must not throw the receipt away.
    new KeyHandler(this, [this](QKeyEvent* event, QWidget* target) {
        if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Escape) return false;
        if (!screenIsCurrent(this, target)) return false;
        _suggestions.clear();
        showSuggestions();
        return true;
    });
    // The page opens with the search ready for the scanner, not the paid field.
    setFocusProxy(_search);
    onLanguageChange(this, [this] { refreshTotal(); });
    refreshTotal();
}

QList<data::PurchaseLine> NewPurchase::purchaseLines() const {
    QList<data::PurchaseLine> lines;
    for (const Line& l : _lines)
        lines.append({.productId = l.product.id, .name = l.product.name, .qty = l.qty, .unitCost = l.unitCost,
                      .expiry = l.expiry});
    return lines;
}

std::optional<qint64> NewPurchase::total() const {
    try {
        return services::purchaseTotal(purchaseLines());
    } catch (const services::EngineError&) {
        return std::nullopt;
    }
}

void NewPurchase::onSearchText(const QString& text) {
    if (text.trimmed().size() < 2 || !_shop.catalog)
        _suggestions.clear();
    else
        _suggestions = _shop.catalog->search(text, {}, kPurchaseSuggestions);
    showSuggestions();
}

void NewPurchase::showSuggestions() {
    _suggestBox->clear();
    for (const data::Product& p : _suggestions) {
        auto* item = new QListWidgetItem(p.barcode.isEmpty() ? p.name : p.name + u'\n' + p.barcode, _suggestBox);
        item->setData(Qt::UserRole, p.id);
    }
    // As tall as its rows, up to 200 px.
    const int rowHeight = _suggestBox->sizeHintForRow(0) > 0 ? _suggestBox->sizeHintForRow(0) : 40;
    _suggestBox->setFixedHeight(qMin(200, int(_suggestions.size()) * rowHeight + 2 * _suggestBox->frameWidth()));
    _suggestBox->setVisible(!_suggestions.isEmpty());
}

void NewPurchase::submitSearch() {
    if (!_shop.catalog) return;
    // A carton's code brings its pieces, priced at the piece's cost: a carton received as one
    // piece would understate the stock and the supplier's bill. A scale label's weight is what
    // one sold piece weighed, not what arrived: it adds one unit.
    if (const auto scanned = _shop.catalog->scan(_search->text())) {
        add(scanned->product, scanned->weighed ? 1000 : scanned->qty);
        return;
    }
    if (!_suggestions.isEmpty()) add(_suggestions.first());
}

int NewPurchase::indexOf(const QWidget* card) const {
    for (int i = 0; i < _lines.size(); ++i)
        if (_lines[i].card == card) return i;
    return -1;
}

void NewPurchase::add(const data::Product& product, qint64 qty) {
    for (Line& l : _lines) {
        if (l.product.id != product.id) continue;
        l.qty += qty;
        l.qtyField->setText(core::fmtQty(l.qty));
        _search->clear();
        return;
    }
    Line line{product, qty, product.cost, 0};
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* name = new QLabel(product.name, body);
    name->setObjectName(QStringLiteral("lineName"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    name->setWordWrap(true);
    row->addWidget(name, 1);
    line.qtyField = new QLineEdit(core::fmtQty(line.qty), body);
    line.qtyField->setObjectName(QStringLiteral("lineQty"));
    line.qtyField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line.qtyField->setLayoutDirection(Qt::LeftToRight);
    // Fields of one width on every line: the name alone takes what is left, so the columns of
    // all lines stand one under the other whatever the names.
    QWidget* qtyBox = labelledField(QStringLiteral("الكمية"), line.qtyField, body);
    qtyBox->setFixedWidth(kLineFieldWidth);
    row->addWidget(qtyBox);
    line.costField = new QLineEdit(unitCostText(line.unitCost), body);
    line.costField->setObjectName(QStringLiteral("lineCost"));
    // A money field's characters only: no minus sign, typed or pasted, makes a cost below zero.
    line.costField->setValidator(new MoneyCharsValidator(false, line.costField));
    line.costField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line.costField->setLayoutDirection(Qt::LeftToRight);
    QWidget* costBox = labelledField(QStringLiteral("تكلفة الوحدة"), line.costField, body);
    costBox->setFixedWidth(kLineFieldWidth);
    row->addWidget(costBox);
    if (_shop.settings.expiryEnabled()) {
        // Every line keeps the expiry's column, of one width whatever it says ("صلاحية" or a
        // date), so the amounts and fields of all lines stand in one column.
        auto* slot = new QWidget(body);
        slot->setObjectName(QStringLiteral("lineExpirySlot"));
        slot->setFixedWidth(expirySlotWidth(body));
        auto* slotRow = new QHBoxLayout(slot);
        slotRow->setContentsMargins(0, 0, 0, 0);
        if (product.trackExpiry) {
            line.expiryButton = new QPushButton(i18n::tr(QStringLiteral("صلاحية")), slot);
            line.expiryButton->setObjectName(QStringLiteral("lineExpiry"));
            slotRow->addWidget(line.expiryButton);
        }
        row->addWidget(slot);
    }
    line.amount = new QLabel(body);
    line.amount->setObjectName(QStringLiteral("lineAmount"));
    line.amount->setStyleSheet(QStringLiteral("font-weight: 800;"));
    // Wide enough for seven-figure amounts, and of one width, so lines keep one column.
    line.amount->ensurePolished();
    line.amount->setFixedWidth(line.amount->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000.00")) + 8);
    line.amount->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    row->addWidget(line.amount);
    auto* remove = new QToolButton(body);
    remove->setObjectName(QStringLiteral("lineRemove"));
    remove->setText(QStringLiteral("✕"));
    remove->setAutoRaise(true);
    remove->setStyleSheet(themed(QStringLiteral("color: {danger}; font-weight: 800;")));
    trToolTip(remove, QStringLiteral("حذف"));
    row->addWidget(remove);
    line.card = new TovraCard(body, 12);
    line.card->setObjectName(QStringLiteral("purchaseLine"));
    QWidget* card = line.card;

    // Each field changes only its own line's figures and the total: the line is not made again,
    // so the cursor and what was typed stay where they are.
    connect(line.qtyField, &QLineEdit::textChanged, this, [this, card](const QString& text) {
        const int i = indexOf(card);
        if (i < 0) return;
        _lines[i].qty = core::parseQty(text.trimmed()).value_or(0);
        refreshTotal();
    });
    connect(line.costField, &QLineEdit::textChanged, this, [this, card](const QString& text) {
        const int i = indexOf(card);
        if (i < 0) return;
        _lines[i].unitCost = core::parseMoney(text.trimmed()).value_or(0);
        refreshTotal();
    });
    if (line.expiryButton)
        connect(line.expiryButton, &QPushButton::clicked, this, [this, card] {
            const int i = indexOf(card);
            if (i >= 0) runGuarded(pickExpiry(i));
        });
    connect(remove, &QToolButton::clicked, this, [this, card] { removeLine(card); });

    _lines.append(line);
    _linesBox->insertWidget(_linesBox->count() - 1, card);
    _empty->hide();
    _search->clear();
    refreshTotal();
}

QCoro::Task<> NewPurchase::pickExpiry(int i) {
    if (i < 0 || i >= _lines.size()) co_return;
    QPointer<NewPurchase> self(this);
    QWidget* card = _lines[i].card;
    const QDate today = localToday();
    // Named before the wait: GCC 12 destroys an aggregate made in a co_await's arguments twice.
    const DatePickerOptions options{
        .initial = today.addDays(90), .first = today, .last = today.addDays(3650)};
    const auto picked = co_await pickDate(this, options);
    if (!picked || !self) co_return;
    const int at = indexOf(card);  // the line may have gone meanwhile
    if (at < 0) co_return;
    _lines[at].expiry = *picked;
    _lines[at].expiryButton->setText(core::fmtDate(core::localDateTime(*picked)));
}

void NewPurchase::removeLine(QWidget* card) {
    const int i = indexOf(card);
    if (i < 0) return;
    _lines.removeAt(i);
    card->hide();
    card->deleteLater();
    _empty->setVisible(_lines.isEmpty());
    refreshTotal();
}

void NewPurchase::refreshTotal() {
    // A line beyond what the fields hold shows no amount; saving says why.
    const QList<data::PurchaseLine> lines = purchaseLines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString amount = QStringLiteral("—");
        try {
            amount = core::fmtMoney(services::purchaseLineAmount(lines[i]));
        } catch (const services::EngineError&) {
        }
        _lines[i].amount->setText(amount);
    }
    const std::optional<qint64> sum = total();
    _total->setText(trf(QStringLiteral("الإجمالي: {0}"), {sum ? core::fmtMoney(*sum) : QStringLiteral("—")}));
    _saveButton->setEnabled(!_lines.isEmpty() && !_saving);
}

QCoro::Task<> NewPurchase::save() {
    if (_lines.isEmpty() || _saving) co_return;
    QPointer<NewPurchase> self(this);
    // A quantity, a unit cost or an amount paid that does not read is said, naming its field (a
    // line's with its product), and nothing is booked: it is never taken as nothing.
    for (const Line& l : std::as_const(_lines))
        for (const auto& [field, reader, label] :
             {std::tuple{l.qtyField, core::Reader::Qty, QStringLiteral("الكمية")},
              std::tuple{l.costField, core::Reader::Money, QStringLiteral("تكلفة الوحدة")}})
            if (const core::FieldFigure read = core::readField(
                    reader, field->text(), l.product.name + QStringLiteral(" — ") + i18n::tr(label));
                !read.refusal.isEmpty()) {
                toast(this, read.refusal, true);
                field->setFocus();
                co_return;
            }
    const core::FieldFigure paidRead =
        core::readField(core::Reader::Money, _paid->text(), i18n::tr(QStringLiteral("المدفوع الآن")));
    if (!paidRead.refusal.isEmpty()) {
        toast(this, paidRead.refusal, true);
        _paid->setFocus();
        co_return;
    }
    const qint64 paid = paidRead.value;
    const bool fromDrawer = _drawer->isChecked();
    const QList<data::PurchaseLine> lines = purchaseLines();
    _saving = true;
    refreshTotal();
    const auto done = [&] {
        if (!self) return;
        _saving = false;
        refreshTotal();
    };
    // What the engine would refuse is refused before a shift is asked for, so a receipt paid
    // above its total does not leave a shift opened for nothing.
    try {
        services::checkPurchase(lines, paid);
    } catch (const services::EngineError& e) {
        done();
        toast(this, e.message(), true);
        co_return;
    }
    // A barcode or a price typed into a quantity field would book stock nobody received.
    if (const std::optional<data::PurchaseLine> odd = services::implausibleLine(lines)) {
        const QString title = i18n::tr(QStringLiteral("كمية كبيرة"));
        const QString body = trf(QStringLiteral("كمية «{0}» {1}. متأكد إنها الكمية اللي استلمتها؟"),
                                 {odd->name, core::fmtQty(odd->qty)});
        const bool sure = co_await confirmDialog(this, title, body, i18n::tr(QStringLiteral("أيوه، احفظ")));
        if (!self) co_return;
        if (!sure) {
            done();
            co_return;
        }
    }
    std::optional<data::Shift> shift;
    if (paid > 0 && fromDrawer) {
        shift = co_await _shift.ensureOpen(this);
        if (!self) co_return;
        if (!shift) {
            done();
            co_return;
        }
    }
    std::optional<data::Purchase> purchase;
    std::optional<PostingFailure> failure;
    try {
        purchase = _shop.engine.receivePurchase(_shop.session.current(), lines, paid, fromDrawer, shift, _supplier,
                                                QString());
    } catch (const std::exception& e) {
        failure = postingFailure(e);
    }
    if (failure) {
        done();
        toast(failure->stored ? window() : this, failure->message, true);
        // Stored, completing by itself: the page closes so the receipt is not entered twice.
        if (failure->stored) leave();
        co_return;
    }
    if (_shop.print) {
        const QString kind = QStringLiteral("purchase");
        co_await _shop.print->printDoc(kind, _shop.print->docs().purchaseNote(*purchase));
    }
    if (!self) co_return;
    done();
    emit saved(*purchase);
    leave();
}

void NewPurchase::leave() {
    emit finished();
    if (PushedPages* stack = PushedPages::of(this)) stack->close(this);
}

}  // namespace ui
