/*
 * Holds one process-wide installed environment and background task host, and turns a notification
 * mode plus the owner's credentials into a start of that host with a new SalesWatcher. apply
 * checks the mode first, then the notifier, then the credentials. It then keeps the password in
 * the protected store, or in the in-memory one, and starts the host with start data whose password
 * is empty. install must run before apply; until it does, apply returns a message for the owner.
 */
#include "manager/logic/notify/sale_notifications.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "manager/logic/hub/login_names.h"
#include "manager/logic/notify/sales_watcher.h"
#include "platform/background_task_host.h"
#include "platform/credential_store.h"

#include <QJsonObject>
#include <memory>

namespace manager {

namespace {

struct Installed {
    NotifyEnv env;
    std::unique_ptr<platform::BackgroundTaskHost> host;
    // Stands in for the protected store when the environment has none; memory only.
    platform::MemoryCredentialStore memory;
};

// A function-local static holds the installed state and starts out empty. install replaces it and
// uninstall resets it.
std::unique_ptr<Installed>& installed() {
    static std::unique_ptr<Installed> state;
    return state;
}

}  // namespace

void MgrNotify::install(NotifyEnv env) {
    // Stops any earlier host before its state is replaced.
    uninstall();
    auto state = std::make_unique<Installed>();
    state->env = std::move(env);
    state->host = std::make_unique<platform::BackgroundTaskHost>(state->env.folder, state->env.notifier);
    installed() = std::move(state);
}

void MgrNotify::uninstall() {
    if (installed()) installed()->host->stop();
    installed().reset();
}

void MgrNotify::stop() {
    if (installed()) installed()->host->stop();
}

platform::BackgroundTaskHost* MgrNotify::host() {
    return installed() ? installed()->host.get() : nullptr;
}

int MgrNotify::periodMs(const QString& mode) {
    // Any mode other than batch, instant included, gets the one-minute period: batch gives 900000
    // ms and every other mode 60000 ms.
    return mode == u"batch" ? 15 * 60 * 1000 : 60 * 1000;
}

std::optional<QString> MgrNotify::apply(const QString& mode, const mireld::ValueMap& creds) {
    Installed* state = installed().get();
    // off stops the watcher even when nothing is installed, and answers success.
    if (mode == u"off") {
        stop();
        return std::nullopt;
    }
    if (!state || !state->env.notifier || !state->env.notifier->available())
        return i18n::tr(QStringLiteral("الجهاز ده مفيهوش خدمة إشعارات — الإشعارات مش هتشتغل"));
    const QString email = asStr(creds.value(u"email"));
    const QString password = asStr(creds.value(u"password"));
    if (email.isEmpty() || password.isEmpty() || asStr(creds.value(u"apiKey")).isEmpty() ||
        asStr(creds.value(u"dbUrl")).isEmpty())
        return i18n::tr(QStringLiteral("سجّل دخول الأول عشان الإشعارات تشتغل"));
    // The password never goes into the start data: the task reads it from the protected store.
    platform::CredentialStore* store = state->env.credentials ? state->env.credentials : &state->memory;
    const QString key = QString::fromLatin1(MgrData::kPasswordKey);
    // Writes only when the stored password differs, so applying again with the same credentials
    // leaves the store alone. A failed write returns a message for the owner.
    if (store->read(key) != password && !store->write(key, password))
        return i18n::tr(QStringLiteral("مقدرناش نحفظ بيانات الدخول للإشعارات"));
    const QJsonObject cfg{{QStringLiteral("mode"), mode},
                          {QStringLiteral("lang"), i18n::appLang()},
                          {QStringLiteral("apiKey"), asStr(creds.value(u"apiKey"))},
                          {QStringLiteral("dbUrl"), asStr(creds.value(u"dbUrl"))},
                          {QStringLiteral("email"), email},
                          {QStringLiteral("password"), QString()}};
    // Each apply gives the host a fresh watcher, which reads the password from the same store.
    auto watcher = std::make_unique<SalesWatcher>(state->env.transport, store, state->env.notifier);
    // If the host refuses to start, the owner's message is returned and no watcher runs.
    if (!state->host->start(cfg, periodMs(mode), std::move(watcher)))
        return i18n::tr(QStringLiteral("مقدرناش نشغّل الإشعارات — مساحة التخزين مش متاحة"));
    return std::nullopt;
}

}  // namespace manager
