/*
 * Builds a demo shop in a temporary folder on a fixed clock, then for Arabic and then English sets
 * the language, direction and green theme and drives the shell through its scenes, saving each
 * one. These scenes are the gate screens, toasts, dialogs, the manager message, the lock cover, a
 * gallery of shared views under three themes, two fatal screens and three splash frames. Widgets
 * go through shots::save, and painted images go through Shots::saveImage. After both languages
 * come the papers in each receipt language (if wanted), then the checkout scenes and the
 * registered picture sets, each of which brings its own demo shop.
 */
#include "shop_scenes.h"

#include "checkout_screens.h"
#include "front_shots.h"
#include "shot_windows.h"
#include "shots/shot_registry.h"

#include "core/i18n.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/secret_box.h"
#include "runner/paper_shots.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "services/sync/rest/retired_clients.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialogs.h"
#include "ui/login/session.h"
#include "ui/shell/app_face.h"
#include "ui/shell/intro_layer.h"
#include "ui/shell/tovra_app.h"
#include "ui/start/fatal_screen.h"
#include "ui/start/start.h"
#include "ui/start/tovra_application.h"
#include "ui/widgets/hover_glow.h"
#include "ui/widgets/lang_switch.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/num_pad.h"
#include "ui/widgets/pin_display.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/logo.h"
#include "ui_kit/manager_face.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using shots::closeDialogs;
using shots::visibleTop;

using i18n::tr;

// A shop with users but nobody signed in, whose gate screen can be chosen.
class DemoSession final : public ui::Session {
  public:
    // Nobody is signed in and every permission is refused. The approve method returns a default
    // answer, so the approval dialog never succeeds through it.
    const data::AppUser* current() const override { return nullptr; }
    bool hasUsers() const override { return users; }
    bool hasBusinessData() const override { return business; }
    bool can(const QString&) const override { return false; }
    ui::ApprovalAnswer approve(const QString&, const QString&,
                               const std::optional<services::perm::DiscountAsk>&) override {
        return {};
    }
    qint64 approvalsLockedUntil() const override { return 0; }
    void audit(const QString&, const QString&) override {}
    QString dataDir() const override { return QStringLiteral("C:/Users/Shop/Documents/Tovra"); }
    // These flags are read by hasUsers and hasBusinessData. shootLanguage flips them and emits
    // changed, so the app picks its gate screen again without being rebuilt.
    bool users = false, business = false;
};

// Sync that never starts or syncs. lock, unlock and message call the service's own setters, so a
// scene can raise the lock cover or the manager message directly.
class DemoSync final : public services::SyncService {
  public:
    void start() override {}
    void syncNow() override {}
    void lock(const QString& m) { setLock(true, m); }
    void unlock() { setLock(false, {}); }
    void message(const QString& m, qint64 at) { setManagerMessage(m, at); }
};

// Holds the output folder for one run. save passes straight to shots::save, so it also honours the
// scene visitor.
class Shots {
  public:
    explicit Shots(QString dir) : _dir(std::move(dir)) {}
    void save(QWidget* w, const QString& name) { shots::save(w, _dir, name); }
    // A picture drawn without a widget: nothing for a scene visitor to look at.
    void saveImage(const QImage& img, const QString& name) {
        // Under a scene visitor the image is dropped entirely, because there is no widget to hand
        // over. Otherwise it is written as "<name>-<UI language>.png", like widget shots.
        if (shots::sceneVisitor()) return;
        const QString path =
            QDir(_dir).filePath(name + QStringLiteral("-") + i18n::appLang() + QStringLiteral(".png"));
        img.save(path);
        QTextStream(stdout) << path << "\n";
    }

  private:
    QString _dir;
};

// Every shared view on one page.
QWidget* gallery(services::AppSettings& settings) {
    // The page is the parent of every widget placed in the grid. The caller owns the page, and
    // deleting it frees all of them.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->resize(1100, 760);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setSpacing(14);
    // Row 0 holds a title across three columns, and row 1 holds three KPI tiles. Only the first
    // tile has a subtitle, and the third carries a ten-digit figure.
    grid->addWidget(new ui::SectionTitle(tr(QStringLiteral("ملخص اليوم")), page), 0, 0, 1, 3);
    grid->addWidget(new ui::KpiTile(tr(QStringLiteral("المبيعات")), QStringLiteral("12,450.75"), {},
                                    QColor("#0F766E"), tr(QStringLiteral("٣٨ فاتورة"))),
                    1, 0);
    grid->addWidget(
        new ui::KpiTile(tr(QStringLiteral("الربح")), QStringLiteral("3,210.00"), {}, ui::colors::kGreen), 1,
        1);
    grid->addWidget(new ui::KpiTile(tr(QStringLiteral("المرتجعات")), QStringLiteral("1,234,567,890.25"), {},
                                    QColor("#D97706")),
                    1, 2);
    // Row 2 holds a card of KV rows with status pills, a card with an empty state, and a card with
    // the logos and a QR view.
    auto* rows = new QWidget(page);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->addWidget(new ui::KV(tr(QStringLiteral("الإجمالي")), QStringLiteral("1,250.00")));
    rowsLayout->addWidget(
        new ui::KV(tr(QStringLiteral("الخصم")), QStringLiteral("-50.00"), false, ui::colors::kRed));
    rowsLayout->addWidget(new ui::KV(tr(QStringLiteral("المطلوب")), QStringLiteral("1,200.00"), true));
    auto* pills = new QHBoxLayout();
    pills->addWidget(ui::pill(tr(QStringLiteral("نشط")), ui::colors::kGreen));
    pills->addWidget(ui::pill(tr(QStringLiteral("قرب الانتهاء")), QColor("#D97706")));
    pills->addWidget(ui::pill(tr(QStringLiteral("ملغية")), ui::colors::kGrey));
    pills->addStretch();
    rowsLayout->addLayout(pills);
    grid->addWidget(new ui::TovraCard(rows, 18), 2, 0);
    grid->addWidget(new ui::TovraCard(new ui::EmptyState(tr(QStringLiteral("مفيش فواتير لسه"))), 18), 2, 1);
    auto* logos = new QWidget(page);
    auto* logoRow = new QHBoxLayout(logos);
    logoRow->addWidget(new ui::TovraLogo(110));
    logoRow->addWidget(new ui::LiveLogo(64));
    logoRow->addWidget(new ui::TovraLogo(44));
    logoRow->addWidget(new ui::QrView(QStringLiteral("TOVRA|P1-000123"), 120));
    grid->addWidget(new ui::TovraCard(logos, 14), 2, 2);
    auto* form = new QWidget(page);
    auto* formLayout = new QVBoxLayout(form);
    auto* money = new ui::MoneyField(tr(QStringLiteral("السعر")));
    money->setText(QStringLiteral("12.50"));
    formLayout->addWidget(money);
    auto* name = new QLineEdit;
    name->setPlaceholderText(tr(QStringLiteral("اسم الصنف")));
    formLayout->addWidget(name);
    formLayout->addWidget(new ui::LangSwitch(settings, false));
    auto* buttons = new QHBoxLayout();
    // One button for each kind string, so every button kind appears once in the shot.
    for (const auto& [label, kind] : {std::pair{QStringLiteral("حفظ"), QStringLiteral("filled")},
                                      {QStringLiteral("إلغاء"), QStringLiteral("outlined")},
                                      {QStringLiteral("حذف"), QStringLiteral("danger")},
                                      {QStringLiteral("رجوع"), QStringLiteral("text")}}) {
        auto* b = new QPushButton(tr(label));
        ui::setButtonKind(b, kind);
        buttons->addWidget(b);
    }
    formLayout->addLayout(buttons);
    grid->addWidget(new ui::TovraCard(form, 14), 3, 0, 1, 2);
    // Row 3 holds the form card across two columns and a PIN display filled with four digits above
    // a number pad.
    auto* pin = new QWidget(page);
    auto* pinLayout = new QVBoxLayout(pin);
    auto* display = new ui::PinDisplay(28);
    display->setPin(QStringLiteral("1234"));
    pinLayout->addWidget(display);
    pinLayout->addWidget(new ui::NumPad(false));
    grid->addWidget(new ui::TovraCard(pin, 14), 3, 2);
    auto* tile = new QPushButton(tr(QStringLiteral("شاي العروسة")));
    tile->setMinimumHeight(60);
    auto* glow = new ui::HoverGlow(tile);
    grid->addWidget(glow, 4, 0);
    // Sends an enter event at (5,5), as if the pointer had moved over the glow, so its hover look
    // is drawn with no mouse present.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(glow, &enter);
    return page;
}

// The order matters: the setting, the app language and the layout direction are all set, and the
// green light theme is applied, before any scene widget is built. Every language therefore starts
// from the same look.
void shootLanguage(Shots& shots, services::AppSettings& settings, const QString& lang) {
    settings.set(QStringLiteral("lang"), lang);
    i18n::setAppLang(lang);
    qApp->setLayoutDirection(i18n::appDirection());
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));

    // These are declared outside the inner block, so they live until after the TovraApp built
    // there is destroyed at its closing brace.
    DemoSession session;
    DemoSync sync;
    ui::InactiveManagerFace manager;
    ui::AppFace face(manager);
    face.boot();
    {
        // Both settings are written before the app is built. The first shot comes from them plus a
        // session with no users and no business data.
        settings.setMany({{QStringLiteral("welcomeSeen"), false}, {QStringLiteral("introOff"), true}});
        ui::TovraApp app({settings, session, sync, face, ui::GateScreens::placeholders(settings, session)});
        app.show();
        shots.save(&app, QStringLiteral("01-welcome"));
        // Business data without users gives the second gate shot. Users without business data is
        // then left in place under the two toasts.
        session.business = true;
        emit session.changed();
        shots.save(&app, QStringLiteral("02-users-missing"));
        session.business = false;
        session.users = true;
        emit session.changed();
        ui::toast(&app, tr(QStringLiteral("تم الحفظ")));
        shots.save(&app, QStringLiteral("03-toast"));
        ui::toast(&app,
                  tr(QStringLiteral("المخزون مش كفاية: {0}"))
                      .replace(QStringLiteral("{0}"), tr(QStringLiteral("سكر"))),
                  true);
        shots.save(&app, QStringLiteral("04-toast-error"));

        // Each dialog helper's task is kept in a local until the block ends. The open dialog is
        // found by object name among visible top-level windows, shot, and then rejected by
        // closeDialogs before the next one.
        std::vector<QCoro::Task<bool>> confirms;
        confirms.push_back(ui::confirmDialog(&app, tr(QStringLiteral("مسح الفاتورة؟")),
                                             tr(QStringLiteral("كل الأصناف هتتشال من الفاتورة.")),
                                             QStringLiteral("مسح"), {.danger = true}));
        shots.save(visibleTop(QStringLiteral("confirmDialog")), QStringLiteral("05-confirm"));
        closeDialogs();
        auto text =
            ui::promptText(&app, tr(QStringLiteral("ملاحظة")), {.hint = tr(QStringLiteral("اكتب ملاحظة"))});
        shots.save(visibleTop(QStringLiteral("promptDialog")), QStringLiteral("06-prompt-text"));
        closeDialogs();
        auto money = ui::promptMoney(&app, tr(QStringLiteral("المبلغ")), {.initial = 123456});
        shots.save(visibleTop(QStringLiteral("promptDialog")), QStringLiteral("07-prompt-money"));
        closeDialogs();
        auto qty = ui::promptQty(&app, tr(QStringLiteral("الكمية")), 1000);
        // Types 0 and presses OK, then shoots the dialog as it stands after that press. If no
        // dialog is found, nothing is saved or reported.
        if (QWidget* d = visibleTop(QStringLiteral("promptDialog"))) {
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("promptField"));
            field->setText(QStringLiteral("0"));
            d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            shots.save(d, QStringLiteral("08-prompt-qty-refused"));
        }
        closeDialogs();
        auto approval =
            ui::askApproval(&app, session, QStringLiteral("void"), tr(QStringLiteral("إلغاء فاتورة")));
        if (QWidget* d = visibleTop(QStringLiteral("approvalDialog"))) {
            // One full PIN plus Return, then two more digits. The shot therefore shows the dialog
            // after a first attempt, with a second one half typed.
            QTest::keyClicks(d, QStringLiteral("1234"));
            QTest::keyClick(d, Qt::Key_Return);
            QTest::keyClicks(d, QStringLiteral("12"));
            shots.save(d, QStringLiteral("09-approval"));
        }
        closeDialogs();

        sync.message(tr(QStringLiteral("اقفل الوردية الساعة ١٠ بالليل")), 1000);
        shots.save(visibleTop(QStringLiteral("managerMessageDialog")), QStringLiteral("10-manager-message"));
        closeDialogs();
        // An empty message raises the lock cover. unlock lowers it again before the app is
        // destroyed.
        sync.lock(QString());
        shots.save(&app, QStringLiteral("11-lock-cover"));
        sync.unlock();
    }
    {
        // The same page is shot under three themes without being rebuilt. Green light is restored
        // before the page is deleted, so the later scenes draw as before.
        QWidget* page = gallery(settings);
        page->show();
        shots.save(page, QStringLiteral("12-views-green"));
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("slate"), true));
        shots.save(page, QStringLiteral("13-views-slate-dark"));
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("purple"), false));
        shots.save(page, QStringLiteral("14-views-purple"));
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        delete page;
    }
    {
        // An access-denied failure to make a folder, with code 5. The fatal screen's text and
        // title both come from startFailureMessage and startFailureTitle.
        const platform::IoError denied(
            QStringLiteral("mkdir"), QStringLiteral("C:/Users/Shop/Documents/Tovra/ledger"), 5,
            QStringLiteral("Access is denied"), platform::IoErrorKind::AccessDenied);
        ui::FatalScreen fatal(ui::startFailureMessage(denied), ui::startFailureTitle(denied));
        fatal.resize(900, 640);
        fatal.show();
        shots.save(&fatal, QStringLiteral("15-fatal"));
    }
    {
        // A database failure of kind FileInUse. It goes through the same two helpers as the folder
        // failure, and only the shot name differs from the other fatal shot.
        const mireld::DatabaseException held(
            mireld::DatabaseException::kErrIo,
            QStringLiteral("Database C:/Users/Shop/Documents/Tovra/main.db is "
                           "held by another program"),
            platform::IoErrorKind::FileInUse);
        ui::FatalScreen fatal(ui::startFailureMessage(held), ui::startFailureTitle(held));
        fatal.resize(900, 640);
        fatal.show();
        shots.save(&fatal, QStringLiteral("15-fatal-already-open"));
    }
    // Three splash frames at times 0.3, 0.6 and 1.0. The last field of the intro state is true
    // only for the frame at 1.0.
    for (const auto& [t, name] : {std::pair{0.3, QStringLiteral("16-splash-falling")},
                                  {0.6, QStringLiteral("17-splash-landing")},
                                  {1.0, QStringLiteral("18-splash-idle")}}) {
        QImage img(1280, 800, QImage::Format_ARGB32);
        QPainter p(&img);
        ui::paintIntro(p, img.size(), ui::TovraTheme::deepOf(QStringLiteral("green")),
                       {t, 0.3, 0.0, t >= 1.0});
        p.end();
        shots.saveImage(img, name);
    }
}

}  // namespace

// Fonts are loaded and motion is reduced before any widget exists. The clock is fixed for the
// whole run through the ScopedClock, which lasts until the function returns.
void shootShop(const QString& out, const ShopScenes& which) {
    ui::loadAppFonts();
    ui::setReducedMotion(true);
    platform::FixedClock clock(
        QDateTime::fromString(QStringLiteral("2026-03-05T10:30:00"), Qt::ISODate).toMSecsSinceEpoch());
    platform::ScopedClock scope(clock);

    // The demo shop: a data folder of its own with its settings.
    QTemporaryDir tmp;
    // The key file and the database both live in the temporary folder, which is removed when the
    // function returns. The store name and introOff are written before AppSettings::load, so the
    // loaded settings carry them.
    auto box = platform::makeKeyFileSecretBox(tmp.path() + QStringLiteral("/secret.key"));
    auto db = data::Db::openAt(tmp.path() + QStringLiteral("/shop"), mireld::databaseFactoryIo());
    db->writeSettings({{QStringLiteral("storeName"), QStringLiteral("سوبر ماركت النور")},
                       {QStringLiteral("introOff"), true}});
    auto settings = services::AppSettings::load(*db, *box);

    Shots shots(out);
    // Each language gets its shell scenes followed by the front scenes. Both are written into the
    // same folder, with the language in each file name.
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shootLanguage(shots, *settings, lang);
        shootFront(out);
    }
    // The shop's papers in both receipt languages.
    if (which.papers)
        for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
            // The receipt language is set apart from the UI language, which is left at "en" by the
            // last pass above.
            i18n::setReceiptLang(lang);
            runner::shootPapers(out, *settings);
        }
    // Arabic is restored as the receipt language for the checkout scenes and the registered sets
    // that follow.
    i18n::setReceiptLang(QStringLiteral("ar"));
    // The demo shop's database is closed before the later scenes, which build their own shops.
    db->close();
    shootCheckout(out);
    shots::shootRegistered(out, which.sets);
    cloud::letClientsEnd(3000);
}
