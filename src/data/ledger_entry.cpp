/*
 * Maps a customer or supplier account entry to and from a value map through one field table, read
 * leniently over a blank LedgerEntry so missing keys keep the struct's defaults.
 */
#include "data/ledger_entry.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kFields{
    field(u"id", &LedgerEntry::id),           field(u"ts", &LedgerEntry::ts),
    field(u"partyId", &LedgerEntry::partyId), field(u"partyName", &LedgerEntry::partyName),
    field(u"kind", &LedgerEntry::kind),       field(u"amount", &LedgerEntry::amount),
    field(u"ref", &LedgerEntry::ref),         field(u"note", &LedgerEntry::note),
};

}  // namespace

mireld::ValueMap LedgerEntry::toMap() const {
    return writeFields(*this, kFields);
}

LedgerEntry LedgerEntry::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kFields);
}

}  // namespace data
