/*
 * Shows the owner's two maintenance dialogs and hands the chosen work to
 * services::DataMaintenance. Both coroutines follow the same order: they return at once unless a
 * signed-in owner and a catalogue are present, then build a DialogFrame and wait for it, ask for
 * an owner's PIN with askPinConfirmation, and finally call the service and report its
 * MaintenanceAnswer. A QPointer to the context is checked after each await, since the widget can
 * be destroyed while a dialog is open. The purge list is backed by PurgeModel, which keeps ticks
 * by product id, and the reset ends by closing the database and restarting or ending the process.
 */
#include "ui/settings/data_maintenance.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "data/db.h"
#include "data/product.h"
#include "platform/process.h"
#include "services/back_office/data_maintenance.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

// Only a user whose role is exactly "owner" counts, and no current user means no owner.
bool signedInOwner(const ShopContext& shop) {
    const data::AppUser* user = shop.session.current();
    return user && user->role == QStringLiteral("owner");
}

// The products of the purge list with their ticks; rows are drawn only as they scroll in, so
// a catalogue of 50,000 opens at once.
class PurgeModel final : public QAbstractListModel {
  public:
    explicit PurgeModel(QList<data::Product> products, QObject* parent)
        : QAbstractListModel(parent), _products(std::move(products)) {
        // Sample products start ticked and every other product starts unticked.
        for (const data::Product& p : std::as_const(_products))
            if (isDemoBarcode(p.barcode)) _ticked.insert(p.id);
    }
    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(_products.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        const data::Product& p = _products.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
                // Each row has two lines: the name, then the barcode. The barcode is wrapped in
                // the Unicode left-to-right isolate and pop-isolate marks so its digits keep their
                // order inside right-to-left text; without a barcode a note is shown instead.
                return p.name + u'\n' +
                       (p.barcode.isEmpty() ? i18n::tr(QStringLiteral("من غير باركود")) : u'\u2066' + p.barcode + u'\u2069');
            case Qt::CheckStateRole:
                return _ticked.contains(p.id) ? Qt::Checked : Qt::Unchecked;
            default:
                return {};
        }
    }
    // Only the check role is writable. The tick is kept by product id, not by row, and the
    // dataChanged emitted here is what updates the counter and the delete button.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole) return false;
        const QString& id = _products.at(index.row()).id;
        if (value.toInt() == Qt::Checked)
            _ticked.insert(id);
        else
            _ticked.remove(id);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    }
    // Replaces every tick at once and sends one dataChanged over all rows rather than one per row.
    // The guard skips the signal on an empty list, where the last row would be -1.
    void tickAll(bool on) {
        _ticked.clear();
        if (on)
            for (const data::Product& p : std::as_const(_products)) _ticked.insert(p.id);
        if (!_products.isEmpty()) emit dataChanged(index(0), index(int(_products.size()) - 1), {Qt::CheckStateRole});
    }
    // Returns ids in list order, that is sorted by name, not in the order they were ticked.
    QStringList ticked() const {
        QStringList out;
        for (const data::Product& p : std::as_const(_products))
            if (_ticked.contains(p.id)) out.append(p.id);
        return out;
    }
    // Ids enter the set only from _products, so this count never exceeds total().
    qsizetype tickedCount() const { return _ticked.size(); }
    qsizetype total() const { return _products.size(); }

  private:
    QList<data::Product> _products;
    QSet<QString> _ticked;
};

QLabel* greyText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text format, so text taken from data, such as the backup path, is shown as typed and
    // never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(themed(QStringLiteral("color: {muted};")));
    return label;
}

}  // namespace

bool isDemoBarcode(const QString& barcode) {
    // Compiled once and shared by all calls. For example, 6221000300123 matches because 3 is
    // within 1 to 5, while 6221000600123 does not.
    static const QRegularExpression demo(QStringLiteral("^6221000[1-5]00[0-9]{3}$"));
    return demo.match(barcode).hasMatch();
}

QCoro::Task<> deleteDemoProducts(QWidget* context, ShopContext& shop, data::Db& db) {
    if (!signedInOwner(shop) || !shop.catalog) co_return;
    QPointer<QWidget> alive = context;
    QList<data::Product> products;
    // The products are copied by value, so the list in the dialog is fixed at the moment it opens.
    for (const auto& slot : shop.catalog->products()) products.append(slot.value);
    if (products.isEmpty()) {
        toast(context, tr(QStringLiteral("مفيش أصناف أصلاً")));
        co_return;
    }
    // QString's < compares UTF-16 code units rather than using the locale; it gives a fixed order
    // by name.
    std::sort(products.begin(), products.end(),
              [](const data::Product& a, const data::Product& b) { return a.name < b.name; });

    DialogFrame f = makeDialogFrame(context, QStringLiteral("purgeDialog"), tr(QStringLiteral("حذف الأصناف التجريبية")),
                                    QStringLiteral("إلغاء"), QStringLiteral("احذف {0} صنف"), QStringLiteral("danger"));
    f.dialog->resize(520, 620);
    f.content->addWidget(greyText(
        tr(QStringLiteral("أصناف التجربة متعلّم عليها جاهز. علّم على أي صنف تاني عاوز تمسحه، أو شيل العلامة عن اللي "
                          "عاوز تسيبه. الفواتير القديمة مش هتتأثر.")),
        f.dialog));
    auto* model = new PurgeModel(std::move(products), f.dialog);
    auto* row = new QHBoxLayout();
    auto* all = new QPushButton(tr(QStringLiteral("علّم على الكل")), f.dialog);
    all->setObjectName(QStringLiteral("tickAll"));
    auto* none = new QPushButton(tr(QStringLiteral("شيل العلامات")), f.dialog);
    none->setObjectName(QStringLiteral("tickNone"));
    for (QPushButton* b : {all, none}) {
        setButtonKind(b, QStringLiteral("text"));
        // Turned off so that these buttons never become the dialog's default button when focused,
        // which leaves Enter to the dialog's own default.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    auto* count = new QLabel(f.dialog);
    count->setObjectName(QStringLiteral("purgeCount"));
    count->setStyleSheet(QStringLiteral("font-weight: bold;"));
    row->addWidget(count);
    f.content->addLayout(row);
    auto* list = new QListView(f.dialog);
    list->setObjectName(QStringLiteral("purgeList"));
    list->setModel(model);
    list->setUniformItemSizes(true);
    list->setSpacing(2);
    f.content->addWidget(list, 1);

    // Keeps the counter, shown as ticked of total, and the delete button in step with the model.
    // The button is disabled at zero ticks, so an empty purge cannot be confirmed.
    const auto refresh = [model, count, ok = f.ok] {
        count->setText(trf(QStringLiteral("{0} من {1}"),
                           {QString::number(model->tickedCount()), QString::number(model->total())}));
        ok->setText(trf(QStringLiteral("احذف {0} صنف"), {QString::number(model->tickedCount())}));
        ok->setEnabled(model->tickedCount() > 0);
    };
    QObject::connect(all, &QPushButton::clicked, model, [model, refresh] {
        model->tickAll(true);
        refresh();
    });
    QObject::connect(none, &QPushButton::clicked, model, [model, refresh] {
        model->tickAll(false);
        refresh();
    });
    // Single ticks reach refresh through dataChanged, which the model emits from setData.
    QObject::connect(model, &QAbstractItemModel::dataChanged, f.dialog, refresh);
    refresh();

    QStringList selection;
    // The ticks are copied at the moment of acceptance into the coroutine's own list, which the
    // checks after the await read.
    QObject::connect(f.dialog, &QDialog::accepted, model, [model, &selection] { selection = model->ticked(); });
    f.dialog->open();
    // Ends on cancel, on a destroyed context or on an empty selection.
    if (co_await waitForDialog(f.dialog, context) != QDialog::Accepted || !alive || selection.isEmpty()) co_return;

    // The owner's PIN is asked even of a signed-in owner; the service decides whether it approves.
    const auto approver = co_await askPinConfirmation(alive, shop.session, services::perm::kUsers,
                                                      tr(QStringLiteral("حذف الأصناف التجريبية")));
    // Without an approver nothing is sent to the service.
    if (!approver || !alive) co_return;
    const services::MaintenanceAnswer answer =
        services::DataMaintenance(db, *shop.catalog).purgeProducts(*approver, selection);
    // Any kind but Done is shown as an error toast; in both cases the message comes from the
    // service.
    if (alive) toast(alive, answer.message, answer.kind != services::MaintenanceAnswer::Kind::Done);
}

QCoro::Task<> factoryReset(QWidget* context, ShopContext& shop, data::Db& db) {
    if (!signedInOwner(shop) || !shop.catalog) co_return;
    QPointer<QWidget> alive = context;

    DialogFrame f = makeDialogFrame(context, QStringLiteral("resetDialog"),
                                    QStringLiteral("⚠ ") + tr(QStringLiteral("فرمتة البيانات")), QStringLiteral("إلغاء"),
                                    QStringLiteral("امسح"), QStringLiteral("danger"));
    f.dialog->setFixedWidth(480);
    f.title->setStyleSheet(f.title->styleSheet() + QStringLiteral(" color: %1;").arg(colors::kRed.name()));
    auto* choose = new QLabel(tr(QStringLiteral("اختار اللي عاوز تمسحه:")), f.dialog);
    choose->setStyleSheet(QStringLiteral("font-weight: bold;"));
    f.content->addWidget(choose);
    // Each group's name becomes its check box's object name, e.g. wipe_moves. The second text,
    // when present, is added on its own line.
    const struct {
        const char* name;
        const char16_t* text;
        const char16_t* second;
    } groups[] = {
        {"moves", u"الفواتير والمرتجعات والورديات والمصروفات والمشتريات", u"والمخزون يرجع صفر"},
        {"catalog", u"الأصناف والتصنيفات والعروض", nullptr},
        {"people", u"العملاء والموردين وحساباتهم", nullptr},
        {"users", u"كل المستخدمين ماعدا المالك", nullptr},
    };
    QList<QCheckBox*> ticks;
    for (const auto& g : groups) {
        QString text = tr(QString::fromUtf16(g.text));
        if (g.second) text += u'\n' + tr(QString::fromUtf16(g.second));
        auto* box = new QCheckBox(text, f.dialog);
        box->setObjectName(QStringLiteral("wipe_") + QString::fromLatin1(g.name));
        // Every group starts ticked, so by default the reset covers all four.
        box->setChecked(true);
        f.content->addWidget(box);
        ticks.append(box);
    }
    f.content->addWidget(greyText(tr(QStringLiteral("بيفضلوا زي ما هم: ")) +
                                      tr(QStringLiteral("إعدادات المحل والطباعة، الربط بالموبايل، وحساب المالك.")),
                                  f.dialog));
    f.content->addWidget(greyText(tr(QStringLiteral("وقبل المسح بتتعمل نسخة احتياطية كاملة تلقائياً.")), f.dialog));
    auto* word = new QLineEdit(f.dialog);
    word->setObjectName(QStringLiteral("resetWord"));
    word->setPlaceholderText(tr(QStringLiteral("للتأكيد اكتب كلمة: مسح")));
    f.content->addWidget(new QLabel(tr(QStringLiteral("للتأكيد اكتب كلمة: مسح")), f.dialog));
    f.content->addWidget(word);
    const auto refresh = [word, ticks, ok = f.ok] {
        const bool any = std::any_of(ticks.cbegin(), ticks.cend(), [](QCheckBox* b) { return b->isChecked(); });
        // The confirm button needs at least one ticked group and a typed word that, once trimmed,
        // equals the translated word. So the word to type follows the language in force.
        ok->setEnabled(any && word->text().trimmed() == tr(QStringLiteral("مسح")));
    };
    QObject::connect(word, &QLineEdit::textChanged, f.dialog, refresh);
    for (QCheckBox* box : ticks) QObject::connect(box, &QCheckBox::toggled, f.dialog, refresh);
    refresh();
    word->setFocus();

    data::WipeSets sets;
    // The mapping goes by position in groups: 0 is moves, 1 catalog, 2 people and 3 users.
    // Reordering that array without changing these indexes would wipe the wrong groups.
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog, [&sets, ticks] {
        sets = {.catalog = ticks[1]->isChecked(),
                .moves = ticks[0]->isChecked(),
                .people = ticks[2]->isChecked(),
                .users = ticks[3]->isChecked()};
    });
    f.dialog->open();
    if (co_await waitForDialog(f.dialog, context) != QDialog::Accepted || !alive) co_return;

    // The owner's PIN is asked even of a signed-in owner; the service decides whether it approves.
    const auto approver = co_await askPinConfirmation(alive, shop.session, services::perm::kUsers,
                                                      tr(QStringLiteral("فرمتة البيانات")));
    if (!approver || !alive) co_return;
    const services::MaintenanceAnswer answer =
        services::DataMaintenance(db, *shop.catalog).factoryReset(*approver, sets);
    // A failed reset leaves the process running, with the service's message shown as an error.
    if (answer.kind != services::MaintenanceAnswer::Kind::Done) {
        if (alive) toast(alive, answer.message, true);
        co_return;
    }
    // The backup path is copied out of the answer before the next await.
    const QString backup = answer.backup;
    if (alive) {
        DialogFrame done = makeDialogFrame(alive, QStringLiteral("resetDoneDialog"), tr(QStringLiteral("تمت الفرمتة")),
                                           QStringLiteral("إلغاء"), QStringLiteral("تمام"));
        // Only the OK button shows, because this dialog is an acknowledgement and not a choice.
        done.cancel->hide();
        done.content->addWidget(greyText(
            trf(QStringLiteral("النسخة الاحتياطية اللي قبل المسح محفوظة في:\n{0}\n\nالبرنامج هيتقفل ويفتح من جديد."),
                {core::isolated(backup)}),
            done.dialog));
        done.dialog->open();
        co_await waitForDialog(done.dialog, alive);
    }
    try {
        // The database is closed before the restart. A failure to close is only logged, since the
        // process ends either way.
        db.close();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("closing after the reset: ") + QString::fromUtf8(e.what());
    }
    platform::Process& process = platform::Process::instance();
    if (!process.startAgain()) {
        // Memory no longer matches the wiped data: the program ends either way.
        DialogFrame manual = makeDialogFrame(alive ? alive.data() : nullptr, QStringLiteral("restartByHandDialog"),
                                             tr(QStringLiteral("تمت الفرمتة")), QStringLiteral("إلغاء"),
                                             QStringLiteral("تمام"));
        manual.cancel->hide();
        manual.content->addWidget(
            greyText(tr(QStringLiteral("البرنامج مقدرش يفتح لوحده. افتحه تاني بنفسك.")), manual.dialog));
        manual.dialog->open();
        // Waits for the OK before ending, so the owner reads the message first.
        co_await waitForDialog(manual.dialog, alive);
    }
    // Reached whether or not the new instance started, and exits with code 0.
    process.end(0);
}

}  // namespace ui
