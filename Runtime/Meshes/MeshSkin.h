#pragma once

// Per-vertex skinning data of a mesh.

#include "Runtime/Core/Math/VertexKernels.h" // BoneInfluence2, the two-bone record the skinning kernels read
#include "Runtime/Serialization/TransferMacros.h"

#include <cstddef>
#include <cstdint>

// Up to four bones moving one vertex and their weights.
struct BoneInfluence
{
    static const char* GetTypeString() { return "BoneInfluence"; }
    // Stored in memory order ("weight[0]" … "boneIndex[3]"), so skins are copied whole.
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    float weight[4] = {};
    int32_t boneIndex[4] = {};
};

// The first two influences renormalised, for two-bone skinning:
// weight' = weight / (w0 + w1) for the first two bones. A vertex whose first
// two weights sum to 0 follows its first bone alone: (1, 0).
void BuildTwoBoneWeights(const BoneInfluence* skin, size_t count, BoneInfluence2* out);
// The first bone of each vertex, for one-bone skinning.
void BuildOneBoneIndices(const BoneInfluence* skin, size_t count, int32_t* out);

constexpr int32_t kLargestBoneIndexUnknown = -1;
constexpr int32_t kLargestBoneIndexNegative = -2;
// The largest of all four indices of every influence (0 for none), or
// kLargestBoneIndexNegative when any index is negative.
int32_t FindLargestBoneIndex(const BoneInfluence* skin, size_t count);
