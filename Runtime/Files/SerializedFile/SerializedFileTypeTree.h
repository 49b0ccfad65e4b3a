#pragma once

#include <cstdint>

class TypeTree;

// Reads one stored type tree from a serialized file's metadata, in the form
// of the file's format version: the blob form (versions 10 and 12 on) or the
// node form (before 10, and 11). cursor advances past the tree; end is the
// metadata block's end. Big-endian files set swap. False for a tree that is
// damaged or runs past the end; the tree then holds what was read so far.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, uint32_t version, bool swap);

// Node-form trees are refused beyond these limits.
constexpr uint32_t kMaxStoredTreeChildren = 5000;
constexpr int kMaxStoredTreeDepth = 50;
