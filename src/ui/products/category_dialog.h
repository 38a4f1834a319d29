#pragma once
// The categories of the catalogue: a list with each category's colour, name, rename and delete,
// and a new-category action. Colours and sort numbers are given once, at creation, and never
// change here.
#include "data/category.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QWidget;

namespace services {
class Catalog;
}

namespace ui {

// The eight category colours, in the order new categories take them.
const QList<QColor>& categoryPalette();

// A new unsaved category of that name: a new id, and for the n categories the catalogue holds
// now, colour n mod 8 and sort number n (a deleted category frees its number, so two
// categories can share one). The department bulk add makes its categories the same way.
data::Category newCategory(const services::Catalog& catalog, const QString& name);

// Shows the dialog over context; finishes when it closes, however it closes. A failed write is
// shown as an error toast and the list shows what the catalogue holds.
QCoro::Task<> showCategories(QWidget* context, services::Catalog& catalog);

}  // namespace ui
