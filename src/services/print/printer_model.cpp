/*
 * Builds the model table once. Each row ties a case-insensitive pattern to a vendor, a model text
 * shown to the user, a kind id, a paper id, and cutter and drawer flags. analyze takes the first
 * row whose pattern is found in "name | driver", so the row order is the match order. The order
 * is: virtual printers, named receipt and label makers, generic receipt rows, named label makers,
 * a generic label row, and finally office printers. The vendor text "Generic" lowers a printer's
 * score in pickBest.
 */
#include "services/print/printer_model.h"

#include "core/i18n.h"

namespace print {

namespace {

// kind and paper are ASCII ids compared elsewhere against literals, so Latin-1 is enough for them.
// vendor and pattern can hold any UTF-8. The brace list follows PrinterModel's member order.
PrinterModel row(const char* vendor, const QString& model, const char* pattern, const char* kind,
                 const char* paper, bool cutter, bool drawer) {
    return {QString::fromUtf8(vendor),
            model,
            QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption),
            QString::fromLatin1(kind),
            QString::fromLatin1(paper),
            cutter,
            drawer};
}

// Model text shown unchanged, without passing through translation.
QString plain(const char* text) {
    return QString::fromUtf8(text);
}

// Model text with Arabic words, translated once when the table is built.
QString translated(const char* text) {
    return i18n::tr(QString::fromUtf8(text));
}

// Trace: a printer named "POS-80C" misses both virtual rows and the first receipt row, then
// matches "pos-?80" in the second. It becomes receipt on t80 with cutter and drawer, so it never
// reaches the generic receipt rows below.
QList<PrinterModel> build() {
    return {
        row("Microsoft", plain("Print to PDF"),
            R"(print to pdf|pdf ?creator|pdf24|novapdf|cutepdf|bullzip|foxit.*pdf|adobe pdf)", "virtual",
            "a4", false, false),
        row("Microsoft", plain("XPS / OneNote / Fax"),
            R"(\bxps\b|onenote|\bfax\b|send to|snagit|anydesk|remote desktop)", "virtual", "a4", false,
            false),
        row("Xprinter", translated("XP-58 (58مم)"), R"(xp-?58|xp-?5[0-9]{1,2}\b|pos-?58|pos58)", "receipt",
            "t58", false, true),
        row("Xprinter", translated("XP-80 / XP-Q800 / XP-N160 (80مم)"),
            R"(xp-?(80|q8|n160|t80|c230|c260|v320|s200|a160|e200|k200|d200|q200|q260|q300|c300|80c|58iih)|pos-?80|pos80)",
            "receipt", "t80", true, true),
        row("Xprinter", translated("XP-DT/TT/H (ليبل)"),
            R"(xp-?(\d{3}b|dt|tt|h500|h400|420b|470b|490b|460b|365b|360b|350b|318b|236b|235b|233b|237b|243b|246b|d463|d465|t451|t271|t202|p323|p324))",
            "label", "label", false, false),
        row("Epson", translated("TM-T20 / T82 / T88 / m30 (80مم)"),
            R"(tm-?(t20|t82|t88|t81|t70|m30|m50|t100|t60|h6000|l90))", "receipt", "t80", true, true),
        row("Epson", translated("TM-P20/P60 (58مم)"), R"(tm-?(p20|p60|p80|t70ii))", "receipt", "t58", false,
            false),
        row("Epson", translated("ColorWorks (ليبل)"), R"(colorworks|tm-?c\d{4}|cw-?c\d)", "label", "label",
            false, false),
        row("Rongta", translated("RP80 / RP326 / RP332 (80مم)"), R"(rongta|rp-?(80|326|327|332|335|850|820))",
            "receipt", "t80", true, true),
        row("Rongta", translated("RP58 (58مم)"), R"(rp-?(58|57|200|300)\b)", "receipt", "t58", false, false),
        row("HPRT", translated("TP805 / TP806 / TP808 (80مم)"), R"(hprt|tp80[0-9]|pos80[0-9])", "receipt",
            "t80", true, true),
        row("HPRT", translated("HT300 / HT330 / HLP (ليبل)"),
            R"(ht-?(100|130|300|330|800)|hlp-?\d|hprt.*label)", "label", "label", false, false),
        row("Gprinter", translated("GP-80 / GP-L80 (80مم)"),
            R"(gprinter|gp-?(80|l80|c80|u80|5890|5860|3150|q))", "receipt", "t80", true, true),
        row("Gprinter", translated("GP-2120 / GP-1324 (ليبل)"),
            R"(gp-?(2120|1324|1125|3120|9025|9026|9034|9134|1924))", "label", "label", false, false),
        row("Bixolon", translated("SRP-350 / SRP-330 / SRP-E300 (80مم)"),
            R"(srp-?(350|330|275|380|e300|f310|s300|q300)|bixolon)", "receipt", "t80", true, true),
        row("Bixolon", translated("SLP (ليبل)"), R"(slp-?(tx|dx|d4|t4|d220|d420|t400)|xd5-?\d)", "label",
            "label", false, false),
        row("Sewoo", translated("LK-T / SLK (80مم)"), R"(sewoo|lk-?t\d|slk-?t)", "receipt", "t80", true,
            true),
        row("Citizen", translated("CT-S / CT-E (80مم)"),
            R"(ct-?s(310|601|651|801|4000)|ct-?e(351|651)|citizen)", "receipt", "t80", true, true),
        row("Star", translated("TSP100 / TSP650 / mC-Print (80مم)"),
            R"(tsp-?(1\d\d|6\d\d|7\d\d|8\d\d)|mc-?print|star .*tsp)", "receipt", "t80", true, true),
        row("Sunmi", translated("كاشير Sunmi (80مم)"), R"(sunmi)", "receipt", "t80", true, true),
        row("Generic", translated("طابعة POS حرارية (80مم)"),
            R"(thermal|receipt|pos[ -]?printer|80 ?mm|80mm series|printer pos)", "receipt", "t80", false,
            true),
        row("Generic", translated("طابعة POS حرارية (58مم)"), R"(58 ?mm|58mm series|mini printer)", "receipt",
            "t58", false, false),
        row("Zebra", plain("GK420 / GC420 / ZD220 / ZD420 / ZT"),
            R"(zebra|zdesigner|gk420|gc420|gx420|zd2\d0|zd4\d0|zd6\d0|zt\d{3}|lp ?2844|tlp ?2844)", "label",
            "label", false, false),
        row("TSC", plain("TTP-244 / TE200 / TE244 / DA200"),
            R"(\btsc\b|ttp-?\d{3}|te-?2[0-4]\d|da-?2\d0|tdp-?\d{3}|tx-?200|alpha-?\d)", "label", "label",
            false, false),
        row("Godex", plain("G500 / G530 / DT4 / EZ"), R"(godex|g5[03]0|dt-?[24]x?|ez-?\d{3,4}|rt-?\d{3})",
            "label", "label", false, false),
        row("Argox", plain("OS-214 / CP-2140"), R"(argox|os-?2\d\d|cp-?2140|cp-?3140)", "label", "label",
            false, false),
        row("Brother", translated("QL (ليبل)"), R"(brother ql|ql-?\d{3})", "label", "label", false, false),
        row("Dymo", plain("LabelWriter"), R"(dymo|labelwriter)", "label", "label", false, false),
        row("Generic", translated("طابعة ليبل / باركود"), R"(label|barcode|sticker|lable)", "label", "label",
            false, false),
        row("HP", plain("LaserJet / DeskJet / OfficeJet"),
            R"(\bhp\b|laserjet|deskjet|officejet|smart tank|envy|pagewide)", "office", "a4", false, false),
        row("Canon", plain("LBP / PIXMA / i-SENSYS"),
            R"(canon|lbp\d|pixma|i-?sensys|imageclass|g\d{4} series)", "office", "a4", false, false),
        row("Epson", plain("L-Series / EcoTank / WorkForce"), R"(epson (l|et|wf|xp)-?\d|ecotank|workforce)",
            "office", "a4", false, false),
        row("Brother", plain("HL / DCP / MFC"), R"(brother (hl|dcp|mfc)|\b(hl|dcp|mfc)-?[a-z]?\d{3,4})",
            "office", "a4", false, false),
        row("Samsung / Xerox / Ricoh / Kyocera", translated("ليزر مكتبي"),
            R"(samsung|xerox|ricoh|kyocera|lexmark|konica|sharp|toshiba e-studio|pantum)", "office", "a4",
            false, false),
    };
}

}  // namespace

// A function-local static, so the table is built on the first call, C++11 makes that
// initialisation thread-safe, and every later call returns the same object.
const QList<PrinterModel>& kPrinterLibrary() {
    static const QList<PrinterModel> library = build();
    return library;
}

}  // namespace print
