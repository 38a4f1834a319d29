/*
 * Shows connection health and Firebase usage: the phone's internet state, the live stream's
 * connection, latency and last event, each linked computer's heartbeat, and this session's request
 * and download counts. The whole scroll body is rebuilt on every hub change and after each step of
 * a test. testAll sets _busy, measures latency, then starts one ping per computer at once. Each
 * _ping stores its CmdResult in _results under the computer's id and decrements _running; the last
 * one to land clears _busy. Results survive rebuilds, so a computer's last answer stays shown
 * until its next test.
 */
#include "manager/views/devices/diagnostics_page.h"

#include "core/i18n.h"
#include "manager/logic/hub/login_names.h"
#include "manager/views/kit/dashboard_charts.h"
#include "manager/views/kit/device_card.h"
#include "manager/views/kit/view_kit.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/stream/fb_stream.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// Passed to send as each ping's time-out, in seconds.
constexpr int kPingTimeoutS = 15;

// Builds one row from an icon, a bold title, a small muted subtitle and a mark: green ok or amber
// warning, chosen by ok. name becomes the row's object name, and name plus "Sub" becomes the
// subtitle's.
QWidget* statusLine(const QString& icon, const QString& title, const QString& subtitle, bool ok, QWidget* parent,
                    const QString& name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(new RoundIcon(icon, ui::colors::kBrand, 32, w));
    auto* text = new QVBoxLayout();
    text->addWidget(plainLabel(title, w, 0, true));
    auto* sub = plainLabel(subtitle, w, 9);
    sub->setObjectName(name + QStringLiteral("Sub"));
    ui::setTone(sub, QStringLiteral("muted"));
    text->addWidget(sub);
    row->addLayout(text, 1);
    auto* mark = new RoundIcon(ok ? QStringLiteral("ok") : QStringLiteral("warning"), ok ? ui::colors::kGreen : ui::colors::kAmber,
                               26, w);
    mark->setObjectName(ok ? QStringLiteral("markOk") : QStringLiteral("markWarn"));
    row->addWidget(mark);
    return w;
}

}  // namespace

DiagnosticsPage::DiagnosticsPage(MgrData& mgr, QWidget* context)
    : MgrPage(context, i18n::tr(QStringLiteral("الاتصال والاستهلاك"))), _mgr(mgr) {
    setObjectName(QStringLiteral("diagnosticsPage"));
    onHubChanged(_mgr, this, [this] { rebuild(); });
    rebuild();
}

void DiagnosticsPage::rebuild() {
    // As with other pages here, the old scroll area goes away only when the event loop runs, and
    // the new one is appended after it.
    if (_content) _content->deleteLater();
    QVBoxLayout* col = nullptr;
    auto* scroll = scrollingColumn(this, col, QMargins(12, 8, 12, 12), 10);
    auto* page = col->parentWidget();

    auto* test = new QPushButton(page);
    test->setObjectName(QStringLiteral("testAll"));
    ui::setButtonKind(test, QStringLiteral("filled"));
    test->setMinimumHeight(48);
    auto* testRow = new QHBoxLayout(test);
    testRow->addStretch();
    // While a test runs, an indeterminate bar (range 0 to 0) replaces the network icon and the
    // button is disabled; testAll also returns early on _busy.
    if (_busy) {
        auto* spin = new QProgressBar(test);
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(24, 8);
        testRow->addWidget(spin);
    } else {
        testRow->addWidget(new RoundIcon(QStringLiteral("net"), Qt::white, 26, test));
    }
    auto* testText = plainLabel(i18n::tr(QStringLiteral("اختبر كل حاجة دلوقتي")), test, 0, true);
    testText->setStyleSheet(QStringLiteral("color: white;"));
    // The label lets mouse events through, so tapping the text still presses the button beneath
    // it.
    testText->setAttribute(Qt::WA_TransparentForMouseEvents);
    testRow->addWidget(testText);
    testRow->addStretch();
    test->setEnabled(!_busy);
    connect(test, &QPushButton::clicked, this, [this] { testAll(); });
    col->addWidget(test);

    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("الموبايل والسيرفر")), nullptr, page));
    auto* lines = new QWidget();
    auto* lc = new QVBoxLayout(lines);
    lc->setContentsMargins(0, 0, 0, 0);
    const bool online = _mgr.online();
    lc->addWidget(statusLine(QStringLiteral("phone"), i18n::tr(QStringLiteral("الموبايل")),
                             online ? i18n::tr(QStringLiteral("متصل بالإنترنت")) : i18n::tr(QStringLiteral("مفيش إنترنت")), online,
                             lines, QStringLiteral("linePhone")));
    const cloud::FbStream* stream = _mgr.mirror().stream();
    // A missing stream counts as not connected.
    const bool connected = stream && stream->connected();
    // latencyMs() is checked before it is dereferenced; with no measurement the server line shows
    // no reply time.
    const QString latency = _mgr.latencyMs() ? i18n::trf(QStringLiteral(" · الرد {0} مللي ثانية"), {*_mgr.latencyMs()}) : QString();
    lc->addWidget(statusLine(QStringLiteral("server"), i18n::tr(QStringLiteral("سيرفر Firebase")),
                             connected ? i18n::trf(QStringLiteral("متصل لحظياً{0}"), {latency})
                                       : i18n::tr(QStringLiteral("الاتصال اللحظي بيتعاد…")),
                             connected, lines, QStringLiteral("lineServer")));
    // Without a stream, or before any event, this is 0, which shows a dash and a warning mark;
    // this age uses nowMs(), while the heartbeats below use serverNow().
    const qint64 lastEvent = stream ? stream->lastEventAt() : 0;
    lc->addWidget(statusLine(QStringLiteral("sync"), i18n::tr(QStringLiteral("آخر حاجة وصلت")),
                             lastEvent != 0 ? cloud::ago(_mgr.nowMs() - lastEvent) : QStringLiteral("—"), lastEvent > 0, lines,
                             QStringLiteral("lineLastEvent")));
    col->addWidget(new MCard(lines, page, 12));

    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("أجهزة الكاشير")), nullptr, page));
    const qint64 now = _mgr.serverNow();
    for (const DeviceView& d : _mgr.mirror().devices()) {
        auto* box = new QWidget();
        box->setObjectName(QStringLiteral("diagDevice_") + d.id());
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        // Every computer is judged against the same now, taken once per rebuild.
        const Presence p = d.presence(now);
        row->addWidget(new Dot(presenceColor(p), p == Presence::online, 5, box));
        auto* info = new QVBoxLayout();
        info->addWidget(plainLabel(uiDirected(d.name() + QStringLiteral(" · ") + d.branch()), box, 0, true));
        auto* beat = plainLabel(i18n::trf(QStringLiteral("آخر نبض {0}"),
                                          {d.lastSeen() != 0 ? cloud::ago(now - d.lastSeen()) : QStringLiteral("—")}),
                                box, 9);
        beat->setObjectName(QStringLiteral("diagBeat"));
        ui::setTone(beat, QStringLiteral("muted"));
        info->addWidget(beat);
        row->addLayout(info, 1);
        // A computer with no result yet, because it was never tested or its ping is still pending,
        // shows no mark.
        if (_results.contains(d.id())) {
            const CmdResult& r = _results[d.id()];
            // The reply time is shown in seconds with one decimal; for example, 1500 ms shows as
            // 1.5.
            auto* mark = r.ok ? plainLabel(i18n::trf(QStringLiteral("بيرد ✓ {0}ث"), {QString::number(double(r.ms) / 1000.0, 'f', 1)}), box, 0, true)
                              : plainLabel(i18n::tr(QStringLiteral("مش بيرد ✗")), box, 0, true);
            mark->setObjectName(QStringLiteral("diagResult"));
            mark->setStyleSheet(QStringLiteral("color: %1;").arg((r.ok ? ui::colors::kGreen : ui::colors::kRed).name()));
            row->addWidget(mark);
        }
        col->addWidget(new MCard(box, page, 12));
    }

    col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("استهلاك Firebase من الموبايل ده (الجلسة دي)")), nullptr, page));
    cloud::FbUsage usage;
    // Without a client, usage keeps FbUsage's default value.
    if (const cloud::FirebaseRest* client = _mgr.client()) usage = client->usage();
    auto* ubox = new QWidget();
    auto* uc = new QVBoxLayout(ubox);
    uc->setContentsMargins(0, 0, 0, 0);
    // Downloaded bytes are shown in kilobytes with one decimal; for example, 2048 bytes shows as
    // 2.0.
    auto* figures = plainLabel(i18n::trf(QStringLiteral("{0} طلب · {1} ك.ب تحميل · {2} تحديث لحظي"),
                                         {usage.requests, QString::number(double(usage.downBytes) / 1024.0, 'f', 1), usage.events}),
                               ubox, 0, true);
    figures->setObjectName(QStringLiteral("usageLine"));
    uc->addWidget(figures);
    auto* note = plainLabel(
        i18n::tr(QStringLiteral("التطبيق موفّر: اتصال لحظي واحد بس لكل الأجهزة، والفواتير والمخزون بيتجابوا لما تفتح الشاشة بتاعتهم بس، والاتصال بيقف أول ما تقفل التطبيق. الخطة المجانية فيها 10 جيجا تحميل في الشهر — محل عادي بيستهلك أقل من 1% منها.")),
        ubox, 9);
    ui::setTone(note, QStringLiteral("muted"));
    uc->addWidget(note);
    col->addWidget(new MCard(ubox, page, 12));
    col->addStretch();
    body()->addWidget(scroll, 1);
    _content = scroll;
}

QCoro::Task<> DiagnosticsPage::testAll() {
    // A call made while a test is already running does nothing.
    if (_busy) co_return;
    QPointer<DiagnosticsPage> self(this);
    _busy = true;
    // Redraws at once, so the spinner and the disabled button appear before the latency wait.
    rebuild();
    co_await _mgr.measureLatency();
    if (!self) co_return;
    QStringList ids;
    for (const DeviceView& d : _mgr.mirror().devices()) ids.append(d.id());
    // _running is set to the full count before any ping starts, so even a ping that finishes
    // immediately cannot bring it to zero early.
    _running = int(ids.size());
    // With no computers there is nothing to ping, so busy clears here and only the new latency
    // shows.
    if (_running == 0) {
        _busy = false;
        rebuild();
        co_return;
    }
    // The pings run together; each lands when its answer (or its time-out) comes.
    for (const QString& id : ids) _ping(id);
}

QCoro::Task<> DiagnosticsPage::_ping(QString id) {
    QPointer<DiagnosticsPage> self(this);
    MgrData* mgr = &_mgr;
    const QString type = QString::fromLatin1(cloud::Cmd::ping);
    const mireld::ValueMap none;
    // Each ping waits at most kPingTimeoutS seconds; because the pings overlap, a test lasts about
    // as long as its slowest answer.
    CmdResult r = co_await mgr->commands().send(id, type, none, kPingTimeoutS);
    // If the page has closed, the result is dropped along with the page.
    if (!self) co_return;
    // insert replaces any earlier result for the same id.
    _results.insert(id, r);
    // Only the last outstanding answer clears _busy, but every answer redraws the page, so results
    // appear one by one.
    if (--_running == 0) _busy = false;
    rebuild();
}

QCoro::Task<> openDiagnosticsPage(MgrData& mgr, QWidget* context) {
    auto* page = new DiagnosticsPage(mgr, context);
    co_await openPage(page);
}

}  // namespace manager::views
