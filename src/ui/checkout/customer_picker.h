#pragma once
// The customer picker of the checkout: the active customers by name, narrowed at every
// keystroke by name or phone, each with its balance when it is not settled. Answers the
// customer tapped, the walk-in answer (a customer whose id and name are empty: no customer),
// a customer just created through the editor, or none when the dialog is dismissed.
//
// By keys: the search has the keyboard; Enter there chooses the one customer found, or takes the
// keyboard to the first of several; Down and Tab reach the customers, where Up and Down move,
// Enter or Space chooses and Escape leaves. A scanner's keys do none of these (ScanGuard).
#include "data/customer.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class QWidget;

namespace services {
class Catalog;
}

namespace ui {

class CustomerEditor;

// catalog: where the customers and their balances are read. editor: makes the new customer; the
// picker holds it while it is open, whatever becomes of the screen that lent it.
QCoro::Task<std::optional<data::Customer>> showCustomerPicker(QWidget* context, services::Catalog& catalog,
                                                              std::shared_ptr<CustomerEditor> editor);

}  // namespace ui
