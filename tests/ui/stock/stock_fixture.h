#pragma once
// The back office over the seeded shop, with printing recorded by a fake printing layer, the
// shift opened through the posting engine (its opening cash asked in a prompt), and helpers for
// toasts, prompts and records written straight into the stores.
#include "../backoffice_fixture.h"
#include "../dialog_answers.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/printing_fake.h"

#include <QLineEdit>
#include <QPushButton>

namespace uitest {

class StockTest : public BackOfficeTest {
  protected:
    void SetUp() override {
        BackOfficeTest::SetUp();
        _shift = std::make_unique<ui::ShiftState>(ui::ShiftBook{
            [this] { return engine().openShiftOf(settings().deviceId()); },
            [this](qint64 cash) { return engine().openShift(auth().actor(), cash); }});
    }

    // The text of the last toast over w's window, empty when none.
    static QString toastText(QWidget* w) {
        const auto bars = w->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    // The kinds printed (jobs sent to a printer or through the dialog), in order.
    QStringList printed() const {
        QStringList kinds;
        for (const auto& entry : _services->print->log())
            if (entry.ok) kinds.prepend(entry.kind);
        return kinds;
    }
    void routeOff(const QString& kind) {
        services::PrintRoute r = settings().route(kind);
        r.enabled = false;
        settings().setRoute(kind, r);
    }
    // A record written straight into the main database, or into the month ledger of ts.
    void putMain(const QString& store, const QString& key, const mireld::ValueMap& map) {
        data::dbPut(_services->db->main(), data::st(store), key, map);
    }
    void putLedger(qint64 ts, const QString& store, const QString& key, const mireld::ValueMap& map) {
        data::dbPut(*_services->db->ledgerAtMs(ts), data::st(store), key, map);
    }
    bool shiftOpen() { return engine().openShiftOf(settings().deviceId()).has_value(); }

    platform::FakePrinting _printing;
    platform::ScopedPrinting _printingScope{_printing};
};

}  // namespace uitest
