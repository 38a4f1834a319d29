/*
 * Offers three tile buttons for product CSV files: export the whole catalogue, import a picked
 * file, and save an empty template. Each runs as a coroutine that yields a CsvOutcome and shows it
 * in a coloured message below the tiles. Export and template both go through save, which asks for
 * a path and writes the file atomically. Import reads the picked file, refuses it when
 * readProductCsvFile returns no text, and otherwise hands the text to ProductCsvImporter with the
 * catalogue, engine and session actor. Cost figures in both directions follow the session's
 * view-cost permission, and every coroutine checks a QPointer after its await before touching the
 * dialog.
 */
#include "ui/products/csv_dialog.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/products/product_csv.h"
#include "services/products/product_csv_import.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/products/product_editor.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/file_chooser.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {


enum class TileIcon { Upload, Download, Document };

// The tiles' icons, drawn so they look the same on every machine.
QPixmap tileIcon(TileIcon kind, int size = 28) {
    // All coordinates are fractions of a 24-unit square, and the pen is s/11 wide with round caps
    // and joins, so the three icons share one stroke style.
    return drawnIcon(size, [kind](QPainter& p) {
        const qreal s = 24;
        p.setPen(QPen(colors::kBrand, s / 11.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (kind == TileIcon::Document) {
            QPainterPath page;
            page.moveTo(s * 0.25, s * 0.12);
            page.lineTo(s * 0.58, s * 0.12);
            page.lineTo(s * 0.78, s * 0.32);
            page.lineTo(s * 0.78, s * 0.88);
            page.lineTo(s * 0.25, s * 0.88);
            page.closeSubpath();
            p.drawPath(page);
            p.drawLine(QPointF(s * 0.58, s * 0.12), QPointF(s * 0.58, s * 0.32));
            p.drawLine(QPointF(s * 0.58, s * 0.32), QPointF(s * 0.78, s * 0.32));
            p.drawLine(QPointF(s * 0.36, s * 0.55), QPointF(s * 0.67, s * 0.55));
            p.drawLine(QPointF(s * 0.36, s * 0.71), QPointF(s * 0.67, s * 0.71));
            return;
        }
        // A tray, and an arrow leaving it (upload) or coming into it (download).
        QPainterPath tray;
        // An open path with three sides and no closeSubpath, so the top of the tray stays open for
        // the arrow.
        tray.moveTo(s * 0.15, s * 0.62);
        tray.lineTo(s * 0.15, s * 0.85);
        tray.lineTo(s * 0.85, s * 0.85);
        tray.lineTo(s * 0.85, s * 0.62);
        p.drawPath(tray);
        const bool up = kind == TileIcon::Upload;
        // Worked through with s = 24: for upload the tip is at 2.88 and the tail at 15.84, with
        // the wings 4.8 lower at 7.68. For download, tip and tail swap, and the wings sit at
        // 11.04, above the tip.
        const qreal tip = up ? s * 0.12 : s * 0.66, tail = up ? s * 0.66 : s * 0.12;
        const qreal wing = up ? tip + s * 0.2 : tip - s * 0.2;
        p.drawLine(QPointF(s * 0.5, tail), QPointF(s * 0.5, tip));
        p.drawLine(QPointF(s * 0.3, wing), QPointF(s * 0.5, tip));
        p.drawLine(QPointF(s * 0.7, wing), QPointF(s * 0.5, tip));
    }).pixmap(size, size);
}

// A button whose face is the layout inside it, sized to what that layout needs at its width.
class TileButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;
    // The text of the button itself is empty, so its own hint alone would be too small. expandedTo
    // takes the larger of the two hints in each dimension.
    QSize sizeHint() const override {
        const QSize own = QPushButton::sizeHint();
        return layout() ? layout()->sizeHint().expandedTo(own) : own;
    }
    // As tall as the wrapped texts need across the given width.
    void fitTo(int width) { setMinimumHeight(layout()->totalHeightForWidth(width)); }
};

// One card of the dialog: the whole card is the button; its labels let clicks through.
TileButton* tile(const QString& objectName, TileIcon icon, QLabel*& title, QLabel*& subtitle,
                  QWidget* parent) {
    // Title and subtitle are handed back through the reference parameters so the constructor can
    // set their texts on every language change.
    auto* button = new TileButton(parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // Focus gets the same highlight as hover, so a keyboard user can see which tile Space will
    // press.
    button->setStyleSheet(
        themed(QStringLiteral("QPushButton { text-align: left; border: 1px solid {line}; border-radius: "
                              "14px; background: {surface}; }"
                              "QPushButton:hover, QPushButton:focus { border: 2px solid {primary}; }")));
    auto* h = new QHBoxLayout(button);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(14);
    auto* glyph = new QLabel(button);
    glyph->setPixmap(tileIcon(icon));
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title = new QLabel(button);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; background: transparent;"));
    subtitle = new QLabel(button);
    // The subtitle wraps, so the tile's height depends on its width; fitTo sets a minimum height
    // from that.
    subtitle->setWordWrap(true);
    setTone(subtitle, QStringLiteral("muted"));
    subtitle->setStyleSheet(QStringLiteral("font-size: 12.5px; background: transparent;"));
    for (QLabel* l : {title, subtitle}) {
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    h->addWidget(glyph, 0, Qt::AlignVCenter);
    h->addLayout(texts, 1);
    return button;
}

}  // namespace

// The fixed width of 540 is what the tiles are later fitted to, less the outer margins.
ProductCsvDialog::ProductCsvDialog(ShopContext& shop, QWidget* parent) : QDialog(parent), _shop(shop) {
    setObjectName(QStringLiteral("productCsvDialog"));
    setModal(true);
    setFixedWidth(540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    outer->addWidget(title);

    // Filled in by tile through its reference parameters.
    QLabel *exportTitle, *exportSub, *importTitle, *importSub, *templateTitle, *templateSub;
    auto* exportTile = tile(QStringLiteral("exportTile"), TileIcon::Upload, exportTitle, exportSub, this);
    auto* importTile = tile(QStringLiteral("importTile"), TileIcon::Download, importTitle, importSub, this);
    auto* templateTile =
        tile(QStringLiteral("templateTile"), TileIcon::Document, templateTitle, templateSub, this);
    outer->addWidget(exportTile);
    outer->addWidget(importTile);
    outer->addWidget(templateTile);

    auto* columns = new QLabel(this);
    columns->setObjectName(QStringLiteral("columnsHint"));
    columns->setWordWrap(true);
    columns->setTextFormat(Qt::PlainText);
    setTone(columns, QStringLiteral("muted"));
    columns->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    outer->addWidget(columns);

    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("csvMessage"));
    _message->setWordWrap(true);
    _message->setTextFormat(Qt::PlainText);
    // Selectable so a saved path or an error text can be copied.
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until the first outcome arrives; message() reports nothing while it is hidden.
    _message->hide();
    outer->addWidget(_message);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* done = new QPushButton(this);
    done->setObjectName(QStringLiteral("doneButton"));
    setButtonKind(done, QStringLiteral("filled"));
    actions->addWidget(done);
    outer->addLayout(actions);

    // The tiles stay usable while an action runs; each outcome replaces the last one shown.
    connect(exportTile, &QPushButton::clicked, this, [this] { runGuarded(exportCsv()); });
    connect(importTile, &QPushButton::clicked, this, [this] { runGuarded(importPicked()); });
    connect(templateTile, &QPushButton::clicked, this, [this] { runGuarded(saveTemplate()); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    // Captures the label pointers by value. After the texts change, the tiles are refitted,
    // because a translated subtitle may wrap onto a different number of lines.
    onLanguageChange(this, [=, this] {
        const QString heading = i18n::tr(QStringLiteral("استيراد / تصدير الأصناف"));
        setWindowTitle(heading);
        title->setText(heading);
        exportTitle->setText(i18n::tr(QStringLiteral("تصدير كل الأصناف")));
        exportSub->setText(i18n::tr(
            QStringLiteral("ملف Excel (CSV) فيه الاسم والباركود والأسعار والكمية والتصنيف — يتفتح بالإكسل")));
        importTitle->setText(i18n::tr(QStringLiteral("استيراد أصناف من ملف")));
        importSub->setText(
            i18n::tr(QStringLiteral("اللي باركوده موجود بيتحدّث سعره، والجديد بيتضاف (مفيش حاجة بتتمسح)")));
        templateTitle->setText(i18n::tr(QStringLiteral("نموذج فاضي للإكسل")));
        templateSub->setText(i18n::tr(QStringLiteral("ملف بالأعمدة الصح — املاه وارجع استورده")));
        columns->setText(
            i18n::tr(QStringLiteral("الأعمدة بالترتيب: الاسم، الباركود، سعر البيع، التكلفة، الكمية، الوحدة "
                                    "(piece أو kg)، التصنيف، الضريبة %")));
        done->setText(i18n::tr(QStringLiteral("تم")));
        // 540 − 48 = 492: the dialog's fixed width minus its 24-pixel left and right margins,
        // which is the width each tile gets.
        for (TileButton* t : {exportTile, importTile, templateTile}) t->fitTo(540 - 48);
    });
}

// Empty before any outcome has been shown.
QString ProductCsvDialog::message() const {
    return _message->isHidden() ? QString() : _message->text();
}

// Each call replaces the text and colour of the previous outcome; _error keeps whether the latest
// one is an error.
void ProductCsvDialog::showOutcome(const CsvOutcome& outcome) {
    _error = outcome.isError();
    _message->setText(outcome.message);
    _message->setStyleSheet(
        QStringLiteral("font-weight: 700; color: %1;").arg((_error ? colors::kRed : colors::kGreen).name()));
    _message->show();
    adjustSize();  // room for the message below the tiles
}

QCoro::Task<CsvOutcome> ProductCsvDialog::save(QString fileName, QString text) {
    QPointer<ProductCsvDialog> self(this);
    const QString title = i18n::tr(QStringLiteral("حفظ الملف"));
    // A cancelled chooser gives a Cancelled outcome and writes nothing.
    const std::optional<QString> path = co_await FileChooser::current().savePath(this, title, fileName);
    if (!path) co_return CsvOutcome{CsvOutcome::Kind::Cancelled, i18n::tr(QStringLiteral("اتلغى"))};
    // Always the chosen file, whole: an old export there must not stay behind a "saved".
    if (const auto error = services::writeFileAtomically(*path, services::productCsvBytes(text))) {
        qWarning().noquote() << "Product file: cannot save" << *path << "-" << *error;
        co_return CsvOutcome{CsvOutcome::Kind::Failed, i18n::trf(QStringLiteral("الحفظ فشل: {0}"), {*error})};
    }
    co_return CsvOutcome{CsvOutcome::Kind::Done, i18n::trf(QStringLiteral("اتحفظ: {0}"), {*path})};
}

QCoro::Task<CsvOutcome> ProductCsvDialog::exportCsv() {
    QPointer<ProductCsvDialog> self(this);
    // Cost columns are exported only when the session may view cost.
    const services::ProductCsvExport exported =
        services::exportProductCsv(*_shop.catalog, _shop.session.can(services::perm::kViewCost));
    // The default file name comes from the current time in milliseconds.
    const QString name = services::productCsvExportName(platform::Clock::instance().nowMs());
    CsvOutcome outcome = co_await save(name, exported.text);
    // Only a successful save gets the exported product count appended; cancel and failure texts
    // stay as save made them.
    if (outcome.kind == CsvOutcome::Kind::Done)
        outcome.message = i18n::trf(QStringLiteral("{0} ({1} صنف)"), {outcome.message, exported.count});
    // Shown only if the dialog still exists. The outcome is returned either way, so whoever awaits
    // it still gets the result.
    if (self) showOutcome(outcome);
    co_return outcome;
}

QCoro::Task<CsvOutcome> ProductCsvDialog::saveTemplate() {
    QPointer<ProductCsvDialog> self(this);
    const QString name = services::productCsvTemplateName();
    const QString text = services::productCsvTemplate();
    const CsvOutcome outcome = co_await save(name, text);
    if (self) showOutcome(outcome);
    co_return outcome;
}

namespace {

// The first few names of a list a message can hold, and how many more there are.
QString someNames(const QStringList& names) {
    // Example: with 11 names, the first 8 are joined with the separator and a suffix counts the
    // other 3. An empty list gives an empty string.
    constexpr qsizetype kShown = 8;
    QString out = names.mid(0, kShown).join(QStringLiteral("، "));
    if (names.size() > kShown) out += i18n::trf(QStringLiteral(" و{0} غيرهم"), {names.size() - kShown});
    return out;
}

}  // namespace

QCoro::Task<CsvOutcome> ProductCsvDialog::importPicked() {
    QPointer<ProductCsvDialog> self(this);
    const QString title = i18n::tr(QStringLiteral("اختار ملف الأصناف (CSV)"));
    const QStringList extensions{QStringLiteral("csv"), QStringLiteral("txt")};
    const std::optional<QString> path = co_await FileChooser::current().openPath(this, title, extensions);
    // Unlike the save path, the dialog is checked right after the chooser, so nothing is read or
    // imported for a dialog that has closed.
    if (!self) co_return CsvOutcome{CsvOutcome::Kind::Cancelled, i18n::tr(QStringLiteral("اتلغى"))};
    CsvOutcome outcome;
    if (!path) {
        outcome = {CsvOutcome::Kind::Cancelled, i18n::tr(QStringLiteral("اتلغى"))};
    } else if (const services::CsvFileText file = services::readProductCsvFile(*path); !file.text) {
        // Refused before anything is written: a file in another code page would import as noise.
        outcome = {CsvOutcome::Kind::Failed, i18n::trf(QStringLiteral("الملف مش سليم: {0}"), {file.error})};
    } else {
        const services::ProductCsvImporter::Options options{
            .withCost = _shop.session.can(services::perm::kViewCost)};
        const services::ProductCsvImport r =
            services::ProductCsvImporter(*_shop.catalog, _shop.engine, sessionActor(_shop.session), options)
                .importText(*file.text);
        switch (r.status) {
            // A file with nothing importable is reported as a failure.
            case services::ProductCsvImport::Status::Empty:
                outcome = {CsvOutcome::Kind::Failed,
                           i18n::tr(QStringLiteral("الملف فاضي أو مش بالشكل الصح"))};
                break;
            // The importer stopped partway; r.count products were already written. When
            // stockMissing lists products, the message also names them through someNames.
            case services::ProductCsvImport::Status::Failed:
                qWarning().noquote() << "Product file: import stopped -" << r.error;
                if (!r.stockMissing.isEmpty())
                    outcome = {CsvOutcome::Kind::Failed,
                               i18n::trf(QStringLiteral("{0} — اتكتب {1} صنف، ومن غير رصيدهم الافتتاحي: {2}. "
                                                        "استورد نفس الملف تاني عشان يتسجل"),
                                         {r.error, r.count, someNames(r.stockMissing)})};
                else
                    outcome = {CsvOutcome::Kind::Failed,
                               i18n::trf(QStringLiteral("الملف مش سليم: {0} — اتكتب {1} صنف قبل المشكلة"),
                                         {r.error, r.count})};
                break;
            // On success the count is reported. A note is added for a non-zero ownedElsewhere
            // count and for a non-empty costMissing list, each joined with a dash.
            case services::ProductCsvImport::Status::Imported:
                outcome = {CsvOutcome::Kind::Done,
                           i18n::trf(QStringLiteral("تمام — اتضاف/اتحدّث {0} صنف"), {r.count})};
                if (r.ownedElsewhere > 0)
                    outcome.message +=
                        QStringLiteral(" — ") +
                        i18n::trf(QStringLiteral("{0} سطر ماتستوردش: الباركود بتاعه باركود إضافي أو "
                                                 "كرتونة لصنف تاني"),
                                  {r.ownedElsewhere});
                if (!r.costMissing.isEmpty())
                    outcome.message +=
                        QStringLiteral(" — ") +
                        i18n::trf(QStringLiteral("{0} صنف جديد من غير تكلفة، وربحهم هيبان أكبر من الحقيقي لحد "
                                                 "ما صاحب المحل يكتب تكلفتهم: {1}"),
                                  {r.costMissing.size(), someNames(r.costMissing)});
                break;
        }
    }
    // The outcome is shown only on a dialog that still exists, and is returned either way.
    if (self) showOutcome(outcome);
    co_return outcome;
}

QCoro::Task<> showProductCsv(QWidget* context, ShopContext& shop) {
    auto* dialog = new ProductCsvDialog(shop, context ? context->window() : nullptr);
    // Set here rather than in the constructor, so only the dialog this function opens frees itself
    // on close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await waitForDialog(dialog, context);
}

}  // namespace ui
