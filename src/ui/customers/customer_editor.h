#pragma once
// The customer form: name, phone, address, credit limit (0 = no credit sales), notes and
// whether the customer is active. A new customer gets a fresh id and its creation time; an
// edited one keeps both. An empty name is refused with an error toast and the form stays open;
// so does a name the catalogue refuses (too long) or a save that fails, with its message.
#include "data/customer.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace services {
class Catalog;
}

namespace ui {

// The saved customer, or none when cancelled or dismissed.
QCoro::Task<std::optional<data::Customer>> editCustomer(QWidget* context, services::Catalog& catalog,
                                                         std::optional<data::Customer> customer);

}  // namespace ui
