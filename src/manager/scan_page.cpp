#include "manager/scan_page.h"

namespace manager {

// The camera page comes with the scanner layer; until then no code is read.
QCoro::Task<std::optional<QString>> scanBarcode(QWidget*, QString) { co_return std::nullopt; }

}  // namespace manager
