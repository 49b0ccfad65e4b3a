// Reads a particle system renderer from arbitrary bytes through the plain,
// byte-swapped and converting readers, then wakes it as loading does: its
// stored meshes resolve (the one mesh there is, or nothing), its mesh
// batches are planned over a few particles and its render node is filled.
// Damaged sizes, modes and references must give clamped settings and a plan
// within its eight batches, never a read outside a mesh's data.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/ParticleRendererRead/ParticleRendererFuzz.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

namespace
{
ParticleStorage& ParticleRendererFuzzParticles()
{
    static ParticleStorage storage;
    if (storage.GetParticleCount() == 0)
    {
        storage.Resize(40);
        for (size_t i = 0; i < 40; ++i)
            storage.randomSeed[i] = uint32_t(i * 7919u);
    }
    return storage;
}

void UseParticleRenderer(ParticleSystemRenderer& renderer)
{
    renderer.CheckConsistency();
    renderer.AwakeAfterLoad(2);
    ParticleMeshPlan plan;
    renderer.PlanMeshBatches(ParticleRendererFuzzParticles(), plan);
    for (int32_t j = 0; j < plan.meshCount; ++j)
        plan.meshes[j].data->ReleaseWithLabel(kMemVertexData);
    renderer.GetLocalBounds();
    RenderNodeQueue queue(kMemTempAlloc);
    {
        PerThreadPageAllocator scratch(queue.GetPageAllocator());
        queue.GetNodeArray().resize_uninitialized(1);
        if (renderer.FillRenderNode(queue, {&renderer, 0.0f, 0, &scratch}) == 0)
            queue.SetNodeCounts(1, 0);
    }
    queue.Cleanup();
    (void)WriteObject(renderer, kParticleRendererFuzzFlags);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Mesh& mesh = StartParticleRendererFuzzRuntime();
    (void)mesh;
    FuzzBlocks blocks(data, size);
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        Object::Produce(ParticleSystemRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (renderer == nullptr)
        return 0;
    ReadObjectEveryWay(*renderer, blocks, size, kParticleRendererFuzzFlags, UseParticleRenderer);
    DestroySingleObject(renderer);
    return 0;
}
