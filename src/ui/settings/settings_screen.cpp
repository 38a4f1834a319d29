#include "ui/settings/settings_screen.h"

#include "core/i18n.h"
#include "ui/retranslate.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/settings_tabs.h"
#include "ui/shell/shell_pages.h"

#include <QEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace ui {

SettingsScreen::SettingsScreen(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("settingsTabs"));
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _tabs->setElideMode(Qt::ElideNone);
    for (qsizetype i = 0; i < settingsTabs().size(); ++i) _tabs->addTab(QString());
    v->addWidget(_tabs);
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    v->addLayout(_body, 1);
    connect(_tabs, &QTabBar::currentChanged, this, [this] {
        drop();
        if (isVisible()) build();
    });
    onLanguageChange(this, [this, first = true]() mutable {
        retitle();
        if (std::exchange(first, false)) return;  // the titles' first setting: nothing to rebuild
        // The change may come from a control on the page (the language switch), still in its
        // own click: the page is rebuilt once that has returned.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            drop();
            build();
        });
    });
}

void SettingsScreen::retitle() {
    const QList<SettingsTab>& tabs = settingsTabs();
    for (int i = 0; i < tabs.size(); ++i) _tabs->setTabText(i, i18n::tr(tabs[i].title));
}

int SettingsScreen::currentTab() const {
    return _tabs->currentIndex();
}

void SettingsScreen::selectTab(int index) {
    if (index < 0 || index >= _tabs->count()) return;
    _tabs->setCurrentIndex(index);
}

bool SettingsScreen::selectTabFrom(QWidget* inside, int index) {
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<SettingsScreen*>(w)) {
            screen->selectTab(index);
            return true;
        }
    }
    return false;
}

void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_page) build();
}

void SettingsScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its page; a screen left for another one drops it.
    if (!event->spontaneous()) drop();
}

void SettingsScreen::build() {
    if (_page) return;
    const int index = _tabs->currentIndex();
    if (index < 0) return;
    const SettingsTab& tab = settingsTabs()[index];
    _page = tab.build ? tab.build(_shop, this) : notInThisBuildPage(tab.title, this);
    _page->setObjectName(_page->objectName().isEmpty() ? QStringLiteral("settingsPage") : _page->objectName());
    _body->addWidget(_page);
    _page->show();
}

void SettingsScreen::drop() {
    if (!_page) return;
    QWidget* page = _page;
    _page = nullptr;
    // What was typed into a field and not yet stored is stored, as leaving the field would.
    for (SettingField* field : page->findChildren<SettingField*>()) field->flush();
    page->hide();
    page->deleteLater();
}

}  // namespace ui
