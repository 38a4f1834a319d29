// Code entry of the checkout: the code field and its buttons, the live name search and its
// list, the scanner-burst detector, resolving a submitted code, and the one road by which a
// product joins the cart.
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "services/app_settings.h"
#include "services/beep.h"
#include "services/cart_state.h"
#include "services/catalog.h"
#include "services/checkout/checkout.h"
#include "services/checkout/code_grammar.h"
#include "ui/checkout/discard_later.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/weight_dialog.h"
#include "ui/guarded.h"
#include "ui/shell/shop_context.h"
#include "ui/theme.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

constexpr int kListRows = 20;

// One row of the live search list: name and stock over the price; a tap adds the product.
class ResultRow final : public QFrame {
  public:
    ResultRow(const data::Product& p, qint64 level, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), _onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("resultRow"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto* name = new QLabel(p.name, this);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* sub = new QLabel(trf(QStringLiteral("{0}مخزون {1}"),
                                   {p.barcode.isEmpty() ? QString() : p.barcode + QStringLiteral(" · "),
                                    core::fmtQty(level, p.weighted)}),
                               this);
        sub->setTextFormat(Qt::PlainText);
        sub->setStyleSheet(themed(QStringLiteral("color: {muted}; font-size: 12px;")));
        texts->addWidget(name);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* price = new QLabel(core::fmtMoney(p.price), this);
        price->setStyleSheet(QStringLiteral("font-weight: 700;"));
        row->addWidget(price);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && _onTap) _onTap();
    }

  private:
    std::function<void()> _onTap;
};

QString badQtyText() {
    return i18n::tr(QStringLiteral("الكمية مش صحيحة — اكتب كمية أكبر من صفر"));
}

}  // namespace

void PosScreen::buildSearchBar(QVBoxLayout* into) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("codeField"));
    _search->setPlaceholderText(
        i18n::tr(QStringLiteral("امسح الباركود أو اكتب اسم الصنف  (مثال: 3*باركود)")));
    _search->setMinimumHeight(46);
    _search->setStyleSheet(QStringLiteral("font-size: 16px;"));
    _clearText = new QPushButton(style()->standardIcon(QStyle::SP_LineEditClearButton), QString(), this);
    _clearText->setObjectName(QStringLiteral("clearCode"));
    _clearText->setAutoDefault(false);
    _clearText->setFocusPolicy(Qt::NoFocus);
    setButtonKind(_clearText, QStringLiteral("text"));
    _clearText->hide();
    auto* add = new QPushButton(i18n::tr(QStringLiteral("إضافة")), this);
    add->setObjectName(QStringLiteral("addCode"));
    add->setToolTip(i18n::tr(QStringLiteral("إضافة الباركود (Enter)")));
    add->setMinimumHeight(46);
    add->setAutoDefault(false);
    add->setFocusPolicy(Qt::NoFocus);
    setButtonKind(add, QStringLiteral("filled"));
    row->addWidget(_search, 1);
    row->addWidget(_clearText);
    row->addWidget(add);
    into->addLayout(row);

    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) { onEdited(text); });
    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { _clearText->setVisible(!text.isEmpty()); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { runGuarded(_submit(_search->text())); });
    connect(_clearText, &QPushButton::clicked, this, [this] {
        _search->clear();
        _results.reset();
        rebuildResults();
        scheduleCatalog();
        focusCode();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        if (_search->text().trimmed().isEmpty())
            focusCode();
        else
            runGuarded(_submit(_search->text()));
    });
}

void PosScreen::onEdited(const QString& text) {
    _scanTimer.stop();
    if (_burst.edit(text)) {
        _scanText = text;
        _scanTimer.start();
    }
    // While a scanner's burst is arriving, the name search waits for its end: every keystroke
    // of it would search the whole catalogue for a text about to be submitted. Typing by hand
    // keeps its live search.
    if (_burst.burstLikely(text)) {
        _searchTimer.start();
        return;
    }
    _searchTimer.stop();
    searchNow(text);
}

void PosScreen::searchNow(const QString& text) {
    const services::Catalog& catalog = _catalog;
    const QString t = text.trimmed();
    std::optional<QList<data::Product>> before = std::move(_results);
    if (t.size() >= 2 && !catalog.scan(t))
        _results = catalog.search(t);
    else
        _results.reset();
    // The same products as before (a scanner's digits narrowing a search that still finds the
    // same first products): the list and the grid already show them.
    const auto ids = [](const std::optional<QList<data::Product>>& list) {
        QStringList out;
        if (list)
            for (const data::Product& p : *list) out.append(p.id);
        return out;
    };
    if (before.has_value() != _results.has_value() || ids(before) != ids(_results)) {
        // At the next turn of the event loop: only the list of the last text is ever seen.
        scheduleResults();
        scheduleCatalog();
    }
}

void PosScreen::scheduleResults() {
    if (_resultsDirty) return;
    _resultsDirty = true;
    QTimer::singleShot(0, this, [this] {
        if (_resultsDirty) rebuildResults();
    });
}

void PosScreen::rebuildResults() {
    _resultsDirty = false;
    if (!_results || _results->isEmpty()) {
        for (const ShownRow& r : std::as_const(_resultRows)) discardLater(r.widget);
        _resultRows.clear();
        _resultsBox->hide();
        return;
    }
    if (!_resultsList) {
        auto* scroll = new QScrollArea(_resultsBox);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setMaximumHeight(230);
        _resultsList = new QWidget(scroll);
        auto* col = new QVBoxLayout(_resultsList);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addStretch();
        scroll->setWidget(_resultsList);
        _resultsBox->layout()->addWidget(scroll);
    }
    // Rows are kept while what they show is unchanged: every keystroke of a scanner's burst
    // searches again, and the first rows by name are mostly the same products each time.
    const services::Catalog& catalog = _catalog;
    auto* col = static_cast<QVBoxLayout*>(_resultsList->layout());
    while (QLayoutItem* item = col->takeAt(0)) delete item;
    QHash<QString, ShownRow> next;
    const qsizetype n = qMin<qsizetype>(_results->size(), kListRows);
    for (qsizetype i = 0; i < n; ++i) {
        const data::Product& p = (*_results)[i];
        const qint64 level = catalog.levelOf(p.id);
        const QString sig =
            QStringLiteral("%1|%2|%3|%4|%5").arg(p.name, p.barcode).arg(level).arg(p.price).arg(p.weighted);
        const auto old = _resultRows.constFind(p.id);
        QWidget* row = old != _resultRows.cend() && old->sig == sig ? old->widget.data() : nullptr;
        if (!row) {
            const QString id = p.id;
            row = new ResultRow(
                p, level,
                [this, id, fallback = p] {
                    // The product as the catalogue holds it at the tap: the row may be older.
                    const data::Product* now = _catalog.products().find(id);
                    const data::Product product = now ? *now : fallback;
                    _search->clear();
                    _results.reset();
                    rebuildResults();
                    scheduleCatalog();
                    runGuarded([](QPointer<PosScreen> self, data::Product chosen) -> QCoro::Task<> {
                        co_await self->_addProduct(chosen);
                        if (self) self->focusCode();
                    }(this, product));
                },
                _resultsList);
        }
        next.insert(p.id, ShownRow{sig, row});
        col->addWidget(row);
        row->show();
    }
    col->addStretch();
    for (auto it = _resultRows.cbegin(); it != _resultRows.cend(); ++it) {
        const auto kept = next.constFind(it.key());
        if (kept == next.cend() || kept->widget != it->widget) discardLater(it->widget);
    }
    _resultRows = next;
    _resultsBox->show();
}

QCoro::Task<> PosScreen::_submit(QString text) {
    QPointer<PosScreen> self = this;
    const QString t = text.trimmed();
    if (t.isEmpty()) co_return;
    services::Catalog& catalog = _catalog;
    const services::CodeParts entry = services::splitCode(t);
    auto refuse = [this](const QString& message) {
        _checkout.beep(false);
        toast(this, message, true);
        _search->selectAll();
    };
    auto accept = [this] {
        _checkout.beep(true);
        _scanTimer.stop();
        _searchTimer.stop();
        _search->clear();
        if (_results) {
            _results.reset();
            rebuildResults();
            scheduleCatalog();
        }
    };
    auto zeroPrice = [] { return i18n::tr(QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف")); };

    if (entry.badQty) {
        refuse(badQtyText());
    } else if (const auto scan = catalog.scan(entry.code)) {
        const services::ScanQty q = services::qtyForScan(*scan, entry.qty);
        // A product the counter cannot sell is refused before the accepting beep.
        if (scan->product.price <= 0)
            refuse(zeroPrice());
        else if (q.tooLarge)
            refuse(badQtyText());
        else {
            accept();
            co_await _addProduct(scan->product, q.qty);
        }
    } else {
        const QList<data::Product> found = catalog.search(entry.code);
        if (found.size() == 1) {
            const data::Product p = found.first();
            if (p.price <= 0) {
                refuse(zeroPrice());
            } else {
                accept();
                co_await _addProduct(p, p.weighted ? std::nullopt : std::optional<qint64>(entry.qty));
            }
        } else if (found.size() > 1) {
            _results = found;
            rebuildResults();
            scheduleCatalog();
            toast(this, trf(QStringLiteral("{0} صنف — اختار من القايمة"), {found.size()}));
        } else {
            refuse(i18n::tr(QStringLiteral("مش لاقي صنف بالكود/الاسم ده")));
        }
    }
    if (self) self->focusCode();
}

QCoro::Task<> PosScreen::_addProduct(data::Product product, std::optional<qint64> qty) {
    QPointer<PosScreen> self = this;
    QWidget* context = this;
    if (product.price <= 0) {
        toast(context, i18n::tr(QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف")), true);
        co_return;
    }
    qint64 quantity = qty.value_or(1000);
    if (!qty && product.weighted) {
        const auto weight = co_await askWeight(context, product);
        if (!weight || !self) co_return;
        quantity = *weight;
    }
    const services::AddResult added = _checkout.add(product, quantity);
    if (added.kind == services::AddResult::ZeroPrice)
        toast(context, i18n::tr(QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف")), true);
    else if (added.kind == services::AddResult::BadQty)
        toast(context, badQtyText(), true);
    else if (added.stockShort)
        toast(context, trf(QStringLiteral("المخزون مش كفاية: {0}"), {product.name}), true);
}

}  // namespace ui
