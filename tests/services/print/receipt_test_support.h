#pragma once
// A real settings object over a database in a temporary folder, for the receipt's tests.
#include "data/db.h"
#include "data/sale.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/secret_box.h"
#include "services/settings/app_settings.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTime>
#include <QTimeZone>
#include <memory>

namespace receipttest {

class SettingsFixture {
  public:
    SettingsFixture()
        : _box(platform::makeKeyFileSecretBox(_tmp.path() + "/user/secret.key")),
          _db(data::Db::openAt(_tmp.path() + "/data", mireld::databaseFactoryIo())),
          _settings(services::AppSettings::load(*_db, *_box)) {}
    ~SettingsFixture() {
        if (_db->main().isOpen()) _db->close();
    }

    services::AppSettings& settings() { return *_settings; }
    // The settings as a later start of the program reads them from the file.
    std::unique_ptr<services::AppSettings> reload() { return services::AppSettings::load(*_db, *_box); }

  private:
    QTemporaryDir _tmp;
    std::unique_ptr<platform::SecretBox> _box;
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
};

// 2026-03-07 14:05:09 in Cairo: the time of the receipts' sales.
inline const qint64 kSaleTs =
    QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9), QTimeZone("Africa/Cairo")).toMSecsSinceEpoch();

// A sale line of qty thousandths at price, its gross and net worked out.
inline data::SaleLine saleLine(const char* name, qint64 qty, qint64 price, qint64 discount = 0,
                               const char* promo = "", qint64 rateBps = 0, bool weighted = false) {
    data::SaleLine l;
    l.productId = QString::fromUtf8(name);
    l.name = QString::fromUtf8(name);
    l.weighted = weighted;
    l.qty = qty;
    l.unitPrice = price;
    l.gross = price * qty / 1000;
    l.discount = discount;
    l.net = l.gross - discount;
    l.promoName = QString::fromUtf8(promo);
    l.taxRateBps = rateBps;
    return l;
}

}  // namespace receipttest
