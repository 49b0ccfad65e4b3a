/*
 * Builds the inputs of the binding tests in memory: name hashes, skeletons, single curve bindings
 * and whole clips. A test describes its curves with TransformCurve and FieldCurve, hands them to
 * MakeClip, and passes the fixture's counting allocator to the code under test. TearDown then
 * checks that this allocator has nothing left, so a test must destroy each set it built.
 */
#pragma once

// Clips, curve bindings and skeletons for the binding tests.

#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Tests/ClipTestSupport.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace animation_test
{

// Hashes with zlib rather than the runtime's own CRC, so tests can hold one against the other.
// Empty text gives 0.
inline uint32_t ZlibNameHash(const std::string& text)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Node 0 is the root; every other node is a path such as "Hips/Spine" whose
// parent is listed before it. nameIDs holds each node's own name hash.
struct TestSkeleton
{
    // Fills three parallel lists in which paths[i] becomes node i + 1, then copies nodes and IDs
    // into the allocator, because the local vectors end with the constructor.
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
            // Without a slash the parent stays node 0, and so it does when the parent path is not
            // listed. For {"Hips", "Hips/Spine"} the second path finds "Hips" at 0 and gets parent
            // 1.
            int32_t parent = 0;
            if (slash != std::string::npos)
                for (size_t i = 0; i < paths.size(); ++i)
                    if (paths[i] == path.substr(0, slash))
                        parent = static_cast<int32_t>(i + 1);
            nodes.push_back({parent, -1});
            ids.push_back(ZlibNameHash(path));
            // The skeleton's ID hashes the whole path "Hips/Spine", while the name ID hashes just
            // "Spine".
            nameIDs.push_back(ZlibNameHash(slash == std::string::npos ? path : path.substr(slash + 1)));
        }
        skeleton = kinetra_test::NewBuiltRecord<kinetra::Skeleton>(allocator);
        skeleton->m_NodeCount = static_cast<uint32_t>(nodes.size());
        kinetra::SkeletonNode* nodeArray =
            static_cast<kinetra::SkeletonNode*>(allocator.Allocate(sizeof(kinetra::SkeletonNode) * nodes.size(), 4));
        std::memcpy(nodeArray, nodes.data(), sizeof(kinetra::SkeletonNode) * nodes.size());
        skeleton->m_Node.Set(nodeArray);
        uint32_t* idArray = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * ids.size(), 4));
        std::memcpy(idArray, ids.data(), sizeof(uint32_t) * ids.size());
        skeleton->m_ID.Set(idArray);
    }

    // Owns the memory of the skeleton record and its two arrays, so the skeleton pointer must not
    // be used after this struct is gone.
    kinetra::memory::ChainedAllocator allocator;
    kinetra::Skeleton* skeleton = nullptr;
    std::vector<uint32_t> nameIDs;
};

// The tests use attribute 1 for position, 2 for quaternion, 3 for scale and 4 for Euler angles.
// For Euler curves customType carries the rotation order plus 10.
inline GenericBinding TransformCurve(uint32_t path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.classID = 4;
    b.customType = customType;
    return b;
}

inline GenericBinding FieldCurve(uint16_t classID, uint32_t path, uint32_t attribute, bool objectReference = false,
                                 uint8_t customType = 0, int32_t script = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.classID = classID;
    b.customType = customType;
    b.isPPtrCurve = objectReference ? 1 : 0;
    b.script = script;
    return b;
}

// Clips built in memory; every record given back by the end of the test.
class BindingTest : public ClipTest
{
protected:
    // A clip whose first animatedComponents curves are dense and whose
    // remaining curves take the constants, bound as bindings says.
    AnimationClip* MakeClip(const std::vector<GenericBinding>& bindings, uint32_t animatedComponents,
                            const std::vector<float>& constants = {},
                            const std::vector<std::pair<int32_t, int32_t>>& indexArray = {})
    {
        AnimationClip* clip = NewClip();
        kinetra_test::ClipSpec spec;
        // One frame needs one sample for each dense curve. The constants continue the numbering,
        // so with 3 dense curves the first constant is curve 3.
        spec.denseFrameCount = 1;
        spec.denseCurveCount = animatedComponents;
        spec.denseSampleRate = 30;
        spec.denseSamples.assign(animatedComponents, 0.0f);
        spec.constants = constants;
        spec.indexArray = indexArray;
        // The clip data goes into the clip's own allocator and so does not show up in the count
        // that TearDown checks.
        clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
        clip->m_MuscleClipSize = 1;
        for (const GenericBinding& b : bindings)
            clip->m_ClipBindingConstant.genericBindings.push_back(b);
        return clip;
    }

    void TearDown() override
    {
        // Fails when a test forgets DestroyClipSetBindings or when that call leaves a block
        // behind.
        EXPECT_EQ(allocator.live, 0);
        ClipTest::TearDown();
    }

    kinetra_test::CountingAllocator allocator;
};

} // namespace animation_test
