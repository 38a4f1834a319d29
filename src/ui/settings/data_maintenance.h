#pragma once
// The owner's two maintenance operations of the backup settings: deleting the sample products
// and wiping the shop's data for a new customer. Each is for a signed-in owner, asks an owner's
// PIN every time and makes a full backup that must succeed before anything is deleted.
#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace data {
class Db;
}

namespace ui {

struct ShopContext;

// A barcode of the sample products the program ships for trying it out: 6221000, one digit
// from 1 to 5, 00 and three more digits.
bool isDemoBarcode(const QString& barcode);

// Lists every product with the sample ones ticked; the ticked ones are deleted after an
// owner's approval and a full backup. Sales and other data are not touched.
QCoro::Task<> deleteDemoProducts(QWidget* context, ShopContext& shop, data::Db& db);

// Wipes the chosen groups of data after an owner's approval and a full backup, writes the
// reset's audit line into the fresh ledger, then closes the data and starts the program again
// (platform::Process). A wipe that fails leaves the program running with its error shown.
QCoro::Task<> factoryReset(QWidget* context, ShopContext& shop, data::Db& db);

}  // namespace ui
