#pragma once
// The typeface of printed documents and of the shop face, bundled with the program.
//
// The fonts (weights 500 and 700, Arabic and Latin) are built into the program's resources
// beside their licence, so a receipt looks the same on every machine whatever fonts the system
// has. They answer to the family name "Plex".
#include <QString>

namespace print {

// Registers the bundled fonts under "Plex" once per process; later calls do nothing. Needs the
// GUI application object. Returns false when the fonts could not be registered (the resources
// are missing or unreadable); text then falls back to the system's default family.
bool registerPlexFont();

// The family the bundled fonts declare themselves ("Plex" maps onto it).
QString plexFamily();

}  // namespace print
