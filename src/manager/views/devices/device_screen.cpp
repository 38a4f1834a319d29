/*
 * Builds a page for one linked till from the hub's mirrored device view. It shows presence, the
 * open shift, today's figures, a grid of remote controls and a log of commands sent from this
 * page. rebuild() discards the whole content and lays it out again, both on every hub change and
 * after each command this page sends. Controls either send a device command through _cmd, which
 * logs the result and rebuilds, or change the device through the hub's edits (lock, unlock,
 * rename, unlink), which report by snack. The coroutines hold a QPointer to the page and stop
 * after an await if the page has been destroyed meanwhile.
 */
#include "manager/views/devices/device_screen.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/login_names.h"
#include "manager/logic/reports/pay_name.h"
#include "manager/views/kit/dashboard_charts.h"
#include "manager/views/kit/device_card.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/order_documents.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manager::views {

using mireld::ValueMap;

namespace {

// Milliseconds as seconds with one decimal: 2340 gives "2.3".
QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 1); }

// A muted label that takes the spare width beside a trailing-aligned value; bold passes size 13
// and bold to the value's plainLabel.
QWidget* kv(const QString& label, const QString& value, QWidget* parent, bool bold = false) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 2, 0, 2);
    auto* l = plainLabel(label, w);
    ui::setTone(l, QStringLiteral("muted"));
    row->addWidget(l, 1);
    auto* v = plainLabel(value, w, bold ? 13 : 0, bold);
    v->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    row->addWidget(v);
    return w;
}

// The close-shift sheet; the chosen mode lands in mode.
QDialog* closeShiftSheet(QWidget* parent, const std::shared_ptr<QString>& mode) {
    // mode is shared so the button slots can still write into it after this function has returned
    // and while the sheet is open.
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("closeShiftSheet"));
    sheet->setMinimumWidth(380);
    auto* col = new QVBoxLayout(sheet);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("تقفيل وردية")), sheet, 14, true));
    // Captures by reference only for use while this function runs; the click slot below copies
    // what it needs.
    auto choice = [&](const char* name, const QString& key, const QString& title, const QString& sub, bool danger) {
        auto* b = new QPushButton(sheet);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setMinimumHeight(96);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: start; border: none; }"));
        auto* row = new QHBoxLayout(b);
        row->addWidget(new RoundIcon(danger ? QStringLiteral("power") : QStringLiteral("message"),
                                     danger ? ui::colors::kRed : ui::colors::kBrand, 36, b));
        auto* v = new QVBoxLayout();
        auto* t = plainLabel(title, b, 0, true);
        if (danger) ui::setTone(t, QStringLiteral("error"));
        v->addWidget(t);
        auto* s = plainLabel(sub, b, 8);
        ui::setTone(s, QStringLiteral("muted"));
        v->addWidget(s);
        row->addLayout(v, 1);
        // The labels ignore the mouse, so a click anywhere on the card lands on the button.
        for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // sheet, mode and key are copied in, since the slot fires long after choice has returned.
        QObject::connect(b, &QPushButton::clicked, sheet, [sheet, mode, key] {
            *mode = key;
            sheet->accept();
        });
        col->addWidget(b);
    };
    // Two choices, each storing its CloseShiftOrderDoc key; only the force one is drawn as
    // dangerous.
    choice("closeRequest", QString::fromLatin1(cloud::CloseShiftOrderDoc::request), i18n::tr(QStringLiteral("اطلب من الكاشير يقفلها")),
           i18n::tr(QStringLiteral("هتظهرله شاشة التقفيل ويعد الدرج بنفسه (الأفضل)")), false);
    choice("closeForce", QString::fromLatin1(cloud::CloseShiftOrderDoc::force), i18n::tr(QStringLiteral("اقفلها دلوقتي من هنا")),
           i18n::tr(QStringLiteral("بتتقفل على المبلغ المتوقع من غير عدّ — استخدمها لو الكاشير مشي")), true);
    col->addStretch();
    return sheet;
}

}  // namespace

// The title starts empty and is set by rebuild. _menu is stored before the first rebuild, which
// shows or hides it.
DeviceScreen::DeviceScreen(MgrData& mgr, QWidget* context, QString id)
    : MgrPage(context, QString()), _mgr(mgr), _id(std::move(id)) {
    setObjectName(QStringLiteral("deviceScreen"));
    auto* menu = new QToolButton(this);
    menu->setObjectName(QStringLiteral("deviceMenu"));
    menu->setText(QStringLiteral("⋮"));
    menu->setPopupMode(QToolButton::InstantPopup);
    menu->setAutoRaise(true);
    auto* m = new QMenu(menu);
    // slot is a pointer to a member coroutine; calling it starts the coroutine and drops the
    // returned task.
    auto add = [&](const char* name, const QString& text, auto slot) {
        QAction* a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    add("menuEdit", i18n::tr(QStringLiteral("تغيير الاسم / الفرع")), &DeviceScreen::edit);
    add("menuQuit", i18n::tr(QStringLiteral("قفل البرنامج على الجهاز")), &DeviceScreen::quit);
    add("menuUnlink", i18n::tr(QStringLiteral("فك الربط")), &DeviceScreen::unlinkDevice);
    menu->setMenu(m);
    actions()->addWidget(menu);
    _menu = menu;
    onHubChanged(_mgr, this, [this] { rebuild(); });
    rebuild();
}

void DeviceScreen::rebuild() {
    // The old content is deleted on the event loop, so a rebuild started from a button inside it
    // does not destroy that button while its signal is still running.
    if (_content) _content->deleteLater();
    const std::optional<DeviceView> found = _mgr.mirror().device(_id);
    // A device that is no longer in the mirror gets an empty state with no title and no menu, and
    // stays like that until a hub change finds it again.
    if (!found) {
        setTitle(QString());
        _menu->hide();
        _content = new EmptyState(QStringLiteral("✖"), i18n::tr(QStringLiteral("الجهاز ده مبقاش مربوط")), std::nullopt, nullptr, this);
        _content->setObjectName(QStringLiteral("deviceGone"));
        body()->addWidget(_content, 1);
        return;
    }
    const DeviceView& d = *found;
    // Presence is judged against the server's clock, while today's figures are picked by the local
    // day key.
    const qint64 now = _mgr.serverNow();
    const QString today = core::dayKey(_mgr.localNow());
    setTitle(d.name());
    _menu->show();
    QVBoxLayout* col = nullptr;
    auto* scroll = scrollingColumn(this, col, QMargins(12, 8, 12, 12), 10);
    auto* page = col->parentWidget();
    col->addWidget(_presence(d, now, page));
    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("الوردية")), nullptr, page));
    col->addWidget(_shift(d, page));
    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("النهارده على الجهاز ده")), nullptr, page));
    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(6);
    tiles->addWidget(new StatTile(i18n::tr(QStringLiteral("الصافي")), money(d.todayAs(today).net),
                                  QStringLiteral("≈"), ui::colors::kGreen, std::nullopt, page));
    tiles->addWidget(new StatTile(i18n::tr(QStringLiteral("الفواتير")), QString::number(d.todayAs(today).salesCount),
                                  QStringLiteral("#"), ui::colors::kInfo, std::nullopt, page));
    tiles->addWidget(new StatTile(i18n::tr(QStringLiteral("الربح")), money(d.todayAs(today).grossProfit),
                                  QStringLiteral("+"), ui::colors::kAmber, std::nullopt, page));
    col->addLayout(tiles);
    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("تحكم")), nullptr, page));
    col->addWidget(_controls(d, page));
    // The log section appears only once this page has sent a command.
    if (!_log.isEmpty()) {
        col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("اللي اتعمل دلوقتي")), nullptr, page));
        col->addWidget(_logCard(page));
    }
    col->addStretch();
    body()->addWidget(scroll, 1);
    _content = scroll;
}

// Presence picks the colour and label; the dot gets true only when the device is online. A locked
// device adds a lock chip beside the label.
QWidget* DeviceScreen::_presence(const DeviceView& d, qint64 now, QWidget* parent) {
    const Presence p = d.presence(now);
    const QColor colour = presenceColor(p);
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    top->addWidget(new Dot(colour, p == Presence::online, 6, box));
    auto* label = plainLabel(presenceLabel(p), box, 13, true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    top->addWidget(label, 1);
    if (d.locked()) {
        auto* chip = new QWidget(box);
        chip->setObjectName(QStringLiteral("lockedChip"));
        chip->setStyleSheet(QStringLiteral("#lockedChip { background: rgba(245,158,11,40); border-radius: 12px; }"));
        auto* c = new QHBoxLayout(chip);
        c->setContentsMargins(6, 2, 10, 2);
        c->addWidget(new RoundIcon(QStringLiteral("lock"), ui::colors::kAmber, 22, chip));
        c->addWidget(plainLabel(i18n::tr(QStringLiteral("مقفول")), chip, 0, true));
        top->addWidget(chip);
    }
    col->addLayout(top);
    // The branch leads the detail line; the last beat, version and signed-in user are added only
    // when known.
    QStringList parts{d.branch()};
    if (d.lastSeen() > 0) parts.append(i18n::trf(QStringLiteral("آخر نبض {0}"), {cloud::ago(now - d.lastSeen())}));
    if (!d.version().isEmpty()) parts.append(i18n::trf(QStringLiteral("نسخة {0}"), {d.version()}));
    if (!d.user().isEmpty()) parts.append(i18n::trf(QStringLiteral("داخل: {0}"), {d.user()}));
    auto* line = plainLabel(uiDirected(parts.join(QStringLiteral(" · "))), box, 9);
    line->setObjectName(QStringLiteral("presenceParts"));
    ui::setTone(line, QStringLiteral("muted"));
    col->addWidget(line);
    const qint64 pend = d.live().pending;
    // Shown only when the till reports operations waiting to upload.
    if (pend > 0) {
        auto* waiting = plainLabel(i18n::trf(QStringLiteral("{0} عملية مستنية ترفع"), {pend}), box, 9, true);
        waiting->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kAmber.name()));
        col->addWidget(waiting);
    }
    return new MCard(box, parent, 14);
}

// Without an open shift the card holds one muted line. Otherwise it shows the cashier, the opening
// time, the totals with expected cash in bold, and one indented row per payment method.
QWidget* DeviceScreen::_shift(const DeviceView& d, QWidget* parent) {
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("shiftBox"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    if (!d.shift()) {
        auto* none = plainLabel(i18n::tr(QStringLiteral("مفيش وردية مفتوحة دلوقتي")), box);
        ui::setTone(none, QStringLiteral("muted"));
        col->addWidget(none);
        return new MCard(box, parent, 14);
    }
    const cloud::OpenShiftDoc& sh = *d.shift();
    auto* who = new QHBoxLayout();
    who->addWidget(plainLabel(uiDirected(sh.cashier), box, 13, true), 1);
    auto* since = plainLabel(i18n::trf(QStringLiteral("من {0}"), {core::fmtTime(QDateTime::fromMSecsSinceEpoch(sh.openedAt))}), box);
    ui::setTone(since, QStringLiteral("muted"));
    who->addWidget(since);
    col->addLayout(who);
    col->addWidget(kv(i18n::tr(QStringLiteral("المبيعات")),
                      i18n::trf(QStringLiteral("{0} ج ({1} فاتورة)"), {core::fmtMoneyShort(sh.salesTotal), sh.salesCount}), box));
    col->addWidget(kv(i18n::tr(QStringLiteral("المرتجعات")), i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(sh.returnsTotal)}), box));
    col->addWidget(kv(i18n::tr(QStringLiteral("العهدة")), i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(sh.openingCash)}), box));
    col->addWidget(kv(i18n::tr(QStringLiteral("المتوقع في الدرج")), i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(sh.expectedCash)}),
                      box, true));
    for (const auto& [method, amount] : sh.byMethod)
        col->addWidget(kv(QStringLiteral("  ") + payName(method), i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(amount)}), box));
    return new MCard(box, parent, 14);
}

QWidget* DeviceScreen::_controls(const DeviceView& d, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    struct Control {
        const char* name;
        QString icon;
        QString label;
        QColor colour;
        QCoro::Task<> (DeviceScreen::*run)();
    };
    // The lock control is built for the current state, locking an unlocked device or unlocking a
    // locked one. A rebuild after the change swaps it.
    const QList<Control> controls{
        {"ctlPing", QStringLiteral("ping"), i18n::tr(QStringLiteral("بيرد؟")), ui::colors::kInfo, &DeviceScreen::ping},
        {"ctlMessage", QStringLiteral("message"), i18n::tr(QStringLiteral("رسالة")), ui::colors::kBrand, &DeviceScreen::message},
        d.locked() ? Control{"ctlLock", QStringLiteral("lock"), i18n::tr(QStringLiteral("فتح الجهاز")), ui::colors::kGreen, &DeviceScreen::unlock}
                   : Control{"ctlLock", QStringLiteral("lock"), i18n::tr(QStringLiteral("قفل الجهاز")), ui::colors::kAmber, &DeviceScreen::lock},
        {"ctlCloseShift", QStringLiteral("power"), i18n::tr(QStringLiteral("تقفيل الوردية")), ui::colors::kRed, &DeviceScreen::closeShift},
        {"ctlSync", QStringLiteral("sync"), i18n::tr(QStringLiteral("مزامنة كاملة")), ui::colors::kInfo, &DeviceScreen::sync},
        {"ctlBackup", QStringLiteral("backup"), i18n::tr(QStringLiteral("نسخة احتياطية")), ui::colors::kGrey, &DeviceScreen::backup},
    };
    // Six buttons laid three to a row by i / 3 and i % 3.
    for (int i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        auto* b = new QPushButton(box);
        b->setObjectName(QString::fromLatin1(c.name));
        b->setMinimumHeight(84);
        b->setFlat(true);
        b->setStyleSheet(ui::themed(QStringLiteral("QPushButton { background: {surface}; border-radius: 16px; border: 1px solid {line}; }")));
        auto* v = new QVBoxLayout(b);
        v->addWidget(new RoundIcon(c.icon, c.colour, 36, b), 0, Qt::AlignHCenter);
        auto* l = plainLabel(c.label, b, 9, true);
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(l);
        // The member pointer is copied out because controls is a local list gone once this method
        // returns.
        const auto run = c.run;
        connect(b, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
        grid->addWidget(b, i / 3, i % 3);
    }
    return box;
}

// _log is prepended to, so the newest command comes first. Each title gets a numbered object name,
// logLine0 upward.
QWidget* DeviceScreen::_logCard(QWidget* parent) {
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("commandLog"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const LogEntry& e : _log) {
        auto* row = new QHBoxLayout();
        row->addWidget(new RoundIcon(e.result.ok ? QStringLiteral("ok") : QStringLiteral("error"),
                                     e.result.ok ? ui::colors::kGreen : ui::colors::kRed, 28, box),
                       0, Qt::AlignTop);
        auto* text = new QVBoxLayout();
        auto* title = plainLabel(cloud::Cmd::label(e.type) + QStringLiteral(" — ") + e.result.msg, box, 0, true);
        title->setObjectName(QStringLiteral("logLine%1").arg(i++));
        text->addWidget(title);
        auto* when = plainLabel(i18n::trf(QStringLiteral("{0} · رد في {1} ث"),
                                    {core::fmtTime(QDateTime::fromMSecsSinceEpoch(e.at)), seconds(e.result.ms)}),
                                box, 8);
        ui::setTone(when, QStringLiteral("muted"));
        text->addWidget(when);
        row->addLayout(text, 1);
        col->addLayout(row);
    }
    return new MCard(box, parent, 12);
}

// dev is copied before the await so no member is read once the page may be gone. Reads are
// invalidated with an empty key only on success. The log entry and the rebuild happen only if the
// page survived.
QCoro::Task<> DeviceScreen::_cmd(QString type, ValueMap args) {
    QPointer<DeviceScreen> self(this);
    // The hub outlives every screen: held here, the answer still empties the reads when the
    // screen has gone meanwhile, and no member of a gone screen is read.
    MgrData& mgr = _mgr;
    const QString dev = _id;
    CmdResult r = co_await runCmd(mgr, this, dev, type, args);
    if (r.ok) mgr.reads().invalidate(QString());
    if (!self) co_return;
    _log.prepend({mgr.nowMs(), r, type});
    rebuild();
}

// An error text gives a failure snack; no error gives okText as a success snack.
void DeviceScreen::_done(const MaybeText& error, const QString& okText) {
    if (error) snack(this, *error, false);
    else snack(this, okText, true);
}

// Ping, sync and backup send a bare command with no arguments.
QCoro::Task<> DeviceScreen::ping() {
    const QString type = QString::fromLatin1(cloud::Cmd::ping);
    co_await _cmd(type);
}
QCoro::Task<> DeviceScreen::sync() {
    const QString type = QString::fromLatin1(cloud::Cmd::sync);
    co_await _cmd(type);
}
QCoro::Task<> DeviceScreen::backup() {
    const QString type = QString::fromLatin1(cloud::Cmd::backup);
    co_await _cmd(type);
}

// A cancelled dialog or a blank text sends nothing; the message goes out trimmed.
QCoro::Task<> DeviceScreen::message() {
    QPointer<DeviceScreen> self(this);
    const QString title = i18n::tr(QStringLiteral("رسالة لشاشة الكاشير"));
    const QString hint = i18n::tr(QStringLiteral("مثلاً: اقفل الوردية بعد العميل ده"));
    const QString empty;
    std::optional<QString> text = co_await askText(this, title, hint, empty, 3);
    if (!self || !text || text->trimmed().isEmpty()) co_return;
    const ValueMap args = cloud::MessageOrderDoc{text->trimmed()}.toMap();
    const QString type = QString::fromLatin1(cloud::Cmd::message);
    co_await _cmd(type, args);
}

// A cancel aborts, but an empty text still locks, with no message on the till. The lock goes
// through the hub's edits, not the command channel, so it is not logged here.
QCoro::Task<> DeviceScreen::lock() {
    QPointer<DeviceScreen> self(this);
    const QString title = i18n::tr(QStringLiteral("قفل الجهاز"));
    const QString hint = i18n::tr(QStringLiteral("رسالة تظهر على الشاشة المقفولة (اختياري)"));
    std::optional<QString> text = co_await askText(this, title, hint);
    if (!self || !text) co_return;
    const QString msg = *text;
    MaybeText error = co_await _mgr.edits().setLock(_id, true, msg);
    if (!self) co_return;
    _done(error, i18n::tr(QStringLiteral("الجهاز اتقفل — الكاشير مش هيقدر يبيع لحد ما تفتحه")));
}

// Unlocking passes an empty message.
QCoro::Task<> DeviceScreen::unlock() {
    QPointer<DeviceScreen> self(this);
    const QString none;
    MaybeText error = co_await _mgr.edits().setLock(_id, false, none);
    if (!self) co_return;
    _done(error, i18n::tr(QStringLiteral("الجهاز اتفتح")));
}

// The sheet writes the chosen key into mode; nothing is sent unless the sheet was accepted with a
// choice.
QCoro::Task<> DeviceScreen::closeShift() {
    QPointer<DeviceScreen> self(this);
    auto mode = std::make_shared<QString>();
    QPointer<QDialog> sheet = closeShiftSheet(this, mode);
    sheet->open();
    const int result = co_await ui::waitForDialog(sheet, this);
    // The sheet may already be destroyed during the wait, so it is scheduled for deletion only if
    // still alive.
    if (sheet) sheet->deleteLater();
    if (!self || result != QDialog::Accepted || mode->isEmpty()) co_return;
    // Only the forced close asks for confirmation. It quotes the expected cash from the current
    // mirror, or 0 when the device or its shift has gone since the sheet opened.
    if (*mode == QLatin1String(cloud::CloseShiftOrderDoc::force)) {
        const std::optional<DeviceView> d = _mgr.mirror().device(_id);
        const qint64 ec = d && d->shift() ? d->shift()->expectedCash : 0;
        const QString title = i18n::tr(QStringLiteral("تقفيل إجباري؟"));
        const QString text = i18n::trf(QStringLiteral("الوردية هتتقفل على {0} ج متوقع في الدرج من غير ما حد يعدّه."),
                                       {core::fmtMoneyShort(ec)});
        const QString ok = QStringLiteral("تأكيد");
        const bool yes = co_await confirm(this, title, text, ok, true);
        if (!self || !yes) co_return;
    }
    const ValueMap args = cloud::CloseShiftOrderDoc{*mode}.toMap();
    const QString type = QString::fromLatin1(cloud::Cmd::closeShift);
    co_await _cmd(type, args);
}

// Does nothing for a device no longer in the mirror. The fields start from the current name and
// the registration's branch.
QCoro::Task<> DeviceScreen::edit() {
    QPointer<DeviceScreen> self(this);
    const std::optional<DeviceView> d = _mgr.mirror().device(_id);
    if (!d) co_return;
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("editDeviceDialog"));
    dialog->setMinimumWidth(340);
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("اسم الجهاز والفرع")), dialog, 14, true));
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("اسم الجهاز")), dialog));
    auto* name = new QLineEdit(d->name(), dialog);
    name->setObjectName(QStringLiteral("editName"));
    col->addWidget(name);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("الفرع")), dialog));
    auto* branch = new QLineEdit(asStr(d->registration().value(u"branch")), dialog);
    branch->setObjectName(QStringLiteral("editBranch"));
    col->addWidget(branch);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), dialog);
    ui::setButtonKind(cancel, QStringLiteral("text"));
    auto* save = new QPushButton(i18n::tr(QStringLiteral("حفظ")), dialog);
    save->setObjectName(QStringLiteral("editSave"));
    ui::setButtonKind(save, QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    const int result = co_await ui::waitForDialog(dialog, this);
    // The line edits are children of the dialog, so they are read only while it still exists, and
    // before it is scheduled for deletion.
    if (!dialog) co_return;
    const QString newName = name->text().trimmed();
    const QString newBranch = branch->text().trimmed();
    dialog->deleteLater();
    // The trimmed texts are sent even when unchanged or empty.
    if (!self || result != QDialog::Accepted) co_return;
    MaybeText error = co_await _mgr.edits().rename(_id, newName, newBranch);
    if (!self) co_return;
    _done(error, i18n::tr(QStringLiteral("اتحفظ")));
}

// Confirms first, then sends the quit command through _cmd.
QCoro::Task<> DeviceScreen::quit() {
    QPointer<DeviceScreen> self(this);
    const QString title = i18n::tr(QStringLiteral("قفل برنامج الكاشير؟"));
    const QString text = i18n::tr(QStringLiteral("البرنامج هيتقفل خالص على الجهاز ده. لازم حد يفتحه تاني بإيده."));
    const QString ok = QStringLiteral("تأكيد");
    const bool yes = co_await confirm(this, title, text, ok, true);
    if (!self || !yes) co_return;
    const QString type = QString::fromLatin1(cloud::Cmd::quit);
    co_await _cmd(type);
}

// The device's name for the question, falling back to its id when it is no longer in the mirror.
// An error keeps the screen open with a failure snack.
QCoro::Task<> DeviceScreen::unlinkDevice() {
    QPointer<DeviceScreen> self(this);
    const std::optional<DeviceView> d = _mgr.mirror().device(_id);
    const QString name = d ? d->name() : _id;
    const QString title = i18n::trf(QStringLiteral("فك ربط «{0}»؟"), {name});
    const QString text =
        i18n::tr(QStringLiteral("الجهاز هيبطّل يبعتلك، ومش هتقدر تتحكم فيه لحد ما تربطه تاني. الفواتير القديمة هتفضل في التقارير."));
    const QString ok = QStringLiteral("فك الربط");
    const bool yes = co_await confirm(this, title, text, ok, true);
    if (!self || !yes) co_return;
    MaybeText error = co_await _mgr.edits().unlink(_id);
    if (!self) co_return;
    if (error) {
        snack(this, *error, false);
        co_return;
    }
    // The screen closes; the word goes to the screen below it.
    snack(parentWidget() ? parentWidget() : this, i18n::tr(QStringLiteral("اتفك الربط")), true);
    accept();
}

// Creates the screen and waits on openPage for it.
QCoro::Task<> openDeviceScreen(MgrData& mgr, QWidget* context, QString id) {
    auto* page = new DeviceScreen(mgr, context, std::move(id));
    co_await openPage(page);
}

}  // namespace manager::views
