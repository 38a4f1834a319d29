// The manager face on a phone-sized window (412 x 892), Arabic and English: the sign-in
// screen empty and refused, the link sheet, the forgotten-password notice, the home frame on
// the More tab, its notification sheet, password dialog and sign-out confirmation, a text
// question, the command dialog waiting, done and not done, the pair screen's code, confirm and
// success views, and a gallery of the view kit with its charts. The
// signed-in pictures use the loopback cloud of the tests on this machine only.
#include "../shot_windows.h"
#include "manager_demo.h"
#include "shot_registry.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "manager/views/devices/pair_screen.h"
#include "manager/views/frame/frame.h"
#include "manager/views/frame/more_tab.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "platform/credential_store.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/stream/tree_mirror.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <tuple>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

using mireld::Value;
using mireld::ValueMap;

// Wraps QString::fromUtf8 in one short call, because the literals hold Arabic text and emoji that
// every page, key and path below is built from.
QString S(const char* s) { return QString::fromUtf8(s); }

using shots::run;
using shots::waitTop;

// Answers the first command waiting for D1 as the shop computer would: in D1's name, with the
// mark of the send it answers.
QCoro::Task<> answerOnce(cloud::FirebaseRest* c, QString id, bool ok, QString msg) {
    // The command's "send" field is read first so the answer can carry it back unchanged. Then the
    // answer is written under shops/S/out/<id>, and only after that is the command removed from
    // D1's queue, so there is never a moment when the command is gone and no answer exists yet.
    const Value send = co_await c->get(QStringLiteral("shops/S/ctl/D1/cmds/") + id + QStringLiteral("/send"));
    const Value answer(ValueMap{{QStringLiteral("ok"), Value(ok)},
                                {QStringLiteral("msg"), Value(msg)},
                                {QStringLiteral("dev"), Value("D1")},
                                {QStringLiteral("send"), send}});
    co_await c->put(QStringLiteral("shops/S/out/") + id, answer);
    co_await c->remove(QStringLiteral("shops/S/ctl/D1/cmds/") + id);
}

// Builds two free-standing 412 x 892 pages of view-kit widgets and saves them as manager-kit and
// manager-kit-charts. Every widget is parented to its stack page, so all of it is destroyed when
// the function returns.
void shootKit(const QString& dir) {
    QWidget page;
    page.resize(412, 892);
    auto* col = new QVBoxLayout(&page);
    // A nullptr second argument gives the section title with nothing in that slot.
    col->addWidget(new manager::views::SectionTitle(i18n::tr(S("النهارده")), nullptr, &page));
    auto* tiles = new QHBoxLayout();
    // The fifth argument is optional: the first tile gets a badge string and the second gets
    // std::nullopt, so both forms of the tile appear side by side.
    tiles->addWidget(new manager::views::StatTile(i18n::tr(S("المبيعات")), S("12,450"), S("💰"), ui::colors::kBrand, S("+8%"), &page));
    tiles->addWidget(new manager::views::StatTile(i18n::tr(S("الفواتير")), S("86"), S("🧾"), ui::colors::kAmber, std::nullopt, &page));
    col->addLayout(tiles);
    auto* dots = new QHBoxLayout();
    // Three dots share the same flag and size (false, 12) and differ only in colour, green, amber
    // and red.
    dots->addWidget(new manager::views::Dot(ui::colors::kGreen, false, 12, &page));
    dots->addWidget(new manager::views::Dot(ui::colors::kAmber, false, 12, &page));
    dots->addWidget(new manager::views::Dot(ui::colors::kRed, false, 12, &page));
    dots->addStretch();
    col->addLayout(dots);
    // The card wraps a bold plain label, and its last argument is a pair of theme colours.
    col->addWidget(new manager::views::MCard(manager::views::plainLabel(i18n::tr(S("محلي")), &page, 14, true), &page, 16, {},
                                      std::pair{ui::colors::kBrand, ui::colors::kLockTeal}));
    col->addWidget(new manager::views::MgrLangSwitch(&page), 0, Qt::AlignHCenter);
    // Stretch factor 1 lets the empty state take whatever height the widgets above leave.
    col->addWidget(new manager::views::EmptyState(S("till"), i18n::tr(S("مفيش أجهزة")), i18n::tr(S("اربط جهاز كاشير من المزيد")), nullptr, &page), 1);
    page.show();
    shots::save(&page, dir, S("manager-kit"));

    QWidget charts;
    charts.resize(412, 892);
    auto* c = new QVBoxLayout(&charts);
    auto* chips = new QHBoxLayout();
    chips->addWidget(new manager::views::HealthChip(S("signal"), i18n::tr(S("السيرفر")), S("أونلاين"), ui::colors::kGreen, true, &charts));
    chips->addWidget(new manager::views::HealthChip(S("bolt"), i18n::tr(S("سرعة الرد")), S("180 ms"), ui::colors::kAmber, false, &charts));
    chips->addWidget(new manager::views::HealthChip(S("till"), i18n::tr(S("الأجهزة")), S("3 / 4 أونلاين دلوقتي"), ui::colors::kBrand, false, &charts));
    c->addLayout(chips);
    c->addWidget(new manager::views::SectionTitle(i18n::tr(S("مبيعات النهارده بالساعة")), nullptr, &charts));
    // The hour list skips hour 12 and gives hour 13 a value of zero, so a missing hour and an
    // empty hour sit next to each other in the chart.
    auto* hours = new manager::views::HourBars({{9, 45000}, {10, 120000}, {11, 80000}, {13, 0}, {14, 156000}, {15, 30000}}, 15, &charts);
    c->addWidget(hours);
    // An empty list shows the hour chart with no data at all.
    c->addWidget(new manager::views::HourBars({}, 15, &charts));
    c->addWidget(new manager::views::SectionTitle(i18n::tr(S("مبيعات آخر 30 يوم")), nullptr, &charts));
    // The day keys leave two gaps in the run, so the chart shows days with no entry between days
    // that have one.
    c->addWidget(new manager::views::DayBars({{S("2026-03-01"), 820000}, {S("2026-03-02"), 640000}, {S("2026-03-04"), 910000},
                                       {S("2026-03-05"), 450000}, {S("2026-03-07"), 1200000}},
                                      &charts));
    c->addStretch();
    charts.show();
    // finishGrowing is called only on the first hour chart. The other charts reach their final
    // size during the real wait that follows.
    hours->finishGrowing();
    QTest::qWait(800);  // the day chart grows in too
    shots::save(&charts, dir, S("manager-kit-charts"));
}

// Runs the whole sign-in, home and dialog sequence once per language. Each pass builds a new demo
// cloud and a new root window, and all of it is torn down when the loop turns.
void shootManager(const QString& dir) {
    for (const QString& lang : {S("ar"), S("en")}) {
        // The order matters: the language is set first, so appDirection returns that language's
        // direction, and the theme is applied after the direction.
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::MTheme::build(false));

        // The seeded tree holds shop S with its name and two devices, D1 and D2, each with a name
        // and a branch. The command shots further down send to D1.
        shots::ManagerDemo demo(Value(ValueMap{
            {S("shops"), Value(ValueMap{{S("S"), Value(ValueMap{
                {S("meta"), Value(ValueMap{{S("name"), Value(S("سوبر ماركت النور"))}})},
                {S("devices"), Value(ValueMap{
                    {S("D1"), Value(ValueMap{{S("name"), Value(S("كاشير ١"))}, {S("branch"), Value(S("المعادي"))}})},
                    {S("D2"), Value(ValueMap{{S("name"), Value(S("كاشير ٢"))}, {S("branch"), Value(S("مدينة نصر"))}})}})}})}})}}));
        cloudtest::CloudServer& server = demo.server;
        manager::MgrData& mgr = *demo.mgr;

        // The root gets a callback that does nothing, so it has no effect here.
        manager::views::ManagerRoot root(mgr, [] {});
        root.resize(412, 892);
        root.show();
        // The first save catches the sign-in screen before anything has been typed.
        shots::save(&root, dir, S("manager-signin"));
        auto* user = root.findChild<QLineEdit*>(S("mgrUser"));
        auto* pass = root.findChild<QLineEdit*>(S("mgrPass"));
        // A wrong password brings up the refused view. qWaitFor's result is ignored, so the
        // picture is taken after at most 8 s even if the request is still busy.
        user->setText(S("owner@shop.test"));
        pass->setText(S("wrong-pass"));
        root.findChild<QPushButton*>(S("mgrEnter"))->click();
        (void)QTest::qWaitFor([&] { return !mgr.busy(); }, 8000);
        shots::save(&root, dir, S("manager-signin-error"));
        // Busy: the cloud answers late.
        server.setDelayMs(1500);
        root.findChild<QPushButton*>(S("mgrEnter"))->click();
        QTest::qWait(150);
        shots::save(&root, dir, S("manager-signin-busy"));
        (void)QTest::qWaitFor([&] { return !mgr.busy(); }, 8000);
        server.setDelayMs(0);

        root.findChild<QPushButton*>(S("mgrLink"))->click();
        shots::save(waitTop("linkSheet"), dir, S("manager-link-sheet"));
        shots::closeDialogs();
        // The forgotten-password dialog is opened with a bare name, not an address, in the user
        // field.
        user->setText(S("nadro"));
        root.findChild<QPushButton*>(S("mgrForgot"))->click();
        shots::save(waitTop("forgotDialog"), dir, S("manager-forgot"));
        shots::closeDialogs();

        // The correct password is entered, and the step waits for a ManagerHome child to appear.
        pass->setText(S("secret-1"));
        user->setText(S("owner@shop.test"));
        root.findChild<QPushButton*>(S("mgrEnter"))->click();
        (void)QTest::qWaitFor([&] { return root.findChild<manager::views::ManagerHome*>() != nullptr; }, 8000);
        auto* home = root.findChild<manager::views::ManagerHome*>();
        // If sign-in produces no home within 8 s, the rest of this language is skipped and the
        // loop moves on to the next language.
        if (!home) continue;
        shots::save(&root, dir, S("manager-home"));
        // Tab index 3 is the tab whose MoreTab is looked up next. Processing events before saving
        // lets the switch to that tab paint.
        home->showTab(3);
        auto* more = home->findChild<manager::views::MoreTab*>();
        QApplication::processEvents();
        shots::save(&root, dir, S("manager-more"));
        // Each More action opens a top-level dialog that waitTop finds by object name.
        // closeDialogs runs before the next action, so only one dialog is open in each picture.
        more->notifications();
        shots::save(waitTop("notifySheet"), dir, S("manager-notify-sheet"));
        shots::closeDialogs();
        more->password();
        shots::save(waitTop("passwordDialog"), dir, S("manager-password"));
        shots::closeDialogs();
        more->signOut();
        shots::save(waitTop("confirmDialog"), dir, S("manager-confirm"));
        shots::closeDialogs();
        more->rename();
        shots::save(waitTop("askTextDialog"), dir, S("manager-ask-text"));
        shots::closeDialogs();

        // Pairing a new computer: its code, the offer found, and the success.
        server.setTree(cloud::applyPut(server.tree(), S("pair/ABCDEFGHJK"),
                                       Value(ValueMap{{S("uid"), Value(S("U3"))}, {S("dev"), Value(S("DABCDEFGHJ"))},
                                                      {S("name"), Value(S("كاشير ٣"))}, {S("store"), Value(S("سوبر ماركت النور"))}})));
        more->openPairing();
        QApplication::processEvents();
        // If no PairScreen appears, all three pairing shots are skipped.
        if (auto* pair = root.findChild<manager::views::PairScreen*>()) {
            pair->findChild<QLineEdit*>(S("pairCode"))->setText(S("ABCDE-FGHJK"));
            // The save takes the screen's top-level window, not the screen widget itself.
            shots::save(pair->window(), dir, S("manager-pair-code"));
            // run drives the lookup task to its end before the confirm view is saved.
            run(pair->lookup(S("ABCDE-FGHJK")));
            QApplication::processEvents();
            shots::save(pair->window(), dir, S("manager-pair-confirm"));
            pair->confirm();
            shots::save(waitTop("pairDone"), dir, S("manager-pair-success"));
            shots::closeDialogs();
            QApplication::processEvents();
        }

        // The command dialog answered and refused.
        for (const auto& [name, ok, msg] : {std::tuple{"manager-cmd-ok", true, "الجهاز شغال ✓"},
                                            std::tuple{"manager-cmd-failed", false, "الوردية اتقفلت من أكتر من ربع ساعة"}}) {
            // A 10 ms timer watches D1's command queue on the server. When the queue holds a
            // command and a client exists, the timer stops itself so it answers only once, then
            // answers the first key with this row's ok and msg. Those two values are copied in
            // with init-captures instead of being taken by the [&] default. The timer is local, so
            // it is destroyed with each loop iteration.
            QTimer poller;
            QObject::connect(&poller, &QTimer::timeout, [&, ok = ok, msg = msg] {
                Value cmds = server.valueAt(S("shops/S/ctl/D1/cmds"));
                if (!cmds.isMap() || cmds.asMap().isEmpty() || !mgr.client()) return;
                poller.stop();
                answerOnce(mgr.client(), cmds.asMap().keys().first(), ok, S(msg));
            });
            poller.start(10);
            // runCmd sends ping to D1 and opens the command dialog. The cmdOk button appears only
            // after the answer arrives, so waiting for it catches the finished state.
            manager::views::runCmd(mgr, &root, S("D1"), S("ping"));
            QWidget* dialog = waitTop("cmdDialog");
            (void)QTest::qWaitFor([&] { return dialog && dialog->findChild<QPushButton*>(S("cmdOk")) != nullptr; }, 8000);
            shots::save(dialog, dir, S(name));
            shots::closeDialogs();
        }
        // Last, so that the sign-out ends the command that nobody answers.
        manager::views::runCmd(mgr, &root, S("D1"), S("ping"));
        shots::save(waitTop("cmdDialog"), dir, S("manager-cmd-waiting"));
        shots::closeDialogs();
        // Signing out ends this language's session. The kit pages are then shot in the same
        // language.
        run(mgr.logout());
        QApplication::processEvents();
        shootKit(dir);
    }
}

}  // namespace

TOVRA_SHOT_SET("70-manager", shootManager);
