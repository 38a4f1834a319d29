// The shop's program: starts the shop face on this computer's data folder. It takes no
// arguments; the data folder comes from "tovra_data_path.txt" beside it, else Documents/Tovra.
#include "ui/start/start.h"
#include "ui/theme.h"
#include "ui/start/tovra_application.h"

int main(int argc, char** argv) {
    // Errors the toolkit reports while building, laying out or painting go to the console
    // through its own message handler, and the program goes on.
    ui::TovraApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tovra"));
    ui::loadAppFonts();
    ui::ShopFront shop = ui::startShop();
    return app.exec();
}
