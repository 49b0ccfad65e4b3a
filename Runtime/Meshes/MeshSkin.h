#pragma once

// Per-vertex skinning data of a mesh.

#include "Runtime/Serialization/TransferMacros.h"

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
