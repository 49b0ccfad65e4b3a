/*
 * Searches a transform hierarchy for the transform that best stands in for a skeleton's root.
 * FindAvatarRoot lists the candidates depth first, then scores them either by following the
 * skeleton's nodes down hashed paths or by comparing the names of direct children. Paths are
 * hashed one name at a time, so an unfinished CRC state travels down the recursion and is finished
 * only to compare it with a node id.
 */
#include "Runtime/Animation/AvatarRootSearch.h"

#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>

namespace
{

const char* AvatarSearchName(const Transform& transform)
{
    const char* name = transform.GetGameObject().GetName();
    return name != nullptr ? name : "";
}

} // namespace

uint32_t AppendPathHash(uint32_t state, const char* name)
{
    if (state != CrcBegin())
        state = CrcUpdate(state, "/", 1);
    return name != nullptr ? CrcUpdate(state, name, std::strlen(name)) : state;
}

void CollectHierarchy(Transform& transform, std::vector<Transform*>& list)
{
    list.push_back(&transform);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(transform.GetChild(i), list);
}

Transform* FindChildByPathHash(Transform& transform, uint32_t parentState, uint32_t nodeID, uint32_t& childState,
                               int32_t startIndex)
{
    const int32_t count = transform.GetChildrenCount();
    for (int32_t k = 0; k < count; ++k)
    {
        // Wraps round from startIndex, so siblings in node order match at the first try: with 4
        // children and startIndex 3 the order is 3, 0, 1, 2. Without children the loop, and so the
        // modulo, never runs.
        Transform& child = transform.GetChild((startIndex + k) % count);
        const uint32_t state = AppendPathHash(parentState, AvatarSearchName(child));
        if (CrcFinish(state) == nodeID)
        {
            childState = state;
            return &child;
        }
    }
    return nullptr;
}

int32_t CountSkeletonMatchesBelow(Transform& transform, const kinetra::Skeleton& skeleton, int32_t parentNode,
                                  uint32_t parentState)
{
    const kinetra::SkeletonNode* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    int32_t found = 0;
    int32_t total = 0;
    // Starting at the parent's index relies on nodes being stored after their parent.
    for (uint32_t j = parentNode < 0 ? 0 : static_cast<uint32_t>(parentNode); j < skeleton.m_NodeCount; ++j)
    {
        if (nodes[j].m_ParentId != parentNode)
            continue;
        uint32_t childState = 0;
        Transform* child = FindChildByPathHash(transform, parentState, ids[j], childState, found);
        if (child == nullptr)
            continue;
        total += 1 + CountSkeletonMatchesBelow(*child, skeleton, static_cast<int32_t>(j), childState);
        ++found;
    }
    return total;
}

int32_t CountSkeletonNameMatchesInChildren(Transform& transform, uint32_t nodeCount, const uint32_t* nameIDs)
{
    int32_t matches = 0;
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const char* name = AvatarSearchName(transform.GetChild(i));
        const uint32_t hash = CrcFinish(CrcUpdate(CrcBegin(), name, std::strlen(name)));
        // A hash listed for two nodes counts twice.
        for (uint32_t n = 0; n < nodeCount; ++n)
            matches += nameIDs[n] == hash ? 1 : 0;
    }
    return matches;
}

Transform* FindAvatarRoot(const kinetra::Skeleton& skeleton, const uint32_t* nameIDs, Transform& root,
                          bool hasTransformHierarchy, size_t* candidatesScored)
{
    std::vector<Transform*> candidates;
    candidates.reserve(2 * static_cast<size_t>(skeleton.m_NodeCount));
    CollectHierarchy(root, candidates);
    const int64_t count = static_cast<int64_t>(candidates.size());
    Transform* best = nullptr;
    int64_t bestScore = 0;
    size_t scored = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        Transform& candidate = *candidates[static_cast<size_t>(i)];
        // The candidate takes the place of node 0, so its own name is never compared and paths
        // start below it.
        const int64_t score = hasTransformHierarchy
                                  ? CountSkeletonMatchesBelow(candidate, skeleton, 0, CrcBegin())
                                  : CountSkeletonNameMatchesInChildren(candidate, skeleton.m_NodeCount, nameIDs);
        ++scored;
        // Ties keep the earlier candidate, and a best score of 0 returns null.
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
        // In depth-first order the next candidate has at most count - i - 2 transforms below it.
        // With 10 candidates and i = 3, a best score of 6 ends the search.
        if (bestScore >= count - i - 1)
            break;
    }
    if (candidatesScored != nullptr)
        *candidatesScored = scored;
    return best;
}
