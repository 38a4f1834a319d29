#include "data/ledger_entry.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap LedgerEntry::toMap() const {
    return {
        {"id", id},     {"ts", ts},         {"partyId", partyId}, {"partyName", partyName},
        {"kind", kind}, {"amount", amount}, {"ref", ref},         {"note", note},
    };
}

LedgerEntry LedgerEntry::fromMap(const mireld::ValueMap& m) {
    return LedgerEntry{
        .id = _s(m[u"id"]),
        .ts = _i(m[u"ts"]),
        .partyId = _s(m[u"partyId"]),
        .partyName = _s(m[u"partyName"]),
        .kind = _s(m[u"kind"]),
        .amount = _i(m[u"amount"]),
        .ref = _s(m[u"ref"]),
        .note = _s(m[u"note"]),
    };
}

}  // namespace data
