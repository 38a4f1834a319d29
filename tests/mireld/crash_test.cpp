// Kills a child process that commits transactions, hundreds of times, and checks after each kill
// that the file opens and holds every transaction whose commit call returned, plus at most the
// one in flight, each whole or absent. The child is a fork of this process that opens the
// database afresh: a new process without the start-up cost of a program, which a sanitizer
// build makes long.
#include "build_flavour.h"
#include "crash_workload.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace mireld {
namespace {

using platform::FileOp;
using Clock = std::chrono::steady_clock;

constexpr quint64 kSeed = 20261214;
// Under the sanitizers every kill point is still reached, each a few times.
constexpr int kRuns = tovra::testing::kSanitizerBuild ? 60 : 220;
// A run whose child ended before its kill (it finished its commits first, or never reached the
// file call it was to die at) checks only a clean close. How often that happens depends on the
// machine's load, so the runs go on past kRuns until this many were killed, at most kMaxRuns.
constexpr int kKillsWanted = kRuns * 10 / 11;
constexpr int kMaxRuns = kRuns * 3;

// Where the child kills itself: the file calls around which a crash can tear a commit or a
// compaction. Each is tried in turn, with a varying nth (from minNth to maxNth).
struct KillPoint {
    const char* name;
    FileOp op;
    const char* pathEnd;  // "/main.db" is the database file, "/~main.db" the compaction's
    int maxNth;
    bool torn;  // write part of the append first
    int minNth = 1;
};
const KillPoint kKillPoints[] = {
    {"commit append torn", FileOp::Append, "/main.db", 25, true},
    {"commit before flush", FileOp::Sync, "/main.db", 25, false},
    {"commit mark torn", FileOp::Append, "/main.db.commit", 25, true},
    {"commit mark before flush", FileOp::Sync, "/main.db.commit", 25, false},
    // The compaction's worker writes the snapshot and forces it while commits go on, then
    // copies the lines committed meanwhile and forces them (the later appends and flushes of the
    // "~" file); then, while no commit appends, it copies the last few, closes the file, renames
    // it over the database file, and forces the folder; the next commit appends to the new file.
    {"compaction start", FileOp::Open, "/~main.db", 3, false},
    {"compaction write torn", FileOp::Append, "/~main.db", 1, true},
    {"compaction before flush", FileOp::Sync, "/~main.db", 1, false},
    {"tail copy torn", FileOp::Append, "/~main.db", 3, true, 2},
    {"tail copy before flush", FileOp::Sync, "/~main.db", 3, false, 2},
    {"later compactions", FileOp::Append, "/~main.db", 6, true, 3},
    {"tail copied, before the rename", FileOp::Close, "/~main.db", 2, false},
    {"compaction before rename", FileOp::Replace, "/main.db", 3, false},
    // The worker's hold on the old file just before its rename, and the committing thread's
    // first open of the new file after it.
    {"compaction hand-over", FileOp::Open, "/main.db", 4, false, 2},
    {"compaction before folder flush", FileOp::SyncDir, "/data", 3, false},
};

// One run of the commit loop in a child process, its output on a pipe.
class Child {
  public:
    Child(const QString& dbPath, const std::optional<platform::Fault>& fault) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        std::fflush(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            ::close(fds[0]);
            // Never back into the test: no destructor of the parent's objects may run here.
            ::_exit(crashtest::runCommitLoop(dbPath, kSeed, fault, fds[1]));
        }
        ::close(fds[1]);
        _out = fds[0];
        if (_pid < 0) throw std::runtime_error("fork");
    }
    ~Child() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        ::close(_out);
    }

    // Reads what is there, waiting at most timeoutMs; false at the end of the output.
    bool pump(int timeoutMs) {
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(_out, buffer, sizeof buffer);
        if (n <= 0) return false;
        _text.append(buffer, n);
        return true;
    }
    bool ready() const { return _text.contains('\n'); }
    // Waits until the child has opened the database (or ended).
    void waitReady(int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ready() && Clock::now() < end && pump(20)) {
        }
    }
    void kill() { ::kill(_pid, SIGKILL); }
    // Waits for the end (killing it after timeoutMs) and reads the rest of its output.
    int finish(int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        for (;;) {
            const pid_t r = ::waitpid(_pid, &status, WNOHANG);
            if (r == _pid) break;
            if (Clock::now() > end) kill();
            pump(5);
        }
        _pid = -1;
        while (pump(0)) {
        }
        return status;
    }
    // The lines of whole output ("ready <last>", then "<id> <compactCount>" per commit).
    QList<QByteArray> lines() const {
        QList<QByteArray> out = _text.split('\n');
        out.removeLast();  // the part after the last line end: not a whole line
        return out;
    }

  private:
    pid_t _pid = -1;
    int _out = -1;
    QByteArray _text;
};

TEST(CrashTest, EveryReturnedCommitSurvivesAKillAndNoneSurvivesInPart) {
    // A kill loses nothing the kernel already holds, so the device flush adds only waiting
    // here: memory-backed storage, when the machine has it, keeps the test short.
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir dir((shm ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                      QStringLiteral("/tovra-crash-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/data");
    const QString dbPath = folder + QStringLiteral("/main.db");
    const QString checkFolder = dir.path() + QStringLiteral("/check");
    platform::FileSystem& fs = platform::FileSystem::standard();

    std::mt19937 rng(7);
    crashtest::State model;  // the state after transactions 1..modelId
    qint64 modelId = 0;
    qint64 returned = 0;  // the highest id whose commit call returned, over all runs
    int kills = 0, inFlightSurvived = 0, repairedAtOpen = 0, childCompactions = 0, runsWithCompaction = 0;
    std::map<QString, int> killsAt;

    int run = 0;
    for (; run < kRuns || (kills < kKillsWanted && run < kMaxRuns); ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        // Two runs in five kill themselves at a chosen file call; the others are killed from
        // here at a random moment, now and then before the open has finished.
        std::optional<platform::Fault> fault;
        QString killName = QStringLiteral("timed");
        if (run % 5 >= 3) {
            const KillPoint& point = kKillPoints[(run / 5 * 2 + run % 5 - 3) % std::size(kKillPoints)];
            fault.emplace();
            fault->op = point.op;
            fault->nth = point.minNth + int(rng() % unsigned(point.maxNth - point.minNth + 1));
            fault->pathEndsWith = QString::fromLatin1(point.pathEnd);
            fault->tornBytes = point.torn ? qint64(1 + rng() % 1500) : -1;
            fault->crash = true;
            killName = QString::fromLatin1(point.name);
        }
        Child child(dbPath, fault);
        if (!fault) {
            if (run % 10 == 1) {
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
            } else {
                child.waitReady(20000);
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
            }
            child.kill();
        }
        const int status = child.finish(fault ? 4000 : 20000);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            FAIL() << "the child failed (status " << status << "), see its message above";
        }
        kills += killed;
        ++killsAt[killName];

        // What this run reported: the last id before the run, then every returned commit.
        const QList<QByteArray> lines = child.lines();
        qint64 lastCompact = 0;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.first() == "ready") {
                // The open found exactly what the previous check found.
                EXPECT_EQ(parts.value(1).toLongLong(), modelId)
                    << "the child's open disagrees with the check";
                continue;
            }
            returned = qMax(returned, parts.first().toLongLong());
            lastCompact = parts.value(1).toLongLong();
        }
        childCompactions += int(lastCompact);
        runsWithCompaction += lastCompact > 0;

        // Check a copy, so that the next child opens the file exactly as the kill left it.
        const qint64 rawSize = fs.fileSize(dbPath);
        fs.removeAll(checkFolder);
        fs.makeDirs(checkFolder);
        // Every file of the database, whatever the engine keeps beside it; copies set aside
        // by earlier repairs are not read by an open.
        for (const QString& name : fs.list(folder)) {
            if (!name.contains(QStringLiteral(".damaged-")))
                fs.copyFile(folder + u'/' + name, checkFolder + u'/' + name);
        }
        DatabaseFactoryIo factory(fs);
        std::shared_ptr<MireldDatabase> db;
        try {
            db = factory.openDatabase(checkFolder + QStringLiteral("/main.db"));
        } catch (const std::exception& e) {
            FAIL() << "reopen after " << killName.toStdString() << " failed: " << e.what();
        }
        repairedAtOpen += db->wasRepaired();
        const crashtest::State actual = snapshot::read(*db);
        const auto progress = actual.find(crashtest::kProgress);
        const qint64 last = progress == actual.end() || !progress->second.contains(QStringLiteral("last"))
                                ? 0
                                : progress->second.at(QStringLiteral("last"))[u"txn"].asInt();
        ASSERT_GE(last, returned) << "a transaction whose commit returned is gone, after "
                                  << killName.toStdString();
        ASSERT_LE(last, returned + 1) << "more than the one transaction in flight survived";
        while (modelId < returned) crashtest::apply(model, crashtest::transactionOps(kSeed, ++modelId));
        crashtest::State withInFlight = model;
        crashtest::apply(withInFlight, crashtest::transactionOps(kSeed, returned + 1));
        if (actual == withInFlight) {
            ++inFlightSurvived;
            model = withInFlight;
        } else {
            ASSERT_TRUE(actual == model)
                << "transaction " << returned + 1 << " is neither whole nor absent after "
                << killName.toStdString() << " (file " << rawSize << " bytes; "
                << (crashtest::isPartOf(actual, model, withInFlight) ? "a part of it survived"
                                                                     : "other records changed")
                << "): " << snapshot::diff(actual, withInFlight).toStdString();
        }
        modelId = last;
        returned = last;  // what survived is now a given
        db->close();
    }

    std::string perPoint;
    for (const auto& [name, count] : killsAt)
        perPoint += "\n  " + name.toStdString() + ": " + std::to_string(count);
    std::printf(
        "%d runs, %d killed, %lld transactions, %d in-flight ones survived whole, %d opens repaired, "
        "%d runs compacted (%d compactions)%s\n",
        run, kills, qint64(modelId), inFlightSurvived, repairedAtOpen, runsWithCompaction, childCompactions,
        perPoint.c_str());
    EXPECT_GE(kills, kKillsWanted) << "in " << run << " runs";
    // A timed kill often lands before the run's first compaction finishes, and how often
    // depends on the machine's speed: this only guards that compactions are reached at all.
    EXPECT_GT(runsWithCompaction, kRuns / 10);
}

}  // namespace
}  // namespace mireld
