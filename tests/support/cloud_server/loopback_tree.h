#pragma once
// The loopback cloud's own tree: how the service stores what it is sent. Written apart from
// the client's mirror so that the two cannot share a misreading of the protocol.
//
// A stored tree holds text-keyed maps and scalars only: a written list is kept as a map keyed
// by its indices, and nulls and maps left empty are not kept. Null is the empty tree.
#include "mireld/value.h"

#include <QList>
#include <QStringList>

namespace cloudtest {

// What the service keeps of a written value.
mireld::Value stored(const mireld::Value& written);

// The node at the path; null when nothing is there.
mireld::Value nodeAt(const mireld::Value& tree, const QStringList& path);

// The tree after the writes, one after another: each node at its path replaced by the written
// value (removed when it is null or empty), empty maps above it dropped. A key already there
// keeps its place; a new one, or one removed and written again, goes last. Each map on the
// paths is taken apart and stored again once, however many of its keys are written, so a
// merge of thousands of keys into a map of 50,000 costs a pass over that map, not one per key.
mireld::Value withNodes(const mireld::Value& tree, const QList<QStringList>& paths,
                        const QList<mireld::Value>& written);

// How many levels of maps the value has (a scalar has none).
int depthOf(const mireld::Value& value);

}  // namespace cloudtest
