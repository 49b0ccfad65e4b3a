/*
 * Turns four-influence skin records into the smaller layouts of two-bone and one-bone skinning,
 * and scans a skin for its largest bone index. Each function is a single independent pass that
 * keeps no state. The two builders write exactly count records, so the output must have room for
 * that many.
 */
#include "Runtime/Meshes/MeshSkin.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>

template <class TransferFunction> void BoneInfluence::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}

KAVEL_INSTANTIATE_TRANSFER(BoneInfluence)

void BuildTwoBoneWeights(const BoneInfluence* skin, size_t count, BoneInfluence2* out)
{
    for (size_t v = 0; v < count; ++v)
    {
        const BoneInfluence& in = skin[v];
        const float sum = in.weight[0] + in.weight[1];
        // Keeps the division below from dividing by zero. Weights 0.3 and 0.1 give a scale of 2.5
        // and become 0.75 and 0.25.
        if (sum == 0.0f)
        {
            out[v].weight[0] = 1.0f;
            out[v].weight[1] = 0.0f;
        }
        else
        {
            const float scale = 1.0f / sum;
            out[v].weight[0] = in.weight[0] * scale;
            out[v].weight[1] = in.weight[1] * scale;
        }
        out[v].boneIndex[0] = in.boneIndex[0];
        out[v].boneIndex[1] = in.boneIndex[1];
    }
}

void BuildOneBoneIndices(const BoneInfluence* skin, size_t count, int32_t* out)
{
    for (size_t v = 0; v < count; ++v)
        out[v] = skin[v].boneIndex[0];
}

int32_t FindLargestBoneIndex(const BoneInfluence* skin, size_t count)
{
    int32_t largest = 0;
    for (size_t v = 0; v < count; ++v)
        for (int32_t index : skin[v].boneIndex)
        {
            // One negative index settles the result, so the scan stops here.
            if (index < 0)
                return kLargestBoneIndexNegative;
            largest = std::max(largest, index);
        }
    return largest;
}
