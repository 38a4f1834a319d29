/*
 * Finds the shop folder and its key file, and makes the shop when the folder holds none.
 * ensureShop runs the generator through generate, in place or in a forked child, and
 * screenBenchShop chains folder, key and ensureShop after fixing the time zone and platform.
 */
#include "support/five_year_shop.h"

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace benchsupport {

QString shopDirFromArguments(int argc, char** argv, const QString& fallbackParent) {
    QString dir = qEnvironmentVariable("TOVRA_SHOP_DIR");
    // Each "--shop" overrides the environment variable, and the last one wins; a trailing "--shop"
    // with no value is ignored by the i + 1 bound.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--shop") dir = QString::fromLocal8Bit(argv[i + 1]);
    if (dir.isEmpty()) dir = QDir(fallbackParent).filePath(QStringLiteral("data"));
    return QDir(dir).absolutePath();
}

QString shopKeyFile(const QString& dir) {
    // For "/tmp/r/data" this gives "/tmp/r/tovra-shop-bench.key".
    return QFileInfo(dir).absolutePath() + QStringLiteral("/tovra-shop-bench.key");
}

namespace {

// Turns a thrown error into false, so a forked child reports it through its exit status instead of
// unwinding.
bool generate(const QString& dir, const QString& keyFile, const ShopOptions& options) noexcept {
    try {
        shopgen::generateShop(dir, keyFile, options.shape, [&options](const QString& line) {
            if (!options.progress) return;
            std::printf("  %s\n", qPrintable(line));
            std::fflush(stdout);
        });
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generation failed: %s\n", e.what());
        return false;
    }
}

}  // namespace

bool ensureShop(const QString& dir, const QString& keyFile, const ShopOptions& options) {
    // The presence of main.db alone counts as a finished shop.
    if (QFileInfo::exists(dir + QStringLiteral("/main.db"))) {
        std::printf("shop: %s (kept from an earlier run)\n", qPrintable(dir));
        return true;
    }
    std::printf("generating the shop in %s (minutes) ...\n", qPrintable(dir));
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (!options.inChild) {
        ok = generate(dir, keyFile, options);
    } else if (const pid_t child = fork(); child == 0) {
        // _exit leaves the child without running the parent's exit handlers; status 0 means
        // success.
        _exit(generate(dir, keyFile, options) ? 0 : 1);
    } else if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (ok) std::printf("generated in %.0f s\n", msSince(start) / 1000);
    return ok;
}

std::optional<BenchShop> screenBenchShop(int argc, char** argv, const QString& fallbackParent,
                                         const ShopOptions& options) {
    ::setenv("TZ", "Africa/Cairo", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tzset();
    BenchShop shop;
    shop.dir = shopDirFromArguments(argc, argv, fallbackParent);
    shop.keyFile = shopKeyFile(shop.dir);
    if (!ensureShop(shop.dir, shop.keyFile, options)) return std::nullopt;
    return shop;
}

std::string loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "?";
    const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
    // A line with fewer than three fields gives "?".
    return parts.size() < 3 ? "?" : (parts[0] + ' ' + parts[1] + ' ' + parts[2]).toStdString();
}

}  // namespace benchsupport
