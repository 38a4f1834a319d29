/*
 * Builds the first-run form for the shop name, the owner's name and a PIN typed twice. On start it
 * writes the settings, creates or re-saves the owner, and signs the owner in. check validates the
 * typed text without writing anything, and go runs it first, then marks the screen busy and does
 * all writes in one try block. A successful login can replace this screen, so go copies what it
 * needs into locals and a QPointer first. It reports a failure on the form, or as a toast on the
 * window when the form is gone or hidden.
 */
#include "ui/setup/setup_screen.h"

#include "core/bidi_text.h"
#include "core/constants.h"
#include "core/digits.h"
#include "core/i18n.h"
#include "data/app_user.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "ui/retranslate.h"
#include "ui/widgets/lang_switch.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QAction>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

namespace ui {
namespace {

using i18n::tr;

// The longest shop or owner name, in UTF-16 units, as the catalogue's names.
constexpr qsizetype kMaxShopNameLength = 120;

// The placeholder is kept as its untranslated source and translated again on each language change,
// so the hint follows the current language.
QLineEdit* field(QWidget* parent, const QString& objectName, const QString& placeholder) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    f->setMinimumHeight(42);
    onLanguageChange(f, [f, placeholder] { f->setPlaceholderText(i18n::tr(placeholder)); });
    return f;
}

}  // namespace

SetupScreen::SetupScreen(services::AppSettings& settings, services::Auth& auth, QWidget* parent)
    : QWidget(parent), _settings(settings), _auth(auth) {
    setObjectName(QStringLiteral("setupScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    auto* form = new QWidget(page);
    auto* v = new QVBoxLayout(form);
    v->setSpacing(12);

    v->addWidget(new TovraLogo(96, form), 0, Qt::AlignHCenter);
    auto* title = trLabel(QStringLiteral("أهلاً بيك في توفرا"), form,
                          QStringLiteral("font: 800 24pt '%1';").arg(kFontFamily));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* tagline = new QLabel(form);
    tagline->setObjectName(QStringLiteral("setupTagline"));
    tagline->setAlignment(Qt::AlignCenter);
    setTone(tagline, QStringLiteral("muted"));
    onLanguageChange(tagline, [tagline] { tagline->setText(core::kTagline()); });
    v->addWidget(tagline);
    v->addWidget(new LangSwitch(settings, false, form), 0, Qt::AlignHCenter);

    _store = field(form, QStringLiteral("setupStore"), QStringLiteral("اسم المحل"));
    // The store field starts with a translated prefix already typed, for the owner to complete.
    _store->setText(i18n::tr(QStringLiteral("سوبر ماركت ")));
    _owner = field(form, QStringLiteral("setupOwner"), QStringLiteral("اسم المالك"));
    _pin = field(form, QStringLiteral("setupPin"), QStringLiteral("الرقم السري PIN (من 4 لـ 12 رقم)"));
    _repeat = field(form, QStringLiteral("setupRepeat"), QStringLiteral("أعد كتابة الـ PIN"));
    // Both PIN fields hide their text and ask input methods for digits. They stay left-to-right,
    // so the digits read in typing order inside a right-to-left layout.
    for (QLineEdit* f : {_pin, _repeat}) {
        f->setEchoMode(QLineEdit::Password);
        f->setInputMethodHints(Qt::ImhDigitsOnly);
        f->setLayoutDirection(Qt::LeftToRight);
    }
    // The eye at the end of the PIN field shows or hides the digits of both fields.
    auto* eye = _pin->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("setupEye"));
    // Paints the current glyph into a transparent 20×20 pixmap to use as the action's icon. It
    // then sets both fields' echo modes from _showDigits, so one eye governs the PIN and its
    // repeat.
    auto refreshEye = [this, eye] {
        eye->setText(_showDigits ? QStringLiteral("◉") : QStringLiteral("◎"));
        eye->setToolTip(
            i18n::tr(_showDigits ? QStringLiteral("إخفاء الأرقام") : QStringLiteral("إظهار الأرقام")));
        QPixmap glyph(20, 20);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        p.setPen(colors::kGrey);
        p.drawText(glyph.rect(), Qt::AlignCenter, eye->text());
        p.end();
        eye->setIcon(QIcon(glyph));
        for (QLineEdit* f : {_pin, _repeat})
            f->setEchoMode(_showDigits ? QLineEdit::Normal : QLineEdit::Password);
    };
    connect(eye, &QAction::triggered, this, [this, refreshEye] {
        _showDigits = !_showDigits;
        refreshEye();
    });
    // The eye's tooltip is re-translated with the language, through the same refresh.
    onLanguageChange(_pin, refreshEye);
    connect(_repeat, &QLineEdit::returnPressed, this, &SetupScreen::go);
    // Names are capped at kMaxShopNameLength UTF-16 units. The PIN fields have no cap here; check
    // bounds them to 12 digits after trimming.
    for (QLineEdit* f : {_store, _owner}) f->setMaxLength(int(kMaxShopNameLength));
    for (QLineEdit* f : {_store, _owner, _pin, _repeat}) v->addWidget(f);

    _error = new QLabel(form);
    _error->setObjectName(QStringLiteral("setupError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    setTone(_error, QStringLiteral("error"));
    _error->setStyleSheet(QStringLiteral("font-weight: 600;"));
    _error->hide();
    v->addWidget(_error);

    _start = new QPushButton(form);
    _start->setObjectName(QStringLiteral("setupStart"));
    _start->setMinimumHeight(46);
    setButtonKind(_start, QStringLiteral("filled"));
    trButton(_start, QStringLiteral("ابدأ"));
    connect(_start, &QPushButton::clicked, this, &SetupScreen::go);
    v->addWidget(_start);

    auto* note =
        trLabel(QStringLiteral("بياناتك بتتحفظ على جهازك وبتتعمل نسخة احتياطية يومياً تلقائياً. بعد ما تدخل "
                               "البرنامج، تقدر تربطه بموبايل المدير من أيقونة السحابة اللي فوق."),
                form, QStringLiteral("color: %1; font-size: 12px;").arg(colors::kGrey.name()));
    note->setObjectName(QStringLiteral("setupNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    v->addWidget(note);

    // The card is capped at 460px and sits between two stretches, so on a wide window the form
    // stays centred and narrow.
    auto* card = new TovraCard(form, 24, {}, page);
    card->setMaximumWidth(460);
    centre->addStretch();
    centre->addWidget(card, 1, Qt::AlignVCenter);
    centre->addStretch();
    scroll->setWidget(page);
}

// Trims first, then converts digits; for example " ١٢٣٤ " becomes "1234".
QString SetupScreen::normalPin(const QString& typed) {
    return core::toWesternDigits(typed.trimmed());
}

std::optional<QString> SetupScreen::check(const QString& store, const QString& owner, const QString& pin,
                                          const QString& repeat) {
    if (store.trimmed().isEmpty() || owner.trimmed().isEmpty())
        return i18n::tr(QStringLiteral("اكتب اسم المحل واسمك"));
    // Anchored at both ends, so the normalised PIN must be 4 to 12 ASCII digits and nothing else.
    // "123", a 13-digit PIN, a letter or an inner space all fail. The static expression is
    // compiled only once.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,12}$"));
    const QString p = normalPin(pin);
    if (!digits.match(p).hasMatch()) return i18n::tr(QStringLiteral("الرقم السري لازم يكون من 4 لـ 12 رقم"));
    // The repeat is normalised the same way, so "1234" and " ١٢٣٤" count as equal.
    if (normalPin(repeat) != p) return i18n::tr(QStringLiteral("الـ PIN مش متطابق"));
    return std::nullopt;
}

QString SetupScreen::error() const {
    // A hidden label means no error, even if it still holds old text.
    return _error->isHidden() ? QString() : _error->text();
}

void SetupScreen::setError(const QString& message) {
    _error->setText(message);
    // An empty message hides the label, so setError({}) clears the error.
    _error->setVisible(!message.isEmpty());
}

void SetupScreen::go() {
    // A second Enter or click while a start is under way does nothing.
    if (_busy) return;
    if (auto refusal = check(_store->text(), _owner->text(), _pin->text(), _repeat->text())) {
        setError(*refusal);
        return;
    }
    // Busy and the disabled button are set only after the checks pass, so a refused start leaves
    // the form usable.
    _busy = true;
    _start->setEnabled(false);
    setError({});
    // Names print on every receipt: kept to a length a receipt can show, without the direction
    // overrides that could make them print as another text.
    const QString store = core::withoutBidiOverrides(_store->text()).trimmed();
    const QString owner = core::withoutBidiOverrides(_owner->text()).trimmed();
    // The PIN is stored in the normalised form that check accepted.
    const QString pin = normalPin(_pin->text());

    // Storing the owner makes the gate move on (to the login for a moment, then the shell), and
    // this screen goes with it: after that only what was captured here is used.
    QPointer<SetupScreen> self(this);
    // The window is captured separately, so a failure can still be shown after this screen is
    // deleted.
    QPointer<QWidget> window(this->window());
    services::Auth& auth = _auth;
    // From here on the code reads this local instead of the member, which may belong to a deleted
    // screen once the owner is signed in.
    QString ownerId = _ownerId;
    QString failure;
    try {
        // The store name and the device name go in one setMany. The device name is reset to its
        // default on every start, retries included.
        _settings.setMany(services::SettingsChange()
                              .put(services::setting::kStoreName, store)
                              .put(services::setting::kDeviceName, services::setting::kDeviceName.defaultValue()));
        data::AppUser user;
        QString by;
        // Both tests are needed: if the service no longer has the user behind an id from an
        // earlier try, a new owner is created instead.
        if (!ownerId.isEmpty() && auth.user(ownerId)) {
            // A retry after a later step failed: the same owner, saved again as typed now.
            user = *auth.user(ownerId);
            user.name = owner;
            by = ownerId;
        } else {
            // A first start makes a new owner with every permission key and leaves by empty.
            user = auth.newUser(owner, QStringLiteral("owner"));
            user.perms = data::allPermKeys();
        }
        // The id is recorded before saving, so a retry after saveUser or login fails looks this id
        // up first instead of making a second owner.
        _ownerId = user.id;
        ownerId = user.id;
        auth.saveUser(user, pin, by);
        // A login that fails without throwing is also a failure, shown with the service's own
        // message.
        const services::LoginResult result = auth.login(ownerId, pin);
        if (!result.user) failure = result.error;
    } catch (const std::exception& e) {
        qWarning().noquote() << "First-run setup failed:" << QString::fromUtf8(e.what());
        failure = services::errorSentence(e);
    }
    // On success nothing more happens here: the gate follows the signed-in owner, and this screen
    // may already be on its way out.
    if (failure.isEmpty()) return;
    // The form is made usable again only if it still exists.
    if (self) {
        self->setError(failure);
        self->_busy = false;
        self->_start->setEnabled(true);
    }
    // When the screen is gone or hidden, the form's error cannot be seen, so the failure is also
    // toasted on the window if that still exists.
    if ((!self || !self->isVisible()) && window) {
        // The owner is stored and the login screen stands here now: the owner signs in there.
        toast(window, failure, true);
    }
}

}  // namespace ui
