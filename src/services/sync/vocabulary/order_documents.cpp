/*
 * Converts each order document to and from the value map stored as an order's arguments, keyed by
 * the OrderArg names. fromMap reads leniently through asStr: a missing or oddly typed field gives
 * an empty text or false rather than an error. toMap followed by fromMap gives back the same
 * document.
 */
#include "services/sync/vocabulary/order_documents.h"

#include "services/sync/vocabulary/lenient_value.h"

namespace cloud {

using mireld::Value;
using mireld::ValueMap;

namespace {

// The OrderArg names are Latin-1 constants, while the map's keys are QStrings.
QString argKey(const char* name) { return QString::fromLatin1(name); }

}  // namespace

ValueMap MessageOrderDoc::toMap() const { return ValueMap{{argKey(OrderArg::text), text}}; }
MessageOrderDoc MessageOrderDoc::fromMap(const ValueMap& map) {
    return MessageOrderDoc{asStr(map.value(argKey(OrderArg::text)))};
}

ValueMap CloseShiftOrderDoc::toMap() const { return ValueMap{{argKey(OrderArg::mode), mode}}; }
CloseShiftOrderDoc CloseShiftOrderDoc::fromMap(const ValueMap& map) {
    return CloseShiftOrderDoc{asStr(map.value(argKey(OrderArg::mode)))};
}

ValueMap SetActiveOrderDoc::toMap() const {
    return ValueMap{{argKey(OrderArg::productId), productId}, {argKey(OrderArg::active), active}};
}
SetActiveOrderDoc SetActiveOrderDoc::fromMap(const ValueMap& map) {
    // Only a value equal to Value(true) reads as active; anything else gives false.
    return SetActiveOrderDoc{asStr(map.value(argKey(OrderArg::productId))), map.value(argKey(OrderArg::active)) == Value(true)};
}

ValueMap VoidOrderDoc::toMap() const {
    ValueMap out{{argKey(OrderArg::no), no}};
    // The reason key is written only when a reason was given, so a reader can tell a missing
    // reason from an empty one.
    if (reason) out.insert(argKey(OrderArg::reason), *reason);
    return out;
}
VoidOrderDoc VoidOrderDoc::fromMap(const ValueMap& map) {
    VoidOrderDoc doc{asStr(map.value(argKey(OrderArg::no))), std::nullopt};
    // The key's presence, not its value, decides: a key holding null reads as an empty reason, not
    // as nullopt.
    if (map.contains(argKey(OrderArg::reason))) doc.reason = asStr(map.value(argKey(OrderArg::reason)));
    return doc;
}

}  // namespace cloud
