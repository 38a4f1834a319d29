/*
 * Registers the bundled font files with Qt's font database once, on first use, and reports whether
 * that worked and which family name the files declared. Both public calls read the same
 * function-local static, so whichever runs first does the loading and every later call shares its
 * result.
 */
#include "services/print/plex_font.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace print {
namespace {

constexpr const char* kFontFiles[] = {":/fonts/plex/IBMPlexSansArabic-Medium.woff",
                                      ":/fonts/plex/IBMPlexSansArabic-Bold.woff"};

struct Registration {
    bool ok = false;
    QString family;
};

Registration doRegister() {
    Registration reg;
    for (const char* path : kFontFiles) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "print: bundled font missing:" << path;
            return reg;
        }
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            qWarning() << "print: bundled font unreadable:" << path;
            return reg;
        }
        // Each file overwrites the family, so the last file's first declared family is kept. A
        // failure at any file returns before the substitution, with ok false.
        reg.family = families.first();
    }
    // Documents and the theme ask for "Plex"; the files call themselves by their full name.
    QFont::insertSubstitution(QStringLiteral("Plex"), reg.family);
    reg.ok = true;
    return reg;
}

const Registration& registration() {
    // Initialised once, and thread-safely, as the language guarantees; a failed registration is
    // kept and never retried in this process.
    static const Registration reg = doRegister();
    return reg;
}

}  // namespace

bool registerPlexFont() {
    return registration().ok;
}

QString plexFamily() {
    return registration().family;
}

}  // namespace print
