/*
 * Shows every promotion as a card in a list sorted by name, each with a description, an optional
 * date line and a live or stopped pill, under a button for a new one. The page is built only by
 * rebuild(), handed to the StalePage follower: catalogue changes poke it and a language change
 * asks it to refresh now. Tapping a card or the new button opens editPromo with this screen's day
 * picker.
 */
#include "ui/promos/promos_screen.h"

#include "core/i18n.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

using i18n::tr;

// The target comes first: a product wins over a category, a missing product shows a dash, a
// missing category an empty name, and with neither the target stays empty. Any type not matched
// below, the invoice threshold included, falls through to the threshold sentence.
QString promoDescription(const services::Catalog& catalog, const data::Promo& p) {
    QString target;
    if (!p.productId.isEmpty()) {
        const data::Product* product = catalog.products().find(p.productId);
        target = product ? product->name : QStringLiteral("—");
    } else if (!p.categoryId.isEmpty()) {
        const data::Category* category = catalog.categories().find(p.categoryId);
        target = i18n::trf(QStringLiteral("تصنيف {0}"), {category ? category->name : QString()});
    }
    if (p.type == QStringLiteral("percent_off"))
        return i18n::trf(QStringLiteral("{0} على {1}"), {core::fmtBps(p.value), target});
    if (p.type == QStringLiteral("amount_off"))
        return i18n::trf(QStringLiteral("خصم {0} على كل وحدة من {1}"), {core::fmtMoney(p.value), target});
    if (p.type == QStringLiteral("fixed_price"))
        return i18n::trf(QStringLiteral("{0} بسعر {1}"), {target, core::fmtMoney(p.value)});
    if (p.type == QStringLiteral("buy_x_get_y")) {
        // A share of 10000 hundredths or more, that is 100 %, reads as free; below it the share is
        // shown through fmtBps.
        const QString off = p.getPct < 10000 ? i18n::trf(QStringLiteral(" بخصم {0}"), {core::fmtBps(p.getPct)})
                                             : i18n::tr(QStringLiteral(" مجاناً"));
        return i18n::trf(QStringLiteral("اشتري {0} وخد {1}{2} — {3}"),
                         {core::fmtQty(p.buyQty), core::fmtQty(p.getQty), off, target});
    }
    return i18n::trf(QStringLiteral("خصم {0} لو الفاتورة ≥ {1}"), {core::fmtBps(p.value), core::fmtMoney(p.threshold)});
}

PromosScreen::PromosScreen(services::Catalog& catalog, DayPicker pickDay, QWidget* parent)
    : QWidget(parent), _catalog(catalog), _pickDay(std::move(pickDay)) {
    setObjectName(QStringLiteral("promosScreen"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The follower is given rebuild as its way to build the page; nothing else here builds it.
    _follower = new StalePage(this, [this] { rebuild(); });
    connect(&_catalog, &services::Catalog::changed, _follower, &StalePage::poke);
    onLanguageChange(this, [this] { _follower->refreshNow(); });
}

void PromosScreen::rebuild() {
    // The previous page and all its cards are deleted and a new one is built from the catalogue's
    // current state.
    delete _body;
    _body = new QWidget(this);
    _column->addWidget(_body);
    auto* v = new QVBoxLayout(_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(12, 12, 12, 12);
    auto* add = new QPushButton(QStringLiteral("+  ") + i18n::tr(QStringLiteral("عرض جديد")), _body);
    add->setObjectName(QStringLiteral("newPromo"));
    setButtonKind(add, QStringLiteral("filled"));
    connect(add, &QPushButton::clicked, this, [this] { runGuarded(editPromo(this, _catalog, std::nullopt, _pickDay)); });
    top->addWidget(add);
    top->addStretch();
    v->addLayout(top);

    QList<data::Promo> promos;
    for (const auto& slot : _catalog.promos()) promos.append(slot.value);
    // A stable sort by name, so promotions with the same name keep the catalogue's order.
    std::stable_sort(promos.begin(), promos.end(),
                     [](const data::Promo& a, const data::Promo& b) { return a.name < b.name; });
    // Read once, so every pill on the page is judged at the same instant.
    const qint64 now = platform::Clock::instance().nowMs();
    // With no promotions the page ends with the empty state and no scroll area is built.
    if (promos.isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("مفيش عروض"), {}, _body);
        empty->setObjectName(QStringLiteral("promosEmpty"));
        v->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 0, 12, 12);
    rows->setSpacing(6);
    for (const data::Promo& p : promos) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* name = new QLabel(p.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font: 800 15px '%1';").arg(kFontFamily));
        texts->addWidget(name);
        auto* desc = new QLabel(promoDescription(_catalog, p), row);
        desc->setObjectName(QStringLiteral("promoDesc"));
        desc->setTextFormat(Qt::PlainText);
        desc->setWordWrap(true);
        setTone(desc, QStringLiteral("muted"));
        desc->setStyleSheet(QStringLiteral("font-size: 12.5pt;"));
        texts->addWidget(desc);
        // Each bound appears only when nonzero; trimmed() drops the space left over when only a
        // start is set.
        if (p.from || p.to) {
            QString dates;
            if (p.from) dates += QStringLiteral("من ") + core::fmtDate(QDateTime::fromMSecsSinceEpoch(p.from)) + QStringLiteral(" ");
            if (p.to) dates += QStringLiteral("إلى ") + core::fmtDate(QDateTime::fromMSecsSinceEpoch(p.to));
            auto* when = new QLabel(dates.trimmed(), row);
            when->setObjectName(QStringLiteral("promoDates"));
            // Its two words stay Arabic in every language: the line keeps the page's side.
            when->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                               (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
            setTone(when, QStringLiteral("muted"));
            when->setStyleSheet(QStringLiteral("font-size: 12pt;"));
            texts->addWidget(when);
        }
        h->addLayout(texts, 1);
        const bool live = p.liveAt(now);
        QWidget* status = live ? pill(i18n::tr(QStringLiteral("ساري")), colors::kGreen)
                               : pill(i18n::tr(QStringLiteral("متوقف")), colors::kGrey);
        status->setProperty("live", live);
        h->addWidget(status, 0, Qt::AlignVCenter);
        // The card captures the promotion by value, so tapping it edits the snapshot taken at this
        // rebuild.
        auto* card = new TovraCard(row, 0, [this, p] { runGuarded(editPromo(this, _catalog, p, _pickDay)); });
        card->layout()->setContentsMargins(14, 8, 14, 8);
        card->setObjectName(QStringLiteral("promoCard"));
        card->setProperty("promoId", p.id);
        rows->addWidget(card);
    }
    rows->addStretch();
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
}

}  // namespace ui
