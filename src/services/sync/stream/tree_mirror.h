#pragma once
// The copy-on-write edits of a mirrored cloud tree, as the event stream applies them.
//
// A clean tree holds only text-keyed maps and scalars: no lists (they become maps keyed by
// their indices), no nulls, no empty maps. Both functions take a clean tree, never change it,
// and answer a clean tree that shares every map off the edited path with the old one, so an
// event costs the length of its path, not the size of the tree. Null is the empty tree.
#include "mireld/value.h"

#include <QString>

namespace cloud {

// The value with its lists turned into maps and its nulls and empty maps dropped; null when
// nothing is left.
mireld::Value cleanValue(const mireld::Value& value);

// The tree with the (cleaned) value put at the slash path; a null or empty value removes the
// node, and maps left empty above it go too. "/" (or no segment) replaces the whole tree.
mireld::Value applyPut(const mireld::Value& tree, const QString& path, const mireld::Value& value);

// Each entry of the map value put at path + "/" + its key, in order; a value that is not a
// map leaves the tree as it is.
mireld::Value applyPatch(const mireld::Value& tree, const QString& path, const mireld::Value& value);

}  // namespace cloud
