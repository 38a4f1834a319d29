#include "ui/invoices/smart_return.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/digits.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "platform/clock.h"
#include "services/back_office/invoice_lookup.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/pricing/return_plan.h"
#include "services/settings/app_settings.h"
#include "ui/scanner/code_field.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/invoices/invoice_actor.h"
#include "ui/invoices/invoice_icons.h"
#include "ui/invoices/return_dialog.h"
#include "ui/products/product_icons.h"
#include "ui/scanner/scan_guard.h"
#include "ui/scanner/scan_left_code.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

const QColor kSmartReturnAmber{0xD9, 0x77, 0x06};

}  // namespace

SmartReturnDialog::SmartReturnDialog(ShopContext& shop, data::Shift shift, QWidget* parent)
    : QDialog(parent), _shop(shop), _shift(std::move(shift)) {
    setObjectName(QStringLiteral("smartReturn"));
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("مرتجع  (F8)")));
    setFixedWidth(560);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 14);
    col->setSpacing(10);

    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(returnIcon(kSmartReturnAmber, 26).pixmap(26, 26));
    auto* title = new QLabel(i18n::tr(QStringLiteral("مرتجع  (F8)")), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 900;"));
    head->addWidget(icon);
    head->addWidget(title, 1);
    col->addLayout(head);
    auto* hint = new QLabel(i18n::tr(QStringLiteral("امسح باركود الفاتورة (أو اكتب رقمها) — ولو العميل مش معاه الفاتورة امسح باركود الصنف نفسه.")),
                            this);
    hint->setWordWrap(true);
    hint->setProperty("tone", QStringLiteral("muted"));
    col->addWidget(hint);

    auto* row = new QHBoxLayout();
    _field = new QLineEdit(this);
    takesCodes(_field);
    _field->setObjectName(QStringLiteral("returnQuery"));
    _field->setLayoutDirection(Qt::LeftToRight);
    _field->setPlaceholderText(i18n::tr(QStringLiteral("رقم الفاتورة أو باركود/اسم الصنف")));
    _field->addAction(scanIcon(TovraTheme::current().colors.primary), QLineEdit::LeadingPosition);
    _field->setMinimumHeight(50);
    _search = new QPushButton(searchIcon(Qt::white), i18n::tr(QStringLiteral("بحث")), this);
    _search->setObjectName(QStringLiteral("searchButton"));
    _search->setAutoDefault(false);
    _search->setFixedHeight(50);
    setButtonKind(_search, QStringLiteral("filled"));
    row->addWidget(_field, 1);
    row->addWidget(_search);
    col->addLayout(row);
    connect(_field, &QLineEdit::returnPressed, this, [this] { runGuarded(go()); });
    connect(_search, &QPushButton::clicked, this, [this] { runGuarded(go()); });

    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("searchProgress"));
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _progress->hide();
    col->addWidget(_progress);
    _messageLabel = new QLabel(this);
    _messageLabel->setObjectName(QStringLiteral("returnMessage"));
    _messageLabel->setWordWrap(true);
    _messageLabel->setTextFormat(Qt::PlainText);
    _messageLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(kSmartReturnAmber.name()));
    _messageLabel->hide();
    col->addWidget(_messageLabel);
    _results = new QWidget(this);
    _resultsLayout = new QVBoxLayout(_results);
    _resultsLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_results);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* close = new QPushButton(i18n::tr(QStringLiteral("إغلاق (Esc)")), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    setButtonKind(close, QStringLiteral("text"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    col->addLayout(actions);
    // The receipt's code, or a product's, is scanned in; the next scan replaces the code a scan
    // left.
    scanGuard(this);
    new ScanLeftCode(_field);
    _field->setFocus();
}

void SmartReturnDialog::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the search field; a dialog's default button must not answer it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SmartReturnDialog::setBusy(bool busy) {
    _busy = busy;
    _search->setEnabled(!busy);
    _progress->setVisible(busy);
}

QCoro::Task<> SmartReturnDialog::go() {
    if (_busy || _returnOpen) co_return;
    const QString query = core::toWesternDigits(_field->text().trimmed());
    if (query.isEmpty()) co_return;
    setBusy(true);
    _message.clear();
    _product.reset();
    _matches.clear();
    showResults();
    const std::optional<data::Sale> sale = search(query);
    if (sale) {
        co_await openSale(*sale, {});
        co_return;
    }
    setBusy(false);
    showResults();
}

std::optional<data::Sale> SmartReturnDialog::search(const QString& query) {
    try {
        const std::optional<data::Sale> sale = services::findInvoice(_shop.engine, query);
        if (sale && sale->kind != u"return") {
            if (sale->status != u"void") return sale;
            _message = trf(QStringLiteral("الفاتورة {0} ملغية — مفيش مرتجع عليها"), {sale->no});
            return std::nullopt;
        }
        std::optional<data::Product> product;
        if (_shop.catalog) {
            if (const std::optional<services::ScanResult> scanned = _shop.catalog->scan(query))
                product = scanned->product;
            else if (query.size() >= 2)
                if (const QList<data::Product> found = _shop.catalog->search(query, {}, 1); !found.isEmpty())
                    product = found.first();
        }
        if (!product) {
            _message = i18n::tr(QStringLiteral("مالقيناش فاتورة ولا صنف بالرقم ده"));
            return std::nullopt;
        }
        const qint64 now = platform::Clock::instance().nowMs();
        const qint64 from = now - qint64(kDays) * 24 * 3600 * 1000;
        QList<data::Sale> matches;
        for (const data::Sale& s : _shop.engine.salesBetween(from, now, false)) {
            if (s.kind == u"return") continue;
            const bool holds = std::any_of(s.lines.begin(), s.lines.end(),
                                           [&](const data::SaleLine& l) { return l.productId == product->id; });
            if (!holds) continue;
            matches.append(s);
            if (matches.size() >= kMaxMatches) break;
        }
        _product = product;
        _matches = matches;
        if (matches.isEmpty())
            _message = trf(QStringLiteral("الصنف «{0}» مااتباعش في آخر {1} يوم"), {product->name, QString::number(kDays)});
    } catch (const std::exception& e) {
        _message = services::errorSentence(e);
    }
    return std::nullopt;
}

void SmartReturnDialog::showResults() {
    _messageLabel->setText(_message);
    _messageLabel->setVisible(!_message.isEmpty());
    while (QLayoutItem* item = _resultsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _list = nullptr;
    if (!_product) {
        fitHeight();
        return;
    }
    const data::Product product = *_product;
    if (!_matches.isEmpty()) {
        auto* heading = new QLabel(trf(QStringLiteral("فواتير فيها «{0}» — اختار فاتورة العميل:"), {product.name}), _results);
        heading->setStyleSheet(QStringLiteral("font-weight: 800;"));
        heading->setWordWrap(true);
        _resultsLayout->addWidget(heading);
        auto* list = new QWidget();
        auto* cards = new QVBoxLayout(list);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(6);
        for (int i = 0; i < _matches.size(); ++i) {
            const data::Sale& s = _matches[i];
            auto* body = new QWidget();
            auto* h = new QHBoxLayout(body);
            h->setContentsMargins(0, 0, 0, 0);
            auto* icon = new QLabel(body);
            icon->setPixmap(receiptIcon(TovraTheme::current().colors.primary, 22).pixmap(22, 22));
            h->addWidget(icon);
            auto* text = new QVBoxLayout();
            text->setSpacing(0);
            auto* title = new QLabel(trf(QStringLiteral("فاتورة {0}"), {QStringLiteral("\u2066") + s.no + QStringLiteral("\u2069")}), body);
            title->setStyleSheet(QStringLiteral("font-weight: 800;"));
            // Each part isolated: two Arabic names side by side in an English line would
            // otherwise run together and read customer before cashier. The leading mark keeps
            // the line in the screen's direction, as nothing outside the parts says it.
            const QString meta = (i18n::isArabic() ? QStringLiteral("\u200F") : QStringLiteral("\u200E")) +
                                 core::isolatedLine({core::fmtDateTimeMs(s.ts), s.cashierName,
                                                     s.customerId.isEmpty() ? QString() : s.customerName});
            auto* sub = new QLabel(meta, body);
            sub->setProperty("tone", QStringLiteral("muted"));
            // Long names give way to the quantity at the end rather than widen the list.
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            text->addWidget(title);
            text->addWidget(sub);
            h->addLayout(text, 1);
            for (const data::SaleLine& l : s.lines) {
                if (l.productId != product.id) continue;
                auto* amount = new QLabel(QStringLiteral("\u2066") + core::fmtQty(l.qty, l.weighted) +
                                              QStringLiteral(" × ") + core::fmtMoney(l.unitPrice) + QStringLiteral("\u2069"),
                                          body);
                amount->setStyleSheet(QStringLiteral("font-weight: 800;"));
                h->addWidget(amount);
                break;
            }
            auto* card = new TovraCard(body, 10, [this, s, pid = product.id] { runGuarded(openSale(s, pid)); }, list);
            card->setObjectName(QStringLiteral("match%1").arg(i));
            cards->addWidget(card);
        }
        auto* scroll = new QScrollArea(_results);
        scroll->setObjectName(QStringLiteral("matches"));
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(qMin(kListHeight, int(_matches.size()) * kCardHeight));
        _resultsLayout->addWidget(scroll);
        _list = scroll;
    }
    // A link that wraps: the product's name can make the sentence longer than the dialog.
    const QString sentence = trf(QStringLiteral("العميل مش معاه فاتورة — مرتجع «{0}» بالسعر الحالي (بموافقة مدير)"),
                                 {product.name});
    auto* withoutRow = new QWidget(_results);
    auto* withoutLayout = new QHBoxLayout(withoutRow);
    withoutLayout->setContentsMargins(0, 0, 0, 0);
    auto* withoutIcon = new QLabel(withoutRow);
    withoutIcon->setPixmap(receiptIcon(kSmartReturnAmber, 20).pixmap(20, 20));
    withoutLayout->addWidget(withoutIcon, 0, Qt::AlignTop);
    auto* without = new QLabel(QStringLiteral("<a href=\"#\" style=\"color: %1; text-decoration: none;\">%2</a>")
                                   .arg(TovraTheme::current().colors.primary.name(), sentence.toHtmlEscaped()),
                               withoutRow);
    withoutLayout->addWidget(without, 1);
    without->setObjectName(QStringLiteral("noInvoiceButton"));
    without->setTextFormat(Qt::RichText);
    without->setWordWrap(true);
    without->setCursor(Qt::PointingHandCursor);
    without->setStyleSheet(QStringLiteral("font-weight: 700; padding: 6px 0;"));
    connect(without, &QLabel::linkActivated, this, [this] { runGuarded(noInvoice()); });
    _resultsLayout->addWidget(withoutRow);
    fitHeight();
}

void SmartReturnDialog::fitHeight() {
    // What was just added shows on the next turn of the event loop, and a layout leaves out what
    // is still to show: shown now, it counts.
    for (int i = 0; i < _resultsLayout->count(); ++i)
        if (QWidget* w = _resultsLayout->itemAt(i)->widget()) w->show();
    // A dialog sized by its layout takes the least height of a wrapped line, not the height it
    // wraps to at the dialog's width: a link wrapped onto two lines was laid over the last card.
    // The height is worked out at the dialog's own width instead, and held within the window it
    // opens over (else the screen), under a title bar: the invoices' list gives way and scrolls.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const int room = (over ? over->height() : screen()->availableGeometry().height()) - kWindowFrame;
    const auto needed = [this] {
        // Worked out afresh: the dialog's layout keeps the results' last sizes until told.
        _resultsLayout->invalidate();
        _results->updateGeometry();
        layout()->activate();
        const int h = layout()->totalHeightForWidth(width());
        return h > 0 ? h : layout()->totalSizeHint().height();
    };
    int height = needed();
    if (_list && height > room) {
        _list->setFixedHeight(qMax(kCardHeight, _list->height() - (height - room)));
        height = needed();
    }
    setFixedHeight(height);
    // Placed when it was shown, at its first small height, it grows downwards: kept centred
    // over the window, it never runs past the window's foot with its close key.
    if (over && isVisible()) {
        const QRect area = over->frameGeometry();
        const int frame = frameGeometry().height() - geometry().height();
        move(pos().x(), area.top() + qMax(0, (area.height() - height - frame) / 2));
    }
}

QCoro::Task<> SmartReturnDialog::openSale(data::Sale sale, QString productId) {
    if (_returnOpen) co_return;
    _returnOpen = true;
    QPointer<SmartReturnDialog> self(this);
    services::SaleReturns returned;
    try {
        returned = _shop.engine.returnsOf(sale);
    } catch (const std::exception& e) {
        _message = services::errorSentence(e);
        setBusy(false);
        _returnOpen = false;
        showResults();
        co_return;
    }
    setBusy(false);
    const std::optional<PostedReturn> posted =
        co_await showReturnDialog(this, _shop, sale, returned, _shift, productId);
    if (!self) co_return;
    _returnOpen = false;
    if (posted) {
        finish(*posted);
        co_return;
    }
    // Back from a cancelled return the keyboard is this dialog's again, whether or not the window
    // system hands it back: Esc closes it and the next scan lands in the field.
    takeKeyboard();
}

void SmartReturnDialog::takeKeyboard() {
    activateWindow();
    _field->setFocus();
    _field->selectAll();
}

QCoro::Task<> SmartReturnDialog::noInvoice() {
    if (!_product || _returnOpen) co_return;
    const data::Product product = *_product;
    QPointer<SmartReturnDialog> self(this);
    // Texts made before each wait: GCC cannot keep a literal's array inside an awaited call.
    const QString permission = services::perm::kVoidSale;
    const QString title = trf(QStringLiteral("كمية «{0}» المرتجعة"), {product.name});
    // The quantity before the approval: the supervisor approves the goods and the money named.
    const std::optional<qint64> qty = co_await promptQty(this, title, 1000);
    if (!self || !qty) co_return;
    const bool inclusive = _shop.settings.pricesIncludeTax();
    const data::SaleLine line = services::ReturnPlan::lineWithoutInvoice(product, *qty, inclusive);
    if (const QString refused = services::ReturnPlan::refusalWithoutInvoice({line}, inclusive);
        !refused.isEmpty()) {
        _message = refused;
        showResults();
        co_return;
    }
    // What the customer paid for it: the price, and the tax on top when prices exclude it.
    const qint64 refund = services::ReturnPlan::refundOf({line}, inclusive);
    const QString why = trf(QStringLiteral("مرتجع بدون فاتورة — {0} من «{1}» بـ {2}"),
                            {core::fmtQty(*qty, product.weighted), product.name, core::fmtMoney(refund)});
    const std::optional<data::AppUser> approver = co_await askApproval(this, _shop.session, permission, why);
    if (!self || !approver) co_return;
    const QString note = trf(QStringLiteral("مرتجع بدون فاتورة — موافقة {0}"), {approver->name});
    // Also one stored whose stock and drawer complete by themselves: the dialog closes with it, so
    // the same goods cannot be refunded again, and its receipt prints.
    const ReturnPosting answer = postReturn([&] {
        return _shop.engine.commitReturn(actorOf(_shop), {line},
                                         {data::Payment{QStringLiteral("cash"), refund, {}}}, _shift, note);
    });
    if (answer.posted) {
        finish(*answer.posted);
    } else if (answer.failure->stored) {
        toast(parentWidget() ? parentWidget() : this, answer.failure->message, true);
        reject();
    } else {
        _message = answer.failure->message;
        showResults();
    }
}

void SmartReturnDialog::finish(PostedReturn posted) {
    _posted = std::move(posted.sale);
    _waiting = std::move(posted.waiting);
    accept();
}

QCoro::Task<> startSmartReturn(QWidget* context, ShopContext& shop, ShiftState& shiftState) {
    QPointer<QWidget> guard = context;
    const QString permission = services::perm::kRefund;
    const QString why = i18n::tr(QStringLiteral("مرتجع"));
    const std::optional<data::AppUser> approver = co_await askApproval(context, shop.session, permission, why);
    if (!guard || !approver) co_return;
    const std::optional<data::Shift> shift = co_await shiftState.ensureOpen(context);
    if (!guard || !shift) co_return;
    auto* dialog = new SmartReturnDialog(shop, *shift, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is taken as the dialog finishes; deleted without finishing, it answers none.
    auto answer = std::make_shared<std::optional<PostedReturn>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer] {
        if (dialog->posted()) *answer = PostedReturn{*dialog->posted(), dialog->waiting()};
    });
    dialog->open();
    co_await waitForDialog(dialog, context);
    if (!guard || !*answer) co_return;
    const PostedReturn posted = **answer;
    const QString done = trf(QStringLiteral("تم المرتجع — {0} للعميل"), {core::fmtMoney(posted.sale.total)});
    co_await announceReturn(context, shop, posted, done);
}

}  // namespace ui
