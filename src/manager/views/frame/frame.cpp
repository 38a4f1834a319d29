/*
 * Builds the manager face's three screens. ManagerRoot listens to the hub's changed signal and
 * swaps between MgrLogin and ManagerHome only when the signed-in flag flips, so each screen keeps
 * its own state while the hub updates. MgrLogin rereads its busy flag, saved login and error from
 * the hub on every change. It runs sign-in, password reset and link settings as coroutines that
 * check, after each wait, that the screen still exists. ManagerHome stacks the four tabs under a
 * bottom bar whose fifth button hands control back to the shop face through the switch callback.
 */
#include "manager/views/frame/frame.h"

#include "core/i18n.h"
#include "manager/views/frame/dashboard_page.h"
#include "manager/views/devices/devices_page.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/icons.h"
#include "manager/views/frame/more_tab.h"
#include "manager/views/products/products_tab.h"
#include "manager/views/kit/scan_page.h"
#include "manager/views/sell/sell_tab.h"
#include "manager/views/kit/view_kit.h"
#include "platform/cloud_defaults.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace manager::views {


namespace {

// The sign-in screen's dark green page.
class GradientPage : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Paints a vertical gradient from the top edge to the bottom edge, built from the current
    // height on each paint so it follows resizes.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, ui::colors::kLockTeal);
        g.setColorAt(1, ui::colors::kBrand);
        p.fillRect(rect(), g);
    }
};

// Login fields hold user names, e-mails, keys and URLs, so they run left to right even when the
// app's layout is right to left.
QLineEdit* ltrField(const QString& placeholder, QWidget* parent, const QString& name) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(placeholder);
    f->setLayoutDirection(Qt::LeftToRight);
    f->setMinimumHeight(44);
    return f;
}

// Builds the reset notice for accounts made without an e-mail, with the built-in support contact
// filled into the {0} slot.
QString noMailNotice() {
    return i18n::trf(QStringLiteral("الحساب ده معمول باسم مستخدم من غير إيميل، فمينفعش يرجّع الباسورد لوحده. "
                                    "كلّمنا على {0} عشان نساعدك."),
                     {platform::builtInSupportContact()});
}

// A destination of the bottom bar: a drawn icon over its name, in the primary colour while
// chosen.
QPushButton* navButton(const QString& icon, const QString& text, QWidget* parent) {
    // The button has no text of its own; a vertical layout inside it stacks the drawn icon over
    // the name.
    auto* b = new QPushButton(parent);
    b->setMinimumHeight(56);
    ui::setButtonKind(b, QStringLiteral("text"));
    auto* v = new QVBoxLayout(b);
    v->setContentsMargins(2, 4, 2, 4);
    v->setSpacing(2);
    auto* glyph = new QLabel(b);
    glyph->setAlignment(Qt::AlignCenter);
    v->addWidget(glyph);
    auto* name = plainLabel(text, b, 9);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(false);
    v->addWidget(name);
    // Makes both labels ignore the mouse so presses fall through to the button and toggle it.
    for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Repaints icon and name from the checked state: primary colour and bold while checked, grey
    // and normal otherwise. The captured labels are children of the button, so they live as long
    // as this connection.
    auto paint = [b, glyph, name, icon] {
        const QColor c = b->isChecked() ? ui::TovraTheme::current().colors.primary : ui::colors::kGrey;
        glyph->setPixmap(mgrIcon(icon, c, 22).pixmap(22, 22));
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;").arg(c.name(), b->isChecked() ? QStringLiteral("bold") : QStringLiteral("normal")));
    };
    // In an exclusive button group, checking one button unchecks the previous one and both emit
    // toggled, so both repaint.
    QObject::connect(b, &QPushButton::toggled, b, paint);
    // Paints once now, because toggled is not emitted for the initial unchecked state.
    paint();
    return b;
}

}  // namespace

// ---- sign-in ----

MgrLogin::MgrLogin(MgrData& mgr, std::function<void()> onSwitch, QWidget* parent)
    : QWidget(parent), _mgr(mgr), _onSwitch(std::move(onSwitch)) {
    setObjectName(QStringLiteral("mgrLogin"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page sits in a scroll area so the form stays reachable on short windows; widgetResizable
    // lets the gradient page fill the whole viewport.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new GradientPage(scroll);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    auto* centre = new QHBoxLayout(page);
    auto* column = new QWidget(page);
    // Caps the form column at 440 pixels so it does not stretch across wide windows.
    column->setMaximumWidth(440);
    centre->addWidget(column);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(12);
    // Paired with the stretch at the end of the column, this keeps the logo, form and buttons
    // vertically centred.
    col->addStretch();
    col->addWidget(new ui::TovraLogo(100, column), 0, Qt::AlignHCenter);
    auto* title = plainLabel(i18n::tr(QStringLiteral("توفرا المدير")), column, 22, true);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    col->addWidget(title);
    auto* slogan = plainLabel(i18n::tr(QStringLiteral("محلك كله في جيبك")), column);
    slogan->setAlignment(Qt::AlignCenter);
    slogan->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.8);"));
    col->addWidget(slogan);

    auto* body = new QWidget();
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(plainLabel(i18n::tr(QStringLiteral("اسم المستخدم أو الإيميل")), body));
    _user = ltrField(i18n::tr(QStringLiteral("مثلاً: nadro")), body, QStringLiteral("mgrUser"));
    // Prefills the user field from the hub's stored e-mail, passed through displayLogin first.
    _user->setText(displayLogin(_mgr.email()));
    form->addWidget(_user);
    form->addWidget(plainLabel(i18n::tr(QStringLiteral("الباسورد")), body));
    _pass = ltrField(QString(), body, QStringLiteral("mgrPass"));
    _pass->setEchoMode(QLineEdit::Password);
    // Each press of the trailing eye action flips the field between hidden and plain text.
    QAction* eye = _pass->addAction(mgrIcon(QStringLiteral("eye"), ui::colors::kGrey, 20), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("mgrEye"));
    connect(eye, &QAction::triggered, this, [this] {
        _pass->setEchoMode(_pass->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    form->addWidget(_pass);
    // Starts empty; _refresh fills it and shows it only when there is a message.
    _error = plainLabel(QString(), body);
    _error->setObjectName(QStringLiteral("mgrError"));
    ui::setTone(_error, QStringLiteral("error"));
    form->addWidget(_error);
    _enter = new QPushButton(body);
    _enter->setObjectName(QStringLiteral("mgrEnter"));
    _enter->setMinimumHeight(48);
    ui::setButtonKind(_enter, QStringLiteral("filled"));
    form->addWidget(_enter);
    // Shown only while the hub reports a saved login; see _refresh.
    _saved = new QPushButton(i18n::tr(QStringLiteral("حاول تاني بالدخول المحفوظ")), body);
    _saved->setObjectName(QStringLiteral("mgrSaved"));
    ui::setButtonKind(_saved, QStringLiteral("outlined"));
    form->addWidget(_saved);
    auto* forgot = new QPushButton(i18n::tr(QStringLiteral("نسيت الباسورد؟")), body);
    forgot->setObjectName(QStringLiteral("mgrForgot"));
    ui::setButtonKind(forgot, QStringLiteral("text"));
    form->addWidget(forgot);
    col->addWidget(new MCard(body, column, 20));

    auto* cashier = new QPushButton(i18n::tr(QStringLiteral("واجهة الكاشير")), column);
    cashier->setIcon(mgrIcon(QStringLiteral("till"), Qt::white, 20));
    cashier->setObjectName(QStringLiteral("mgrCashier"));
    cashier->setStyleSheet(QStringLiteral("color: white; background: transparent; border: 1px solid rgba(255,255,255,0.5);"
                                          " border-radius: 10px; padding: 10px;"));
    col->addWidget(cashier);
    auto* link = new QPushButton(i18n::tr(QStringLiteral("إعدادات الربط")), column);
    link->setIcon(mgrIcon(QStringLiteral("gear"), Qt::white, 20));
    link->setObjectName(QStringLiteral("mgrLink"));
    link->setStyleSheet(QStringLiteral("color: white; background: transparent; border: none; padding: 8px;"));
    col->addWidget(link);
    col->addStretch();

    // Both the button and Return in the password field sign in with the typed credentials; Return
    // is ignored while the hub is busy, when the button is disabled too.
    connect(_enter, &QPushButton::clicked, this, [this] { _signIn(false); });
    connect(_pass, &QLineEdit::returnPressed, this, [this] {
        if (!_mgr.busy()) _signIn(false);
    });
    // Return in the user field only moves focus to the password field; it does not sign in.
    connect(_user, &QLineEdit::returnPressed, _pass, qOverload<>(&QWidget::setFocus));
    connect(_saved, &QPushButton::clicked, this, [this] { _signIn(true); });
    connect(forgot, &QPushButton::clicked, this, [this] { _forgot(); });
    connect(cashier, &QPushButton::clicked, this, [this] { _onSwitch(); });
    connect(link, &QPushButton::clicked, this, [this] { _linkSettings(); });
    // Every hub change re-evaluates the busy state, saved-login button and error text; the direct
    // call brings the screen in line before the first change arrives.
    connect(&_mgr, &MgrData::changed, this, &MgrLogin::_refresh);
    _refresh();
}

void MgrLogin::_refresh() {
    // While busy, the enter button is disabled and shows only an hourglass icon in place of its
    // text.
    const bool busy = _mgr.busy();
    _enter->setEnabled(!busy);
    _enter->setText(busy ? QString() : i18n::tr(QStringLiteral("دخول")));
    _enter->setIcon(busy ? mgrIcon(QStringLiteral("hourglass"), ui::colors::kGrey, 22) : QIcon());
    _saved->setVisible(_mgr.hasSavedLogin());
    _saved->setEnabled(!busy);
    // The answer from this screen's last sign-in wins over the hub's own error; without one the
    // hub's error shows, and the label hides when neither has a value.
    const MaybeText shown = _answer ? _answer : _mgr.error();
    _error->setVisible(shown.has_value());
    _error->setText(shown.value_or(QString()));
}

QCoro::Task<> MgrLogin::_signIn(bool saved) {
    // A second press while a sign-in is running does nothing.
    if (_mgr.busy()) co_return;
    // The root can replace and delete this screen when the signed-in flag changes during the
    // await, so the QPointer is checked before members are touched again.
    QPointer<MgrLogin> self(this);
    MgrData& mgr = _mgr;
    // Plain statements around each co_await: GCC 12 destroys the temporaries of a co_await
    // inside ?: twice.
    MaybeText answer;
    if (saved) {
        answer = co_await mgr.autoLogin();
    } else {
        // Reads both fields before the await, while the screen is certainly alive.
        const QString user = _user->text();
        const QString pass = _pass->text();
        answer = co_await mgr.login(user, pass);
    }
    if (!self) co_return;
    // An empty answer is stored too, which clears a message left by an earlier attempt.
    _answer = answer;
    _refresh();
}

QCoro::Task<> MgrLogin::_forgot() {
    QPointer<MgrLogin> self(this);
    // A reset is requested only when the trimmed user text contains an @; otherwise the answer
    // stays the username marker and no request is sent.
    const QString typed = _user->text().trimmed();
    MaybeText answer = QStringLiteral("username");
    if (typed.contains(u'@')) answer = co_await _mgr.sendReset(typed);
    if (!self) co_return;
    // Parented to the screen and deleted on close; open() shows it without blocking this
    // coroutine.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("forgotDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(dialog);
    QPushButton* ok = nullptr;
    // No answer means the reset mail went out, so the dialog confirms it and names the typed
    // address.
    if (!answer) {
        col->addWidget(iconLabel(QStringLiteral("mail"), ui::TovraTheme::current().colors.primary, 40, dialog));
        col->addWidget(plainLabel(QStringLiteral("اتبعت"), dialog, 14, true));
        col->addWidget(plainLabel(i18n::trf(QStringLiteral("بعتنا رسالة على {0} فيها لينك تعمل منه باسورد جديد. لو مش لاقيها بص في الـ Spam."),
                                            {typed}),
                                  dialog));
        ok = new QPushButton(i18n::tr(QStringLiteral("تمام")), dialog);
    } else {
        col->addWidget(iconLabel(QStringLiteral("lockReset"), ui::TovraTheme::current().colors.primary, 40, dialog));
        col->addWidget(plainLabel(i18n::tr(QStringLiteral("نسيت الباسورد؟")), dialog, 14, true));
        // The username marker gets the no-mail notice; any other answer is shown as the hub
        // returned it.
        auto* body = plainLabel(*answer == QStringLiteral("username") ? noMailNotice() : *answer, dialog);
        body->setObjectName(QStringLiteral("forgotBody"));
        col->addWidget(body);
        ok = new QPushButton(i18n::tr(QStringLiteral("فهمت")), dialog);
    }
    ui::setButtonKind(ok, QStringLiteral("filled"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    col->addWidget(ok);
    dialog->open();
}

QCoro::Task<> MgrLogin::_linkSettings() {
    QPointer<MgrLogin> self(this);
    // Deleted on close; waitForDialog below resumes this coroutine with the sheet's result.
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("linkSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(sheet);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("مشروع Firebase (للمبرمج)")), sheet, 14, true));
    auto* note = plainLabel(i18n::tr(QStringLiteral("سيبهم فاضيين عشان تستخدم المشروع الافتراضي. لازم الكاشير والموبايل يبقوا على نفس المشروع.")), sheet);
    ui::setTone(note, QStringLiteral("muted"));
    col->addWidget(note);
    col->addWidget(plainLabel(QStringLiteral("Web API Key"), sheet));
    auto* key = ltrField(QString(), sheet, QStringLiteral("linkKey"));
    // A field shows empty while the hub uses the built-in key or URL, so an empty field stands for
    // the default.
    key->setText(_mgr.apiKey() == platform::builtInFbApiKey() ? QString() : _mgr.apiKey());
    col->addWidget(key);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("رابط Realtime Database")), sheet));
    auto* url = ltrField(QStringLiteral("https://"), sheet, QStringLiteral("linkUrl"));
    url->setText(_mgr.dbUrl() == platform::builtInFbDbUrl() ? QString() : _mgr.dbUrl());
    col->addWidget(url);
    auto* error = plainLabel(QString(), sheet);
    ui::setTone(error, QStringLiteral("error"));
    error->hide();
    col->addWidget(error);
    auto* save = new QPushButton(i18n::tr(QStringLiteral("حفظ")), sheet);
    save->setObjectName(QStringLiteral("linkSave"));
    ui::setButtonKind(save, QStringLiteral("filled"));
    col->addWidget(save);
    // The owner's token and data would travel in the clear over anything but https.
    connect(save, &QPushButton::clicked, sheet, [sheet, url, error] {
        const QString u = url->text().trimmed();
        if (!u.isEmpty() && !u.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
            error->setText(i18n::tr(QStringLiteral("الرابط لازم يبدأ بـ https://")));
            error->show();
            return;
        }
        sheet->accept();
    });
    sheet->open();
    // Nothing is saved when the sheet is cancelled or when this screen is gone by the time it
    // closes.
    const int result = co_await ui::waitForDialog(sheet, this);
    if (!self || result != QDialog::Accepted) co_return;
    // Passes both fields' text to the hub; blank fields arrive as empty strings.
    co_await _mgr.setFirebase(key->text(), url->text());
}

// ---- home ----

ManagerHome::ManagerHome(MgrData& mgr, std::function<void()> onSwitch, QWidget* parent)
    : QWidget(parent), _mgr(mgr) {
    setObjectName(QStringLiteral("managerHome"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    outer->addWidget(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _tabs = new QStackedWidget(content);
    // The stack order matches the bottom bar's ids: 0 dashboard, 1 sell, 2 products, 3 more. The
    // dashboard's devices callback opens the devices page over this home screen.
    _tabs->addWidget(new DashboardTab(mgr, [this] { openDevicesPage(_mgr, this); }, _tabs));
    // The tabs' scanner opens the camera page with its own title unless they give one.
    const ScanFn scan = [](QWidget* context, QString title) {
        return title.isEmpty() ? scanBarcode(context) : scanBarcode(context, title);
    };
    _tabs->addWidget(new SellTab(mgr, scan, _tabs));
    _tabs->addWidget(new ProductsTab(mgr, scan, _tabs));
    _tabs->addWidget(new MoreTab(mgr, _tabs));
    col->addWidget(_tabs, 1);

    auto* bar = new QWidget(content);
    bar->setObjectName(QStringLiteral("mgrNav"));
    bar->setStyleSheet(ui::themed(QStringLiteral("#mgrNav { background: {surface}; border-top: 1px solid {line}; }")));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    _nav = new QButtonGroup(this);
    // Five entries: the first four select pages of the stack, and the last returns to the shop
    // face.
    const QList<std::pair<QString, QString>> items{{QStringLiteral("home"), i18n::tr(QStringLiteral("الرئيسية"))},
                                                   {QStringLiteral("cart"), i18n::tr(QStringLiteral("بيع"))},
                                                   {QStringLiteral("box"), i18n::tr(QStringLiteral("الأصناف"))},
                                                   {QStringLiteral("menu"), i18n::tr(QStringLiteral("المزيد"))},
                                                   {QStringLiteral("till"), i18n::tr(QStringLiteral("الكاشير"))}};
    for (int i = 0; i < items.size(); ++i) {
        auto* b = navButton(items[i].first, items[i].second, bar);
        b->setObjectName(QStringLiteral("nav%1").arg(i));
        // Only the first four are checkable and join the group, each with its index as id, so a
        // stack index doubles as a button id; the fifth only calls onSwitch.
        b->setCheckable(i < 4);
        row->addWidget(b);
        if (i < 4) _nav->addButton(b, i);
        else connect(b, &QPushButton::clicked, this, [onSwitch] { onSwitch(); });
    }
    // idClicked passes the pressed button's id, which is also the stack index to show.
    connect(_nav, &QButtonGroup::idClicked, this, &ManagerHome::showTab);
    col->addWidget(bar);
    // Starts on the dashboard and checks its button so it is painted as chosen.
    showTab(0);
}

int ManagerHome::currentTab() const { return _tabs->currentIndex(); }

void ManagerHome::showTab(int index) {
    _tabs->setCurrentIndex(index);
    // An index with no button in the group changes the page but leaves the bar's check as it was.
    if (QAbstractButton* b = _nav->button(index)) b->setChecked(true);
}

// ---- root ----

ManagerRoot::ManagerRoot(MgrData& mgr, std::function<void()> onSwitch, QWidget* parent)
    : QWidget(parent), _mgr(mgr), _onSwitch(std::move(onSwitch)) {
    setObjectName(QStringLiteral("managerRoot"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // Each hub change reruns _sync; the direct call builds the first screen.
    connect(&_mgr, &MgrData::changed, this, &ManagerRoot::_sync);
    _sync();
}

void ManagerRoot::_sync() {
    const bool home = _mgr.loggedIn();
    // Returns while the shown screen already matches the signed-in flag, so ordinary hub updates
    // keep the current screen and its state.
    if (_shown && home == _shownHome) return;
    if (_shown) {
        // The old screen is hidden at once and deleted later on the event loop, because _sync runs
        // from the hub's changed signal, which the old screen also handles.
        _shown->hide();
        _shown->deleteLater();
    }
    // Both screens get the same switch callback, so either can hand control back to the shop face.
    _shown = home ? static_cast<QWidget*>(new ManagerHome(_mgr, _onSwitch, this))
                  : static_cast<QWidget*>(new MgrLogin(_mgr, _onSwitch, this));
    _shownHome = home;
    layout()->addWidget(_shown);
}

}  // namespace manager::views
