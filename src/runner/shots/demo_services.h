#pragma once
// The back-office pictures' demo shop: real services over a temporary folder, the picture's
// language set for the shop and the interface, the green light theme. Lives while the picture
// set draws one language.
#include "core/i18n.h"
#include "platform/secret_box.h"
#include "runner/shots/scene_clock.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace shots {

struct DemoServices {
    QTemporaryDir tmp;
    std::unique_ptr<platform::SecretBox> box;
    std::unique_ptr<services::Services> services;

    explicit DemoServices(const QString& lang)
        : box(platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("key/secret.key")))),
          services(services::Services::init(
              shots::sceneOptions(tmp.filePath(QStringLiteral("shop")), box.get()))) {
        services->settings->set(QStringLiteral("lang"), lang);
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
    }
    services::Services& operator*() const { return *services; }
};

}  // namespace shots
