// The backup settings: the tab as the owner sees it after a backup, the sample-products purge
// and the factory reset with its closing dialog, over a demo shop of their own.
#include "runner/shot_windows.h"
#include "runner/shots/scene_clock.h"
#include "runner/shots/shot_registry.h"

#include "core/i18n.h"
#include "data/db.h"
#include "data/product.h"
#include "platform/recording_process.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/settings/backup_tab.h"
#include "ui/settings/data_maintenance.h"
#include "ui/shell/shop_context.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Seeds six products: three named as samples and three ordinary ones, for the purge dialog to work
// over. Each is priced 1500 in the catalog's units, and the bread has an empty barcode. All are
// saved in one call, then load() rereads the catalog.
void seed(services::Catalog& catalog, bool arabic) {
    const struct {
        const char16_t* ar;
        const char* en;
        const char* barcode;
    } items[] = {
        {u"عينة شاي", "Sample tea", "6221000100001"},   {u"عينة سكر", "Sample sugar", "6221000200002"},
        {u"عينة أرز", "Sample rice", "6221000300003"},  {u"جبنة بيضاء", "White cheese", "6221234500017"},
        {u"لبن كامل الدسم", "Full-fat milk", "6224000111225"}, {u"عيش بلدي", "Baladi bread", ""},
    };
    QList<data::Product> list;
    for (const auto& it : items) {
        data::Product p = catalog.newProduct(arabic ? QString::fromUtf16(it.ar) : QString::fromUtf8(it.en));
        p.barcode = QString::fromLatin1(it.barcode);
        p.price = 1500;
        list.append(p);
    }
    catalog.saveProducts(list);
    catalog.load();
}

void shootBackup(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        QTemporaryDir tmp;
        auto box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("key/secret.key")));
        const std::unique_ptr<services::Services> s =
            services::Services::init(shots::sceneOptions(tmp.filePath(QStringLiteral("Tovra")), box.get()));
        // Called right after init, so the shop already has a finished daily backup when the tab is
        // shown.
        s->db->finishDailyBackup();
        s->settings->set(QStringLiteral("lang"), lang);
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        // The products are seeded after the language is set, so their names match the pass's
        // language.
        seed(*s->catalog, lang == u"ar");
        ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Owner", .role = "owner"});
        ui::ShopContext shop = ui::shopContextOf(*s, owner);
        platform::RecordingProcess process;
        // Installs process as the Process for the rest of the pass. It is declared before keep, so
        // it outlives the guard.
        platform::Process::Scoped keep(process);
        {
            ui::BackupTab tab(shop, *s->db);
            tab.resize(760, 900);
            tab.show();
            // The backup folder is filled in before the Backup Now button is clicked. The picture
            // is taken at once, with no wait for the click's result.
            tab.findChild<QLineEdit*>(QStringLiteral("backupFolder"))->setText(QStringLiteral("E:\\TovraBackup"));
            QTest::mouseClick(tab.findChild<QPushButton*>(QStringLiteral("backupNow")), Qt::LeftButton);
            shots::save(&tab, dir, QStringLiteral("52-backup-tab"));

            // The purge and reset handles live until the block ends. Each dialog is found by its
            // object name, and every dialog is closed before the next one opens.
            auto purge = ui::deleteDemoProducts(&tab, shop, *s->db);
            shots::save(shots::visibleTop(QStringLiteral("purgeDialog")), dir, QStringLiteral("53-purge-dialog"));
            shots::closeDialogs();
            auto reset = ui::factoryReset(&tab, shop, *s->db);
            if (QWidget* d = shots::visibleTop(QStringLiteral("resetDialog"))) {
                // The translated confirmation word is typed in so the picture shows the field
                // filled. The dialog is then closed without being confirmed.
                d->findChild<QLineEdit*>(QStringLiteral("resetWord"))->setText(i18n::tr(QStringLiteral("مسح")));
                shots::save(d, dir, QStringLiteral("54-reset-dialog"));
            }
            shots::closeDialogs();
        }
        // The database is closed before s and tmp are destroyed at the end of the pass.
        s->db->close();
    }
}

// Unlike the other files, this registration sits inside the anonymous namespace.
TOVRA_SHOT_SET("52-backup", shootBackup);

}  // namespace
