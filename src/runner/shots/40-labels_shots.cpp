// The labels screen: the weighing tab with a weight and its preview, and the shelf tab with
// products gathered, in Arabic and English.
#include "back_office_demo.h"
#include "shot_registry.h"
#include "../shot_windows.h"
#include "ui/labels/labels_screen.h"
#include "ui/labels/shelf_label_tab.h"
#include "ui/labels/weigh_label_tab.h"

#include <QLineEdit>
#include <QTabWidget>

namespace {

// Six event-loop passes let posted layout and repaint events run before a picture; it waits on no
// condition.
void settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
}

void shootLabels(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shots::BackOfficeDemo shop(lang);
        services::Services& s = *shop.services;
        ui::LabelsScreen screen({*s.settings, *s.catalog, *s.print});
        screen.resize(1000, 900);
        screen.show();
        settle();
        ui::WeighLabelTab* weigh = screen.weighTab();
        // The result of find("p5") is dereferenced unchecked, so the demo catalog must hold that
        // id. The weight 0.350 is typed only after the product is chosen.
        weigh->choose(*s.catalog->products().find("p5"));
        weigh->findChild<QLineEdit*>(QStringLiteral("labelWeight"))->setText(QStringLiteral("0.350"));
        settle();
        shots::save(&screen, dir, QStringLiteral("40-labels-weigh"));
        // Searching, before a product is chosen.
        ui::LabelsScreen searching({*s.settings, *s.catalog, *s.print});
        searching.resize(1000, 600);
        searching.show();
        auto* field = searching.weighTab()->findChild<QLineEdit*>(QStringLiteral("labelSearch"));
        field->setText(shop.text(u"ز", "o"));
        // setText does not emit textEdited, so the signal is emitted by hand to start the search
        // as typing would.
        emit field->textEdited(field->text());
        settle();
        shots::save(&searching, dir, QStringLiteral("40-labels-search"));

        screen.tabs()->setCurrentIndex(1);
        // Tab index 1 holds the shelf tab. Each of the four ids is looked up unchecked, so each
        // must exist in the demo catalog.
        for (const char* id : {"p1", "p4", "p7", "p10"}) screen.shelfTab()->pick(*s.catalog->products().find(id));
        settle();
        shots::save(&screen, dir, QStringLiteral("40-labels-shelf"));
    }
}

}  // namespace

TOVRA_SHOT_SET("40-labels", shootLabels);
