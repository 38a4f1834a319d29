/*
 * Maps a vendor text, spelled exactly as the model table spells it, to that maker's driver
 * download page through one static hash lookup.
 */
#include "services/print/printer_support.h"

#include <QHash>

namespace print {

// The lookup is exact and case-sensitive. Vendors without an entry get an empty QString from
// QHash::value: "Generic", the combined office row and some named makers too.
QString vendorSupportPage(const QString& vendor) {
    static const QHash<QString, QString> pages{
        {QStringLiteral("Xprinter"), QStringLiteral("https://www.xprintertech.com/download")},
        {QStringLiteral("Epson"), QStringLiteral("https://epson.com/Support/Point-of-Sale/sh/s2")},
        {QStringLiteral("Rongta"), QStringLiteral("https://www.rongtatech.com/category/downloads")},
        {QStringLiteral("HPRT"), QStringLiteral("https://www.hprt.com/Download/")},
        {QStringLiteral("Gprinter"), QStringLiteral("https://www.gprinter.net/download")},
        {QStringLiteral("Bixolon"), QStringLiteral("https://www.bixolon.com/download_view.php")},
        {QStringLiteral("Zebra"), QStringLiteral("https://www.zebra.com/us/en/support-downloads.html")},
        {QStringLiteral("TSC"), QStringLiteral("https://www.tscprinters.com/EN/support/support_download")},
        {QStringLiteral("Godex"), QStringLiteral("https://www.godexintl.com/downloads")},
        {QStringLiteral("Citizen"), QStringLiteral("https://www.citizen-systems.com/en/support/download")},
        {QStringLiteral("Star"), QStringLiteral("https://starmicronics.com/support/")},
        {QStringLiteral("Sewoo"), QStringLiteral("https://www.miniprinter.com/support/download")},
        {QStringLiteral("HP"), QStringLiteral("https://support.hp.com/drivers")},
        {QStringLiteral("Canon"), QStringLiteral("https://www.canon.com/support/")},
        {QStringLiteral("Brother"), QStringLiteral("https://support.brother.com/")},
    };
    return pages.value(vendor);
}

}  // namespace print
