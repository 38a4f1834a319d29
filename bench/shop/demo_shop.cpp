// A small demo shop for a first look at the counter: the shop generator's shop cut down to 600
// products and a year of 40 sales a day ending yesterday, the last month posted through the
// engine, written into this user's data folder (Documents/Tovra) with the secret key where the
// shop program looks for it. Prints the owner's PIN. scripts/run.sh --demo runs it under a home
// folder of its own, so the user's real data folder is never touched.
#include "platform/folders.h"
#include "shop_generator.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    tzset();
    QCoreApplication app(argc, argv);
    const platform::Folders& folders = platform::Folders::system();
    const QString dir = folders.documentsDir() + QStringLiteral("/Tovra");
    if (QDir(dir).exists() && !QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        std::printf("demo shop already in %s\n", qPrintable(dir));
        return 0;
    }
    shopgen::ShopShape shape;
    shape.products = 600;
    shape.categories = 12;
    shape.customers = 30;
    shape.suppliers = 5;
    shape.salesPerDay = 40;
    shape.years = 1;
    shape.postedMonths = 1;
    shape.firstDay = QDate::currentDate().addYears(-1);
    const shopgen::GeneratedShop shop = shopgen::generateShop(
        dir, folders.appSupportDir() + QStringLiteral("/secret.key"), shape,
        [](const QString& line) { std::printf("  %s\n", qPrintable(line)); });
    std::printf("demo shop written to %s\nowner's PIN: %s (the cashier's too)\n", qPrintable(dir),
                qPrintable(shop.ownerPin));
    return 0;
}
