// The compaction's file writer: lines encoded in pieces on several threads and written in order
// give the same bytes as one thread writing each line with the codec and the plain JSON writer,
// whatever the thread count and wherever the pieces are cut; what the file reads back as is the
// snapshot's stores; an encoding error, a failed write and a cancel stop every thread and pass
// on the same error as a run on one thread.
#include "database_snapshot.h"
#include "mireld/background_compaction.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_writer.h"
#include "mireld/meta.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/forwarding_file_system.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mireld {
namespace {

const QString kMain = ImmutableMireldRecord::mainStoreName();

// Restores the default thread count when a test ends.
struct ThreadCount {
    explicit ThreadCount(int threads) { setCompactionThreadCount(threads); }
    ~ThreadCount() { setCompactionThreadCount(0); }
};

Value key(int i) {
    return Value(QStringLiteral("k%1").arg(i, 6, 10, QChar(u'0')));
}

// A record of every kind the lines hold: Arabic and escaped text, doubles, timestamps, blobs,
// a map that must be escaped, nested lists.
Value richValue(int i) {
    ValueMap m{{QStringLiteral("name"), Value(QStringLiteral("صنف رقم %1 \"خاص\"\n").arg(i))},
               {QStringLiteral("price"), Value(qint64(i) * 125)},
               {QStringLiteral("qty"), Value(double(i) / 8.0)},
               {QStringLiteral("at"), Value(Timestamp(1700000000 + i, (std::abs(i) * 7919) % 1000000000))},
               {QStringLiteral("lines"), Value(ValueList{Value(i), Value(QStringLiteral("a\tb")), Value()})}};
    if (i % 5 == 0) m.insert(QStringLiteral("raw"), Value(Blob(QByteArray::number(i * 31))));
    if (i % 7 == 0)
        m.insert(QStringLiteral("tag"), Value(ValueMap{{QStringLiteral("@Timestamp"), Value(i)}}));
    if (i % 11 == 0) m.insert(QStringLiteral("emoji"), Value(QStringLiteral("😀 %1").arg(i)));
    return Value(std::move(m));
}

// A snapshot built by hand: per store, a base array and a tree of changes (rewrites, new keys
// and deletion markers).
struct StoreShape {
    QString name;
    int base;     // records k0..k(base-1)
    int changes;  // every third base key rewritten, every seventh deleted, some keys added
};

CompactionSnapshot makeSnapshot(const std::vector<StoreShape>& stores) {
    CompactionSnapshot snapshot;
    JsonWriter::append(snapshot.metaLine, Value(Meta::forVersion(3).toMap()));
    snapshot.metaLine += '\n';
    for (const StoreShape& store : stores) {
        auto base = std::make_shared<MireldStore::RecordArray>();
        for (int i = 0; i < store.base; ++i) base->emplace_back(store.name, key(i), richValue(i));
        auto changes = std::make_shared<MireldStore::RecordMap>();
        for (int c = 0; c < store.changes; ++c) {
            const int i = c * 3;
            if (c % 7 == 6 && i < store.base)
                changes->insert_or_assign(RecordKey(key(i)),
                                          ImmutableMireldRecord::deletion(store.name, key(i)));
            else
                changes->insert_or_assign(RecordKey(key(i)),
                                          ImmutableMireldRecord(store.name, key(i), richValue(-i)));
        }
        snapshot.stores.push_back({store.name, MireldStore::Snapshot{base, changes}});
    }
    return snapshot;
}

// The file as one thread writes it line by line through the codec and the plain JSON writer.
QByteArray reference(const CompactionSnapshot& snapshot) {
    const JsonEncodableCodec& codec = mireldDefaultJsonEncodableCodec();
    QByteArray out = snapshot.metaLine;
    for (const CompactionSnapshot::Store& store : snapshot.stores) {
        store.records.forEach([&](const ImmutableMireldRecord& record) {
            out += "{\"key\":" + JsonWriter::write(codec.encode(record.key()));
            if (record.deleted()) out += ",\"deleted\":true";
            if (store.name != kMain) out += ",\"store\":" + JsonWriter::write(Value(store.name));
            if (!record.deleted()) out += ",\"value\":" + JsonWriter::write(codec.encode(record.rawValue()));
            out += "}\n";
        });
    }
    return out;
}

class CompactionWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QString& name) const { return dir.path() + u'/' + name; }

    // Writes the snapshot with the given encoding threads; answers the file's bytes.
    QByteArray write(const CompactionSnapshot& snapshot, int threads, qint64* lines = nullptr) {
        const ThreadCount count(threads);
        const QString path = file(QStringLiteral("~t%1.db").arg(threads));
        ReplaceWriter out(fs, path);
        const qint64 n = writeCompaction(snapshot, out);
        if (lines) *lines = n;
        out.close();
        return fs.readAll(path);
    }

    QTemporaryDir dir;
    platform::FileSystem& fs = platform::FileSystem::standard();
};

TEST_F(CompactionWriterTest, EveryThreadCountWritesTheSameBytesAsOneLineAtATime) {
    // Piece boundaries fall inside stores, on store ends and after empty stores.
    const std::vector<std::vector<StoreShape>> shapes = {
        {{kMain, 0, 0}},
        {{kMain, 1, 0}},
        {{kMain, 2047, 0}, {QStringLiteral("a"), 1, 1}},
        {{kMain, 2048, 0}, {QStringLiteral("b"), 2049, 40}},
        {{kMain, 3000, 900}, {QStringLiteral("empty"), 0, 0}, {QStringLiteral("مخزن"), 5000, 2100}},
        {{kMain, 10, 500}, {QStringLiteral("only changes"), 0, 3000}},
    };
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        const CompactionSnapshot snapshot = makeSnapshot(shapes[s]);
        const QByteArray expected = reference(snapshot);
        const qint64 expectedLines = expected.count('\n');
        for (int threads : {-1, 1, 2, 3, 7}) {
            qint64 lines = 0;
            const QByteArray bytes = write(snapshot, threads, &lines);
            EXPECT_EQ(lines, expectedLines) << "shape " << s << ", threads " << threads;
            ASSERT_EQ(bytes.size(), expected.size()) << "shape " << s << ", threads " << threads;
            EXPECT_TRUE(bytes == expected) << "shape " << s << ", threads " << threads;
        }
    }
}

TEST_F(CompactionWriterTest, ACompactedDatabaseReadsBackAsTheStoresItWasWrittenFrom) {
    // A real database: a base array from its open, then rewrites, deletions and new keys.
    const QString path = file(QStringLiteral("shop.db"));
    {
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        db->transaction([&](MireldTransaction& txn) {
            for (int i = 0; i < 6000; ++i)
                txn.store(QStringLiteral("items")).txnPut(txn, richValue(i), key(i));
            for (int i = 0; i < 700; ++i) txn.store(kMain).txnPut(txn, richValue(i + 9), key(i));
        });
        db->close();
    }
    for (int threads : {-1, 1, 4}) {
        const ThreadCount count(threads);
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db = factory.openDatabase(path);
        db->transaction([&](MireldTransaction& txn) {
            MireldStore& items = txn.store(QStringLiteral("items"));
            for (int i = threads + 2; i < 6000; i += 97) items.txnDelete(txn, key(i));
            for (int i = threads + 5; i < 6500; i += 13) items.txnPut(txn, richValue(-i), key(i));
            txn.store(QStringLiteral("new")).txnPut(txn, Value(threads), key(threads));
        });
        const snapshot::State before = snapshot::read(*db);
        db->compact();
        EXPECT_EQ(snapshot::diff(snapshot::read(*db), before), QString()) << "threads " << threads;
        db->close();

        DatabaseFactoryIo again(fs);
        std::shared_ptr<MireldDatabase> reopened = again.openDatabase(path);
        EXPECT_EQ(snapshot::diff(snapshot::read(*reopened), before), QString()) << "threads " << threads;
        EXPECT_EQ(reopened->exportStat().obsoleteLineCount, 0) << "threads " << threads;
        reopened->close();
    }
}

TEST_F(CompactionWriterTest, FailuresStopEveryThreadWithTheErrorOfOneThread) {
    // A double JSON cannot hold, in the middle of the second store.
    CompactionSnapshot bad = makeSnapshot({{kMain, 3000, 10}, {QStringLiteral("s"), 5000, 0}});
    {
        auto base = std::make_shared<MireldStore::RecordArray>(*bad.stores[1].records.base);
        (*base)[4100] = ImmutableMireldRecord(
            QStringLiteral("s"), key(4100),
            Value(ValueMap{{QStringLiteral("x"), Value(std::numeric_limits<double>::infinity())}}));
        bad.stores[1].records.base = base;
    }
    const CompactionSnapshot good = makeSnapshot({{kMain, 40000, 10}});  // several batches on one thread
    struct Case {
        const char* name;
        const CompactionSnapshot* snapshot;
        bool cancelled;
        int failingAppend;  // 0: none
    };
    const Case cases[] = {
        {"unwritable value", &bad, false, 0},
        {"cancelled", &good, true, 0},
        {"first write fails", &good, false, 1},
        {"a later write fails", &good, false, 2},
    };
    for (const Case& c : cases) {
        for (int threads : {-1, 1, 3}) {
            const ThreadCount count(threads);
            platform::FaultInjectingFileSystem faults(fs);
            if (c.failingAppend) {
                platform::Fault f;
                f.op = platform::FileOp::Append;
                f.nth = c.failingAppend;
                faults.add(f);
            }
            const std::atomic<bool> cancel{c.cancelled};
            ReplaceWriter out(faults, file(QStringLiteral("~fail.db")));
            QString kind;
            try {
                writeCompaction(*c.snapshot, out, &cancel);
                kind = QStringLiteral("none");
            } catch (const ArgumentError&) {
                kind = QStringLiteral("argument");
            } catch (const StateError&) {
                kind = QStringLiteral("cancelled");
            } catch (const DatabaseException& e) {
                kind = e.code() == DatabaseException::kErrIo ? QStringLiteral("io") : QStringLiteral("other");
            }
            const QString expected = c.cancelled       ? QStringLiteral("cancelled")
                                     : c.failingAppend ? QStringLiteral("io")
                                                       : QStringLiteral("argument");
            EXPECT_EQ(kind, expected) << c.name << ", threads " << threads;
        }
    }
}

// The real file system, noting each hint to start the device's writeback of a new file and the
// file's size at each of its flushes.
class WritebackRecorder final : public platform::ForwardingFileSystem {
  public:
    struct Hint {
        qint64 offset, length, sizeThen;
    };
    std::vector<Hint> hints;
    std::vector<qint64> flushedAt;

    std::unique_ptr<platform::AppendFile> openTruncate(const QString& p) override {
        return std::make_unique<File>(*this, real().openTruncate(p));
    }

  private:
    class File final : public platform::ForwardingAppendFile {
      public:
        File(WritebackRecorder& owner, std::unique_ptr<platform::AppendFile> file)
            : ForwardingAppendFile(std::move(file)), _owner(owner) {}
        void startWriteback(qint64 offset, qint64 length) override {
            _owner.hints.push_back({offset, length, wrapped().size()});
            wrapped().startWriteback(offset, length);
        }
        void sync() override {
            _owner.flushedAt.push_back(wrapped().size());
            wrapped().sync();
        }

      private:
        WritebackRecorder& _owner;
    };
};

TEST_F(CompactionWriterTest, TheDeviceWritesAWrittenFileAheadInStepsThatFollowEachOther) {
    // Some tens of megabytes: several steps, on one thread and on several.
    const CompactionSnapshot snapshot = makeSnapshot({{kMain, 60000, 50}, {QStringLiteral("b"), 60000, 0}});
    for (int threads : {-1, 3}) {
        const ThreadCount count(threads);
        WritebackRecorder recorder;
        ReplaceWriter out(recorder, file(QStringLiteral("~wb.db")));
        writeCompaction(snapshot, out);
        out.close();
        const qint64 size = fs.fileSize(file(QStringLiteral("~wb.db")));
        ASSERT_GE(recorder.hints.size(), 2u) << "threads " << threads << ", " << size << " bytes";
        qint64 next = 0;
        for (const WritebackRecorder::Hint& h : recorder.hints) {
            EXPECT_EQ(h.offset, next) << "threads " << threads;
            EXPECT_GT(h.length, 0) << "threads " << threads;
            EXPECT_LE(h.offset + h.length, h.sizeThen) << "only bytes already written";
            next = h.offset + h.length;
        }
        EXPECT_LE(next, size);
        EXPECT_GE(next, size - (16 << 20)) << "the last steps left for the flush stay small";
    }
}

// A device flush writes out all the device holds: a commit's flush while a compaction runs
// waits for whatever of the compaction's file is not yet forced. The file is forced every few
// megabytes as it is written, not once at its end.
TEST_F(CompactionWriterTest, AWrittenFileIsForcedToTheDeviceEveryFewMegabytes) {
    const CompactionSnapshot snapshot = makeSnapshot({{kMain, 60000, 50}, {QStringLiteral("b"), 60000, 0}});
    for (int threads : {-1, 3}) {
        const ThreadCount count(threads);
        WritebackRecorder recorder;
        ReplaceWriter out(recorder, file(QStringLiteral("~flush.db")));
        writeCompaction(snapshot, out);
        out.close();
        const qint64 size = fs.fileSize(file(QStringLiteral("~flush.db")));
        ASSERT_GE(size, 16 << 20) << "large enough to need several flushes";
        ASSERT_FALSE(recorder.flushedAt.empty()) << "threads " << threads;
        EXPECT_EQ(recorder.flushedAt.back(), size) << "the whole file is forced at its end";
        qint64 forced = 0;
        for (qint64 at : recorder.flushedAt) {
            // One batch of a few megabytes at most between flushes.
            EXPECT_LE(at - forced, 8 << 20) << "threads " << threads << ", flush at " << at;
            forced = at;
        }
    }
}

}  // namespace
}  // namespace mireld
