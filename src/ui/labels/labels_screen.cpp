/*
 * Fills the screen with a document-mode tab widget that holds the weighing-label tab and the
 * shelf-label tab, both built on the same services.
 */
#include "ui/labels/labels_screen.h"

#include "core/i18n.h"
#include "ui/labels/shelf_label_tab.h"
#include "ui/labels/weigh_label_tab.h"
#include "ui/retranslate.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {

LabelsScreen::LabelsScreen(LabelServices services, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("labelsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("labelTabs"));
    _tabs->setDocumentMode(true);
    _weigh = new WeighLabelTab(services, _tabs);
    _shelf = new ShelfLabelTab(services, _tabs);
    // Tabs are added without text. The language callback below names them by index, with 0 the
    // weighing tab and 1 the shelf tab, so reordering these calls means changing both.
    _tabs->addTab(_weigh, QString());
    _tabs->addTab(_shelf, QString());
    column->addWidget(_tabs);
    onLanguageChange(this, [this] {
        _tabs->setTabText(0, i18n::tr(QStringLiteral("ليبل ميزان (وزن × سعر)")));
        _tabs->setTabText(1, i18n::tr(QStringLiteral("ليبل رف / سعر")));
    });
}

}  // namespace ui
