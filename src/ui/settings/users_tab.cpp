/*
 * Builds the settings tab that lists users as clickable cards and opens the user editor for a new
 * or existing user. The constructor lays out the add button, the note and an empty list layout;
 * rebuild fills that layout from the auth service and runs again on each Auth::changed. The add
 * button and each card call edit, which looks the user up and awaits the editor in a guarded
 * coroutine that holds the tab only through a QPointer, so a tab destroyed meanwhile is never
 * touched.
 */
#include "ui/settings/users_tab.h"

#include "core/i18n.h"
#include "services/people/auth.h"
#include "ui/guarded.h"
#include "ui/settings/setting_write.h"
#include "ui/settings/toggle_switch.h"
#include "ui/settings/user_editing.h"
#include "ui/settings/user_editor.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

// Only "owner" and "manager" get their own colours; any other role, including an empty or unknown
// one, falls to green.
QColor roleColor(const QString& role) {
    if (role == u"owner") return colors::kAmber;
    if (role == u"manager") return colors::kInfo;
    return colors::kGreen;
}

// The 20px radius is half the 40px side, so the themed background draws as a circle behind the
// centred 22px icon.
QWidget* avatar(QWidget* parent) {
    auto* a = new QLabel(parent);
    a->setPixmap(personIcon(colors::kGrey, 22).pixmap(22, 22));
    a->setFixedSize(40, 40);
    a->setAlignment(Qt::AlignCenter);
    a->setStyleSheet(themed(QStringLiteral("background: {line}; border-radius: 20px;")));
    return a;
}

}  // namespace

QWidget* usersTab(ShopContext& shop, QWidget* parent) {
    return new UsersTab(shop, parent);
}

UsersTab::UsersTab(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("usersTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    auto* add = new QPushButton(i18n::tr(QStringLiteral("مستخدم جديد")), page);
    add->setIcon(personIcon(Qt::white, 18));
    add->setObjectName(QStringLiteral("newUser"));
    setButtonKind(add, QStringLiteral("filled"));
    // An empty id is edit's sign for a new user.
    connect(add, &QPushButton::clicked, this, [this] { edit({}); });
    v->addWidget(add, 0, Qt::AlignLeading);
    auto* note = new QLabel(i18n::tr(QStringLiteral(
                                "التسلسل: مدير النظام (المالك) ← مدير الفرع / المحل ← كاشير وأمين مخزن. كل واحد يعمل "
                                "ويعدّل اللي تحته بس، ومايقدرش يدّي صلاحية مش عنده.")),
                            page);
    note->setWordWrap(true);
    setTone(note, QStringLiteral("muted"));
    v->addWidget(note);
    auto* listBox = new QWidget(page);
    _list = new QVBoxLayout(listBox);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    v->addWidget(listBox);
    v->addStretch();
    outer->addWidget(scrollingPage(page, this));
    // Any change in the users service rebuilds the whole list, so cards never keep an old name,
    // role or active flag.
    connect(&_shop.auth, &services::Auth::changed, this, &UsersTab::rebuild);
    rebuild();
}

void UsersTab::rebuild() {
    // takeAt removes the layout item but not its widget; both are deleted here, or old cards would
    // stay on screen beside the new ones.
    while (QLayoutItem* item = _list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<data::AppUser> users = _shop.auth.users();
    // Sorted by name only, with QString's code-unit comparison; stable_sort keeps two users of the
    // same name in the order the service returned them.
    std::stable_sort(users.begin(), users.end(),
                     [](const data::AppUser& a, const data::AppUser& b) { return a.name < b.name; });
    for (const data::AppUser& u : users) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(avatar(row));
        auto* name = new QLabel(u.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setObjectName(QStringLiteral("userCardName"));
        name->setStyleSheet(QStringLiteral("font-weight: 800;"));
        h->addWidget(name);
        h->addWidget(pill(roleLabel(u.role), roleColor(u.role), {}, row));
        // Inactive users stay listed, marked with an extra grey pill, so they can still be opened
        // and edited.
        if (!u.active) h->addWidget(pill(i18n::tr(QStringLiteral("موقوف")), colors::kGrey, {}, row));
        h->addStretch();
        // Only the id is captured, so a click re-reads the latest record from the service instead
        // of using this snapshot.
        auto* card = new TovraCard(row, 12, [this, id = u.id] { edit(id); });
        card->setObjectName(QStringLiteral("userCard_") + u.id);
        _list->addWidget(card);
    }
}

void UsersTab::edit(const QString& userId) {
    std::optional<data::AppUser> target;
    if (!userId.isEmpty()) {
        target = _shop.auth.user(userId);
        // An id the service no longer knows opens nothing.
        if (!target) return;
    }
    // The coroutine outlives this call, so the tab is passed as a QPointer. If the tab is
    // destroyed while the editor is open, the rebuild afterwards is skipped.
    runGuarded([](QPointer<UsersTab> self, ShopContext& shop, std::optional<data::AppUser> user) -> QCoro::Task<> {
        co_await showUserEditor(self, shop, std::move(user));
        // The list follows the users service; a closed editor reads it once more as well.
        if (self) self->rebuild();
    }(QPointer<UsersTab>(this), _shop, std::move(target)));
}

}  // namespace ui
