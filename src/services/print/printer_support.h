#pragma once
// Where a shop finds the driver of its printer: the support page of each printer maker the
// model table knows by name. A printer whose driver is missing or generic needs the maker's
// own driver, and the shop is told where to get it.
#include <QString>

namespace print {

// The maker's driver page, looked up by the vendor text of the model table exactly; empty
// for a maker without one (the generic rows, the virtual printers).
QString vendorSupportPage(const QString& vendor);

}  // namespace print
