// Reads a mesh from arbitrary bytes through the plain, byte-swapped and
// converting readers (the converting one against the class's own type tree
// and against an older layout's, which stored one array per channel),
// then does what loading and drawing do with it: bounds, bone checks, format
// conversion, the upload to a recording device, the draw buffers and the
// bone-weight buffers. Damaged sub-meshes, indices, compressed
// arrays or skins must give errors or empty draws, never a read or write
// outside the arrays.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshOldLayouts.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
bool StartMeshFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({{Mesh::kClassID, &Mesh::RegisterClass}});
}

void UseMesh(Mesh& mesh, RecordingGfxDevice& device)
{
    mesh.RecalculateBounds();
    mesh.BoneIndicesBelow(4);
    mesh.ConvertUnsupportedFormats();
    mesh.CreateMesh();
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, kVertexChannelsAll);
    for (int bones : {4, 2, 1})
        mesh.GetBoneWeightBuffer(bones);
    const SharedMeshData& data = mesh.GetSharedMeshData();
    for (size_t i = 0; i < data.m_SubMeshes.size(); ++i)
        mesh.RecalculateSubMeshBounds(i);
    device.calls.clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartMeshFuzzRuntime();
    (void)started;
    static const TypeTree* oldTree = []
    {
        StoredOldMesh layout;
        auto* tree = new TypeTree();
        BuildStoredTree(layout, 0, *tree);
        return tree;
    }();
    // A fresh device per input: the recorder keeps every buffer it made.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    FuzzBlocks blocks(data, size);
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh != nullptr)
    {
        const auto use = [&](Mesh& read) { UseMesh(read, device); };
        ReadObjectEveryWay(*mesh, blocks, size, 0, use);
        ReadObjectEveryWay(*mesh, blocks, size, 0, use, oldTree);
        DestroySingleObject(mesh);
    }
    SetGfxDevice(nullptr);
    return 0;
}
