/*
 * Lists the catalogue's categories in a modal dialog that deletes itself on close. Each row shows
 * a colour dot, the name, and rename and delete buttons, and a button below prompts for a new
 * category. Every action is a coroutine started through runGuarded: it awaits a prompt or
 * confirmation, checks through a QPointer that the dialog still exists, writes through the
 * Catalog, shows a toast if the write throws, and then rebuilds the whole list from the catalogue.
 * rebuild runs from the language-change hook and after each action. newCategory takes its colour
 * and sort number from the current category count, and showCategories opens the dialog and waits
 * for it.
 */
#include "ui/products/category_dialog.h"

#include "core/i18n.h"
#include "core/ids.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/products/product_editor.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/scanner/scan_guard.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {
namespace {

// Paints a filled antialiased circle over the whole transparent 24×24 pixmap, so the category
// colour shows as a round dot with no square behind it.
QIcon dotIcon(const QColor& color) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 24, 24));
    return QIcon(pm);
}

// A write of the catalogue failed: say so; the list shows what it holds.
void writeFailed(QWidget* context, const std::exception& e) {
    // The raw exception text goes only to the log; the user sees the text saveFailureText makes of
    // it, in an error toast.
    qWarning().noquote() << "Categories:" << e.what();
    toast(context, saveFailureText(e), true);
}

// Holds a reference to the catalogue, so the catalogue must outlive the dialog. Rows keep only a
// category id, and each action looks the category up again when it runs.
class CategoryDialog final : public QDialog {
  public:
    CategoryDialog(services::Catalog& catalog, QWidget* parent) : QDialog(parent), _catalog(catalog) {
        setObjectName(QStringLiteral("categoryDialog"));
        // The dialog frees itself when closed, which is why every coroutine checks its QPointer
        // after each await before touching members.
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(true);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 20, 24, 16);
        outer->setSpacing(12);
        auto* title = new QLabel(this);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
        outer->addWidget(title);
        auto* scroll = new QScrollArea(this);
        // A fixed-size scroll area keeps the dialog the same size however many categories there
        // are; longer lists scroll.
        scroll->setFixedSize(420, 420);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget(scroll);
        _lines = new QVBoxLayout(body);
        _lines->setContentsMargins(0, 0, 0, 0);
        _lines->setSpacing(2);
        scroll->setWidget(body);
        outer->addWidget(scroll);
        auto* actions = new QHBoxLayout();
        actions->addStretch();
        auto* add = new QPushButton(this);
        add->setObjectName(QStringLiteral("newCategoryButton"));
        setButtonKind(add, QStringLiteral("text"));
        // Not auto-default, so focusing this button does not make it the button Enter presses; the
        // done button keeps that role. The row buttons are set the same way.
        add->setAutoDefault(false);
        auto* done = new QPushButton(this);
        done->setObjectName(QStringLiteral("doneButton"));
        setButtonKind(done, QStringLiteral("filled"));
        actions->addWidget(add);
        actions->addWidget(done);
        outer->addLayout(actions);
        // A slot cannot await, so the coroutine is handed to runGuarded instead.
        connect(add, &QPushButton::clicked, this, [this] { runGuarded(addCategory()); });
        connect(done, &QPushButton::clicked, this, &QDialog::accept);
        // Besides the fixed texts, this rebuilds the rows, because each row's tooltips are
        // translated only when the row is built.
        onLanguageChange(this, [this, title, add, done] {
            setWindowTitle(i18n::tr(QStringLiteral("التصنيفات")));
            title->setText(i18n::tr(QStringLiteral("التصنيفات")));
            add->setText(i18n::tr(QStringLiteral("+ تصنيف جديد")));
            done->setText(i18n::tr(QStringLiteral("تم")));
            rebuild();
        });
        scanGuard(this);
    }

    // Removes every row and the trailing stretch, then adds one row per category in the order
    // categoryList gives, plus a new stretch that keeps the rows at the top.
    void rebuild() {
        while (QLayoutItem* item = _lines->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                // The row is hidden at once so it leaves the list now, while its deletion waits
                // until control returns to the event loop.
                w->deleteLater();
            }
            // takeAt gives up the layout item, so it is freed here; the stretch's item goes the
            // same way.
            delete item;
        }
        for (const data::Category& c : _catalog.categoryList()) _lines->addWidget(line(c));
        _lines->addStretch();
    }

  private:
    // Built without a parent; adding it to the layout in rebuild gives it one. The stored colour
    // is an ARGB value that is cast back to QRgb for the dot.
    QWidget* line(const data::Category& c) {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("categoryLine"));
        row->setProperty("categoryId", c.id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 4, 2);
        auto* dot = new QLabel(row);
        dot->setPixmap(dotIcon(QColor::fromRgba(QRgb(c.color))).pixmap(24, 24));
        auto* name = new QLabel(c.name, row);
        name->setObjectName(QStringLiteral("categoryName"));
        // Plain text, so a name containing markup characters shows exactly as typed.
        name->setTextFormat(Qt::PlainText);
        auto* edit = new QPushButton(row);
        edit->setIcon(pencilIcon(TovraTheme::current().text, 20));
        edit->setObjectName(QStringLiteral("renameCategory"));
        edit->setToolTip(i18n::tr(QStringLiteral("اسم التصنيف")));
        setButtonKind(edit, QStringLiteral("text"));
        edit->setAutoDefault(false);
        edit->setFixedWidth(48);
        auto* del = new QPushButton(row);
        del->setIcon(binIcon(colors::kRed, 20));
        del->setObjectName(QStringLiteral("deleteCategory"));
        del->setToolTip(i18n::tr(QStringLiteral("حذف تصنيف")));
        setButtonKind(del, QStringLiteral("text"));
        del->setAutoDefault(false);
        del->setFixedWidth(48);
        h->addWidget(dot);
        h->addWidget(name, 1);
        h->addWidget(edit);
        h->addWidget(del);
        // Only the id is captured: the Category reference would dangle once the list is rebuilt.
        const QString id = c.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { runGuarded(rename(id)); });
        connect(del, &QPushButton::clicked, this, [this, id] { runGuarded(remove(id)); });
        return row;
    }

    QCoro::Task<> addCategory() {
        QPointer<CategoryDialog> self(this);
        // Arguments are locals: a temporary built inside a co_await expression is destroyed
        // twice by this compiler.
        PromptTextOptions options;
        options.hint = i18n::tr(QStringLiteral("الاسم"));
        const QString title = i18n::tr(QStringLiteral("تصنيف جديد"));
        const auto name = co_await promptText(this, title, options);
        // A cancelled prompt, a name that is blank after trimming, or a dialog closed while the
        // prompt was open adds nothing.
        if (!name || name->trimmed().isEmpty() || !self) co_return;
        try {
            _catalog.saveCategory(newCategory(_catalog, name->trimmed()));
        } catch (const std::exception& e) {
            writeFailed(this, e);
        }
        // Also runs after a failed write, so the list always shows what the catalogue really
        // holds.
        rebuild();
    }

    QCoro::Task<> rename(QString id) {
        QPointer<CategoryDialog> self(this);
        // Looked up before prompting so the prompt starts with the current name; a category
        // already gone ends the action silently.
        const std::optional<data::Category> held = categoryOf(id);
        if (!held) co_return;
        PromptTextOptions options;
        options.initial = held->name;
        const QString title = i18n::tr(QStringLiteral("اسم التصنيف"));
        const auto name = co_await promptText(this, title, options);
        if (!name || name->trimmed().isEmpty() || !self) co_return;
        // The category may have changed or gone while the prompt was open.
        std::optional<data::Category> now = categoryOf(id);
        if (!now) co_return;
        // Only the name changes; colour and sort number come from the fresh copy and are saved
        // unchanged.
        now->name = name->trimmed();
        try {
            _catalog.saveCategory(*now);
        } catch (const std::exception& e) {
            writeFailed(this, e);
        }
        rebuild();
    }

    QCoro::Task<> remove(QString id) {
        QPointer<CategoryDialog> self(this);
        ConfirmOptions options;
        // Asks for danger styling on the confirmation.
        options.danger = true;
        const QString title = i18n::tr(QStringLiteral("حذف تصنيف"));
        const QString body = i18n::tr(QStringLiteral("الأصناف جواه هتبقى بدون تصنيف. متأكد؟"));
        const bool yes = co_await confirmDialog(this, title, body, QStringLiteral("حذف"), options);
        if (!yes || !self) co_return;  // a dialog destroyed with its window answers no
        try {
            _catalog.deleteCategory(id);
        } catch (const std::exception& e) {
            writeFailed(this, e);
        }
        rebuild();
    }

    // Returns a copy, so a later save or rebuild cannot change the value the caller holds. An
    // unknown id gives nullopt.
    std::optional<data::Category> categoryOf(const QString& id) const {
        if (const data::Category* c = _catalog.categories().find(id)) return *c;
        return std::nullopt;
    }

    services::Catalog& _catalog;
    QVBoxLayout* _lines;
};

}  // namespace

// Built once on first use and then shared. It has eight entries, which matches the modulo 8 in
// newCategory.
const QList<QColor>& categoryPalette() {
    static const QList<QColor> colors{QColor(QRgb(0xFF0F766E)), QColor(QRgb(0xFF2563EB)),
                                      QColor(QRgb(0xFFF59E0B)), QColor(QRgb(0xFFDC2626)),
                                      QColor(QRgb(0xFF7C3AED)), QColor(QRgb(0xFF16A34A)),
                                      QColor(QRgb(0xFFDB2777)), QColor(QRgb(0xFF0891B2))};
    return colors;
}

data::Category newCategory(const services::Catalog& catalog, const QString& name) {
    // Example: with 10 categories held, n = 10, so the colour is palette entry 10 % 8 = 2 and the
    // sort number is 10.
    const int n = int(catalog.categories().size());
    return data::Category{
        .id = catalog.newId(), .name = name, .color = qint64(categoryPalette().at(n % 8).rgba()), .sort = n};
}

QCoro::Task<> showCategories(QWidget* context, services::Catalog& catalog) {
    // Parented to context's top-level window, so it sits over that window and is destroyed with
    // it. A null context gives a top-level dialog.
    auto* dialog = new CategoryDialog(catalog, context ? context->window() : nullptr);
    // open() shows the dialog window-modally and returns at once; waitForDialog then suspends
    // until the dialog is finished.
    dialog->open();
    co_await waitForDialog(dialog, context);
}

}  // namespace ui
