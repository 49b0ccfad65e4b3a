#include "Runtime/Meshes/MeshSkin.h"

#include "Runtime/Serialization/TransferFunctions.h"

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
