#pragma once

// Skeletons for the binding tests, built from node paths below the root.

#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace animation_test
{

inline uint32_t ZlibNameHash(const std::string& text)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Node 0 is the root; every other node is a path such as "Hips/Spine" whose
// parent is listed before it. nameIDs holds each node's own name hash.
struct TestSkeleton
{
    explicit TestSkeleton(const std::vector<std::string>& paths, const std::string& rootName = "Root")
        : allocator(kMemAnimation)
    {
        std::vector<kinetra::SkeletonNode> nodes;
        std::vector<uint32_t> ids;
        nodes.push_back({-1, -1});
        ids.push_back(0);
        nameIDs.push_back(ZlibNameHash(rootName));
        for (const std::string& path : paths)
        {
            const size_t slash = path.rfind('/');
            int32_t parent = 0;
            if (slash != std::string::npos)
                for (size_t i = 0; i < paths.size(); ++i)
                    if (paths[i] == path.substr(0, slash))
                        parent = static_cast<int32_t>(i + 1);
            nodes.push_back({parent, -1});
            ids.push_back(ZlibNameHash(path));
            nameIDs.push_back(ZlibNameHash(slash == std::string::npos ? path : path.substr(slash + 1)));
        }
        skeleton = kinetra_test::NewBuiltRecord<kinetra::Skeleton>(allocator);
        skeleton->m_NodeCount = static_cast<uint32_t>(nodes.size());
        kinetra::SkeletonNode* nodeArray = static_cast<kinetra::SkeletonNode*>(
            allocator.Allocate(sizeof(kinetra::SkeletonNode) * nodes.size(), 4));
        std::memcpy(nodeArray, nodes.data(), sizeof(kinetra::SkeletonNode) * nodes.size());
        skeleton->m_Node.Set(nodeArray);
        uint32_t* idArray = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * ids.size(), 4));
        std::memcpy(idArray, ids.data(), sizeof(uint32_t) * ids.size());
        skeleton->m_ID.Set(idArray);
    }

    kinetra::memory::ChainedAllocator allocator;
    kinetra::Skeleton* skeleton = nullptr;
    std::vector<uint32_t> nameIDs;
};

} // namespace animation_test
