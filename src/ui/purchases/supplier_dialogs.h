#pragma once
// The supplier editor and the supplier payment dialog of the purchases destination.
#include "data/supplier.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

struct ShopContext;

// The editor (object name "supplierEditor"; fields "supplierName", "supplierPhone",
// "supplierAddress") for supplier, or for a new one when none is given. Its save does nothing
// while the trimmed name is empty; otherwise it stores the supplier through the catalogue (a
// new one with a new id, active, an empty note; an existing one keeps its note and active)
// and answers it. Cancel or dismissal answers none. A storage failure is shown as an error
// toast and the dialog stays open.
QCoro::Task<std::optional<data::Supplier>> editSupplier(QWidget* context, ShopContext& shop,
                                                        std::optional<data::Supplier> supplier = std::nullopt);

struct SupplierPaymentInput {
    QString amountText;  // as typed
    bool fromDrawer = true;
};

// The payment dialog (object name "supplierPayment"; the amount "paymentAmount", the switch
// "paymentDrawer", on at open): what is owed, the amount and whether it leaves the drawer.
// Answers what was entered when recorded, none when cancelled or dismissed.
QCoro::Task<std::optional<SupplierPaymentInput>> askSupplierPayment(QWidget* context, qint64 balance);

}  // namespace ui
