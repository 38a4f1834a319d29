/*
 * Runs the pairing screen as a stack of two views: a code view made once in the constructor, and a
 * confirm view rebuilt for each offer that is found. lookup sends the typed text to the hub's
 * pairing service and, once an offer comes back, builds and shows the confirm view. confirm checks
 * the name and branch, sends them with the offer, then shows a success dialog and emits finished.
 * _busy, _confirming, _info and _error are the shared state; _refresh turns them into button
 * states and error lines, so every change to them is followed by a _refresh call. Both coroutines
 * hold a QPointer because the screen can be destroyed while a request is awaited.
 */
#include "manager/views/devices/pair_screen.h"

#include "core/i18n.h"
#include "manager/views/kit/icons.h"
#include "manager/views/kit/pushed_page.h"
#include "manager/views/kit/view_kit.h"
#include "services/checkout/beep.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// The label starts empty and hidden; showError later fills it and shows it only when there is an
// error.
QLabel* errorLine(QWidget* parent, const QString& name) {
    auto* label = plainLabel(QString(), parent);
    label->setObjectName(name);
    ui::setTone(label, QStringLiteral("error"));
    label->hide();
    return label;
}

// A null label is skipped because _confirmError stays null until the first confirm view is built,
// and _refresh calls this before then. An empty MaybeText clears the text and hides the label.
void showError(QLabel* label, const MaybeText& error) {
    if (!label) return;
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

// An icon beside a text, in a card.
QWidget* noteCard(const QString& icon, QWidget* text, QWidget* parent) {
    // The text widget is reparented into the box, so callers may create it with no parent, as the
    // constructor and _buildConfirm do.
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(iconLabel(icon, ui::TovraTheme::current().colors.primary, 28, box), 0, Qt::AlignTop);
    text->setParent(box);
    row->addWidget(text, 1);
    return new MCard(box, parent, 14);
}

}  // namespace

// Only the code view is built here, and it becomes stack index 0; the confirm view is added later
// by _buildConfirm. The final _refresh enables the link button and hides the error line.
PairScreen::PairScreen(MgrData& mgr, QWidget* parent) : QWidget(parent), _mgr(mgr) {
    setObjectName(QStringLiteral("pairScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _views = new QStackedWidget(this);
    outer->addWidget(_views);

    auto* code = new QWidget(_views);
    auto* col = new QVBoxLayout(code);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    col->addWidget(noteCard(QStringLiteral("info"),
                            plainLabel(i18n::tr(QStringLiteral("على الكاشير: دوس أيقونة السحابة فوق ← «اربط بموبايل المدير». هيظهر كود QR — وجّه الكاميرا عليه.")),
                                       nullptr),
                            code));
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("اكتب الحروف اللي تحت الـ QR على شاشة الكاشير:")), code, 0, true));
    _codeField = new QLineEdit(code);
    _codeField->setObjectName(QStringLiteral("pairCode"));
    _codeField->setPlaceholderText(QStringLiteral("ABCDE-FGHJK"));
    // Codes are Latin letters with a dash, so the field is forced left-to-right even when the
    // surrounding layout is Arabic and right-to-left.
    _codeField->setLayoutDirection(Qt::LeftToRight);
    _codeField->setAlignment(Qt::AlignCenter);
    _codeField->setMinimumHeight(52);
    QFont big = _codeField->font();
    big.setPointSize(18);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    _codeField->setFont(big);
    // Typed in capitals, the way the computer shows it.
    connect(_codeField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so the position is saved and restored to allow
        // editing in the middle of a code. textEdited fires only for user edits, so this setText
        // does not trigger the lambda again.
        const int at = _codeField->cursorPosition();
        _codeField->setText(text.toUpper());
        _codeField->setCursorPosition(at);
    });
    // Enter and the link button both go through lookup, which ignores calls while a lookup runs or
    // while an offer is shown.
    connect(_codeField, &QLineEdit::returnPressed, this, [this] { lookup(_codeField->text()); });
    col->addWidget(_codeField);
    _linkButton = new QPushButton(i18n::tr(QStringLiteral("ربط")), code);
    _linkButton->setObjectName(QStringLiteral("pairLink"));
    _linkButton->setMinimumHeight(48);
    ui::setButtonKind(_linkButton, QStringLiteral("filled"));
    connect(_linkButton, &QPushButton::clicked, this, [this] { lookup(_codeField->text()); });
    col->addWidget(_linkButton);
    _codeError = errorLine(code, QStringLiteral("pairCodeError"));
    col->addWidget(_codeError);
    col->addStretch();
    _views->addWidget(code);
    _refresh();
}

// Error routing depends on whether an offer is shown. With no offer, the error goes under the code
// field. Once an offer is shown, it goes under the confirm button. For example, a failed lookup
// leaves _info empty, so _codeError shows the text, and _confirmError, still null, is skipped. The
// confirm button exists only after _buildConfirm.
void PairScreen::_refresh() {
    _linkButton->setEnabled(!_busy);
    showError(_codeError, _info ? MaybeText() : _error);
    showError(_confirmError, _info ? _error : MaybeText());
    if (_confirmButton) {
        _confirmButton->setEnabled(!_confirming);
        _confirmButton->setText(_confirming ? i18n::tr(QStringLiteral("جاري الربط…")) : i18n::tr(QStringLiteral("اربط الجهاز")));
    }
}

QCoro::Task<> PairScreen::lookup(QString text) {
    // The first check stops a second request while one is in flight. The second keeps the code
    // view from looking up again while an offer is on screen.
    if (_busy || _info) co_return;
    services::Beep::ok();
    QPointer<PairScreen> self(this);
    _busy = true;
    _error.reset();
    _refresh();
    PairLookup found = co_await _mgr.pairing().lookup(text);
    // If the screen was destroyed during the await, the function stops here, before it writes to
    // members of a deleted object.
    if (!self) co_return;
    _busy = false;
    // Both fields are copied as returned. A result with neither an error nor an offer leaves the
    // code view in place with no message.
    _error = found.error;
    _info = found.info;
    // The view switches only when an offer came back; an error keeps the owner on the code view.
    if (_info) {
        _buildConfirm();
        _views->setCurrentWidget(_confirmView);
    }
    _refresh();
}

void PairScreen::_buildConfirm() {
    // Each lookup after scanAnother builds a fresh confirm view, so the previous one is scheduled
    // for deletion rather than reused.
    if (_confirmView) _confirmView->deleteLater();
    const QStringList branches = _mgr.mirror().branches();
    const PairInfo& info = *_info;

    auto* scroll = new QScrollArea(_views);
    scroll->setObjectName(QStringLiteral("pairConfirm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);

    // The widget is created without a parent; noteCard reparents it into its card.
    auto* found = new QWidget();
    auto* lines = new QVBoxLayout(found);
    lines->setContentsMargins(0, 0, 0, 0);
    // The tick is drawn: the Arabic face's "✓" reads like a seven.
    auto* heading = new QHBoxLayout();
    heading->setSpacing(6);
    heading->addWidget(plainLabel(i18n::tr(QStringLiteral("لقينا الجهاز")), found, 14, true));
    auto* tick = iconLabel(QStringLiteral("check"), ui::colors::kGreen, 20, found);
    tick->setObjectName(QStringLiteral("pairFoundTick"));
    heading->addWidget(tick);
    heading->addStretch();
    lines->addLayout(heading);
    // Shows "name · store", or only the name when the offer has no store.
    auto* who = plainLabel(info.store.isEmpty() ? info.name : info.name + QStringLiteral(" · ") + info.store, found);
    who->setObjectName(QStringLiteral("pairFound"));
    lines->addWidget(who);
    auto* code = plainLabel(cloud::prettyCode(info.code), found);
    code->setObjectName(QStringLiteral("pairFoundCode"));
    code->setLayoutDirection(Qt::LeftToRight);
    code->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui::setTone(code, QStringLiteral("muted"));
    lines->addWidget(code);
    col->addWidget(noteCard(QStringLiteral("till"), found, page));

    col->addWidget(plainLabel(i18n::tr(QStringLiteral("اسم الجهاز")), page, 0, true));
    _nameField = new QLineEdit(page);
    _nameField->setObjectName(QStringLiteral("pairName"));
    _nameField->setMinimumHeight(44);
    // When the offer has no name, a numbered default is used, one more than the count of devices
    // already linked. For example, with two linked devices the field reads "كاشير 3".
    _nameField->setText(!info.name.isEmpty()
                            ? info.name
                            : i18n::trf(QStringLiteral("كاشير {0}"), {_mgr.mirror().devices().size() + 1}));
    col->addWidget(_nameField);
    col->addWidget(plainLabel(i18n::tr(QStringLiteral("الفرع")), page, 0, true));
    _branchField = new QLineEdit(page);
    _branchField->setObjectName(QStringLiteral("pairBranch"));
    _branchField->setMinimumHeight(44);
    // The default branch is the first known branch; failing that, the offer's store; failing that,
    // a fixed main-branch label.
    _branchField->setText(!branches.isEmpty()     ? branches.first()
                          : !info.store.isEmpty() ? info.store
                                                  : i18n::tr(QStringLiteral("الفرع الرئيسي")));
    col->addWidget(_branchField);
    auto* hint = plainLabel(i18n::tr(QStringLiteral("اكتب اسم فرع جديد أو اختار من تحت")), page, 9);
    ui::setTone(hint, QStringLiteral("muted"));
    col->addWidget(hint);
    // Chips appear only when branches are known. Each chip just fills the branch field, so the
    // owner can still type a new branch name.
    if (!branches.isEmpty()) {
        auto* chips = new QWidget(page);
        chips->setObjectName(QStringLiteral("pairChips"));
        auto* flow = new ui::FlowLayout(chips, 6);
        for (const QString& b : branches) {
            auto* chip = new QPushButton(b, chips);
            chip->setObjectName(QStringLiteral("pairChip"));
            ui::setButtonKind(chip, QStringLiteral("outlined"));
            connect(chip, &QPushButton::clicked, this, [this, b] { _branchField->setText(b); });
            flow->addWidget(chip);
        }
        col->addWidget(chips);
    }
    // Created here so that _refresh can route confirm-time errors to it. Its text and the confirm
    // button's label are both set by _refresh.
    _confirmError = errorLine(page, QStringLiteral("pairConfirmError"));
    col->addWidget(_confirmError);
    _confirmButton = new QPushButton(page);
    _confirmButton->setObjectName(QStringLiteral("pairConfirmButton"));
    _confirmButton->setMinimumHeight(48);
    _confirmButton->setIcon(mgrIcon(QStringLiteral("link"), Qt::white, 20));
    ui::setButtonKind(_confirmButton, QStringLiteral("filled"));
    connect(_confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
    col->addWidget(_confirmButton);
    auto* again = new QPushButton(i18n::tr(QStringLiteral("امسح كود تاني")), page);
    again->setObjectName(QStringLiteral("pairAgain"));
    ui::setButtonKind(again, QStringLiteral("text"));
    connect(again, &QPushButton::clicked, this, &PairScreen::scanAnother);
    col->addWidget(again);
    col->addStretch();
    scroll->setWidget(page);
    _views->addWidget(scroll);
    // Kept so that lookup can switch to this view and the next build can delete it.
    _confirmView = scroll;
}

void PairScreen::scanAnother() {
    // The offer and error are cleared and index 0, the code view, is shown; the code field keeps
    // its text. The old confirm view stays in the stack until the next _buildConfirm deletes it.
    _info.reset();
    _error.reset();
    _views->setCurrentIndex(0);
    _refresh();
}

QCoro::Task<> PairScreen::confirm() {
    // Ignored when no offer is shown or a confirm is already running. Empty name or branch after
    // trimming sets an error, which _refresh places under the confirm button because _info is set,
    // and nothing is sent.
    if (!_info || _confirming) co_return;
    const QString name = _nameField->text().trimmed();
    const QString branch = _branchField->text().trimmed();
    if (name.isEmpty() || branch.isEmpty()) {
        _error = i18n::tr(QStringLiteral("اكتب اسم الجهاز والفرع"));
        _refresh();
        co_return;
    }
    QPointer<PairScreen> self(this);
    _confirming = true;
    _error.reset();
    _refresh();
    // The offer is copied before the await, so scanAnother resetting _info during the request
    // cannot leave the call holding a dangling reference.
    const PairInfo info = *_info;
    MaybeText failed = co_await _mgr.pairing().confirm(info, name, branch);
    if (!self) co_return;
    _confirming = false;
    // On failure the offer stays on screen with the error under the confirm button, so the owner
    // can edit the fields and retry.
    if (failed) {
        _error = failed;
        _refresh();
        co_return;
    }
    _refresh();
    // The dialog is a child of this screen and can be destroyed with it while it waits, so a
    // QPointer tracks it.
    QPointer<QDialog> done = new QDialog(this);
    done->setObjectName(QStringLiteral("pairDone"));
    done->setMinimumWidth(360);
    auto* col = new QVBoxLayout(done);
    col->addWidget(iconLabel(QStringLiteral("check"), ui::colors::kGreen, 48, done));
    auto* title = plainLabel(i18n::tr(QStringLiteral("تم الربط")), done, 15, true);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    col->addWidget(plainLabel(i18n::trf(QStringLiteral("«{0}» في «{1}» اتربط. خلال ثواني هتشوفه أونلاين وتقدر تتحكم فيه."),
                                        {name, branch}),
                              done));
    auto* ok = new QPushButton(i18n::tr(QStringLiteral("تمام")), done);
    ok->setObjectName(QStringLiteral("pairDoneOk"));
    ui::setButtonKind(ok, QStringLiteral("filled"));
    connect(ok, &QPushButton::clicked, done.data(), &QDialog::accept);
    col->addWidget(ok);
    // open() shows the dialog window-modal and returns at once; waitForDialog then awaits its
    // closing.
    done->open();
    co_await ui::waitForDialog(done, this);
    if (done) done->deleteLater();
    // finished is emitted only if the screen still exists. openPairScreen connects this signal to
    // accept the page.
    if (self) emit finished();
}

// Wraps the screen in a pushed page and closes the page once the success dialog has been
// dismissed.
void openPairScreen(MgrData& mgr, QWidget* from) {
    auto* page = new MgrPage(from, i18n::tr(QStringLiteral("ربط جهاز كاشير")));
    page->setObjectName(QStringLiteral("pairPage"));
    auto* screen = new PairScreen(mgr, page);
    page->body()->addWidget(screen);
    QObject::connect(screen, &PairScreen::finished, page, &QDialog::accept);
    openPage(page);
}

}  // namespace manager::views
