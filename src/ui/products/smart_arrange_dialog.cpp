/*
 * Lets the user put active products into categories that services::proposeGroups proposes from
 * their names. compute gathers the id and name of each active product, only the uncategorised ones
 * unless the switch is on, and stores the proposed groups. rebuild draws each group as a checkbox
 * with up to five sample names, while _unticked collects the names of groups the user cleared, and
 * total drives the Sort button. apply reuses a category with the group's name or creates one, then
 * saves all moved products and new categories in one saveProducts call before auditing and
 * closing. showSmartArrange opens the dialog over a window and awaits its close.
 */
#include "ui/products/smart_arrange_dialog.h"

#include "core/i18n.h"
#include "core/ids.h"
#include "data/category.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/posting/engine.h"
#include "ui/products/product_editor.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ui {

// Eight colours; apply picks one by the new category's position modulo 8, so with three categories
// already present the first new one gets the fourth colour.
const QList<QColor>& smartArrangePalette() {
    static const QList<QColor> colors{QColor(0x0F, 0x76, 0x6E), QColor(0xB4, 0x53, 0x09),
                                      QColor(0x1D, 0x4E, 0xD8), QColor(0xBE, 0x12, 0x3C),
                                      QColor(0x7C, 0x3A, 0xED), QColor(0x15, 0x80, 0x3D),
                                      QColor(0xC2, 0x41, 0x0C), QColor(0x0E, 0x74, 0x90)};
    return colors;
}

SmartArrangeDialog::SmartArrangeDialog(ShopContext& shop, QWidget* parent) : QDialog(parent), _shop(shop) {
    setObjectName(QStringLiteral("smartArrangeDialog"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(10);

    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(sparkleIcon(colors::kAmber, 24).pixmap(24, 24));
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    head->addWidget(icon);
    head->addWidget(title, 1);
    outer->addLayout(head);

    auto* content = new QWidget(this);
    // A fixed size keeps the dialog steady whether the list or the empty-state label is showing.
    content->setFixedSize(560, 460);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    _switch = new QCheckBox(content);
    _switch->setObjectName(QStringLiteral("includeCategorised"));
    _switch->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* switchSub = new QLabel(content);
    setTone(switchSub, QStringLiteral("muted"));
    switchSub->setStyleSheet(QStringLiteral("font-size: 12px;"));
    switchSub->setContentsMargins(26, 0, 26, 0);
    v->addWidget(_switch);
    v->addWidget(switchSub);

    _scroll = new QScrollArea(content);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(_scroll);
    _lines = new QVBoxLayout(body);
    _lines->setContentsMargins(0, 4, 0, 4);
    _lines->setSpacing(4);
    _scroll->setWidget(body);
    v->addWidget(_scroll, 1);
    _empty = new QLabel(content);
    _empty->setObjectName(QStringLiteral("nothingToSort"));
    _empty->setAlignment(Qt::AlignCenter);
    setTone(_empty, QStringLiteral("muted"));
    v->addWidget(_empty, 1);
    outer->addWidget(content);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, QStringLiteral("text"));
    cancel->setAutoDefault(false);
    _sort = new QPushButton(this);
    _sort->setObjectName(QStringLiteral("sortButton"));
    setButtonKind(_sort, QStringLiteral("filled"));
    actions->addWidget(cancel);
    actions->addWidget(_sort);
    outer->addLayout(actions);

    connect(_switch, &QCheckBox::toggled, this, [this](bool on) { setIncludeCategorised(on); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_sort, &QPushButton::clicked, this, [this] { apply(); });

    // The groups are computed before the language hook, whose lambda calls rebuild and needs them.
    compute();
    onLanguageChange(this, [=, this] {
        const QString heading = i18n::tr(QStringLiteral("رتّب الأصناف بالذكاء"));
        setWindowTitle(heading);
        title->setText(heading);
        _switch->setText(i18n::tr(QStringLiteral("كمان الأصناف اللي ليها تصنيف")));
        switchSub->setText(i18n::tr(QStringLiteral("مقفول = الأصناف اللي من غير تصنيف بس")));
        _empty->setText(i18n::tr(QStringLiteral("مفيش حاجة محتاجة ترتيب")));
        cancel->setText(i18n::tr(QStringLiteral("إلغاء")));
        rebuild();
    });
}

// The blocker stops setChecked from emitting toggled back into this method; the cleared ticks are
// dropped because the new proposal may name its groups differently.
void SmartArrangeDialog::setIncludeCategorised(bool on) {
    _includeCategorised = on;
    {
        const QSignalBlocker quiet(_switch);
        _switch->setChecked(on);
    }
    _unticked.clear();
    compute();
    rebuild();
}

// Every checkbox carrying this group name is brought into line; the isChecked check skips boxes
// already right, so the re-entrant setTicked that setChecked causes changes nothing more. The
// button text and state follow the new total.
void SmartArrangeDialog::setTicked(const QString& name, bool ticked) {
    if (ticked)
        _unticked.remove(name);
    else
        _unticked.insert(name);
    for (QCheckBox* box : _scroll->widget()->findChildren<QCheckBox*>())
        if (box->property("groupName").toString() == name && box->isChecked() != ticked)
            box->setChecked(ticked);
    _sort->setText(i18n::trf(QStringLiteral("رتّب {0} صنف"), {total()}));
    _sort->setEnabled(total() != 0 && !_busy);
}

// Counts the products of every ticked group; apply returns early when this is 0.
int SmartArrangeDialog::total() const {
    int n = 0;
    for (const services::SmartGroup& g : _groups)
        if (isTicked(g.name)) n += int(g.productIds.size());
    return n;
}

void SmartArrangeDialog::compute() {
    const services::Catalog& catalog = *_shop.catalog;
    QList<std::pair<QString, QString>> names;
    for (const auto& e : catalog.products()) {
        const data::Product& p = e.value;
        if (!p.active) continue;
        // A category id left from a deleted category counts as none.
        if (!_includeCategorised && catalog.categories().contains(p.categoryId)) continue;
        names.append({p.id, p.name});
    }
    _groups = services::proposeGroups(names);
}

void SmartArrangeDialog::rebuild() {
    // takeAt(0) removes every item, including the stretch added last time; widgets are hidden at
    // once but deleted later on the event loop.
    while (QLayoutItem* item = _lines->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const services::Catalog& catalog = *_shop.catalog;
    for (const services::SmartGroup& g : std::as_const(_groups)) {
        auto* line = new QWidget();
        line->setObjectName(QStringLiteral("proposal"));
        auto* v = new QVBoxLayout(line);
        v->setContentsMargins(0, 2, 0, 2);
        v->setSpacing(0);
        auto* box =
            new QCheckBox(g.name + QStringLiteral(" (") + QString::number(g.productIds.size()) + u')', line);
        box->setObjectName(QStringLiteral("proposalBox"));
        box->setProperty("groupName", g.name);
        box->setChecked(isTicked(g.name));
        box->setStyleSheet(QStringLiteral("font-weight: 700;"));
        QStringList first;
        // Up to five sample names; a product no longer in the catalogue leaves an empty entry.
        for (const QString& id : g.productIds.mid(0, 5)) {
            const data::Product* p = catalog.products().find(id);
            first.append(p ? p->name : QString());
        }
        auto* names = new QLabel(first.join(QStringLiteral(" · ")), line);
        names->setTextFormat(Qt::PlainText);
        names->setWordWrap(true);
        // Capped at two text lines plus 2 px, so a long sample list is clipped rather than growing
        // the line.
        names->setMaximumHeight(names->fontMetrics().lineSpacing() * 2 + 2);
        setTone(names, QStringLiteral("muted"));
        names->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
        names->setContentsMargins(26, 0, 26, 0);
        v->addWidget(box);
        v->addWidget(names);
        _lines->addWidget(line);
        // The name is copied so the lambda does not hold a reference into _groups, which compute
        // replaces.
        const QString name = g.name;
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { setTicked(name, on); });
    }
    _lines->addStretch();
    _scroll->setVisible(!_groups.isEmpty());
    _empty->setVisible(_groups.isEmpty());
    _sort->setText(i18n::trf(QStringLiteral("رتّب {0} صنف"), {total()}));
    _sort->setEnabled(total() != 0 && !_busy);
}

// _busy blocks a second run while one is in progress; the answer is none when nothing was run or
// the save failed, else the number of products moved.
std::optional<int> SmartArrangeDialog::apply() {
    if (_busy || total() == 0) return std::nullopt;
    _busy = true;
    _sort->setEnabled(false);
    services::Catalog& catalog = *_shop.catalog;
    QList<data::Category> created;
    QList<data::Product> moved;
    QSet<QString> movedIds;
    // New categories continue from the current count, both as sort position and palette index.
    int categoryCount = int(catalog.categories().size());
    for (const services::SmartGroup& g : std::as_const(_groups)) {
        if (!isTicked(g.name)) continue;
        QString categoryId;
        // An existing category whose trimmed name equals the group name is reused; the group name
        // itself is compared as it stands.
        for (const auto& e : catalog.categories())
            if (e.value.name.trimmed() == g.name) {
                categoryId = e.key;
                break;
            }
        // A category created earlier in this same run is reused too, so two ticked groups with one
        // name share one new category.
        for (const data::Category& c : std::as_const(created))
            if (categoryId.isEmpty() && c.name.trimmed() == g.name) categoryId = c.id;
        if (categoryId.isEmpty()) {
            const int n = categoryCount++;
            created.append(data::Category{.id = catalog.newId(),
                                          .name = g.name,
                                          .color = qint64(smartArrangePalette().at(n % 8).rgba()),
                                          .sort = n});
            categoryId = created.last().id;
        }
        for (const QString& id : g.productIds) {
            const data::Product* p = catalog.products().find(id);
            // A product that is missing, already in the target category, or moved by an earlier
            // ticked group is skipped, so the first group that takes a product wins.
            if (!p || p->categoryId == categoryId || movedIds.contains(id)) continue;
            data::Product changed = *p;
            changed.categoryId = categoryId;
            moved.append(changed);
            movedIds.insert(id);
        }
    }
    // Moved products and new categories are written in one call, and nothing is written when both
    // lists are empty.
    try {
        if (!moved.isEmpty() || !created.isEmpty()) catalog.saveProducts(moved, created);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Smart arrange:" << e.what();
        toast(this, saveFailureText(e), true);
        _busy = false;
        _sort->setEnabled(total() != 0);
        return std::nullopt;
    }
    // The count can be 0 when every product was already in its category; the audit and the closing
    // toast still run.
    const int count = int(moved.size());
    _shop.engine.audit(sessionActor(_shop.session), QStringLiteral("smart_arrange"),
                       QStringLiteral("moved=") + QString::number(count));
    // Over the window beneath: this dialog closes at once.
    toast(parentWidget() ? parentWidget() : this, i18n::trf(QStringLiteral("اترتب {0} صنف"), {count}));
    accept();
    return count;
}

// The dialog is parented to the context's window, opened without blocking and deleted when closed;
// the task finishes once waitForDialog returns.
QCoro::Task<> showSmartArrange(QWidget* context, ShopContext& shop) {
    auto* dialog = new SmartArrangeDialog(shop, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await waitForDialog(dialog, context);
}

}  // namespace ui
