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
#include "services/services.h"
#include "ui/checkout/code_entry.h"
#include "ui/checkout/discard_later.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/weight_dialog.h"
#include "ui/guarded.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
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
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors::kGrey.name()));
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
    const services::Catalog& catalog = *services::S().catalog;
    const QString t = text.trimmed();
    const bool hadResults = _results.has_value();
    if (t.size() >= 2 && !catalog.scan(t))
        _results = catalog.search(t);
    else
        _results.reset();
    rebuildResults();
    if (_results || hadResults) scheduleCatalog();
    _scanTimer.stop();
    if (_burst.edit(text)) {
        _scanText = text;
        _scanTimer.start();
    }
}

void PosScreen::rebuildResults() {
    QLayout* layout = _resultsBox->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    if (!_results || _results->isEmpty()) {
        _resultsBox->hide();
        return;
    }
    const services::Catalog& catalog = *services::S().catalog;
    auto* scroll = new QScrollArea(_resultsBox);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(230);
    auto* list = new QWidget(scroll);
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    const qsizetype n = qMin<qsizetype>(_results->size(), kListRows);
    for (qsizetype i = 0; i < n; ++i) {
        const data::Product p = (*_results)[i];
        col->addWidget(new ResultRow(
            p, catalog.levelOf(p.id),
            [this, p] {
                _search->clear();
                _results.reset();
                rebuildResults();
                scheduleCatalog();
                runGuarded([](QPointer<PosScreen> self, data::Product product) -> QCoro::Task<> {
                    co_await self->_addProduct(product);
                    if (self) self->focusCode();
                }(this, p));
            },
            list));
    }
    scroll->setWidget(list);
    layout->addWidget(scroll);
    _resultsBox->show();
}

QCoro::Task<> PosScreen::_submit(QString text) {
    QPointer<PosScreen> self = this;
    const QString t = text.trimmed();
    if (t.isEmpty()) co_return;
    services::Catalog& catalog = *services::S().catalog;
    const CodeEntry entry = splitCode(t);
    auto refuse = [this](const QString& message) {
        services::Beep::error();
        toast(this, message, true);
        _search->selectAll();
    };
    auto accept = [this] {
        services::Beep::ok();
        _scanTimer.stop();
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
        const ScanQty q = qtyForScan(*scan, entry.qty);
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
        if (!weight) co_return;
        quantity = *weight;
    }
    services::CartState& cart = services::posCart();
    qint64 already = 0;
    for (const services::CartLine& l : cart.lines())
        if (l.product.id == product.id) already += l.qty;
    if (quantity <= 0 || !lineFits(already, quantity, product.price)) {
        if (self) toast(context, badQtyText(), true);
        co_return;
    }
    cart.add(product, quantity);
    services::Services& s = services::S();
    // The shortfall counts everything of this product the cart now holds, not just this scan.
    if (!s.settings->allowNegativeStock() && s.catalog->levelOf(product.id) - (already + quantity) < 0 &&
        self)
        toast(context, trf(QStringLiteral("المخزون مش كفاية: {0}"), {product.name}), true);
}

}  // namespace ui
