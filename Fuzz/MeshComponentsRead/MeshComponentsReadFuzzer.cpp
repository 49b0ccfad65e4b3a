// Reads a mesh filter, a mesh renderer or a trail renderer from arbitrary
// bytes through the plain, byte-swapped and converting readers, then wakes it
// as loading does and uses it as culling does: a mesh renderer gets a mesh
// with two sub-meshes and computes its bounds from its stored sub-mesh
// remap; a trail records points, builds its strip and fills its node.
// Damaged remaps, references and trail settings must give usable bounds,
// never a read outside the sub-meshes or the trail's points.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/MeshComponentsRead/MeshComponentsFuzz.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

namespace
{
void WriteMeshComponentBack(Object& object)
{
    (void)WriteObject(object, kMeshComponentsFuzzFlags);
}

void UseFilter(MeshFilter& filter)
{
    filter.AwakeAfterLoad(2);
    WriteMeshComponentBack(filter);
}

void UseMeshRenderer(MeshRenderer& renderer, Mesh& mesh)
{
    renderer.CheckConsistency();
    renderer.AwakeAfterLoad(2);
    renderer.SetSharedMesh(mesh.GetInstanceID());
    renderer.UpdateLocalBounds();
    volatile InstanceID batch = renderer.GetStaticBatchMeshID();
    (void)batch;
    renderer.GetWorldAABB();
    WriteMeshComponentBack(renderer);
    renderer.SetSharedMesh(0);
}

void UseTrail(TrailRenderer& trail)
{
    trail.CheckConsistency();
    trail.AwakeAfterLoad(2);
    for (int frame = 0; frame < 3; ++frame)
    {
        trail.TransformChanged();
        trail.RefreshSceneRegistration();
    }
    trail.GetWorldAABB();
    Matrix4x4f view;
    view.SetIdentity();
    view.m_Data[14] = -10.0f;
    TrailRenderer* trails[] = {&trail};
    TrailRenderer::BuildGeometry(trails, 1, view, view, 1);
    RenderNodeQueue queue(kMemTempAlloc);
    {
        PerThreadPageAllocator scratch(queue.GetPageAllocator());
        queue.GetNodeArray().resize_uninitialized(1);
        if (trail.FillRenderNode(queue, {&trail, 0.0f, 0, &scratch}) == 0)
            queue.SetNodeCounts(1, 0);
    }
    queue.Cleanup();
    WriteMeshComponentBack(trail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Mesh& mesh = StartMeshComponentsFuzzRuntime();
    if (size == 0)
        return 0;
    FuzzBlocks blocks(data + 1, size - 1);
    if (data[0] % 3 == 2)
    {
        auto* trail = static_cast<TrailRenderer*>(
            Object::Produce(TrailRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (trail == nullptr)
            return 0;
        ReadObjectEveryWay(*trail, blocks, size - 1, kMeshComponentsFuzzFlags, UseTrail);
        DestroySingleObject(trail);
        return 0;
    }
    if (data[0] % 3 == 0)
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
                       [&](MeshRenderer& read) { UseMeshRenderer(read, mesh); });
    DestroySingleObject(renderer);
    return 0;
}
