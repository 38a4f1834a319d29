#pragma once
// The loopback cloud's own tree: how the service stores what it is sent. Written apart from
// the client's mirror so that the two cannot share a misreading of the protocol.
//
// A stored tree holds text-keyed maps and scalars only: a written list is kept as a map keyed
// by its indices, and nulls and maps left empty are not kept. Null is the empty tree.
#include "mireld/value.h"

#include <QStringList>

namespace cloudtest {

// What the service keeps of a written value.
mireld::Value stored(const mireld::Value& written);

// The node at the path; null when nothing is there.
mireld::Value nodeAt(const mireld::Value& tree, const QStringList& path);

// The tree with the node at the path replaced by the written value (removed when it is null
// or empty), empty maps above it dropped.
mireld::Value withNode(const mireld::Value& tree, const QStringList& path, const mireld::Value& written);

// How many levels of maps the value has (a scalar has none).
int depthOf(const mireld::Value& value);

}  // namespace cloudtest
