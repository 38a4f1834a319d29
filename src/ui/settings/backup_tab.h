#pragma once
// The backup tab of the settings: where the data lives, a backup now, a full copy into a typed
// folder (a flash drive), how to restore by hand, and for a signed-in owner the sample-products
// purge and the factory reset (data_maintenance.h). Both copies ask for the backup right: a
// full copy carries every customer and sale of the shop.
#include <QWidget>

class QLabel;
class QLineEdit;

namespace data {
class Db;
}

namespace ui {

struct ShopContext;

class BackupTab final : public QWidget {
    Q_OBJECT

  public:
    BackupTab(ShopContext& shop, data::Db& db, QWidget* parent = nullptr);

    // What the last backup or copy started here said; empty before any.
    QString result() const;

  private:
    void backupNow();
    void copyToFolder();
    void showResult(const QString& text);

    ShopContext& _shop;
    data::Db& _db;
    QLineEdit* _folder = nullptr;
    QLabel* _result = nullptr;
};

}  // namespace ui
