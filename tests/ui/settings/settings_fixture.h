#pragma once
// The settings screen over the shop's real services in a temporary folder: the catalogue and
// printing through the fake printing layer (a label printer that can refuse), the beep through
// the recording sound layer, and an owner signed in.
#include "../shop_fixture.h"
#include "../window_keys.h"
#include "data/product.h"
#include "platform/printing_fake.h"
#include "platform/recording_sound.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/print/print_service.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/toggle_switch.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>


namespace settingstest {

class SettingsTest : public uitest::ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        QDir().mkpath(_tmp.path() + "/beeps");
        services::Beep::_useFolder(_tmp.path() + "/beeps");
        _printing.printerList = {platform::PrinterInfo{.name = "Label", .url = {}, .model = {}, .isDefault = true}};
        settings().set(QStringLiteral("labelPrinter"), QStringLiteral("Label"));
        _shop->print = _services->print.get();
        _shop->catalog = _services->catalog.get();
        _owner = addUser(QStringLiteral("المالك"), QStringLiteral("owner"), QStringLiteral("9999"));
        auth().login(_owner.id, QStringLiteral("9999"));
    }
    void TearDown() override {
        _screen.reset();
        ShopTest::TearDown();
        services::Beep::_useFolder({});
    }

    ui::SettingsScreen& open(int tab = 0) {
        _screen = std::make_unique<ui::SettingsScreen>(*_shop);
        _screen->resize(1100, 800);
        _screen->show();
        _screen->selectTab(tab);
        QApplication::processEvents();
        return *_screen;
    }
    // A control of the page showing now.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return _screen && _screen->page() ? _screen->page()->findChild<T*>(name) : nullptr;
    }
    QLineEdit* edit(const QString& key) const { return find<QLineEdit>(key); }
    // Types text into the key's field (after clearing it) and finishes with Enter.
    void typeInto(const QString& key, const QString& text) {
        QLineEdit* e = edit(key);
        ASSERT_TRUE(e) << key.toStdString();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        uitest::typeText(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Types text into the key's field key by key as a person does: a click in it, all of it
    // chosen, the text, then Enter.
    void typeAsPerson(const QString& key, const QString& text) {
        QLineEdit* e = edit(key);
        ASSERT_TRUE(e) << key.toStdString();
        e->setFocus();
        _keys.chord(Qt::Key_Control, Qt::Key_A, uitest::WindowKeys::kPerson);
        if (text.isEmpty()) _keys.press(Qt::Key_Backspace, uitest::WindowKeys::kPerson);
        _keys.type(text, uitest::WindowKeys::kPerson);
        _keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
        _keys.letGo();
        QApplication::processEvents();
    }
    // The toast showing over the screen: its text, and whether it reports an error.
    QString toastText() const {
        const auto bars = _screen->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    bool toastIsError() const {
        const auto bars = _screen->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return !bars.isEmpty() && bars.last()->property("error").toBool();
    }
    void clearToasts() {
        for (QLabel* t : _screen->window()->findChildren<QLabel*>(QStringLiteral("toast"))) delete t;
    }
    data::Product product(const QString& id, const QString& name, bool weighted, bool active, qint64 tax = 0) {
        data::Product p;
        p.id = id;
        p.name = name;
        p.price = 10000;
        p.weighted = weighted;
        p.unit = weighted ? QStringLiteral("kg") : QStringLiteral("piece");
        p.active = active;
        p.taxRateBps = tax;
        return _services->catalog->saveProduct(p);
    }

    uitest::WindowKeys _keys;
    platform::FakePrinting _printing;
    platform::ScopedPrinting _printScope{_printing};
    platform::RecordingSound _sound;
    platform::ScopedSound _soundScope{_sound};
    data::AppUser _owner;
    std::unique_ptr<ui::SettingsScreen> _screen;
};

}  // namespace settingstest
