// The program the crash test kills: opens a database and commits transactions in a loop,
// writing each id to stdout once its commit call has returned.
//
//   crash_child <db path> <seed> [<op> <nth> <path part> <torn bytes>]
//
// With the optional fault the child kills itself at that file call (the nth of its kind whose
// path holds the part, or ends with it when the part ends with "$"; torn bytes >= 0 first
// writes that much of an append), so kills land exactly in the middle of a compaction or
// between a write and its flush.
#include "crash_workload.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/fault_injecting_file_system.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

using namespace mireld;

namespace {

void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    // One write per line: the parent reads whole lines even when the kill comes right after.
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) != out.size())
        std::_Exit(3);
}

qint64 lastCommitted(MireldDatabase& db) {
    const ImmutableMireldRecord* last = db.store(crashtest::kProgress).committedRecord(Value(QStringLiteral("last")));
    return last ? last->rawValue()[u"txn"].asInt() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: crash_child <db path> <seed> [<op> <nth> <path part> <torn bytes>]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const quint64 seed = std::strtoull(argv[2], nullptr, 10);
    platform::FaultInjectingFileSystem fs;
    if (argc == 7) {
        platform::Fault fault;
        fault.op = platform::FileOp(std::atoi(argv[3]));
        fault.nth = std::atoi(argv[4]);
        // "/main.db$": the path must end there (not "/main.db.commit").
        const QString part = QString::fromLocal8Bit(argv[5]);
        if (part.endsWith(u'$'))
            fault.pathEndsWith = part.chopped(1);
        else
            fault.pathContains = part;
        fault.tornBytes = std::atoll(argv[6]);
        fault.crash = true;
        fs.add(fault);
    }
    try {
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        qint64 id = lastCommitted(*db);
        say("ready " + QByteArray::number(id));
        // Bounded so a child that is never killed still ends.
        for (int n = 0; n < 3000; ++n) {
            ++id;
            const std::vector<crashtest::Op> ops = crashtest::transactionOps(seed, id);
            db->transaction([&](MireldTransaction& txn) {
                for (const crashtest::Op& op : ops) {
                    MireldStore& store = txn.store(op.store);
                    if (op.value)
                        store.txnPut(txn, *op.value, Value(op.key));
                    else
                        store.txnDelete(txn, Value(op.key));
                }
            });
            say(QByteArray::number(id) + ' ' + QByteArray::number(db->exportStat().compactCount));
        }
        db->close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "crash_child: %s\n", e.what());
        return 1;
    }
    return 0;
}
