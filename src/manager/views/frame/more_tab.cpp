/*
 * Builds the More tab: a scrolling list with the shop's card, rows that push sales, report, list
 * and device pages, and system actions such as notifications, pairing, password change and
 * sign-out. rebuild() makes the whole list and keeps pointers to the few labels that carry live
 * figures. refresh() only rewrites those labels from the hub and its mirror, and it runs on every
 * hub change. A language change throws the list away and rebuilds it, so every translated text is
 * made again. Each action runs as a coroutine around a dialog and checks, after each await, that
 * the tab still exists.
 */
#include "manager/views/frame/more_tab.h"

#include "core/i18n.h"
#include "manager/views/lists/days_page.h"
#include "manager/views/devices/devices_page.h"
#include "manager/views/devices/diagnostics_page.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/frame/frame.h"
#include "manager/views/kit/icons.h"
#include "manager/views/lists/list_page.h"
#include "manager/views/devices/pair_screen.h"
#include "manager/views/kit/pushed_page.h"
#include "manager/views/sales/sales_tab.h"
#include "manager/views/kit/view_kit.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// The notification modes and their labels, in the order the sheet lists them.
QList<std::pair<QString, QString>> notifyLabels() {
    // Keys are the hub's notification mode values; labels are translated on each call, so they
    // follow the current language.
    return {{QStringLiteral("instant"), i18n::tr(QStringLiteral("فوري — إشعار مع كل فاتورة"))},
            {QStringLiteral("batch"), i18n::tr(QStringLiteral("مجمّع — كل ربع ساعة أو كل 10 فواتير"))},
            {QStringLiteral("off"), i18n::tr(QStringLiteral("مقفول"))}};
}

// Returns an empty text for a key not in the list, so an unknown mode leaves the row's subtitle
// blank.
QString notifyLabel(const QString& key) {
    for (const auto& [k, label] : notifyLabels())
        if (k == key) return label;
    return {};
}

// One row of a card: a leading icon, a title and subtitle, a trailing arrow.
QPushButton* row(QWidget* parent, const QString& name, const QString& icon, const QString& title,
                 const QString& subtitle = {}, bool danger = false) {
    // The flat button draws no text itself; a layout inside holds the icon, the texts and the
    // arrow.
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    // Rows with a subtitle are taller: 60 pixels against 48.
    b->setMinimumHeight(subtitle.isEmpty() ? 48 : 60);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: start; }"));
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(8, 4, 8, 4);
    // Danger rows use red for the icon and the error tone for the title, and they have no trailing
    // arrow.
    auto* i = iconLabel(icon, danger ? ui::colors::kRed : ui::TovraTheme::current().colors.primary, 20, b);
    i->setFixedWidth(28);
    h->addWidget(i);
    auto* v = new QVBoxLayout();
    auto* t = plainLabel(title, b, 0, true);
    if (danger) ui::setTone(t, QStringLiteral("error"));
    v->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = plainLabel(subtitle, b, 9);
        // Named after the row plus Sub, so callers can find it with findChild and update it later.
        s->setObjectName(name + QStringLiteral("Sub"));
        ui::setTone(s, QStringLiteral("muted"));
        v->addWidget(s);
    }
    h->addLayout(v, 1);
    if (!danger) {
        // The arrow glyph is chosen by the application's layout direction, so it points the same
        // way the page reads.
        auto* arrow = plainLabel(qApp->layoutDirection() == Qt::RightToLeft ? QStringLiteral("‹") : QStringLiteral("›"), b, 14);
        ui::setTone(arrow, QStringLiteral("muted"));
        h->addWidget(arrow);
    }
    // Lets presses on any label reach the button.
    for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

// Stacks the rows with no gaps inside one card; each row is reparented into the card's box, so a
// row made on another parent moves here.
QWidget* group(QWidget* parent, const QList<QPushButton*>& rows) {
    auto* box = new QWidget();
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (QPushButton* r : rows) {
        r->setParent(box);
        v->addWidget(r);
    }
    return new MCard(box, parent, 8);
}

}  // namespace

MoreTab::MoreTab(MgrData& mgr, QWidget* parent) : QWidget(parent), _mgr(mgr) {
    setObjectName(QStringLiteral("moreTab"));
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    auto* title = plainLabel(i18n::tr(QStringLiteral("المزيد")), this, 18, true);
    title->setContentsMargins(16, 12, 16, 4);
    _outer->addWidget(title);
    // Hooks refresh to hub changes before the list exists; refresh returns early until rebuild has
    // set _list.
    onHubChanged(_mgr, this, [this] { refresh(); });
    rebuild();
}

void MoreTab::refresh() {
    if (!_list) return;
    // Branches are counted as distinct branch values across devices, and expiring batches are
    // summed over all devices; with no devices both figures are zero.
    const QList<DeviceView> devices = _mgr.mirror().devices();
    QSet<QString> branches;
    qint64 expiring = 0;
    for (const DeviceView& d : devices) {
        branches.insert(d.branch());
        expiring += d.expiring();
    }
    // An empty shop name shows a default translated text instead.
    setIfChanged(_shopName, _mgr.shopName().isEmpty() ? i18n::tr(QStringLiteral("محلي")) : _mgr.shopName());
    setIfChanged(_login, displayLogin(_mgr.email()));
    setIfChanged(_counts, i18n::trf(QStringLiteral("{0} فرع · {1} جهاز"), {branches.size(), devices.size()}));
    setIfChanged(_devicesSub, i18n::trf(QStringLiteral("{0} جهاز"), {devices.size()}));
    setIfChanged(_expirySub, i18n::trf(QStringLiteral("{0} دفعة"), {expiring}));
    setIfChanged(_notifySub, notifyLabel(_mgr.notifyMode()));
}

void MoreTab::rebuild() {
    // The previous list is deleted later on the event loop; the label pointers it held are all
    // reassigned below before refresh reads them.
    if (_list) _list->deleteLater();
    QVBoxLayout* col = nullptr;
    auto* scroll = scrollingColumn(this, col, QMargins(12, 4, 12, 12), 8);
    scroll->setObjectName(QStringLiteral("moreList"));
    auto* body = col->parentWidget();

    auto* lang = new MgrLangSwitch(body);
    // The rebuild is posted to the event loop rather than run inside the switch's signal, because
    // it replaces the list that contains the switch.
    connect(lang, &MgrLangSwitch::langChanged, this, [this] { QTimer::singleShot(0, this, &MoreTab::rebuild); });
    col->addWidget(lang, 0, Qt::AlignHCenter);

    auto* shopBox = new QWidget();
    auto* shopRow = new QHBoxLayout(shopBox);
    shopRow->setContentsMargins(0, 0, 0, 0);
    shopRow->addWidget(iconLabel(QStringLiteral("shop"), ui::TovraTheme::current().colors.primary, 32, shopBox), 0, Qt::AlignTop);
    auto* info = new QVBoxLayout();
    _shopName = plainLabel(QString(), shopBox, 15, true);
    _shopName->setObjectName(QStringLiteral("moreShopName"));
    info->addWidget(_shopName);
    _login = plainLabel(QString(), shopBox);
    _login->setLayoutDirection(Qt::LeftToRight);
    _login->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    ui::setTone(_login, QStringLiteral("muted"));
    info->addWidget(_login);
    _counts = plainLabel(QString(), shopBox, 9);
    _counts->setObjectName(QStringLiteral("moreCounts"));
    ui::setTone(_counts, QStringLiteral("muted"));
    info->addWidget(_counts);
    shopRow->addLayout(info, 1);
    auto* edit = new QPushButton(shopBox);
    edit->setIcon(mgrIcon(QStringLiteral("edit"), ui::TovraTheme::current().colors.primary, 20));
    edit->setObjectName(QStringLiteral("moreRename"));
    ui::setButtonKind(edit, QStringLiteral("text"));
    connect(edit, &QPushButton::clicked, this, [this] { rename(); });
    shopRow->addWidget(edit);
    col->addWidget(new MCard(shopBox, body, 16));

    // A single-space subtitle makes row() create the Sub label, which refresh then fills with the
    // device count.
    auto* devicesRow = row(body, QStringLiteral("moreDevices"), QStringLiteral("🖥"), i18n::tr(QStringLiteral("الفروع والأجهزة")),
                           QStringLiteral(" "));
    // Found by the name row() gives it; the expiry and notification subtitles are found the same
    // way.
    _devicesSub = devicesRow->findChild<QLabel*>(QStringLiteral("moreDevicesSub"));
    connect(devicesRow, &QPushButton::clicked, this, [this] { openDevicesPage(_mgr, this); });
    auto* diagRow = row(body, QStringLiteral("moreDiag"), QStringLiteral("📶"), i18n::tr(QStringLiteral("الاتصال والاستهلاك")),
                        i18n::tr(QStringLiteral("السيرفر · سرعة الرد · استهلاك Firebase")));
    connect(diagRow, &QPushButton::clicked, this, [this] { openDiagnosticsPage(_mgr, this); });
    // Connects a row's click to the given action and returns the row, so rows can be built inline
    // inside group lists.
    auto opens = [this](QPushButton* b, std::function<void()> show) {
        connect(b, &QPushButton::clicked, this, show);
        return b;
    };
    // Returns an action that opens a ListPage of the given kind in a pushed page; each press makes
    // a new page.
    auto list = [this](const QString& kind) {
        return [this, kind] {
            auto* page = new ListPage(_mgr, kind);
            openPage(new MgrPage(this, page, page->bar()));
        };
    };
    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("المتابعة")), nullptr, body));
    // devicesRow, made on the body earlier, is moved into this follow-up card by group.
    col->addWidget(group(body, {opens(row(body, QStringLiteral("moreSales"), QStringLiteral("🧾"), i18n::tr(QStringLiteral("الفواتير")),
                                          i18n::tr(QStringLiteral("كل فاتورة بأصنافها — وإلغاء فاتورة"))),
                                      [this] {
                                          auto* page = new SalesTab(_mgr);
                                          openPage(new MgrPage(this, page, page->bar()));
                                      }),
                                devicesRow}));
    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("التقارير")), nullptr, body));
    col->addWidget(group(
        body, {opens(row(body, QStringLiteral("moreDays"), QStringLiteral("📈"), i18n::tr(QStringLiteral("مبيعات آخر 30 يوم"))), [this] {
                   auto* page = new DaysReportPage(_mgr);
                   openPage(new MgrPage(this, page, page->bar()));
               }),
               opens(row(body, QStringLiteral("moreShifts"), QStringLiteral("💵"), i18n::tr(QStringLiteral("الورديات وفروق الدرج"))), list(QStringLiteral("shifts"))),
               opens(row(body, QStringLiteral("moreDebtors"), QStringLiteral("👥"), i18n::tr(QStringLiteral("العملاء المدينين (الآجل)"))), list(QStringLiteral("debtors"))),
               opens(row(body, QStringLiteral("moreExpenses"), QStringLiteral("🧮"), i18n::tr(QStringLiteral("مصروفات الشهر"))), list(QStringLiteral("expenses"))),
               opens(row(body, QStringLiteral("moreExpiry"), QStringLiteral("⏰"), i18n::tr(QStringLiteral("الصلاحيات القريبة")),
                          QStringLiteral(" ")), list(QStringLiteral("expiry")))}));
    // The expiry row is not kept in a variable, so its subtitle is looked up by name across the
    // whole body.
    _expirySub = body->findChild<QLabel*>(QStringLiteral("moreExpirySub"));
    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("النظام")), nullptr, body));
    auto* notify = row(body, QStringLiteral("moreNotify"), QStringLiteral("🔔"), i18n::tr(QStringLiteral("الإشعارات")),
                       QStringLiteral(" "));
    _notifySub = notify->findChild<QLabel*>(QStringLiteral("moreNotifySub"));
    connect(notify, &QPushButton::clicked, this, [this] { notifications(); });
    auto* pair = row(body, QStringLiteral("morePair"), QStringLiteral("🔗"), i18n::tr(QStringLiteral("ربط جهاز كاشير جديد")));
    connect(pair, &QPushButton::clicked, this, &MoreTab::openPairing);
    auto* pass = row(body, QStringLiteral("morePassword"), QStringLiteral("🔑"), i18n::tr(QStringLiteral("تغيير الباسورد")));
    connect(pass, &QPushButton::clicked, this, [this] { password(); });
    auto* out = row(body, QStringLiteral("moreSignOut"), QStringLiteral("⎋"), i18n::tr(QStringLiteral("تسجيل الخروج")), {}, true);
    connect(out, &QPushButton::clicked, this, [this] { signOut(); });
    // diagRow, made before the follow-up section, ends up in this system card.
    col->addWidget(group(
        body, {notify,
               diagRow,
               pair,
               pass, out}));
    // The footer shows the app version taken from the cloud vocabulary's version constant.
    auto* footer = plainLabel(i18n::trf(QStringLiteral("توفرا المدير · نسخة {0}"), {QString::fromLatin1(cloud::kAppVersion)}), body, 9);
    footer->setAlignment(Qt::AlignCenter);
    ui::setTone(footer, QStringLiteral("muted"));
    col->addWidget(footer);
    col->addStretch();
    // The new list fills the space under the title; _list is set last, so refresh only ever sees a
    // complete list.
    _outer->addWidget(scroll, 1);
    _list = scroll;
    refresh();
}

void MoreTab::openPairing() {
    openPairScreen(_mgr, this);
}

QCoro::Task<> MoreTab::rename() {
    QPointer<MoreTab> self(this);
    std::optional<QString> name = co_await askText(this, i18n::tr(QStringLiteral("اسم المحل")), QString(), _mgr.shopName());
    // A cancelled prompt, an empty name or a tab destroyed during the prompt leaves the shop name
    // unchanged.
    if (!self || !name || name->isEmpty()) co_return;
    co_await _mgr.renameShop(*name);
}

QCoro::Task<> MoreTab::signOut() {
    QPointer<MoreTab> self(this);
    const bool yes = co_await confirm(this, i18n::tr(QStringLiteral("تسجيل الخروج؟")),
                                      i18n::tr(QStringLiteral("هتحتاج الإيميل والباسورد عشان تدخل تاني.")),
                                      QStringLiteral("خروج"), true);
    // Signs out only after the user confirms and only if the tab still exists.
    if (!self || !yes) co_return;
    co_await _mgr.logout();
}

QCoro::Task<> MoreTab::notifications() {
    QPointer<MoreTab> self(this);
    // Not set to delete on close; it is deleted after the wait below.
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("notifySheet"));
    auto* col = new QVBoxLayout(sheet);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("إشعارات المبيعات")), sheet, 14, true));
    auto* note = plainLabel(i18n::tr(QStringLiteral("بتوصلك حتى لو التطبيق مقفول. «مجمّع» بيوفّر نت وكوتة: مفيش اتصال دايم، وبيبعتلك إشعار واحد كل ربع ساعة أو كل 10 فواتير.")), sheet);
    ui::setTone(note, QStringLiteral("muted"));
    col->addWidget(note);
    // The picked key lives in a shared pointer so the button handlers and this coroutine see the
    // same value after the sheet closes; an empty value means no row was picked.
    auto chosen = std::make_shared<QString>();
    for (const auto& [key, label] : notifyLabels()) {
        // The current mode's row gets a check mark and bold labels in the primary colour.
        const bool current = key == _mgr.notifyMode();
        const QString icon = key == QStringLiteral("instant") ? QStringLiteral("⚡")
                             : key == QStringLiteral("batch") ? QStringLiteral("📦")
                                                              : QStringLiteral("🔕");
        auto* b = row(sheet, QStringLiteral("notify_") + key, icon, label);
        if (current) {
            auto* tick = iconLabel(QStringLiteral("check"), ui::TovraTheme::current().colors.primary, 18, b);
            tick->setObjectName(QStringLiteral("notifyCurrent"));
            tick->setAttribute(Qt::WA_TransparentForMouseEvents);
            b->layout()->addWidget(tick);
        }
        if (current) b->setStyleSheet(b->styleSheet() + ui::themed(QStringLiteral("QLabel { color: {primary}; font-weight: bold; }")));
        // Copies the structured binding into a plain variable so the lambda can capture it.
        const QString k = key;
        connect(b, &QPushButton::clicked, sheet, [sheet, chosen, k] {
            *chosen = k;
            sheet->accept();
        });
        col->addWidget(b);
    }
    sheet->open();
    const int result = co_await ui::waitForDialog(sheet, this);
    if (sheet) sheet->deleteLater();
    // Nothing changes when the sheet was dismissed, no row was picked or the tab is gone.
    if (!self || result != QDialog::Accepted || chosen->isEmpty()) co_return;
    const QString key = *chosen;
    // An empty answer means success and gives a positive snack, worded by whether the mode is now
    // off; any answer text is shown in a failure snack.
    MaybeText answer = co_await _mgr.setNotifyMode(key);
    if (!self) co_return;
    if (!answer)
        snack(this, key == QStringLiteral("off") ? i18n::tr(QStringLiteral("الإشعارات اتقفلت")) : i18n::tr(QStringLiteral("تمام — الإشعارات شغالة")), true);
    else
        snack(this, *answer, false);
}

QCoro::Task<> MoreTab::password() {
    QPointer<MoreTab> self(this);
    // Held in a QPointer because the dialog can be deleted while the change request or the wait is
    // pending; each use after an await checks it.
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("passwordDialog"));
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("تغيير الباسورد")), dialog, 14, true));
    QList<QLineEdit*> fields;
    const QStringList labels{i18n::tr(QStringLiteral("الباسورد الحالي")), i18n::tr(QStringLiteral("الباسورد الجديد (6 على الأقل)")),
                             i18n::tr(QStringLiteral("اكتبه تاني"))};
    // Three fields in order: current password, new password and its repeat.
    for (int i = 0; i < 3; ++i) {
        auto* f = new QLineEdit(dialog);
        f->setObjectName(QStringLiteral("pass%1").arg(i));
        f->setPlaceholderText(labels[i]);
        f->setEchoMode(QLineEdit::Password);
        f->setLayoutDirection(Qt::LeftToRight);
        QAction* eye = f->addAction(mgrIcon(QStringLiteral("eye"), ui::colors::kGrey, 20), QLineEdit::TrailingPosition);
        eye->setObjectName(QStringLiteral("passEye%1").arg(i));
        // One flag shows or hides all three.
        connect(eye, &QAction::triggered, dialog, [dialog] {
            const QList<QLineEdit*> all = dialog->findChildren<QLineEdit*>();
            // The first field's mode decides the flip for all three, so the fields never disagree.
            const bool hidden = !all.isEmpty() && all.first()->echoMode() == QLineEdit::Password;
            for (QLineEdit* e : all) e->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        });
        fields.append(f);
        col->addWidget(f);
    }
    auto* error = plainLabel(QString(), dialog);
    error->setObjectName(QStringLiteral("passError"));
    ui::setTone(error, QStringLiteral("error"));
    error->hide();
    col->addWidget(error);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), dialog);
    ui::setButtonKind(cancel, QStringLiteral("text"));
    auto* change = new QPushButton(i18n::tr(QStringLiteral("غيّر")), dialog);
    change->setObjectName(QStringLiteral("passChange"));
    ui::setButtonKind(change, QStringLiteral("filled"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(change);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The click handler captures the hub by pointer rather than this, so it does not reach into
    // the tab.
    MgrData* mgr = &_mgr;
    connect(change, &QPushButton::clicked, dialog, [dialog, fields, error, change, mgr] {
        // Only the match of the two new fields is checked here; any other rejection comes back as
        // the hub's answer text.
        if (fields[1]->text() != fields[2]->text()) {
            error->setText(i18n::tr(QStringLiteral("الباسورد الجديد مش متطابق")));
            error->show();
            return;
        }
        // The button stays disabled while the request runs, so repeated clicks send only one
        // request.
        change->setEnabled(false);
        // A captureless lambda that takes its values as parameters: parameters are copied into the
        // coroutine frame, while captures would live in the temporary closure, which is destroyed
        // once the call returns at the first suspension.
        [](QPointer<QDialog> d, MgrData* m, QString old, QString fresh, QLabel* err, QPushButton* btn) -> QCoro::Task<> {
            MaybeText answer = co_await m->changePassword(old, fresh);
            // The dialog may have been closed and deleted while the request was pending.
            if (!d) co_return;
            // Success closes the dialog; failure re-enables the button and shows the hub's answer.
            if (!answer) {
                d->accept();
                co_return;
            }
            btn->setEnabled(true);
            err->setText(*answer);
            err->show();
        }(dialog, mgr, fields[0]->text(), fields[1]->text(), error, change);
    });
    dialog->open();
    // Waits for accept or cancel, then deletes the dialog if it still exists.
    co_await ui::waitForDialog(dialog, this);
    if (dialog) dialog->deleteLater();
}

}  // namespace manager::views
