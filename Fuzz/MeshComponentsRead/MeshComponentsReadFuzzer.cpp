// Reads a mesh filter or a mesh renderer from arbitrary bytes through the
// plain, byte-swapped and converting readers, then wakes it as loading does
// and uses it as culling does: a renderer gets a mesh with two sub-meshes
// and computes its bounds from its stored sub-mesh remap. Damaged remaps and
// references must give usable bounds, never a read outside the sub-meshes.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/MeshComponentsRead/MeshComponentsFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

namespace
{
void WriteBack(Object& object)
{
    (void)WriteObject(object, kMeshComponentsFuzzFlags);
}

void UseFilter(MeshFilter& filter)
{
    filter.AwakeAfterLoad(2);
    WriteBack(filter);
}

void UseRenderer(MeshRenderer& renderer, Mesh& mesh)
{
    renderer.CheckConsistency();
    renderer.AwakeAfterLoad(2);
    renderer.SetSharedMesh(mesh.GetInstanceID());
    renderer.UpdateLocalBounds();
    volatile InstanceID batch = renderer.GetStaticBatchMeshID();
    (void)batch;
    renderer.GetWorldAABB();
    WriteBack(renderer);
    renderer.SetSharedMesh(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Mesh& mesh = StartMeshComponentsFuzzRuntime();
    if (size == 0)
        return 0;
    FuzzBlocks blocks(data + 1, size - 1);
    if ((data[0] & 1) == 0)
    {
        auto* filter =
            static_cast<MeshFilter*>(Object::Produce(MeshFilter::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (filter == nullptr)
            return 0;
        ReadObjectEveryWay(*filter, blocks, size - 1, kMeshComponentsFuzzFlags, UseFilter);
        DestroySingleObject(filter);
        return 0;
    }
    auto* renderer =
        static_cast<MeshRenderer*>(Object::Produce(MeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (renderer == nullptr)
        return 0;
    ReadObjectEveryWay(*renderer, blocks, size - 1, kMeshComponentsFuzzFlags,
                       [&](MeshRenderer& read) { UseRenderer(read, mesh); });
    DestroySingleObject(renderer);
    return 0;
}
