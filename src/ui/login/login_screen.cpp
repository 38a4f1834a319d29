#include "ui/login/login_screen.h"

#include "core/constants.h"
#include "core/digits.h"
#include "core/i18n.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/approval.h"
#include "ui/guarded.h"
#include "ui/key_handler.h"
#include "ui/scanner/scan_guard.h"
#include "ui/login/chip_row_layout.h"
#include "ui/login/user_chip.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/lang_switch.h"
#include "ui/widgets/num_pad.h"
#include "ui/widgets/pin_display.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/tr_label.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

using i18n::tr;

constexpr int kFormWidth = 380;
constexpr int kFormSpacing = 10;
constexpr int kChipGap = 8;

// A column of the form, no wider than kFormWidth leaves inside the form's side margins,
// centred in the form and added to its rows.
QVBoxLayout* addColumn(QVBoxLayout* rows) {
    auto* column = new QWidget;
    const QMargins m = rows->contentsMargins();
    column->setMaximumWidth(kFormWidth - m.left() - m.right());
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kFormSpacing);
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch();
    centred->addWidget(column, 1);
    centred->addStretch();
    rows->addLayout(centred);
    return v;
}

// The brand half of the wide layout: the palette's deep colour to its primary, corner to corner.
class BrandPanel final : public QWidget {
  public:
    explicit BrandPanel(services::AppSettings& settings, QWidget* parent)
        : QWidget(parent), _settings(settings) {
        setObjectName(QStringLiteral("loginBrand"));
        auto* v = new QVBoxLayout(this);
        v->addStretch();
        v->addWidget(new LiveLogo(150, this), 0, Qt::AlignHCenter);
        auto* store = new QLabel(this);
        store->setObjectName(QStringLiteral("loginStoreName"));
        store->setTextFormat(Qt::PlainText);
        store->setAlignment(Qt::AlignCenter);
        store->setWordWrap(true);
        setTone(store, QStringLiteral("onDark"));
        store->setStyleSheet(QStringLiteral("font: 800 30pt '%1';").arg(kFontFamily));
        auto* tagline = new QLabel(this);
        tagline->setAlignment(Qt::AlignCenter);
        setTone(tagline, QStringLiteral("warning"));
        tagline->setStyleSheet(QStringLiteral("font: 18pt '%1';").arg(kFontFamily));
        v->addWidget(store);
        v->addWidget(tagline);
        v->addStretch();
        onLanguageChange(this, [this, store, tagline] {
            store->setText(_settings.storeName());
            tagline->setText(core::kTagline());
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QString key = _settings.theme();
        QPainter p(this);
        QLinearGradient g(rect().topRight(), rect().bottomLeft());
        g.setColorAt(0, TovraTheme::deepOf(key));
        g.setColorAt(1, TovraTheme::primaryOf(key));
        p.fillRect(rect(), g);
    }

  private:
    services::AppSettings& _settings;
};

}  // namespace

LoginScreen::LoginScreen(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    // The form is a column kFormWidth wide; only the row of the users' chips may take more of
    // the screen's width, so that a name and its role read whole where there is room for them
    // (rebuildChips widens the form to the row).
    auto* form = _form = new QWidget(page);
    form->setMaximumWidth(kFormWidth);
    auto* rows = new QVBoxLayout(form);
    // The form is centred on the screen's height, so margins above and below it only decide
    // when a short screen starts scrolling "Sign in" out of sight: they go.
    for (QLayout* layout : {static_cast<QLayout*>(centre), static_cast<QLayout*>(rows)}) {
        const QMargins m = layout->contentsMargins();
        layout->setContentsMargins(m.left(), 0, m.right(), 0);
    }
    rows->setSpacing(kFormSpacing);
    QVBoxLayout* v = addColumn(rows);
    _narrowLogo = new TovraLogo(84, form);
    v->addWidget(_narrowLogo, 0, Qt::AlignHCenter);
    v->addWidget(new LangSwitch(shop.settings, false, form), 0, Qt::AlignHCenter);
    auto* title = trLabel(QStringLiteral("تسجيل الدخول"), form,
                          QStringLiteral("font: 800 22pt '%1';").arg(kFontFamily));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    _recovery = new QWidget(form);
    _recovery->setObjectName(QStringLiteral("loginRecovery"));
    auto* recovery = new QVBoxLayout(_recovery);
    recovery->setContentsMargins(0, 0, 0, 0);
    _recoveryText = new QLabel(_recovery);
    _recoveryText->setObjectName(QStringLiteral("loginRecoveryProblem"));
    _recoveryText->setTextFormat(Qt::PlainText);
    _recoveryText->setWordWrap(true);
    _recoveryText->setAlignment(Qt::AlignCenter);
    setTone(_recoveryText, QStringLiteral("error"));
    _recoveryText->setStyleSheet(QStringLiteral("font-weight: 600;"));
    recovery->addWidget(_recoveryText);
    auto* retry = new QPushButton(_recovery);
    retry->setObjectName(QStringLiteral("loginRetryRecovery"));
    setButtonKind(retry, QStringLiteral("text"));
    trButton(retry, QStringLiteral("جرّب تكمّلها دلوقتي"));
    connect(retry, &QPushButton::clicked, this, &LoginScreen::retryRecovery);
    recovery->addWidget(retry, 0, Qt::AlignHCenter);
    v->addWidget(_recovery);
    _chipsBox = new QWidget(form);
    _chips = new ChipRowLayout(_chipsBox, kChipGap);
    rows->addWidget(_chipsBox);
    v = addColumn(rows);
    _display = new PinDisplay(32, form);
    _display->setObjectName(QStringLiteral("loginPin"));
    v->addWidget(_display);
    auto* hint = trLabel(QStringLiteral("اكتب الرقم السري من الكيبورد واضغط Enter"), form,
                         QStringLiteral("color: %1; font-size: 12px;").arg(colors::kGrey.name()));
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    _errorLine = new QLabel(form);
    _errorLine->setObjectName(QStringLiteral("loginError"));
    _errorLine->setTextFormat(Qt::PlainText);
    _errorLine->setAlignment(Qt::AlignCenter);
    _errorLine->setFixedHeight(22);
    setTone(_errorLine, QStringLiteral("error"));
    _errorLine->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(_errorLine);
    auto* pad = new NumPad(false, form);
    pad->setObjectName(QStringLiteral("loginPad"));
    connect(pad, &NumPad::digit, this, [this](const QString& d) {
        if (_pin.size() < kMaxPin) _pin += d;
        refresh();
    });
    connect(pad, &NumPad::backspace, this, [this] {
        _pin.chop(1);
        refresh();
    });
    connect(pad, &NumPad::cleared, this, [this] {
        _pin.clear();
        refresh();
    });
    v->addWidget(pad);
    _signIn = new QPushButton(form);
    _signIn->setObjectName(QStringLiteral("loginSubmit"));
    _signIn->setMinimumHeight(46);
    setButtonKind(_signIn, QStringLiteral("filled"));
    trButton(_signIn, QStringLiteral("دخول"));
    connect(_signIn, &QPushButton::clicked, this, &LoginScreen::submit);
    v->addWidget(_signIn);
    auto* add = new QPushButton(form);
    add->setObjectName(QStringLiteral("loginNewUser"));
    setButtonKind(add, QStringLiteral("text"));
    onLanguageChange(
        add, [add] { add->setText(QStringLiteral("✚  ") + i18n::tr(QStringLiteral("مستخدم جديد"))); });
    connect(add, &QPushButton::clicked, this, &LoginScreen::newUser);
    v->addWidget(add, 0, Qt::AlignHCenter);
    centre->addStretch();
    centre->addWidget(form, 1, Qt::AlignVCenter);
    centre->addStretch();
    scroll->setWidget(page);

    _brand = new BrandPanel(shop.settings, this);
    row->addWidget(scroll, 1);
    row->addWidget(_brand, 1);

    const QList<data::AppUser> users = _shop.auth.activeUsers();
    if (users.size() == 1) _selected = users.first();
    rebuildChips();
    onLanguageChange(this, [this] {
        rebuildChips();
        refreshRecovery();
    });
    new KeyHandler(this, [this](QKeyEvent* e, QWidget* t) { return onKey(e, t); });
    // The idle lock may fall in the middle of a basket: the scans after it are refused aloud,
    // as over every dialog of the counter, and never become a PIN or a wrong try. Made after
    // the screen's own handler, the guard hears each key first.
    ScanGuard* guard = scanGuard(this);
    guard->setRefusal(QStringLiteral("الشاشة اتقفلت — ادخل برقمك السري وامسح تاني"));
    guard->setUndo([this] { return QVariant(QStringList{_pin, _error}); },
                   [this](const QVariant& before) {
                       const QStringList was = before.toStringList();
                       _pin = was.value(0);
                       _error = was.value(1);
                       refresh();
                   });
    resizeEvent(nullptr);
    refresh();
    refreshRecovery();
}

bool LoginScreen::wide() const {
    return width() >= kWideFrom;
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    _brand->setVisible(wide());
    _narrowLogo->setVisible(!wide());
}

void LoginScreen::rebuildChips() {
    while (QLayoutItem* item = _chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int chipsWidth = 0;
    for (const data::AppUser& user : _shop.auth.activeUsers()) {
        auto* chip =
            new UserChip(user.id, user.name, core::kRoleNames().value(user.role, user.role), _chipsBox);
        chip->setChecked(_selected && _selected->id == user.id);
        setButtonKind(chip, chip->isChecked() ? QStringLiteral("filled") : QStringLiteral("outlined"));
        connect(chip, &QPushButton::clicked, this, [this, id = user.id] { select(id); });
        _chips->addWidget(chip);
        chipsWidth += (chipsWidth ? kChipGap : 0) + chip->sizeHint().width();
    }
    // The chips on one row at their own widths, where the screen has the room: wider than the
    // form's column when they need it (an owner's name beside "System manager (owner)").
    const QMargins m = _form->layout()->contentsMargins();
    _form->setMaximumWidth(std::max(kFormWidth, m.left() + chipsWidth + m.right()));
    _chipsBox->updateGeometry();
}

void LoginScreen::select(const QString& userId) {
    _selected = _shop.auth.user(userId);
    _pin.clear();
    _error.clear();
    rebuildChips();
    refresh();
}

void LoginScreen::refreshRecovery() {
    // A start that left a posting pending (the disk refused it): the owner learns here, before
    // the first sale is refused, why and that it is tried again.
    const QString problem = _shop.engine.recoveryProblem();
    _recovery->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        _recoveryText->setText(
            i18n::trf(QStringLiteral("{0}. البرنامج هيجرّب يكمّلها تاني لوحده مع أول بيعة"), {problem}));
}

void LoginScreen::retryRecovery() {
    try {
        _shop.engine.retryRecovery();
    } catch (const std::exception& e) {
        _error = services::errorSentence(e);
        refresh();
    }
    refreshRecovery();
}

void LoginScreen::refresh() {
    _display->setPin(_pin);
    _errorLine->setText(_error);
    _signIn->setEnabled(_selected.has_value() && !_pin.isEmpty());
}

void LoginScreen::append(const QString& digit) {
    if (_pin.size() >= kMaxPin) return;
    _pin += digit;
    _error.clear();
    refresh();
}

bool LoginScreen::onKey(QKeyEvent* event, QWidget* target) {
    if (event->type() != QEvent::KeyPress || !screenIsCurrent(this, target)) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            submit();
            return true;
        case Qt::Key_Backspace:
            _pin.chop(1);
            refresh();
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            _pin.clear();
            refresh();
            return true;
        default:
            break;
    }
    // Every digit form the core reads becomes its Western digit, as the pad does.
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QString digit = core::toWesternDigits(text);
    if (digit.size() != 1 || !digit.at(0).isDigit() || digit.at(0).unicode() > '9') return false;
    if (!_selected) {
        const QList<data::AppUser> users = _shop.auth.activeUsers();
        if (users.isEmpty()) return false;
        if (users.size() > 1) {
            _error = i18n::tr(QStringLiteral("اختار المستخدم الأول"));
            refresh();
            return true;
        }
        _selected = users.first();
        rebuildChips();
    }
    append(digit);
    return true;
}

void LoginScreen::submit() {
    if (!_selected || _pin.isEmpty() || _busy) return;
    _busy = true;
    QPointer<LoginScreen> self(this);
    services::LoginResult result;
    try {
        result = _shop.auth.login(_selected->id, _pin);
    } catch (const std::exception& e) {
        // The PIN could not be checked to the end (the disk refused a write): say so and stay.
        qWarning().noquote() << "Login failed:" << QString::fromUtf8(e.what());
        result.error = services::errorSentence(e);
    }
    // A success makes the gate replace this screen; only a refusal is shown here.
    if (!self) return;
    _busy = false;
    if (result.user) return;
    _error = result.error;
    _pin.clear();
    refresh();
}

void LoginScreen::newUser() {
    runGuarded([](QPointer<LoginScreen> self) -> QCoro::Task<> {
        ShopContext& shop = self->_shop;
        // Without the editor there is nothing to approve: say so before asking for a PIN, and
        // write no approval line for an action that cannot happen.
        if (!shop.actions.newUserEditor) {
            toast(self, i18n::tr(QStringLiteral("الشاشة دي لسه مش في النسخة دي")), true);
            co_return;
        }
        std::optional<data::AppUser> approver = co_await askApproval(
            self, shop.session, services::perm::kUsers, i18n::tr(QStringLiteral("إضافة مستخدم جديد")), true);
        if (!approver || !self) co_return;
        const bool saved = co_await shop.actions.newUserEditor(self, *approver);
        if (saved && self) self->rebuildChips();
    }(QPointer<LoginScreen>(this)));
}

}  // namespace ui
