/*
 * Builds and runs the user editor dialog. showUserEditor finds who is editing and checks the
 * user-management permission (unless pre-approved) and UserEditing::refusal. It then wraps a
 * DialogFrame in a UserEditorForm, whose name, role, PIN, discount, active and permission controls
 * all write into the UserEditing working copy. The OK button is rewired to save, which runs
 * UserEditing::check, calls Auth::saveUser, writes an audit entry and only then accepts the
 * dialog. A refused check or a failed save keeps the dialog open with the message shown, and a
 * one-second timer keeps the PIN field in step with the auth lock.
 */
#include "ui/settings/user_editor.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "services/errors/engine_error.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/login/session.h"
#include "ui/settings/setting_write.h"
#include "ui/settings/toggle_switch.h"
#include "ui/settings/user_editing.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {


// Plain text, so a user's name is never read as markup. The tone is applied only when one is
// given.
QLabel* editorLabel(const QString& text, QWidget* parent, const QString& tone = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!tone.isEmpty()) setTone(l, tone);
    return l;
}

// The dialog's controls over one working copy; lives as long as the dialog.
class UserEditorForm final : public QObject {
  public:
    UserEditorForm(ShopContext& shop, UserEditing editing, DialogFrame frame)
        : QObject(frame.dialog), _shop(shop), _e(std::move(editing)), _f(frame) {
        build();
    }
    bool saved() const { return _saved; }

  private:
    void build();
    void fillPerms();
    void save();
    // Shuts the PIN field, with the minutes left, while this device's lock refuses PIN changes.
    void applyPinLock();
    // An empty message hides the label.
    void fail(const QString& error) {
        _error->setText(error);
        _error->setVisible(!error.isEmpty());
    }

    ShopContext& _shop;
    UserEditing _e;
    DialogFrame _f;
    QLineEdit* _name = nullptr;
    QLineEdit* _pin = nullptr;
    QLabel* _pinLocked = nullptr;
    QTimer* _pinUnlock = nullptr;
    QLineEdit* _discount = nullptr;
    QLabel* _error = nullptr;
    QLabel* _ownerLine = nullptr;
    QHash<QString, QCheckBox*> _perms;
    bool _saved = false;
};

void UserEditorForm::build() {
    QWidget* d = _f.dialog;
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(6);
    QScrollArea* scroll = scrollingPage(body, d);
    scroll->setMinimumSize(520, 540);
    // The fields stand on the dialog's own surface, not on the page colour of a scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _f.content->addWidget(scroll);

    v->addWidget(editorLabel(i18n::tr(QStringLiteral("الاسم")), body));
    _name = new QLineEdit(_e.copy().name, body);
    _name->setObjectName(QStringLiteral("userName"));
    v->addWidget(_name);

    v->addWidget(editorLabel(i18n::tr(QStringLiteral("الدور (التسلسل الوظيفي)")), body));
    auto* role = new QComboBox(body);
    role->setObjectName(QStringLiteral("userRole"));
    // Each item's data is the role key; only the label is translated.
    for (const QString& key : _e.roleChoices()) role->addItem(roleLabel(key), key);
    // roleChoices always includes the copy's role, so findData finds it.
    role->setCurrentIndex(role->findData(_e.copy().role));
    role->setEnabled(_e.roleEditable());
    // activated fires only on user choice, not on the setCurrentIndex above, so the initial role
    // does not reset the copy's permissions.
    connect(role, &QComboBox::activated, this, [this, role](int index) {
        _e.setRole(role->itemData(index).toString());
        // Refreshed after setRole so the checkboxes show the new role's defaults.
        fillPerms();
    });
    v->addWidget(role);
    auto* note = editorLabel(
        _e.ownAccount()
            ? (_e.discountEditable()
                   ? i18n::tr(QStringLiteral("ده حسابك — تقدر تغيّر الاسم والرقم السري وأقصى خصم بس"))
                   : i18n::tr(QStringLiteral("ده حسابك — تقدر تغيّر الاسم والرقم السري بس")))
            : i18n::tr(QStringLiteral("مدير النظام ← مدير الفرع ← كاشير/أمين مخزن · كل واحد يعمل اللي تحته "
                                      "ويدّيه من صلاحياته هو بس")),
        body, QStringLiteral("muted"));
    note->setObjectName(QStringLiteral("userNote"));
    v->addWidget(note);

    // Read from the language's start: the Arabic label of an existing user opens on the Latin
    // "PIN", which alone would lay the sentence out left to right.
    const QString pinText = _e.isNew() ? i18n::tr(QStringLiteral("الرقم السري PIN (من 4 لـ 12 رقم)"))
                                       : i18n::tr(QStringLiteral("PIN جديد (سيبه فاضي لو مش هتغيره)"));
    auto* pinLabel = editorLabel(core::inDirection(pinText, i18n::appDirection()), body);
    pinLabel->setObjectName(QStringLiteral("userPinLabel"));
    v->addWidget(pinLabel);
    auto* pinRow = new QHBoxLayout();
    _pin = new QLineEdit(body);
    _pin->setObjectName(QStringLiteral("userPin"));
    // Digits are hidden by default. A left-to-right direction keeps them in typing order inside an
    // Arabic layout.
    _pin->setEchoMode(QLineEdit::Password);
    _pin->setInputMethodHints(Qt::ImhDigitsOnly);
    _pin->setLayoutDirection(Qt::LeftToRight);
    pinRow->addWidget(_pin, 1);
    auto* eye = new QToolButton(body);
    eye->setObjectName(QStringLiteral("pinEye"));
    eye->setIcon(eyeIcon(colors::kGrey, true));
    eye->setAutoRaise(true);
    eye->setCheckable(true);
    eye->setToolTip(i18n::tr(QStringLiteral("إظهار الأرقام")));
    connect(eye, &QToolButton::toggled, this, [this, eye](bool shown) {
        _pin->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        // The icon shows the action the button will take: an open eye while hidden, a slashed eye
        // while shown.
        eye->setIcon(eyeIcon(colors::kGrey, !shown));
        eye->setToolTip(shown ? i18n::tr(QStringLiteral("إخفاء الأرقام")) : i18n::tr(QStringLiteral("إظهار الأرقام")));
    });
    pinRow->addWidget(eye);
    v->addLayout(pinRow);
    // Hidden until applyPinLock finds the lock active.
    _pinLocked = editorLabel({}, body, QStringLiteral("error"));
    _pinLocked->setObjectName(QStringLiteral("userPinLocked"));
    _pinLocked->hide();
    v->addWidget(_pinLocked);
    // The lock ends by itself: the field opens again when its time is up, as the approval box does.
    _pinUnlock = new QTimer(this);
    // Each tick recomputes the minutes left and reopens the field once the lock has passed.
    _pinUnlock->setInterval(1000);
    connect(_pinUnlock, &QTimer::timeout, this, &UserEditorForm::applyPinLock);

    v->addWidget(editorLabel(i18n::tr(QStringLiteral("أقصى خصم % بدون موافقة")), body));
    _discount = new QLineEdit(UserEditing::discountText(_e.copy().maxDiscountBps), body);
    _discount->setObjectName(QStringLiteral("userMaxDiscount"));
    _discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _discount->setLayoutDirection(Qt::LeftToRight);
    // Read-only rather than removed, so the stored limit stays visible. check keeps it unchanged
    // in that case.
    _discount->setReadOnly(!_e.discountEditable());
    v->addWidget(_discount);

    if (_e.activeShown()) {
        auto* row = new QHBoxLayout();
        row->addWidget(editorLabel(i18n::tr(QStringLiteral("نشط")), body));
        auto* active = new ToggleSwitch(body);
        active->setObjectName(QStringLiteral("userActive"));
        active->setChecked(_e.copy().active);
        connect(active, &ToggleSwitch::toggled, this, [this](bool on) { _e.setActive(on); });
        row->addWidget(active);
        v->addLayout(row);
    }

    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(themed(QStringLiteral("color: {line};")));
    v->addWidget(line);
    v->addWidget(new SectionTitle(i18n::tr(QStringLiteral("الصلاحيات")), body));
    _ownerLine = editorLabel(i18n::tr(QStringLiteral("المالك عنده كل الصلاحيات")), body, QStringLiteral("muted"));
    _ownerLine->setObjectName(QStringLiteral("ownerHasAll"));
    v->addWidget(_ownerLine);
    // A permission without a label is shown by its key.
    const core::LabelMap labels = services::perm::labels();
    for (const QString& key : data::allPermKeys()) {
        auto* row = new QWidget(body);
        auto* rv = new QVBoxLayout(row);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(0);
        auto* box = new QCheckBox(labels.value(key, key), row);
        box->setObjectName(QStringLiteral("perm_") + key);
        // A disabled box still shows whether the copy has the permission.
        box->setEnabled(_e.permEditable(key));
        // toggled also fires on setChecked from code, which is why fillPerms blocks signals.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { _e.setPerm(key, on); });
        rv->addWidget(box);
        // The explanation sits in the same row widget, so it hides along with its box.
        if (!_e.canGive(key)) {
            auto* why = editorLabel(i18n::tr(QStringLiteral("مش عندك الصلاحية دي عشان تديها")), row, QStringLiteral("muted"));
            why->setStyleSheet(QStringLiteral("font-size: 11px;"));
            rv->addWidget(why);
        }
        // Keyed by permission, so fillPerms can match boxes to the copy's list.
        _perms.insert(key, box);
        v->addWidget(row);
    }
    v->addStretch();

    // Put on the dialog below the scroll area, so the error stays visible however far the page is
    // scrolled.
    _error = new QLabel(d);
    _error->setObjectName(QStringLiteral("userEditorError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("font-weight: 800;"));
    setTone(_error, QStringLiteral("error"));
    _error->hide();
    _f.content->addWidget(_error);
    // Run last, once every widget they touch exists.
    fillPerms();
    applyPinLock();

    // Cuts the OK button's connections to the dialog so a click no longer closes it; save accepts
    // only after a successful save.
    disconnect(_f.ok, nullptr, d, nullptr);
    connect(_f.ok, &QPushButton::clicked, this, &UserEditorForm::save);
}

void UserEditorForm::fillPerms() {
    // An owner's permissions are not listed: one line replaces all the rows.
    const bool owner = _e.copy().role == u"owner";
    _ownerLine->setVisible(owner);
    for (auto it = _perms.cbegin(); it != _perms.cend(); ++it) {
        // The parent is the row holding the box and its note, so both hide together.
        it.value()->parentWidget()->setVisible(!owner);
        // Stops toggled from calling setPerm while the boxes are synced from the copy.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(_e.copy().perms.contains(it.key()));
    }
}

void UserEditorForm::applyPinLock() {
    const qint64 left = _shop.auth.approvalsLockedForMs();
    const bool locked = left > 0;
    // While locked a PIN is not saved: what was typed goes, so the rest of the account still can be.
    if (locked) _pin->clear();
    _pin->setEnabled(!locked);
    _pinLocked->setVisible(locked);
    if (!locked) {
        // The timer runs only while the lock lasts.
        _pinUnlock->stop();
        return;
    }
    _pinLocked->setText(
        i18n::trf(QStringLiteral("الرقم السري مايتغيرش دلوقتي — محاولات كتير، جرّب بعد {0} دقيقة"),
                  {(left + 59999) / 60000}));
    _pinUnlock->start();
}

void UserEditorForm::save() {
    // Every check runs before auth is touched, so a refusal writes nothing.
    const UserEditing::Checked checked = _e.check(_name->text(), _pin->text(), _discount->text());
    if (!checked.ready) {
        fail(checked.error);
        return;
    }
    const UserEditing::Ready& ready = *checked.ready;
    try {
        // saveUser applies the same rules again and may throw.
        _shop.auth.saveUser(ready.user, ready.pin, _e.editor().id);
    } catch (const services::EngineError& e) {
        fail(e.message());
        applyPinLock();  // the save may have met the lock
        return;
    } catch (const std::exception& e) {
        // Other failures are logged in full, and the user sees errorWords' wording.
        qWarning().noquote() << "User editor: saving failed -" << QString::fromUtf8(e.what());
        fail(i18n::trf(QStringLiteral("المستخدم ما اتحفظش: {0}"), {services::errorWords(e)}));
        return;
    }
    // Audited only after the save succeeded, as an add or an edit, with the saved name.
    _shop.engine.audit(_shop.auth.actor(), _e.isNew() ? QStringLiteral("user_add") : QStringLiteral("user_edit"),
                       ready.user.name);
    // Set before accept, because the finished handler reads it during accept.
    _saved = true;
    _f.dialog->accept();
}

}  // namespace

QCoro::Task<bool> showUserEditor(QWidget* context, ShopContext& shop, std::optional<data::AppUser> user,
                                 UserEditorOptions options) {
    // An explicit editor in the options takes precedence over the session's user.
    std::optional<data::AppUser> editor = options.by;
    if (!editor && shop.session.current()) editor = *shop.session.current();
    // Pre-approval skips only the permission check; an editor is still required.
    if (!editor || (!options.approved && !shop.session.can(services::perm::kUsers))) {
        toast(context, i18n::tr(QStringLiteral("مفيش صلاحية لإدارة المستخدمين")), true);
        co_return false;
    }
    if (const std::optional<QString> why = UserEditing::refusal(*editor, user)) {
        toast(context, *why, true);
        co_return false;
    }
    UserEditing editing(shop.auth, *editor, user);
    DialogFrame frame =
        makeDialogFrame(context, QStringLiteral("userEditor"),
                        user ? i18n::tr(QStringLiteral("تعديل مستخدم")) : i18n::tr(QStringLiteral("مستخدم جديد")),
                        QStringLiteral("إلغاء"), QStringLiteral("حفظ"));
    // QPointer turns null if the form is already gone, so the finished handler never reads a
    // deleted form.
    QPointer<UserEditorForm> form = new UserEditorForm(shop, std::move(editing), frame);
    // The form dies with the dialog: its answer is read when the dialog finishes.
    auto saved = std::make_shared<bool>(false);
    QObject::connect(frame.dialog, &QDialog::finished, frame.dialog, [form, saved] {
        if (form) *saved = form->saved();
    });
    frame.dialog->open();
    // Suspends until the dialog has finished; by then the handler above has stored the answer.
    co_await waitForDialog(frame.dialog, context);
    co_return *saved;
}

QCoro::Task<bool> showUserEditor(QWidget* context, ShopContext& shop, std::optional<data::AppUser> user) {
    // Default options: no pre-approval, and the editor comes from the session.
    return showUserEditor(context, shop, std::move(user), UserEditorOptions{});
}

}  // namespace ui
