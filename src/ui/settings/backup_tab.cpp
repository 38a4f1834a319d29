/*
 * Builds the settings tab for backups inside a scrolling column. It shows where the data lives, a
 * button for an immediate backup, a folder field with a button for a full copy, a hidden result
 * label and the restore steps. An owner also gets a demo-product purge and a factory reset. Both
 * backup actions run through runGuarded as coroutines. Each asks for approval under the backup
 * permission before calling services::backUp, then writes the outcome into the result label.
 */
#include "ui/settings/backup_tab.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "data/db.h"
#include "services/back_office/backups.h"
#include "services/people/auth.h"
#include "ui/dialogs/approval.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/settings/data_maintenance.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using i18n::trf;

namespace {

// Plain text, so a label's text is never read as markup; px defaults to 14 for body notes and is
// 12 for the restore steps.
QLabel* grey(const QString& text, QWidget* parent, int px = 14) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(themed(QStringLiteral("color: {muted}; font-size: %1px;").arg(px)));
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(themed(QStringLiteral("color: {line};")));
    return line;
}

// A default (invalid) color adds no color rule, so the heading keeps the inherited color; the
// factory reset heading passes red.
QLabel* heading(const QString& text, QWidget* parent, const QColor& color = {}) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font: bold 16px '%1';%2")
                             .arg(kFontFamily, color.isValid() ? QStringLiteral(" color: %1;").arg(color.name())
                                                               : QString()));
    return label;
}

}  // namespace

// Every widget goes into body, which the scroll area resizes to its width; the outer layout has no
// margins, so the scroll area fills the tab.
BackupTab::BackupTab(ShopContext& shop, data::Db& db, QWidget* parent) : QWidget(parent), _shop(shop), _db(db) {
    setObjectName(QStringLiteral("backupTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setSpacing(12);

    col->addWidget(grey(i18n::tr(QStringLiteral("بياناتك محفوظة على الجهاز في ملفات دائمة (مش SQLite) مقسّمة شهرياً، "
                                          "وبتتعمل نسخة احتياطية تلقائية كل يوم.")),
                        body));
    col->addWidget(new KV(i18n::tr(QStringLiteral("مكان البيانات")), QDir::toNativeSeparators(db.dir()), false, {}, body));
    auto* now = namedButton(i18n::tr(QStringLiteral("نسخة احتياطية الآن")), QStringLiteral("filled"), QStringLiteral("backupNow"), body);
    col->addWidget(now);
    col->addWidget(divider(body));
    col->addWidget(new QLabel(i18n::tr(QStringLiteral("انسخ نسخة كاملة إلى مجلد (فلاشة / درايف تاني)")), body));
    _folder = new QLineEdit(body);
    _folder->setObjectName(QStringLiteral("backupFolder"));
    // A folder path reads left to right even when the surrounding interface is right to left.
    _folder->setLayoutDirection(Qt::LeftToRight);
    _folder->setPlaceholderText(QStringLiteral("E:\\TovraBackup"));
    col->addWidget(_folder);
    auto* copy = namedButton(i18n::tr(QStringLiteral("نسخ كامل لمجلد خارجي")), QStringLiteral("text"), QStringLiteral("copyToFolder"), body);
    col->addWidget(copy);
    _result = new QLabel(body);
    _result->setObjectName(QStringLiteral("backupResult"));
    _result->setTextFormat(Qt::PlainText);
    _result->setWordWrap(true);
    _result->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Hidden until showResult gives it text, so no empty bold line shows before the first action.
    _result->hide();
    col->addWidget(_result);
    col->addWidget(divider(body));
    // Every part a backup holds: a restore without the journal would lose the month's trace.
    QLabel* restore =
        grey(i18n::tr(QStringLiteral("الاسترجاع: اقفل البرنامج، وانسخ ملف main.db ومجلد ledger ومجلد "
                                     "journal من النسخة الاحتياطية فوق مجلد البيانات، وافتح البرنامج.")),
             body, 12);
    restore->setObjectName(QStringLiteral("restoreSteps"));
    col->addWidget(restore);

    // The owner section is decided once, from the user signed in when the tab is built; with no
    // current user, or any other role, it is never made.
    const data::AppUser* user = shop.session.current();
    if (user && user->role == QStringLiteral("owner")) {
        auto* owner = new QWidget(body);
        owner->setObjectName(QStringLiteral("ownerSection"));
        auto* o = new QVBoxLayout(owner);
        o->setContentsMargins(0, 0, 0, 0);
        o->setSpacing(10);
        o->addWidget(divider(owner));
        o->addWidget(heading(i18n::tr(QStringLiteral("الأصناف التجريبية")), owner));
        o->addWidget(grey(i18n::tr(QStringLiteral("امسح الأصناف اللي اتضافت للتجربة بس — الفواتير وباقي البيانات مش "
                                            "بتتلمس.")),
                          owner));
        auto* purge =
            namedButton(i18n::tr(QStringLiteral("حذف الأصناف التجريبية…")), QStringLiteral("danger"), QStringLiteral("purgeDemo"), owner);
        o->addWidget(purge);
        o->addWidget(divider(owner));
        o->addWidget(heading(i18n::tr(QStringLiteral("فرمتة البيانات")), owner, colors::kRed));
        o->addWidget(grey(i18n::tr(QStringLiteral("لما تسلّم البرنامج لعميل جديد: امسح الأصناف التجريبية والفواتير وابدأ "
                                            "على نضيف. لمدير النظام (المالك) بس.")),
                          owner));
        auto* reset =
            namedButton(i18n::tr(QStringLiteral("فرمتة البيانات…")), QStringLiteral("text"), QStringLiteral("factoryReset"), owner);
        reset->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1;").arg(colors::kRed.name()));
        o->addWidget(reset);
        col->addWidget(owner);
        // Both owner actions hand their task to runGuarded; the connections belong to this tab, so
        // they end with it.
        connect(purge, &QPushButton::clicked, this, [this] { runGuarded(deleteDemoProducts(this, _shop, _db)); });
        connect(reset, &QPushButton::clicked, this, [this] { runGuarded(factoryReset(this, _shop, _db)); });
    }
    // The stretch keeps every section at the top when the scroll area is taller than the content.
    col->addStretch();
    scroll->setWidget(body);

    connect(now, &QPushButton::clicked, this, &BackupTab::backupNow);
    connect(copy, &QPushButton::clicked, this, &BackupTab::copyToFolder);
}

// Empty until a backup or copy has reported, since the label starts with no text.
QString BackupTab::result() const {
    return _result->text();
}

void BackupTab::showResult(const QString& text) {
    _result->setText(text);
    _result->show();
}

void BackupTab::backupNow() {
    // The tab is held by QPointer because it can be destroyed while the approval dialog waits, so
    // self is checked after the wait and again before the label is touched.
    runGuarded([](QPointer<BackupTab> self) -> QCoro::Task<> {
        const auto approver = co_await askApproval(self, self->_shop.session, services::perm::kBackup,
                                                   i18n::tr(QStringLiteral("نسخة احتياطية الآن")));
        // A refused or cancelled approval leaves the result label as it was.
        if (!approver || !self) co_return;
        const services::BackupAnswer done = services::backUp(self->_db, *approver);
        if (!self) co_return;
        // Done shows the folder, isolated so the path keeps its own direction inside the
        // right-to-left sentence; any other kind shows the service's own message.
        self->showResult(done.kind == services::BackupAnswer::Kind::Done
                             ? trf(QStringLiteral("اتعملت نسخة: {0}"), {core::isolated(QDir::toNativeSeparators(done.folder))})
                             : done.message);
    }(QPointer<BackupTab>(this)));
}

void BackupTab::copyToFolder() {
    const QString target = _folder->text().trimmed();
    // An empty or blank field does nothing: no approval is asked and no result is shown.
    if (target.isEmpty()) return;
    // The trimmed folder is copied into the coroutine, so it outlives this call while approval is
    // awaited.
    runGuarded([](QPointer<BackupTab> self, QString folder) -> QCoro::Task<> {
        const auto approver = co_await askApproval(self, self->_shop.session, services::perm::kBackup,
                                                   i18n::tr(QStringLiteral("نسخ كامل لمجلد خارجي")));
        if (!approver || !self) co_return;
        // The same flow as backupNow, with the typed folder passed to backUp as the copy's target.
        const services::BackupAnswer done = services::backUp(self->_db, *approver, true, folder);
        if (!self) co_return;
        self->showResult(done.kind == services::BackupAnswer::Kind::Done
                             ? trf(QStringLiteral("اتنسخت كل البيانات إلى: {0}"),
                                   {core::isolated(QDir::toNativeSeparators(done.folder))})
                             : done.message);
    }(QPointer<BackupTab>(this), target));
}

}  // namespace ui
