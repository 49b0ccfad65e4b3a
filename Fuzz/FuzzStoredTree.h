#pragma once

// The stored type tree at the front of an input, in the blob form of a
// serialized file of the given version (little-endian), for a converting read.

#include "Runtime/Files/SerializedFile/SerializedFileTypeTree.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>

// The tree, with cursor moved past it; null, with cursor unchanged, when the
// input starts with no usable tree.
inline const TypeTree* ReadFuzzStoredTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, uint32_t version)
{
    const uint8_t* start = cursor;
    if (ReadTypeTree(tree, cursor, end, version, false) && tree.GetNodeCount() != 0)
        return &tree;
    cursor = start;
    return nullptr;
}
