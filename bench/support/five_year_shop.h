#pragma once
// The five-year shop that the shop-sized benchmarks share (shop/shop_generator.h): where it lives
// and its making when the folder holds none yet, so that every benchmark run on one folder
// measures the same shop.
#include "shop/shop_generator.h"

#include <QString>
#include <chrono>
#include <optional>
#include <string>

namespace benchsupport {

// The shop folder, made absolute: "--shop DIR" on the command line, else TOVRA_SHOP_DIR, else
// "data" inside fallbackParent (a temporary folder of the run).
QString shopDirFromArguments(int argc, char** argv, const QString& fallbackParent);

// The secret key file of the shop in dir: beside its folder, shared by every benchmark.
QString shopKeyFile(const QString& dir);

struct ShopOptions {
    shopgen::ShopShape shape{};
    // Generated in a child process, so its memory and threads play no part in the figures.
    bool inChild = true;
    // The generator's progress lines, printed as they come.
    bool progress = true;
};

// Generates the shop into dir with keyFile unless dir already holds one ("main.db"), saying
// which on standard output. False when the generation failed (its error is printed).
bool ensureShop(const QString& dir, const QString& keyFile, const ShopOptions& options = {});

// Where a screen benchmark over the five-year shop starts: Cairo's time zone and the offscreen
// platform (unless set already), then the shop of the command line (or of fallbackParent),
// generated when missing. None when the generation failed.
struct BenchShop {
    QString dir;
    QString keyFile;
};
std::optional<BenchShop> screenBenchShop(int argc, char** argv, const QString& fallbackParent,
                                         const ShopOptions& options = {});

// The load averages of 1, 5 and 15 minutes as the system gives them; "?" when unreadable.
std::string loadAverage();

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace benchsupport
