// Draws every screen and dialog of the shop face to PNG files, in Arabic and in English, so
// the screens can be looked at without a till: tovra_screens <folder>.
#include "shop_scenes.h"

#include "ui/start/tovra_application.h"

#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    ui::TovraApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tovra_screens <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    shootShop(out);
    return 0;
}
