/*
 * Builds the panel that pairs this computer with the owner's phone and shows the cloud link's
 * state. LinkPanel throws away and rebuilds its whole content from the settings and the sync
 * service whenever either one signals a change, and merges a burst of signals into one rebuild on
 * the next event-loop turn. Each action (begin, accept, test, unlink, revoke, save) runs as a
 * guarded coroutine that holds a QPointer to the panel. Where the action hands the link over, it
 * asks for an approver's PIN first. While it waits it sets _busy so the buttons grey out, and it
 * leaves a one-line outcome in _result for the next rebuild to show. The list of manager phones
 * arrives asynchronously and is tagged with _phonesKey, so a stale answer is dropped.
 */
#include "ui/settings/link_tab.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "data/app_user.h"
#include "platform/cloud_defaults.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/cloud_sync_service.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using i18n::trf;

namespace {

// Source texts are UTF-8 literals, so they are decoded into a QString before the translation
// lookup.
QString linkTr(const char* arabic) {
    return i18n::tr(QString::fromUtf8(arabic));
}

// Plain text keeps words that come from the cloud (shop names, statuses, messages) from being
// taken as rich-text markup. The style is applied only when one is given.
QLabel* linkLabel(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A muted, smaller note; themed resolves the {muted} token against the current theme.
QLabel* linkNote(const QString& text, QWidget* parent) {
    return linkLabel(text, parent, themed(QStringLiteral("color: {muted}; font-size: 13px;")));
}

// A line that holds the link's status: the cloud's words may be long, in one word even, so it
// takes the width it is given, wraps at spaces and clips the rest instead of widening the panel
// (the whole text stays in its tooltip).
QLabel* statusFitted(QLabel* label) {
    // The Ignored horizontal policy lets the layout give the label less than its text's width, and
    // a zero minimum width removes the last floor.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    // The tooltip copies the text at this moment, so statusFitted must be called after the text is
    // set; a later setText leaves the tooltip stale.
    label->setToolTip(label->text());
    return label;
}

// The status row of the health list: its name, then the status in the room left.
QWidget* statusRow(const QString& status, QWidget* parent) {
    // The row and its value carry object names so the status can be found by name.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("linkStatusRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 3, 0, 3);
    auto* name = linkLabel(linkTr("الحالة"), row,
                           QStringLiteral("color: %1; font-weight: 500;").arg(colors::kGrey.name()));
    // The name never wraps, so only the status gives up width when space is short.
    name->setWordWrap(false);
    line->addWidget(name);
    auto* value = statusFitted(linkLabel(status, row, QStringLiteral("font-weight: 600;")));
    value->setObjectName(QStringLiteral("linkStatus"));
    value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Stretch 1 gives the status all the width the name leaves.
    line->addWidget(value, 1);
    return row;
}

// Every link button goes through here, so all of them share the same namedButton size argument.
QPushButton* linkButton(const QString& text, const QString& kind, const QString& name, QWidget* parent) {
    return namedButton(text, kind, name, parent, 40);
}

QLabel* phoneGlyph(const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(phoneIcon(color, size).pixmap(size, size));
    return l;
}

// A Latin or Arabic text alone on its line (a phone's name, a fixed label), laid out in the UI's
// direction whatever the text's own.
QString inUiDirection(const QString& text) {
    return core::inDirection(core::isolated(text), i18n::appDirection());
}

// Extra CSS is appended after the bold rule, for example linkColor(colors::kAmber) plus an extra
// property.
QString linkColor(const QColor& c, const QString& extra = {}) {
    return QStringLiteral("color: %1; font-weight: bold;%2").arg(c.name(), extra);
}

// The PIN of whoever approves, asked every time, for what hands the link to someone; the link
// service decides whether that approval counts (an owner's, the signed-in owner's own too).
QCoro::Task<std::optional<data::AppUser>> askApproval(QPointer<LinkPanel> panel, ShopContext* shop, QString reason) {
    // The PIN dialog may outlive the panel. Returning nullopt when the panel has gone lets each
    // caller stop on a single check of the approver.
    auto approver = co_await askPinConfirmation(panel, shop->session, services::perm::kUsers, reason);
    if (!panel) co_return std::nullopt;
    co_return approver;
}

// A refusal or a settings write that failed, in an error toast; false when so.
bool saidIfNotDone(QWidget* panel, const services::LinkResult& result) {
    using Kind = services::LinkResult::Kind;
    // Only Refused and NotStored produce a toast; both are red.
    if (result.kind == Kind::Refused) toast(panel, result.message, true);
    if (result.kind == Kind::NotStored)
        toast(panel, trf(QStringLiteral("الإعداد ما اتحفظش: {0}"), {result.message}), true);
    // Any other kind returns true even when the work is not done, which is why begin also checks
    // done().
    return result.kind != Kind::Refused && result.kind != Kind::NotStored;
}

}  // namespace

LinkPanel::LinkPanel(ShopContext& shop, services::CloudSyncService& sync, QWidget* parent)
    : QWidget(parent), _shop(shop), _sync(sync) {
    setObjectName(QStringLiteral("linkPanel"));
    // The advanced fields start from the stored values. Edits change only these members until save
    // stores them.
    _apiKey = _shop.settings.get(services::setting::kFbApiKey);
    _dbUrl = _shop.settings.get(services::setting::kFbDbUrl);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last. Content is inserted at index 0, above it, so the panel packs to the
    // top.
    _column->addStretch();
    // Several change signals in one turn give one rebuild. The flag is cleared before _rebuild
    // runs, so a change raised during the rebuild queues another.
    const auto queue = [this] {
        if (_rebuildQueued) return;
        _rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            _rebuildQueued = false;
            _rebuild();
        });
    };
    connect(&_sync, &services::SyncService::changed, this, queue);
    connect(&_shop.settings, &services::AppSettings::changed, this, queue);
    // Set before the first _rebuild so that the rebuild does not fetch the phones itself. The
    // explicit load below then makes exactly one fetch at start.
    _wasLinked = _shop.settings.cloudLinked();
    _rebuild();
    if (_wasLinked) _loadPhones();
}

LinkPanel::~LinkPanel() {
    // A code shown here is valid only while it can be seen.
    _sync.cancelPairing();
}

// Rebuilds at once so that the enabled state of the buttons and the busy bar follow the flag
// straight away.
void LinkPanel::_setBusy(bool busy) {
    _busy = busy;
    _rebuild();
}

void LinkPanel::_loadPhones() {
    // The key of this fetch. A revoke bumps _phonesKey, so an older fetch still in flight can no
    // longer overwrite the newer list.
    const int key = _phonesKey;
    runGuarded([](QPointer<LinkPanel> self, int asked) -> QCoro::Task<> {
        auto phones = co_await self->_sync.managerPhones();
        // The answer is dropped if the panel was destroyed during the wait or if a newer fetch has
        // been asked for since.
        if (!self || asked != self->_phonesKey) co_return;
        self->_phones = std::move(phones);
        self->_rebuild();
    }(this, key));
}

void LinkPanel::_rebuild() {
    const bool linked = _shop.settings.cloudLinked();
    // Phones are fetched on the first rebuild that sees the link, and unlinking clears them, so a
    // later relink never shows the old list.
    if (linked && !_wasLinked) _loadPhones();
    if (!linked) _phones.clear();
    _wasLinked = linked;

    if (_content) {
        // Deleted later: the click that asked for this rebuild may still run in one of its
        // buttons. Out of the panel at once, so nothing finds the old controls.
        _content->hide();
        _column->removeWidget(_content);
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    // Fresh content every time. No control survives from one rebuild to the next, so lambdas
    // capture only this and values.
    _content = new QWidget(this);
    _column->insertWidget(0, _content);
    auto* col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    services::AppSettings& settings = _shop.settings;

    // 1. Header.
    auto* head = new QHBoxLayout;
    // Green when linked, grey otherwise.
    head->addWidget(phoneGlyph(linked ? colors::kGreen : QColor(0x94, 0xA3, 0xB8), 30, _content), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* title = linkLabel(linked ? linkTr("الجهاز مربوط بموبايل المدير") : linkTr("الجهاز مش مربوط"), _content,
                        QStringLiteral("font-weight: bold; font-size: 16px;"));
    title->setObjectName(QStringLiteral("linkTitle"));
    titles->addWidget(title);
    if (linked) {
        const QString shopName = settings.cloudShopName();
        const QString branch = settings.cloudBranch();
        // An empty shop name drops its part together with its separator, so the line starts with
        // the branch. An empty branch shows as a dash. The sync status comes last.
        titles->addWidget(
            statusFitted(linkNote(trf(QStringLiteral("{0}الفرع: {1} · {2}"),
                                      {shopName.isEmpty() ? QString() : shopName + QStringLiteral(" · "),
                                       branch.isEmpty() ? QStringLiteral("—") : branch, _sync.status()}),
                                  _content)));
    } else {
        titles->addWidget(
            linkNote(linkTr("على الموبايل: «أتابع محلي من الموبايل» ← امسح الكود، وبعدها اكتب حسابك أول مرة."), _content));
    }
    head->addLayout(titles, 1);
    col->addLayout(head);

    // 2. The offer.
    const auto& pairing = _sync.pairing();
    // The pairing state arrives as a string. waiting and confirm open their own blocks, and done
    // and expired show one line each.
    const bool waiting = pairing && pairing->state == QStringLiteral("waiting");
    const bool confirming = pairing && pairing->state == QStringLiteral("confirm");
    if (waiting) {
        auto* offer = new QWidget(_content);
        offer->setObjectName(QStringLiteral("pairOffer"));
        auto* o = new QVBoxLayout(offer);
        o->setAlignment(Qt::AlignHCenter);
        // The QR code encodes the payload; the code printed below it is the same offer in a form
        // that can be typed.
        auto* qr = new QrView(pairing->payload, 240, QColor(0x0F, 0x17, 0x2A), offer);
        qr->setObjectName(QStringLiteral("pairQr"));
        o->addWidget(qr, 0, Qt::AlignHCenter);
        auto* code = linkLabel(cloud::prettyCode(pairing->code), offer,
                           QStringLiteral("font: bold 28px 'monospace'; letter-spacing: 3px;"));
        code->setObjectName(QStringLiteral("pairCode"));
        // Forced left-to-right so that the grouped characters of the code keep their order inside
        // a right-to-left UI.
        code->setLayoutDirection(Qt::LeftToRight);
        code->setAlignment(Qt::AlignCenter);
        // Selectable, so the code can be copied.
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        o->addWidget(code);
        o->addWidget(linkNote(linkTr("على الموبايل: «أتابع محلي من الموبايل» ← امسح الكود (أو اكتب الحروف دي). الكود صالح 10 "
                             "دقايق ولمرة واحدة."),
                          offer));
        // The note from the service, if any, shows in amber under the instructions.
        if (!pairing->note.isEmpty()) o->addWidget(linkLabel(pairing->note, offer, linkColor(colors::kAmber)));
        auto* spinner = new QProgressBar(offer);
        // A range of 0 to 0 makes an indeterminate bar, a sign that the offer is still waiting.
        spinner->setRange(0, 0);
        spinner->setMaximumHeight(4);
        spinner->setTextVisible(false);
        o->addWidget(spinner);
        auto* cancel = linkButton(linkTr("إلغاء"), QStringLiteral("text"), QStringLiteral("pairCancel"), offer);
        // Rebuilds right away instead of waiting for the service's changed signal, so the offer
        // disappears on the click.
        connect(cancel, &QPushButton::clicked, this, [this] {
            _sync.cancelPairing();
            _rebuild();
        });
        o->addWidget(cancel, 0, Qt::AlignHCenter);
        col->addWidget(offer);
    } else if (confirming) {
        // Whoever read the code could have confirmed it: the owner sees who did before the
        // till is handed over.
        auto* ask = new QWidget(_content);
        ask->setObjectName(QStringLiteral("pairConfirm"));
        auto* a = new QVBoxLayout(ask);
        a->setContentsMargins(0, 0, 0, 0);
        a->addWidget(linkLabel(linkTr("موبايل أكّد الكود — اتأكد إنه موبايلك قبل ما تربط:"), ask,
                               QStringLiteral("font-weight: bold;")));
        auto* shopLine = new KV(linkTr("المحل"), pairing->shopName.isEmpty() ? QStringLiteral("—") : pairing->shopName,
                                false, {}, ask);
        shopLine->setObjectName(QStringLiteral("pairConfirmShop"));
        a->addWidget(shopLine);
        auto* ownerLine = new KV(linkTr("حساب المالك"), inUiDirection(pairing->owner), false, {}, ask);
        ownerLine->setObjectName(QStringLiteral("pairConfirmOwner"));
        a->addWidget(ownerLine);
        a->addWidget(linkNote(linkTr("لو ده مش حسابك متربطش: أي حد شاف الكود يقدر يأكّده."), ask));
        auto* buttons = new QHBoxLayout;
        auto* accept = linkButton(linkTr("اربط (رقم المالك السري)"), QStringLiteral("filled"),
                                  QStringLiteral("pairAccept"), ask);
        // Disabled while another action is running, so the PIN prompt cannot be opened twice.
        accept->setEnabled(!_busy);
        connect(accept, &QPushButton::clicked, this, &LinkPanel::accept);
        auto* refuse = linkButton(linkTr("مش أنا — إلغاء"), QStringLiteral("text"), QStringLiteral("pairRefuse"), ask);
        connect(refuse, &QPushButton::clicked, this, [this] {
            _sync.cancelPairing();
            _rebuild();
        });
        buttons->addWidget(accept);
        buttons->addWidget(refuse);
        buttons->addStretch();
        a->addLayout(buttons);
        col->addWidget(ask);
    } else if (pairing && pairing->state == QStringLiteral("done")) {
        auto* done = linkLabel(linkTr("تم الربط بنجاح ✓"), _content, linkColor(colors::kGreen));
        done->setObjectName(QStringLiteral("pairDone"));
        col->addWidget(done);
    } else if (pairing && pairing->state == QStringLiteral("expired")) {
        auto* expired = linkLabel(linkTr("الكود انتهى — اعمل كود جديد"), _content, linkColor(colors::kAmber));
        expired->setObjectName(QStringLiteral("pairExpired"));
        col->addWidget(expired);
    }

    // 3. Actions.
    auto* row = new QWidget(_content);
    auto* flow = new FlowLayout(row);
    QList<QPushButton*> actions;
    // Begin is hidden only while an offer is open, so an already linked computer can still start a
    // new pairing.
    if (!waiting && !confirming) {
        auto* link = linkButton(QStringLiteral("▦ ") + linkTr("اربط بموبايل المدير"), QStringLiteral("filled"),
                            QStringLiteral("linkBegin"), row);
        connect(link, &QPushButton::clicked, this, &LinkPanel::begin);
        actions.append(link);
    }
    if (linked) {
        auto* sync = linkButton(linkTr("مزامنة الآن"), QStringLiteral("text"), QStringLiteral("linkSync"), row);
        connect(sync, &QPushButton::clicked, this, [this] { _sync.syncNow(); });
        auto* testButton = linkButton(linkTr("اختبار الاتصال"), QStringLiteral("text"), QStringLiteral("linkTest"), row);
        connect(testButton, &QPushButton::clicked, this, &LinkPanel::test);
        auto* unlinkButton = linkButton(linkTr("فك الربط"), QStringLiteral("text"), QStringLiteral("linkUnlink"), row);
        connect(unlinkButton, &QPushButton::clicked, this, &LinkPanel::unlink);
        actions << sync << testButton << unlinkButton;
    }
    // The buttons of the action row are disabled while busy. The cancel and refuse buttons of an
    // offer are not in this list.
    for (QPushButton* b : actions) {
        b->setEnabled(!_busy);
        flow->addWidget(b);
    }
    col->addWidget(row);
    if (_busy) {
        auto* bar = new QProgressBar(_content);
        bar->setObjectName(QStringLiteral("linkBusy"));
        bar->setRange(0, 0);
        bar->setMaximumHeight(4);
        bar->setTextVisible(false);
        col->addWidget(bar);
    }

    // 4. The outcome line.
    if (_result) {
        // Green only when the outcome starts with the translated word that save's success text
        // begins with; anything else, including test outcomes that do not start with it, is amber.
        const bool ok = _result->startsWith(linkTr("تمام"));
        auto* line =
            statusFitted(linkLabel(*_result, _content, linkColor(ok ? colors::kGreen : colors::kAmber)));
        line->setObjectName(QStringLiteral("linkResult"));
        col->addWidget(line);
    }

    // 5. Health.
    if (linked) {
        col->addWidget(statusRow(_sync.status(), _content));
        col->addWidget(
            new KV(linkTr("في انتظار الرفع"), trf(QStringLiteral("{0} عملية"), {QString::number(_sync.pending())}), false, {}, _content));
        col->addWidget(new KV(linkTr("آخر رفع ناجح"),
                              _sync.lastOkMs() ? core::fmtDateTimeMs(_sync.lastOkMs()) : QStringLiteral("—"), false, {},
                              _content));
        col->addWidget(new KV(linkTr("معرّف الجهاز"), settings.cloudDev(), false, {}, _content));
        // The client can be null, in which case the usage line is left out. Bytes are shown in
        // kilobytes with one decimal: 1536 bytes shows as 1.5.
        if (const cloud::FirebaseRest* rest = _sync.client()) {
            col->addWidget(new KV(linkTr("استهلاك الجلسة"),
                                  trf(QStringLiteral("{0} طلب · {1} ك.ب تحميل"),
                                      {QString::number(rest->usage().requests),
                                       QString::number(double(rest->usage().downBytes) / 1024.0, 'f', 1)}),
                                  false, {}, _content));
        }
    }

    // 6. Phones.
    if (linked && !_phones.isEmpty()) {
        auto* phones = new QWidget(_content);
        phones->setObjectName(QStringLiteral("linkPhones"));
        auto* p = new QVBoxLayout(phones);
        p->setContentsMargins(0, 0, 0, 0);
        p->addWidget(linkLabel(linkTr("موبايلات مفتوح عليها المدير"), phones, QStringLiteral("font-weight: bold;")));
        // Each entry is a pair of phone id and name. The id also goes into the revoke button's
        // object name, so each button is unique.
        for (const auto& [id, name] : _phones) {
            auto* line = new QHBoxLayout;
            line->addWidget(phoneGlyph(colors::kGrey, 18, phones));
            line->addWidget(linkLabel(inUiDirection(name), phones), 1);
            auto* revokeButton = linkButton(linkTr("اسحب"), QStringLiteral("danger"), QStringLiteral("revoke_") + id, phones);
            revokeButton->setEnabled(!_busy);
            // id and name are captured by value, because _phones may be replaced before the click.
            connect(revokeButton, &QPushButton::clicked, this, [this, id, name] { revoke(id, name); });
            line->addWidget(revokeButton);
            p->addLayout(line);
        }
        p->addWidget(linkNote(linkTr("السحب بيوصل الموبايل أول ما يبقى عليه نت. عشان تقطع الدخول تماماً غيّر باسورد حساب المدير "
                             "كمان."),
                          phones));
        col->addWidget(phones);
    }

    // 7. Advanced.
    auto* toggle = linkButton((_advanced ? QStringLiteral("▴ ") : QStringLiteral("▾ ")) +
                              linkTr("إعدادات Firebase متقدمة (للمبرمج)"),
                          QStringLiteral("text"), QStringLiteral("linkAdvanced"), _content);
    // Only flips the flag; the rebuild that follows shows or hides the fields.
    connect(toggle, &QPushButton::clicked, this, [this] {
        _advanced = !_advanced;
        _rebuild();
    });
    col->addWidget(toggle, 0, Qt::AlignLeading);
    if (_advanced) {
        col->addWidget(linkNote(linkTr("سيبهم فاضيين عشان البرنامج يستخدم المشروع الافتراضي. غيّرهم بس لو عملت مشروع Firebase خاص "
                               "بيك."),
                            _content));
        col->addWidget(linkLabel(inUiDirection(QStringLiteral("Web API Key")), _content));
        // The fields start from the members and not from the settings, so unsaved edits survive
        // the rebuilds that other signals cause.
        auto* key = new QLineEdit(_apiKey, _content);
        key->setObjectName(QStringLiteral("fbApiKeyField"));
        key->setLayoutDirection(Qt::LeftToRight);
        // The placeholder shows the built-in default that an empty field falls back to.
        key->setPlaceholderText(platform::builtInFbApiKey());
        // textEdited fires only on user input, so filling the field in code does not write back
        // into the member.
        connect(key, &QLineEdit::textEdited, this, [this](const QString& t) { _apiKey = t; });
        col->addWidget(key);
        col->addWidget(linkLabel(linkTr("رابط Realtime Database"), _content));
        auto* url = new QLineEdit(_dbUrl, _content);
        url->setObjectName(QStringLiteral("fbDbUrlField"));
        url->setLayoutDirection(Qt::LeftToRight);
        url->setPlaceholderText(platform::builtInFbDbUrl());
        connect(url, &QLineEdit::textEdited, this, [this](const QString& t) { _dbUrl = t; });
        col->addWidget(url);
        auto* buttons = new QHBoxLayout;
        auto* saveButton = linkButton(linkTr("حفظ"), QStringLiteral("filled"), QStringLiteral("fbSave"), _content);
        saveButton->setEnabled(!_busy);
        connect(saveButton, &QPushButton::clicked, this, &LinkPanel::save);
        auto* copy = linkButton(linkTr("نسخ الرابط الحالي"), QStringLiteral("text"), QStringLiteral("fbCopyUrl"), _content);
        // Copies the stored URL from the settings, not the text being typed.
        connect(copy, &QPushButton::clicked, this,
                [this] { QApplication::clipboard()->setText(_shop.settings.fbDbUrl()); });
        buttons->addWidget(saveButton);
        buttons->addWidget(copy);
        buttons->addStretch();
        col->addLayout(buttons);
    }
    // At once, not on the layout's next turn: the old content is already hidden.
    _content->show();
}

// Order: PIN approval, then the old outcome is cleared and the panel turns busy, then the offer is
// asked for. A declined PIN leaves the panel untouched. A finished offer shows through its pairing
// state, so only an outcome that is neither refused, not stored nor done becomes the outcome line.
void LinkPanel::begin() {
    runGuarded([](QPointer<LinkPanel> self) -> QCoro::Task<> {
        const QString reason = linkTr("كود فتح المدير على موبايل");
        const auto approver = co_await askApproval(self, &self->_shop, reason);
        if (!approver) co_return;
        self->_result.reset();
        self->_setBusy(true);
        const services::LinkResult outcome = co_await self->_sync.beginPairing(*approver);
        if (!self) co_return;
        if (saidIfNotDone(self, outcome) && !outcome.done()) self->_result = outcome.message;
        self->_setBusy(false);
    }(this));
}

// Not marked busy. The reason names the shop and the owner from the offer so that the PIN prompt
// says what is being accepted. Both the approver and the panel are checked before the result is
// stored.
void LinkPanel::accept() {
    runGuarded([](QPointer<LinkPanel> self) -> QCoro::Task<> {
        const auto& pairing = self->_sync.pairing();
        if (!pairing) co_return;
        const QString reason = trf(QStringLiteral("الربط بمحل «{0}» ({1})"), {pairing->shopName, pairing->owner});
        const auto approver =
            co_await askPinConfirmation(self, self->_shop.session, services::perm::kUsers, reason);
        if (!approver || !self) co_return;
        self->_result = self->_sync.acceptPairing(*approver);
        self->_rebuild();
    }(this));
}

// Needs no PIN; the outcome text of the service becomes the outcome line whatever it says.
void LinkPanel::test() {
    runGuarded([](QPointer<LinkPanel> self) -> QCoro::Task<> {
        self->_result.reset();
        self->_setBusy(true);
        const QString outcome = co_await self->_sync.test();
        if (!self) co_return;
        self->_result = outcome;
        self->_setBusy(false);
    }(this));
}

// The danger confirmation comes before the PIN, so declining costs nothing. After a successful
// unlink the outcome line shows the sync status.
void LinkPanel::unlink() {
    runGuarded([](QPointer<LinkPanel> self) -> QCoro::Task<> {
        ConfirmOptions options;
        options.danger = true;
        options.no = QStringLiteral("لأ");
        const QString title = linkTr("فك الربط؟");
        const QString body = linkTr("الجهاز هيبطّل يبعت للموبايل. البيانات اللي على الجهاز مش هتتمسح.");
        const bool sure = co_await confirmDialog(self, title, body, QStringLiteral("فك الربط"), options);
        if (!sure || !self) co_return;
        // Unlinking stops what the owner watches from the phone: the owner's own decision.
        const QString reason = linkTr("فك الربط");
        const auto approver = co_await askApproval(self, &self->_shop, reason);
        if (!approver) co_return;
        self->_setBusy(true);
        const services::LinkResult outcome = co_await self->_sync.unlink(*approver);
        if (!self) co_return;
        if (saidIfNotDone(self, outcome)) self->_result = self->_sync.status();
        self->_setBusy(false);
    }(this));
}

// Both texts are built now and passed as coroutine parameters, which the coroutine frame holds by
// value, so they outlive the button and its lambda, which a rebuild may delete.
void LinkPanel::revoke(const QString& id, const QString& name) {
    const QString asking = trf(QStringLiteral("سحب المدير من «{0}»"), {name});
    const QString done = trf(QStringLiteral("اتسحب من «{0}»"), {name});
    runGuarded([](QPointer<LinkPanel> self, QString phone, QString reason, QString revoked) -> QCoro::Task<> {
        const auto approver = co_await askApproval(self, &self->_shop, reason);
        if (!approver) co_return;
        const services::LinkResult outcome = co_await self->_sync.revokePhone(phone, *approver);
        if (!self || !saidIfNotDone(self, outcome)) co_return;
        toast(self, revoked);
        // Invalidates any earlier phone fetch before asking for the list again, so only the answer
        // taken after the revoke is shown.
        ++self->_phonesKey;
        self->_loadPhones();
    }(this, id, asking, done));
}

void LinkPanel::save() {
    runGuarded([](QPointer<LinkPanel> self) -> QCoro::Task<> {
        // Said before any PIN is asked for nothing.
        if (const auto problem = services::CloudSyncService::cloudProjectProblem(self->_dbUrl)) {
            self->_result = *problem;
            self->_rebuild();
            co_return;
        }
        const QString reason = linkTr("إعدادات Firebase متقدمة (للمبرمج)");
        const auto approver = co_await askApproval(self, &self->_shop, reason);
        if (!approver) co_return;
        // Stores the edited key and URL; a refusal or a failed write has already been toasted by
        // the time this returns false.
        const services::LinkResult outcome = self->_sync.saveCloudProject(self->_apiKey, self->_dbUrl, *approver);
        if (!saidIfNotDone(self, outcome)) co_return;
        // Starts with the success word, so the outcome line shows green.
        self->_result = linkTr("تمام — اتحفظت");
        self->_rebuild();
    }(this));
}

QWidget* linkTab(ShopContext& shop, QWidget* parent) {
    // Only a CloudSyncService gets the panel; any other sync service gets a plain note instead.
    auto* cloudSync = qobject_cast<services::CloudSyncService*>(&shop.sync);
    auto pad = makePad(parent, QStringLiteral("linkTab"));
    if (cloudSync)
        pad.column->addWidget(new LinkPanel(shop, *cloudSync, pad.page));
    else
        addNote(pad.column, QStringLiteral("الجهاز مش مربوط"));
    return pad.page;
}

// Does nothing when the sync service is not the cloud one.
void showLinkDialog(QWidget* context, ShopContext& shop) {
    auto* cloudSync = qobject_cast<services::CloudSyncService*>(&shop.sync);
    if (!cloudSync) return;
    // Parented to the opener's window when there is one, so the dialog sits over it.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("linkDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(linkTr("الربط بموبايل المدير"));
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(linkLabel(linkTr("الربط بموبايل المدير"), dialog, QStringLiteral("font-weight: bold; font-size: 18px;")));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is 480 wide and the panel 460, which leaves room for the vertical scroll
    // bar. With horizontal scrolling off, the fitted status labels have to clip or wrap within
    // that width.
    scroll->setFixedWidth(480);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new LinkPanel(shop, *cloudSync, scroll);
    // The fixed width is what lets the statusFitted labels wrap instead of widening the dialog.
    panel->setFixedWidth(460);
    scroll->setWidget(panel);
    scroll->setMinimumHeight(420);
    col->addWidget(scroll, 1);
    auto* close = linkButton(linkTr("إغلاق"), QStringLiteral("text"), QStringLiteral("linkClose"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    col->addWidget(close, 0, Qt::AlignLeading);
    // Escape ends the dialog without a close event: it goes all the same, and its offer with it.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->setModal(true);
    endWithOpener(dialog, context);
    // open() shows the dialog modally but without blocking, so this function returns at once.
    dialog->open();
}

}  // namespace ui
