#pragma once

// Which transform of an Animator's hierarchy carries its avatar's skeleton:
// the one below which the most skeleton nodes are found by name.

#include "Runtime/Animation/Kinetra/Skeleton.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Transform;

// The running CRC state of a path extended by name: "/" first unless the
// path is empty (the initial state). The path's hash is the complement.
uint32_t AppendPathHash(uint32_t state, const char* name);

// The best candidate among root and its descendants, or null. nameIDs holds
// one name hash per node. candidatesScored, when given, receives how many
// candidates were scored before the search stopped.
Transform* FindAvatarRoot(const kinetra::Skeleton& skeleton, const uint32_t* nameIDs, Transform& root,
                          bool hasTransformHierarchy, size_t* candidatesScored = nullptr);
int32_t CountSkeletonMatchesBelow(Transform& transform, const kinetra::Skeleton& skeleton, int32_t parentNode,
                                  uint32_t parentState);
int32_t CountSkeletonNameMatchesInChildren(Transform& transform, uint32_t nodeCount, const uint32_t* nameIDs);
Transform* FindChildByPathHash(Transform& transform, uint32_t parentState, uint32_t nodeID, uint32_t& childState,
                               int32_t startIndex);
// Appends transform, then each child's subtree in child order.
void CollectHierarchy(Transform& transform, std::vector<Transform*>& list);
