// Before a camera draws its particle renderers: one geometry job per
// renderer whose geometry is not already in this frame's buffer, in two
// schedules (mesh particles, then billboards with their shared quad
// indices), and the CPU fence the next particle frame waits on.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/ScratchArray.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleUpdateList.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Divided by the element size, this gives the element count passed to each ScratchArray below, so
// larger elements get fewer places.
constexpr size_t kParticleStackScratchBytes = 2000;

// Compares bits, not values: 0.0 and -0.0 count as different, which costs no more than a rebuild
// of the geometry.
bool SameParticleMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// The stride need not be a power of two, so this divides instead of masking: 100 aligned to 48
// gives 144. A zero stride, as when no mesh job has set one, returns the value unchanged.
uint32_t AlignToStride(uint32_t value, uint32_t stride)
{
    return stride == 0 ? value : (value + stride - 1) / stride * stride;
}

// Returns null when memory runs out, and callers then go on without the job. The cleared plan and
// hasStorage = false make the record valid for ReleaseParticleJob, and for the quad index path of
// ParticleGeometryJob, before anything else is filled in.
ParticleGeometryJobData* NewParticleJob()
{
    void* memory = MallocWithLabel(sizeof(ParticleGeometryJobData), 16, kMemTempJobAlloc,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    auto* job = new (memory) ParticleGeometryJobData();
    std::memset(&job->meshPlan, 0, sizeof(job->meshPlan));
    job->hasStorage = false;
    job->sorted = false;
    return job;
}

// Serves both a finished job and one given up during setup. hasStorage decides whether there are
// counted references to drop, so it must be true exactly when parts has been acquired. The arrays
// are freed before the record that points to them.
void ReleaseParticleJob(ParticleGeometryJobData* job)
{
    if (job->hasStorage)
    {
        for (int32_t j = 0; j < job->meshPlan.meshCount; ++j)
            if (SharedMeshData* data = job->meshPlan.meshes[j].data)
                data->ReleaseWithLabel(kMemVertexData);
        ReleaseParticleRenderParts(job->parts);
    }
    job->renderArrays.Free();
    job->~ParticleGeometryJobData();
    FreeWithLabel(job, kMemTempJobAlloc);
}

// The instruction carries the address of output and no separate pointer to the record.
// ParticleGeometryJob casts its argument straight to the record, so output has to stay the first
// member of ParticleGeometryJobData.
GeometryJobInstruction MakeParticleInstruction(uint32_t jobId, ParticleGeometryJobData* job, uint32_t stride,
                                               uint32_t vertices, uint32_t indices)
{
    GeometryJobInstruction instruction;
    instruction.jobId = jobId;
    instruction.output = &job->output;
    instruction.vertexStride = stride;
    instruction.vertexCount = vertices;
    instruction.indexCount = indices;
    return instruction;
}
} // namespace

// Unprojects the middle of the left and right edges of the pixel rectangle at the far distance and
// measures between them. A horizontal view angle of 90 degrees with a far distance of 1000 gives
// 2000.
float FarClipWorldWidth(const Camera& camera)
{
    const Rectf rect = camera.GetPixelRect();
    const float far = camera.GetFar();
    const float y = rect.y + rect.height * 0.5f;
    const Vector3f left = camera.ScreenToWorldPoint(Vector3f(rect.x, y, far));
    const Vector3f right = camera.ScreenToWorldPoint(Vector3f(rect.x + rect.width, y, far));
    return Magnitude(right - left);
}

// Takes one of three paths: mesh or billboard vertices for a job with storage, the shared quad
// indices for one without, or nothing when the needed range was not mapped. Each path ends in the
// release, so the record must not be used after the job has run.
void ParticleGeometryJob(void* jobData)
{
    auto* job = static_cast<ParticleGeometryJobData*>(jobData);
    const GeometryJobData& output = job->output;
    if (job->hasStorage && output.vertexData != nullptr)
    {
        ParticleSystemRenderer::PrepareGeometryConstants(*job);
        if (job->meshPlan.meshCount != 0)
            GenerateMeshParticles(job->settings, job->rendererSettings, job->meshPlan, *job->parts.storage,
                                  job->renderArrays, static_cast<uint8_t*>(output.vertexData), output.vertexSize,
                                  static_cast<uint16_t*>(output.indexData), output.indexSize / 2);
        else
        {
            // The quads of the particles that fit the mapped range.
            ParticleRenderArrays arrays = job->renderArrays;
            // Shortening the count on a shallow copy leaves the job's own arrays intact for Free.
            // A particle takes 4 x 52 = 208 bytes, so a range of 1000 bytes holds 4 particles.
            arrays.count = std::min<size_t>(arrays.count, output.vertexSize / (4 * kParticleVertexStride));
            GenerateBillboardVertices(job->settings, job->rendererSettings, *job->parts.storage, arrays,
                                      static_cast<ParticleVertex*>(output.vertexData));
        }
    }
    else if (!job->hasStorage && output.indexData != nullptr)
    {
        auto* indices = static_cast<uint16_t*>(output.indexData);
        // Two bytes per index and six indices per quad: 1200 bytes hold 100 quads.
        const uint32_t quads = output.indexSize / 2 / 6;
        for (uint32_t k = 0; k < quads; ++k)
        {
            // The list is capped at 16384 quads when it is requested, so the last quad starts at
            // 65532 and its highest vertex, 65535, still fits 16 bits.
            const auto first = uint16_t(4 * k);
            uint16_t* out = indices + 6 * k;
            out[0] = first;
            out[1] = uint16_t(first + 1);
            out[2] = uint16_t(first + 2);
            out[3] = first;
            out[4] = uint16_t(first + 2);
            out[5] = uint16_t(first + 3);
        }
    }
    ReleaseParticleJob(job);
}

// Works in three passes: collect a job for each renderer that needs new geometry, work out where
// the mesh ranges will lie, then schedule both lists and hand the resulting chunks to the
// renderers. Only the draw data is updated here; the vertices are written later by
// ParticleGeometryJob.
void PrepareParticleGeometry(BaseRenderer** renderers, int32_t count, Camera& camera, const void* worldToCamera)
{
    // A light's casters pass the light here: the camera's own call builds the geometry.
    if (IsInvokingShadowCasterCallbacks())
        return;
    // Comes before the test for an empty list, so the sync happens even when there is nothing to
    // draw.
    ParticleSystem::SyncJobs(false);
    GfxDevice* devicePointer = GetGfxDevice();
    if (count <= 0 || devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    DynamicVBO& vbo = device.GetDynamicVBO();
    const Matrix4x4f& view = *static_cast<const Matrix4x4f*>(worldToCamera);
    const Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
    const uint32_t cullingMask = camera.GetCullingMask();
    const float farWidth = FarClipWorldWidth(camera);
    ParticleUpdateList* list = GetParticleUpdateList();

    const auto n = static_cast<size_t>(count);
    // The extra place is for the shared quad index job, which belongs to no renderer.
    ScratchArray<GeometryJobInstruction, kParticleStackScratchBytes / sizeof(GeometryJobInstruction)> billboards(n + 1);
    ScratchArray<GeometryJobInstruction, kParticleStackScratchBytes / sizeof(GeometryJobInstruction)> meshes(n);
    ScratchArray<ParticleSystemRenderer*, kParticleStackScratchBytes / sizeof(void*)> billboardSlots(n);
    ScratchArray<ParticleSystemRenderer*, kParticleStackScratchBytes / sizeof(void*)> meshSlots(n);
    int32_t billboardCount = 0, meshCount = 0;
    HandleAllocator& jobIds = device.GetGeometryJobTable().GetJobIds();
    // Both ids are taken up front because each instruction stores its id as it is made. The
    // schedule lambda frees the id of a list that stays empty.
    const uint32_t billboardId = jobIds.Allocate();
    const uint32_t meshId = jobIds.Allocate();
    uint32_t billboardBytes = 0;
    size_t largest = 0;

    for (int32_t r = 0; r < count; ++r)
    {
        // The casts are unchecked, so the caller must pass nothing but particle system renderers.
        auto* renderer = static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(renderers[r]));
        ParticleDrawData& draw = renderer->GetDrawData();
        // Geometry is reused only if its chunk is still valid and it was built for the same
        // culling mask and both the same matrices. The renderer then keeps its earlier offsets,
        // plan and chunk.
        if (IsChunkHandleValid(vbo, draw.chunk) && draw.cullingMask == cullingMask &&
            SameParticleMatrix(draw.worldToCamera, view) && SameParticleMatrix(draw.worldToClip, worldToClip))
            continue;
        GameObject* gameObject = renderer->GetGameObjectPtr();
        auto* system = gameObject != nullptr ? static_cast<ParticleSystem*>(
                                                   gameObject->QueryComponentExactClassID(ParticleSystem::kClassID))
                                             : nullptr;
        // A missing game object or system counts as zero particles, so the zero test further down
        // also keeps the null system from being used.
        const size_t particles = system != nullptr ? system->GetParticleCount() : 0;
        draw.particleCount = static_cast<int32_t>(particles);
        draw.worldToCamera = view;
        draw.worldToClip = worldToClip;
        draw.cullingMask = cullingMask;
        // The empty handle stays in place on every continue below, so a renderer that gets no job
        // does not keep its old chunk. The schedule step sets the real one.
        draw.chunk = DynamicVBOChunkHandle();
        const bool meshMode = renderer->GetRenderMode() == kParticleMeshParticles;
        if (meshMode)
        {
            Mesh* first = renderer->GetUsedMesh(0);
            if (first == nullptr || first->GetSharedMeshData().GetVertexCount() == 0)
            {
                // Clears the counts of an earlier plan, which would otherwise outlive the mesh it
                // was made for.
                draw.meshPlan.meshCount = 0;
                draw.meshPlan.batchCount = 0;
                continue;
            }
        }
        if (particles == 0)
            continue;

        ParticleStorage& storage = system->GetStorage();
        // With a render thread a job of an earlier camera may still read (and
        // sort) these particles: they are changed only after it is done.
        if (storage.GetRefCount() > 1 && list != nullptr && list->pendingGpuFence != 0)
            device.WaitOnCPUFence(list->pendingGpuFence);

        ParticleGeometryJobData* job = NewParticleJob();
        if (job == nullptr)
            continue;
        // A failure here comes before the parts are acquired. hasStorage is still false, so the
        // release does not drop references that were never taken.
        if (!job->renderArrays.Allocate(particles, system->GetUVModule().enabled, storage.has3DSize))
        {
            ReleaseParticleJob(job);
            continue;
        }
        job->parts = system->AcquireRenderParts();
        job->hasStorage = true;
        renderer->PrepareFrame(*system, camera, view, storage, job->settings, farWidth);
        job->rendererSettings = renderer->GetSettingsCopy();

        if (meshMode)
        {
            job->settings.localSimulation = system->GetSettings().moveWithTransform;
            // The plan splits batches in the order the job writes: with several
            // meshes a sort changes which batch a particle lands in.
            if (renderer->GetSortMode() != kParticleSortUnsorted && renderer->GetUsedMesh(1) != nullptr)
            {
                const Matrix4x4f viewFromSimulation = view * job->settings.simulationToWorld;
                Matrix4x4f simulationFromView;
                // A view that cannot be inverted, for instance with a zero scale, falls back to
                // the identity so that the sort still gets a defined matrix.
                if (!viewFromSimulation.InvertGeneral(simulationFromView))
                    simulationFromView.SetIdentity();
                ParticleSystemRenderer::SortParticles(storage, renderer->GetSortMode(), viewFromSimulation,
                                                      simulationFromView);
                job->sorted = true;
            }
            renderer->PlanMeshBatches(storage, job->meshPlan);
            const ParticleMeshPlan& plan = job->meshPlan;
            // The whole job's request is read from the last batch, so the batch counts must be
            // running totals: batches ending at 65000 and 90000 vertices request 90000. The max
            // keeps the index at 0 for an empty plan.
            const int32_t last = std::max(plan.batchCount - 1, 0);
            meshes[size_t(meshCount)] =
                MakeParticleInstruction(meshId, job, plan.vertexStride, uint32_t(plan.batchVertexCount[last]),
                                        uint32_t(plan.batchIndexCount[last]));
            meshSlots[size_t(meshCount++)] = renderer;
            draw.simulationToWorld = job->settings.simulationToWorld;
            draw.meshPlan = plan;
        }
        else
        {
            billboards[size_t(billboardCount)] =
                MakeParticleInstruction(billboardId, job, kParticleVertexStride, uint32_t(4 * particles), 0);
            billboardSlots[size_t(billboardCount++)] = renderer;
            // Billboards share one stride, so their offsets can be summed right away: after a
            // system of 100 particles the next starts at byte 20800. Mesh offsets have to wait
            // until the strides of all mesh jobs are known.
            draw.vertexByteOffset = billboardBytes;
            draw.indexByteOffset = 0;
            billboardBytes += uint32_t(particles) * 4 * kParticleVertexStride;
            largest = std::max(largest, particles);
        }
    }

    // Mesh ranges lie where the device puts them: each start rounded up to
    // the common stride of the schedule.
    uint32_t commonStride = 0;
    // The common stride depends on every mesh job, so this loop must finish before the next one
    // sets the first offset.
    for (int32_t i = 0; i < meshCount; ++i)
        commonStride = CommonVertexStride(commonStride, meshes[size_t(i)].vertexStride);
    uint32_t meshBytes = 0, meshIndices = 0;
    for (int32_t i = 0; i < meshCount; ++i)
    {
        const GeometryJobInstruction& instruction = meshes[size_t(i)];
        ParticleDrawData& draw = meshSlots[size_t(i)]->GetDrawData();
        // With a common stride of 144 and a first job of 10 vertices at 48 bytes, the second job
        // starts at 576 and not at 480. A job without vertices does not move the offset.
        if (instruction.vertexStride != 0 && instruction.vertexCount != 0)
            meshBytes = AlignToStride(meshBytes, commonStride);
        draw.vertexByteOffset = meshBytes;
        draw.indexByteOffset = meshIndices * 2;
        meshBytes += instruction.vertexStride * instruction.vertexCount;
        meshIndices += instruction.indexCount;
    }

    // Taken before the index job is appended, because billboardSlots has no entry for that job.
    const int32_t billboardRenderers = billboardCount;
    const bool quads = GetGraphicsCaps().hasQuadPrimitives;
    // One list sized for the largest system serves the smaller ones too, as each uses just the
    // beginning of it. A largest system of 100 particles asks for 600 indices.
    if (largest != 0 && !quads)
    {
        // One index list for every billboard system, each quad group from 0.
        if (ParticleGeometryJobData* indices = NewParticleJob())
            billboards[size_t(billboardCount++)] = MakeParticleInstruction(
                billboardId, indices, 1, 0, uint32_t(6 * std::min<size_t>(largest, kMaxParticlesPerChunk)));
    }

    // One mapping for each list; every renderer of it draws from that chunk.
    bool scheduled = false;
    const auto schedule = [&](GeometryJobInstruction* jobs, int32_t jobCount, ParticleSystemRenderer** slots,
                              int32_t slotCount, uint32_t jobId, GfxPrimitiveType topology)
    {
        if (jobCount == 0)
        {
            jobIds.Free(jobId);
            return;
        }
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(&ParticleGeometryJob, jobs, jobCount, topology, &chunk);
        // Runs over the slots and not the jobs, which leaves out the shared index job.
        for (int32_t i = 0; i < slotCount; ++i)
            slots[i]->GetDrawData().chunk = chunk;
        device.EndGeometryJob(jobId);
        scheduled = true;
    };
    schedule(meshes.data(), meshCount, meshSlots.data(), meshCount, meshId, kPrimitiveTriangles);
    schedule(billboards.data(), billboardCount, billboardSlots.data(), billboardRenderers, billboardId,
             quads ? kPrimitiveQuads : kPrimitiveTriangles);
    // Without a new schedule the earlier fence stays the pending one.
    if (scheduled)
        ParticleSystem::SetPendingGpuFence(device.InsertCPUFence());
}
