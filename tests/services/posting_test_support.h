#pragma once
// Helpers shared by the tests of the cart and the posting engine: Cairo times, payments,
// products with every field the calculation reads, a counter of a signal's emissions, and a full
// disk met at a chosen step of the next posting.
#include "core/dates.h"
#include "data/product.h"
#include "data/sale.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "services/posting/engine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cerrno>
#include <memory>

namespace shoptest {

// Milliseconds of a local (TZ=Africa/Cairo) date-time written "2026-03-05T09:07:00".
inline qint64 cairo(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// A payment of amount by method ("cash", "points", ...).
inline data::Payment pay(const char* method, qint64 amount) {
    return data::Payment{QString::fromLatin1(method), amount, {}};
}

inline data::Product product(const QString& id, qint64 price, qint64 cost = 0, qint64 taxBps = 0) {
    data::Product p{.id = id, .name = QStringLiteral("صنف ") + id, .barcode = QStringLiteral("62") + id};
    p.price = price;
    p.cost = cost;
    p.taxRateBps = taxBps;
    p.createdAt = 0;
    p.updatedAt = 0;
    return p;
}

// Counts the emissions of one signal while it lives.
class SignalCount {
  public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &_context, [this] { ++_count; });
    }
    int count() const { return _count; }

  private:
    QObject _context;
    int _count = 0;
};

// What the disk refuses of the next posting, with "no space left", once: its effects (the main
// database's append right after its ledger commit), or the removal of its pending record (the
// append to this month's ledger right after its effects). A compaction's file ("~" before the
// name) is not hit. Answers the posting's effects id, once it is seen.
enum class Refused { Effects, Tidying };
inline std::shared_ptr<QString> refuseOnce(services::Engine& engine, platform::FaultInjectingFileSystem& fs,
                                           Refused what) {
    const services::PostingStep at =
        what == Refused::Effects ? services::PostingStep::LedgerCommitted : services::PostingStep::Applied;
    const QString file = what == Refused::Effects
                             ? QStringLiteral("/main.db")
                             : u'/' + core::monthKey(engine.clock().nowMs()) + QStringLiteral(".db");
    auto id = std::make_shared<QString>();
    engine.setStepHook([&fs, at, file, id](services::PostingStep step, const QString& effects) {
        if (step != at || !id->isEmpty()) return;
        *id = effects;
        platform::Fault f;
        f.op = platform::FileOp::Append;
        f.osError = ENOSPC;
        f.pathEndsWith = file;
        fs.add(f);
    });
    return id;
}

}  // namespace shoptest
