/*
 * Finds the lights that touch each render node and stores them per node, most important first, in
 * one shared array with offsets. ScheduleObjectLightListJobs prepares the job data on the calling
 * thread, range jobs then test their nodes against the lights into private arrays, and a final job
 * joins these and frees the data. The range jobs share no writable memory apart from separate
 * slices of the offsets, so they need no locks. Nodes, lights and output must outlive the returned
 * fence, and the output may be read once it has been waited for.
 */
#include "Runtime/Camera/ObjectLightLists.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr uint64_t kLightListPairsPerJob = 500;
// A guess for the first reservation, not a limit; the arrays grow when nodes touch more lights.
constexpr int32_t kLightListEntriesPerNode = 5;
constexpr float kDegreesToRadiansForLightLists = 3.14159265358979f / 180.0f;

// The private output of one range. Entries of its nodes lie one after another in node order, and
// offsets count from the start of this array until the jobs are joined.
struct LightListJob
{
    dynamic_array<ObjectLightEntry> entries{kMemTempJobAlloc};
    // Squared distance and squared range of the entries still to attenuate.
    dynamic_array<float> pendingSquares{kMemTempJobAlloc};
    int32_t* offsets = nullptr; // the range's slice of the shared offsets
};

// Everything the jobs share. It is filled before they are scheduled, and CombineObjectLightLists
// destroys it, so nothing may hold on to it after the fence.
struct LightListJobData
{
    int32_t renderingPath = 0;
    bool hasTetrahedralizedProbes = false;
    bool hasLightProbes = false;
    const RenderNodeQueue* nodes = nullptr;
    const ActiveLights* lights = nullptr;
    ObjectLightLists* output = nullptr;
    uint32_t nodeCount = 0;
    dynamic_array<uint32_t> needsLights{kMemTempJobAlloc}; // one bit per node
    // Per light, for spot lights: projection x flip x world-to-local.
    dynamic_array<Matrix4x4f> spotFrustums{kMemTempJobAlloc};
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    LightListJob jobs[kMaxJobRanges];
    dynamic_array<int32_t> offsets{kMemTempJobAlloc};
};

// True if at least one material slot has to be drawn forward: its queue is above 2500, or its
// active sub-shader is out of range or lacks the bit of the deferred path. Slots without a runtime
// shader do not count, so a node with no other slots gets no lights in the deferred paths.
bool LightListNodeDrawsForward(const RenderNode& node, int32_t renderingPath)
{
    const int32_t pathBit = renderingPath == 2 ? (1 << kRenderPathPrepass) : (1 << kRenderPathDeferred);
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
    {
        const SharedMaterialData* data = node.materials[slot].sharedMaterialData;
        const Shader* shader = data != nullptr ? data->shader : nullptr;
        const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        // A custom queue of 0 or more overrides the shader's own; a negative one means it is not
        // set.
        const int32_t custom = node.materials[slot].customRenderQueue;
        if ((custom >= 0 ? custom : runtime->m_Queue) > 2500)
            return true;
        const int32_t active = shader->GetActiveSubShaderIndex();
        if (active < 0 || active >= runtime->GetSubShaderCount() ||
            (runtime->GetSubShader(active).m_RenderPathMask & pathBit) == 0)
            return true;
    }
    return false;
}

// Builds the matrix from world space to the spot light's clip space, applied from right to left:
// into the light's space, z negated, then projected.
Matrix4x4f SpotLightFrustumMatrix(const LightData& light)
{
    // The projection takes the cotangent of half the cone angle; a spot angle of 90 degrees gives
    // 1.
    const float cotangent = 1.0f / std::tan(light.spotAngle * 0.5f * kDegreesToRadiansForLightLists);
    // The near plane follows the range but stays above zero: a range of 100 gives 0.001, and
    // ranges up to 10 give 0.0001.
    const float nearDistance = std::max(light.range * 0.00001f, 0.0001f);
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(cotangent, nearDistance, light.range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToLocal;
    light.worldMatrix.InvertAffine(worldToLocal);
    return projection * flip * worldToLocal;
}

bool SpotLightTouchesNode(const Matrix4x4f& spotFrustum, const ActiveLight& light, const RenderNode& node)
{
    // The cheap box test comes first and spares most of the matrix and plane work for distant
    // nodes.
    if (!IntersectAABBAABB(light.worldBounds, node.worldAABB))
        return false;
    FrustumPlane extracted[6];
    // Multiplying by the node's world matrix yields the cone's planes in the node's own space. The
    // local box can then be tested directly, which is tighter than the world box of a rotated
    // node.
    ExtractProjectionPlanes(spotFrustum * node.worldMatrix, extracted);
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(extracted[i].x, extracted[i].y, extracted[i].z, extracted[i].w);
    return IntersectAABBFrustumFull(node.localAABB, planes);
}

// Tests the world box first and, if that passes, the tighter local box under the node's transform.
bool PointLightTouchesNode(const ActiveLight& light, const RenderNode& node)
{
    const Vector4f sphere(light.worldPosition.x, light.worldPosition.y, light.worldPosition.z, light.range);
    return IntersectAABBSphere(node.worldAABB, sphere) &&
           IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, static_cast<int>(node.transformType),
                                          sphere);
}

// Multiplies the non-directional entries by their attenuation four at a time.
void AttenuatePendingLightEntries(ObjectLightEntry* entries, const uint32_t* pendingAt, const float* squares,
                                  int32_t count)
{
    // Each pending entry owns two floats in squares, the squared distance and then the squared
    // range. Six entries take two rounds, the second with n = 2; its unused lanes keep distance 0
    // and range 1, and their results are not read.
    for (int32_t i = 0; i < count; i += 4)
    {
        Vector4f distances(0, 0, 0, 0);
        Vector4f ranges(1, 1, 1, 1);
        const int32_t n = std::min(4, count - i);
        for (int32_t k = 0; k < n; ++k)
        {
            distances[k] = squares[2 * (i + k)];
            ranges[k] = squares[2 * (i + k) + 1];
        }
        const Vector4f attenuation = LightAttenuation4(distances, ranges);
        for (int32_t k = 0; k < n; ++k)
            entries[pendingAt[i + k]].importance *= attenuation[k];
    }
}

// Builds the lists of one range of nodes: collect the lights that touch a node, attenuate them
// together, add the render-mode bias, then sort.
void ObjectLightListRangeJob(void* userData, unsigned index)
{
    LightListJobData& data = *static_cast<LightListJobData*>(userData);
    LightListJob& job = data.jobs[index];
    const JobRange& range = data.ranges[index];
    const ActiveLights& lights = *data.lights;
    const ActiveLight* records = lights.lights.data();
    // Running ends of the five groups in the light array, which must be ordered as directional,
    // on-screen spot, on-screen point, off-screen spot and off-screen point. Counts of 1, 2, 3, 0
    // and 1 give ends 1, 3, 6, 6 and 7, so light 6 falls in group 4.
    const int32_t groupEnds[5] = {
        lights.numDirLights,
        lights.numDirLights + lights.numOnScreenSpotLights,
        lights.numDirLights + lights.numOnScreenSpotLights + lights.numOnScreenPointLights,
        lights.numDirLights + lights.numOnScreenSpotLights + lights.numOnScreenPointLights +
            lights.numOffScreenSpotLights,
        lights.numDirLights + lights.numOnScreenSpotLights + lights.numOnScreenPointLights +
            lights.numOffScreenSpotLights + lights.numOffScreenPointLights,
    };
    const bool deferred = data.renderingPath == 2 || data.renderingPath == 3;
    job.entries.reserve(range.count * kLightListEntriesPerNode);
    dynamic_array<uint32_t> pendingAt(kMemTempJobAlloc);
    for (uint64_t local = 0; local < range.count; ++local)
    {
        const uint32_t nodeIndex = static_cast<uint32_t>(range.start + local);
        const int32_t start = static_cast<int32_t>(job.entries.size());
        // Written before the first skip, since the offsets start uninitialized; a node without
        // lights then simply shares its start with the next one.
        job.offsets[local] = start;
        if ((data.needsLights[nodeIndex >> 5] & (1u << (nodeIndex & 31))) == 0)
            continue;
        const RenderNode& node = data.nodes->GetNode(nodeIndex);
        const bool bakedLit =
            node.lightmapIndex < kLightmapIndexLightmappedWithoutTexture ||
            (deferred && UsesLightProbes(node, data.hasTetrahedralizedProbes, data.hasLightProbes));
        const uint32_t layerBit = 1u << (node.layer & 31);
        const Vector3f center = node.worldAABB.m_Center;
        bool secondPass = false;
        pendingAt.resize_uninitialized(0);
        job.pendingSquares.resize_uninitialized(0);
        // The light index runs on across the groups, so each light is visited once and its group
        // tells which shape test applies.
        for (int32_t group = 0, i = 0; group < 5; ++group)
            for (; i < groupEnds[group]; ++i)
            {
                const ActiveLight& light = records[i];
                if (bakedLit && light.bakeState == kLightBakeMixed)
                    continue;
                if ((light.cullingMask & layerBit) == 0)
                    continue;
                const bool spot = group == 1 || group == 3;
                if (group > 0 && !(spot ? SpotLightTouchesNode(data.spotFrustums[i], light, node)
                                        : PointLightTouchesNode(light, node)))
                    continue;
                float importance = light.luminance;
                // Directional lights have no distance to weaken them; casting shadows raises them
                // sixteenfold, so a shadowed light of luminance 1 goes ahead of an unshadowed one
                // of 10.
                if (group == 0)
                    importance *= light.castsShadows ? 16.0f : 1.0f;
                else
                {
                    pendingAt.push_back(static_cast<uint32_t>(job.entries.size()));
                    job.pendingSquares.push_back(SqrMagnitude(center - light.worldPosition));
                    job.pendingSquares.push_back(light.range * light.range);
                }
                job.entries.push_back({static_cast<uint32_t>(i), importance});
                secondPass |= group >= 3;
            }
        // Taken after the loop, because adding entries can move the array.
        ObjectLightEntry* added = job.entries.data() + start;
        const int32_t count = static_cast<int32_t>(job.entries.size()) - start;
        if (count == 0)
            continue;
        // The pending indices count from the start of the whole range's array, so that is what is
        // passed here, not this node's part.
        AttenuatePendingLightEntries(job.entries.data(), pendingAt.data(), job.pendingSquares.data(),
                                     static_cast<int32_t>(pendingAt.size()));
        // Added after the attenuation, so that distance does not scale the bias.
        for (int32_t k = 0; k < count; ++k)
            added[k].importance += GetRenderModeImportanceBias(records[added[k].lightIndex].renderMode);
        // Sorts by falling importance, the order BuildObjectLightBlock needs to fill its slots and
        // compute its fades. Lights of equal importance may come out in either order.
        std::sort(added, added + count,
                  [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.importance > b.importance; });
        // The mark shares the integer with the offset, which must therefore stay within
        // kObjectLightOffsetMask.
        if (secondPass)
            job.offsets[local] |= kObjectLightFilterMark;
    }
}

// Runs after all range jobs. It appends their arrays in range order and shifts their offsets to
// match, so the nodes' parts of the output follow one another in node order.
void CombineObjectLightLists(void* userData)
{
    LightListJobData* data = static_cast<LightListJobData*>(userData);
    ObjectLightLists& output = *data->output;
    size_t total = 0;
    for (int32_t j = 0; j < data->rangeCount; ++j)
        total += data->jobs[j].entries.size();
    output.entries.resize_uninitialized(0);
    output.entries.reserve(total);
    output.offsets.resize_uninitialized(data->nodeCount + 1);
    for (int32_t j = 0; j < data->rangeCount; ++j)
    {
        const LightListJob& job = data->jobs[j];
        const int32_t base = static_cast<int32_t>(output.entries.size());
        const JobRange& range = data->ranges[j];
        for (uint64_t local = 0; local < range.count; ++local)
        {
            const int32_t offset = job.offsets[local];
            // The mark is taken off before the addition and put back after it. If earlier ranges
            // hold 7 entries, a local offset of 3 becomes 10.
            output.offsets[range.start + local] = ((offset & kObjectLightOffsetMask) + base) |
                                                  (offset & kObjectLightFilterMark);
        }
        const size_t at = output.entries.size();
        output.entries.resize_uninitialized(at + job.entries.size());
        std::copy(job.entries.begin(), job.entries.end(), output.entries.begin() + at);
    }
    // One offset more than there are nodes, to close the last node's part.
    output.offsets[data->nodeCount] = static_cast<int32_t>(output.entries.size());
    // The data was built by placement new in raw memory, so the destructor has to be called by
    // hand, which frees its arrays, before the memory itself.
    data->~LightListJobData();
    KAVEL_FREE(kMemTempJobAlloc, data);
}
} // namespace

// Chooses the fewest nodes a range may hold so that it covers roughly 500 node-light pairs. 1000
// nodes and 10 lights make 10000 pairs, 20 jobs and at least 50 nodes each; 3 nodes and 1000
// lights make 6 jobs, and 3 / 6 is raised from 0 to 1.
int32_t SplitObjectLightListRanges(uint32_t nodeCount, uint32_t lightCount, JobRange* ranges)
{
    // Widened before multiplying, as the product of two 32-bit counts can overflow.
    const uint64_t pairs = uint64_t(nodeCount) * lightCount;
    const uint64_t jobs = (pairs + kLightListPairsPerJob - 1) / kLightListPairsPerJob;
    const uint64_t minimum = jobs == 0 ? 1 : std::max<uint64_t>(1, nodeCount / jobs);
    return SplitIntoJobRanges(ranges, nodeCount, minimum);
}

void ScheduleObjectLightListJobs(int32_t renderingPath, const RenderNodeQueue& nodes, const ActiveLights& lights,
                                 ObjectLightLists& output, JobFence& fence)
{
    // Cleared before the early return, so an empty scene leaves empty lists rather than the
    // previous ones; the fence is then left as it was.
    output.entries.resize_uninitialized(0);
    output.offsets.resize_uninitialized(0);
    const uint32_t nodeCount = nodes.GetNodeCount();
    const uint32_t lightCount = static_cast<uint32_t>(lights.lights.size());
    if (nodeCount == 0 || lightCount == 0)
        return;
    void* memory = KAVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LightListJobData), alignof(LightListJobData));
    LightListJobData* data = new (memory) LightListJobData();
    data->renderingPath = renderingPath;
    const LightingSceneSource& scene = GetLightingSceneSource();
    data->hasLightProbes = scene.HasLightProbes();
    data->hasTetrahedralizedProbes = scene.SecondLightProbeConditionHolds();
    data->nodes = &nodes;
    data->lights = &lights;
    data->output = &output;
    data->nodeCount = nodeCount;

    // One word per 32 nodes, rounded up: 33 nodes take two words, and node 32 is bit 0 of the
    // second.
    data->needsLights.resize_initialized((nodeCount + 31) / 32, 0u);
    const bool deferred = renderingPath == 2 || renderingPath == 3;
    // Outside the deferred paths all nodes need lights; in them, just those with something to draw
    // forward.
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (!deferred || LightListNodeDrawsForward(nodes.GetNode(i), renderingPath))
            data->needsLights[i >> 5] |= 1u << (i & 31);

    // Indexed by light rather than by spot, so a job can use the light's own index. The other
    // lights get an identity matrix to leave no element uninitialized.
    data->spotFrustums.resize_uninitialized(lightCount);
    for (uint32_t i = 0; i < lightCount; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (light.light != nullptr && light.lightType == kLightSpot)
            data->spotFrustums[i] = SpotLightFrustumMatrix(*light.light);
        else
            data->spotFrustums[i].SetIdentity();
    }

    data->rangeCount = SplitObjectLightListRanges(nodeCount, lightCount, data->ranges);
    data->offsets.resize_uninitialized(nodeCount);
    // The offsets have their final size by now, so these pointers stay valid.
    for (int32_t j = 0; j < data->rangeCount; ++j)
        data->jobs[j].offsets = data->offsets.data() + data->ranges[j].start;

    // Copied because the call receives fence as its result as well; the jobs must wait for what it
    // held on entry.
    const JobFence dependency = fence;
    ScheduleJobForEachDepends(fence, &ObjectLightListRangeJob, data, data->rangeCount, &CombineObjectLightLists,
                              dependency, 0);
}
