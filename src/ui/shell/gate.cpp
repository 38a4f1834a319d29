#include "ui/shell/gate.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "services/settings/app_settings.h"
#include "ui/login/session.h"
#include "ui/retranslate.h"
#include "ui/shell/app_face.h"
#include "ui/widgets/lang_switch.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

using i18n::tr;

// Plain text, so user names and folder paths are shown literally, never read as rich text.
QLabel* plain(QWidget* parent, const QString& objectName) {
    auto* l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// A page that says which screen stands here until it is built.
QWidget* placeholderPage(QWidget* parent, const QString& objectName, const QString& title) {
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(new TovraLogo(96, page), 0, Qt::AlignHCenter);
    auto* heading = plain(page, QStringLiteral("pageTitle"));
    heading->setStyleSheet(QStringLiteral("font: 800 22px '%1';").arg(kFontFamily));
    column->addWidget(heading);
    column->addStretch();
    // title is the untranslated source, captured by value and translated again on each language
    // change.
    onLanguageChange(heading, [heading, title] { heading->setText(tr(title)); });
    return page;
}

// Users are missing beside the shop's data: a damaged or swapped folder, not a new shop.
QWidget* usersMissingPage(QWidget* parent, const QString& dataDir) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("usersMissingScreen"));
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(new TovraLogo(96, page), 0, Qt::AlignHCenter);
    auto* heading = plain(page, QStringLiteral("pageTitle"));
    heading->setStyleSheet(
        QStringLiteral("color: %1; font: 800 22px '%2';").arg(colors::kRed.name(), kFontFamily));
    auto* body = plain(page, QStringLiteral("usersMissingText"));
    auto* folder = plain(page, QStringLiteral("usersMissingFolder"));
    // A path reads left to right even in a right-to-left layout, and can be selected with the
    // mouse so it can be copied.
    folder->setLayoutDirection(Qt::LeftToRight);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setText(dataDir);
    column->addWidget(heading);
    column->addWidget(body);
    column->addWidget(folder);
    column->addStretch();
    // Only the heading and body follow the language; the folder path was set once because it is
    // never translated.
    onLanguageChange(page, [heading, body] {
        heading->setText(tr(QStringLiteral("المستخدمين مش موجودين في ملف البيانات")));
        body->setText(
            tr(QStringLiteral("الملف فيه أصناف أو مبيعات لكن مفيهوش مستخدمين، فمش هنعمل مالك جديد. رجّع نسخة "
                              "احتياطية أو كلم الدعم. ملف البيانات:")));
    });
    return page;
}

}  // namespace

GateScreens GateScreens::placeholders(services::AppSettings& settings, Session& session) {
    GateScreens s;
    // settings and session are captured by reference, so the returned builders must not outlive
    // them.
    s.welcome = [&settings](QWidget* parent) {
        QWidget* page =
            placeholderPage(parent, QStringLiteral("welcomeScreen"), QStringLiteral("أهلاً بيك في توفرا"));
        // The cast relies on placeholderPage giving a QVBoxLayout. Inserting at count()-1 puts the
        // widget before the trailing stretch, which keeps the column centred.
        auto* column = static_cast<QVBoxLayout*>(page->layout());
        column->insertWidget(column->count() - 1, new LangSwitch(settings, false, page), 0, Qt::AlignHCenter);
        auto* start = new QPushButton(page);
        start->setObjectName(QStringLiteral("welcomeDone"));
        setButtonKind(start, QStringLiteral("filled"));
        onLanguageChange(start, [start] { start->setText(tr(QStringLiteral("يلا نبدأ"))); });
        // The button only sets kWelcomeSeen; the gate, which listens to settings changes, then
        // moves on to setup.
        QObject::connect(start, &QPushButton::clicked, page,
                         [&settings] { settings.set(services::setting::kWelcomeSeen, true); });
        column->insertWidget(column->count() - 1, start, 0, Qt::AlignHCenter);
        return page;
    };
    s.setup = [](QWidget* parent) {
        return placeholderPage(parent, QStringLiteral("setupScreen"), QStringLiteral("إعداد أول مرة"));
    };
    s.login = [](QWidget* parent) {
        return placeholderPage(parent, QStringLiteral("loginScreen"), QStringLiteral("دخول بالرقم السري"));
    };
    s.shell = [&session](QWidget* parent) {
        QWidget* page = placeholderPage(parent, QStringLiteral("shellScreen"), QStringLiteral("البيع"));
        // When someone is signed in, their name goes in at index 3, after the first stretch, the
        // logo and the heading, and before the trailing stretch.
        if (const data::AppUser* user = session.current()) {
            auto* name = plain(page, QStringLiteral("userName"));
            name->setText(user->name);
            static_cast<QVBoxLayout*>(page->layout())->insertWidget(3, name);
        }
        return page;
    };
    return s;
}

// Order decides the screen: a signed-in session wins over everything, existing users mean login,
// and business data without users gives the error page, never setup. For example, with no users
// and no data, welcomeSeen false gives Welcome and welcomeSeen true gives Setup.
GateScreen chooseGateScreen(bool signedIn, bool hasUsers, bool hasBusinessData, bool welcomeSeen) {
    if (signedIn) return GateScreen::Shell;
    if (hasUsers) return GateScreen::Login;
    if (hasBusinessData) return GateScreen::UsersMissing;
    return welcomeSeen ? GateScreen::Setup : GateScreen::Welcome;
}

Gate::Gate(services::AppSettings& settings, Session& session, AppFace& face, GateScreens screens,
           QWidget* parent)
    : QWidget(parent), _settings(settings), _session(session), _screens(std::move(screens)) {
    setObjectName(QStringLiteral("gate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each of the three sources that can change the choice calls rebuild, which returns early when
    // the choice stands.
    connect(&session, &Session::changed, this, &Gate::rebuild);
    connect(&settings, &services::AppSettings::changed, this, &Gate::rebuild);
    connect(&face, &AppFace::changed, this, &Gate::rebuild);
    rebuild();
}

void Gate::rebuild() {
    const GateScreen next = chooseGateScreen(_session.current() != nullptr, _session.hasUsers(),
                                             _session.hasBusinessData(), _settings.get(services::setting::kWelcomeSeen));
    // Only a real change of choice replaces the page, so typed text and focus survive unrelated
    // signals. The first call always builds, because _page starts null.
    if (_page && next == _screen) return;
    _screen = next;
    // The old screen may be the one whose action changed the state (a login, the owner's
    // setup, the lock button): it goes once that action has returned.
    if (_page) {
        // The old page is hidden at once but deleted only after control returns to the event loop,
        // so a screen whose own handler caused this is not destroyed under it.
        _page->hide();
        _page->deleteLater();
    }
    switch (next) {
        case GateScreen::Welcome:
            _page = _screens.welcome(this);
            break;
        case GateScreen::Setup:
            _page = _screens.setup(this);
            break;
        case GateScreen::Login:
            _page = _screens.login(this);
            break;
        case GateScreen::Shell:
            _page = _screens.shell(this);
            break;
        case GateScreen::UsersMissing:
            _page = usersMissingPage(this, _session.dataDir());
            break;
    }
    // Each new page joins the same layout; the old one leaves it when its deferred deletion runs.
    layout()->addWidget(_page);
    _page->show();
}

}  // namespace ui
