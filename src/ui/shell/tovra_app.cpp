/*
 * Builds the shop face's root window and ties it to application-wide state. It installs the
 * language sink and i18n's rebuild hook, which the destructor empties again. It themes the whole
 * application and re-themes it whenever the settings or the face change. It stacks the face gate,
 * the remote lock and an optional splash in the window. Closing is intercepted while the checkout
 * reports unpaid carts: the close event is ignored and a coroutine asks the cashier, and only the
 * cashier's confirmation sets the flag that lets the next close through.
 */
#include "ui/shell/tovra_app.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "services/checkout/checkout.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/app_face.h"
#include "ui/shell/face_gate.h"
#include "ui/shell/intro_layer.h"
#include "ui/shell/remote_lock_layer.h"
#include "ui_kit/manager_face.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace ui {

TovraApp::TovraApp(AppParts parts, QWidget* parent) : QWidget(parent), _parts(std::move(parts)) {
    setObjectName(QStringLiteral("tovraApp"));
    resize(1280, 800);
    services::AppSettings& settings = _parts.settings;
    // The language chosen anywhere is written to the settings. The captured reference comes from
    // _parts, which this window holds, and the destructor clears the sink before _parts goes.
    onLangChanged() = [&settings](const QString& code) { settings.set(services::setting::kLang, code); };
    // Each translation rebuild reloads the toolkit's own translation before telling the widgets
    // registered for language changes, so they redraw with the new words.
    i18n::setRebuildHook([] {
        loadToolkitTranslation();
        broadcastLanguageChange();
    });
    // The first toolkit translation and the layout direction are set here directly rather than
    // waiting for a rebuild.
    loadToolkitTranslation();
    qApp->setLayoutDirection(i18n::appDirection());
    applyTheme();
    // FaceGate wraps the gate, and gate() reaches the gate only through it.
    auto* gate = new Gate(_parts.settings, _parts.session, _parts.face, _parts.screens, this);
    _faceGate = new FaceGate(_parts.face, gate, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_faceGate);
    _lock = new RemoteLockLayer(_parts.sync, _parts.face, this);
    // The splash plays on the manager face whatever the setting.
    const bool manager = _parts.face.managerFace();
    // With the intro switched off on the shop face, no layer is made and intro() returns null. As
    // a QPointer, _intro also reads null once the layer is deleted.
    if (manager || !settings.get(services::setting::kIntroOff))
        _intro = new IntroLayer(manager ? QColor(0x06, 0x3F, 0x3B) : TovraTheme::deepOf(settings.theme()),
                                _parts.face, this);
    // Both this handler and the beep handler below run on every settings change. applyTheme drops
    // the changes that leave the theme key as it was.
    connect(&settings, &services::AppSettings::changed, this, &TovraApp::applyTheme);
    // The dialogs' scan guards hear the shop's beep setting through the window.
    const auto scanBeep = [this] {
        // The scan guards read this window property. It is set once before connecting, so it
        // already holds the stored value before any change arrives.
        setProperty(kScanBeepProperty, _parts.settings.get(services::setting::kScanBeep));
    };
    scanBeep();
    connect(&settings, &services::AppSettings::changed, this, scanBeep);
    // The scanner's rhythm is heard from the window's start: a scan under way when a dialog
    // opens over any page still owns the keys that reach the dialog.
    guardWindow(this);
    connect(&_parts.face, &AppFace::changed, this, &TovraApp::applyTheme);
    ManagerFace& mgr = _parts.face.manager();
    // The manager face pauses when the application is suspended or hidden and resumes when it is
    // active again. Other states leave it as it is. The connection ends with this window because
    // the window is its context.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [&mgr](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
            mgr.pause();
        else if (state == Qt::ApplicationActive)
            mgr.resume();
    });
    onLanguageChange(this, [this] { setWindowTitle(core::kAppName()); });
}

TovraApp::~TovraApp() {
    // Both global hooks are emptied so that nothing this window installed runs after it is gone.
    i18n::setRebuildHook({});
    onLangChanged() = {};
}

void TovraApp::closeEvent(QCloseEvent* event) {
    // Without a provider the count is zero, so the window closes as usual.
    const services::UnpaidCarts unpaid = _parts.unpaidCarts ? _parts.unpaidCarts() : services::UnpaidCarts{};
    // _closeConfirmed is set only by askToClose, so the close that askToClose triggers itself
    // passes straight through here.
    if (_closeConfirmed || unpaid.count() == 0) {
        QWidget::closeEvent(event);
        return;
    }
    // Carts live in memory only: closing would lose them without a word.
    event->ignore();
    // While a dialog is already asking, a further close request is ignored instead of stacking a
    // second dialog.
    if (!_askingToClose) runGuarded(askToClose(unpaid));
}

QCoro::Task<> TovraApp::askToClose(services::UnpaidCarts unpaid) {
    // The QPointer tells the coroutine whether the window was destroyed while the dialog waited.
    // In that case it touches no member.
    QPointer<TovraApp> self(this);
    _askingToClose = true;
    ConfirmOptions options;
    options.danger = true;
    options.no = QStringLiteral("رجوع للفاتورة");
    options.keyboardOnNo = true;  // an Enter never loses the carts
    // Exactly one cart picks the singular title, and more carts put the count in the title. The
    // body names the held carts only when some exist. For example, 3 unpaid carts with 1 held
    // gives the count-3 title and a body with 1.
    const QString title = unpaid.count() == 1
                              ? i18n::tr(QStringLiteral("في فاتورة لسه ما اتدفعتش"))
                              : i18n::trf(QStringLiteral("في {0} فواتير لسه ما اتدفعتش"), {unpaid.count()});
    const QString body =
        unpaid.held == 0
            ? i18n::tr(QStringLiteral("لو قفلت البرنامج دلوقتي الأصناف اللي في الفاتورة هتضيع."))
            : i18n::trf(QStringLiteral("لو قفلت البرنامج دلوقتي الفواتير دي هتضيع، ومنها {0} معلّقة."), {unpaid.held});
    const bool close = co_await confirmDialog(this, title, body, QStringLiteral("اقفل البرنامج"), options);
    if (!self) co_return;
    _askingToClose = false;
    if (!close) co_return;
    _closeConfirmed = true;
    // This re-enters closeEvent, which now lets the event through because _closeConfirmed is set.
    this->close();
}

Gate* TovraApp::gate() const {
    return _faceGate->gate();
}

void TovraApp::applyTheme() {
    const bool manager = _parts.face.managerFace();
    // The manager face always builds MTheme with the same argument. The shop face builds its theme
    // from the stored palette and dark mode.
    const Theme theme = manager ? MTheme::build(false)
                                : TovraTheme::build(_parts.settings.theme(), _parts.settings.darkMode());
    // The key joins the theme's key with its mode: a key k in dark mode gives "k/dark". The
    // application is restyled only when the palette or the mode actually differ.
    const QString key = theme.key + (theme.dark ? QStringLiteral("/dark") : QStringLiteral("/light"));
    if (key == _themeKey) return;  // restyling every widget is not free: only on a real change
    _themeKey = key;
    TovraTheme::apply(*qApp, theme);
}

}  // namespace ui
