#pragma once
// The small protocol helpers both faces share: random codes from an alphabet without look-
// alike characters, device keys and passwords, the devices' synthetic e-mails, the pairing
// code with its QR text, and the relative age of a time stamp.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace cloud {

// This program's version, as a till says it (its live document, a ping's answer, its pairing)
// and the phone shows it. 2.1.0 is the first whose answers carry the mark of the send they
// answer: a phone tells a till on an older build by its version and by its unmarked answers.
inline constexpr char kAppVersion[] = "2.1.0";

// Capital letters without I and O, digits 2 to 9: nothing a person reads two ways.
inline constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// n characters drawn uniformly from the alphabet with the secure random source.
QString randomCode(int n);
QString newPairCode();       // 10 characters
QString newDeviceKey();      // "D" and 9 characters
QString devicePassword();    // 24 characters
// The device key in lower case at "devices." and the product's mail domain.
QString deviceEmail(const QString& deviceKey);

// "tovra://pair?c=" + code + "&h=" + host.
QString pairQrPayload(const QString& code, const QString& host);
struct PairPayload {
    QString code;
    QString host;  // empty when the text named none
    bool operator==(const PairPayload&) const = default;
};
// A scanned QR text or a typed code; none unless it yields exactly 10 code characters.
std::optional<PairPayload> parsePairPayload(const QString& text);
// Upper case, with everything but A to Z and 0 to 9 removed.
QString normalizeCode(const QString& text);
// A 10-character code as "ABCDE-FGHJK"; any other length as it is.
QString prettyCode(const QString& code);

// "Just now", "{0} min ago", "{0} h ago" or "{0} d ago" in the UI language; a negative span
// counts as none.
QString ago(qint64 ms);

}  // namespace cloud
