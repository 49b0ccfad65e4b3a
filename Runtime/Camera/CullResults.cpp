/*
 * Manages the data that passes from culling to rendering: culling planes, visible index lists,
 * light records and the shared scene snapshot. The first request for that snapshot builds the
 * render nodes, copies the lights and schedules the jobs that sort lights per object. Ownership is
 * kept by hand: light records hold counted references and index lists are raw temporary job
 * memory. Destructors wait on the job fences before releasing what the jobs may still use.
 */
#include "Runtime/Camera/CullResults.h"

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <algorithm>

void CullingParameters::Init(bool orthographic, const LODParameters& lod, uint32_t mask, const Plane* planes,
                             int32_t planeCount)
{
    isOrthographic = orthographic;
    lodParameters = lod;
    // The LOD parameters carry their own flag, which must agree with the one above whatever the
    // caller's struct held.
    lodParameters.isOrthographic = orthographic;
    cullingMask = mask;
    SetPlanes(planes, planeCount);
    layerCull = kLayerCullNone;
}

void CullingParameters::SetPlanes(const Plane* planes, int32_t count)
{
    // Planes beyond the tenth are dropped, which keeps the copy inside the fixed array.
    count = std::clamp(count, 0, kMaxCullingPlanes);
    cullingPlaneCount = count;
    std::copy(planes, planes + count, cullingPlanes);
    optimizedPlaneCount = PrepareOptimizedPlanes(cullingPlanes, count, optimizedPlanes);
}

void AllocateIndexLists(const SceneNodeArray* sceneNodeArrays, IndexList* lists)
{
    for (int32_t i = 0; i < kVisibleListCount; ++i)
    {
        // Sized for the case where every node is visible. The old pointer is overwritten, so lists
        // in use must be freed first, as AllocateVisibleLists does.
        const uint32_t capacity = sceneNodeArrays[i].count;
        lists[i].indices =
            capacity != 0 ? static_cast<uint32_t*>(MallocWithLabel(capacity * sizeof(uint32_t), 16, kMemTempJobAlloc,
                                                                   kAllocateOptionNone, "", __LINE__))
                          : nullptr;
        lists[i].count = 0;
        lists[i].capacity = capacity;
    }
}

void FreeIndexLists(IndexList* lists)
{
    for (int32_t i = 0; i < kVisibleListCount; ++i)
    {
        if (lists[i].indices != nullptr)
            FreeWithLabel(lists[i].indices, kMemTempJobAlloc);
        // Zeroed so that a second call finds null and frees nothing.
        lists[i] = {};
    }
}

void AssignShadowCastingLights(dynamic_array<ActiveLight>& activeLights,
                               dynamic_array<ShadowCastingLight>& shadowCastingLights, int32_t first, int32_t last)
{
    for (int32_t i = first; i < last; ++i)
    {
        ActiveLight& light = activeLights[static_cast<size_t>(i)];
        if (light.isOnScreen && light.castsShadows && light.shadowType != 0)
        {
            // The size before the push is the index of the new record: with two records present,
            // light 5 gets slot 2 and the third record points back to 5. Numbering carries on from
            // existing records, so ranges can be assigned in separate calls.
            light.shadowMapSlot = static_cast<int32_t>(shadowCastingLights.size());
            shadowCastingLights.push_back({i, JobFence()});
        }
        else
        {
            light.shadowMapSlot = -1;
        }
    }
}

ActiveLights::ActiveLights() : lights(kMemTempJobAlloc), boundingSpheres(kMemTempJobAlloc) {}

ActiveLights::~ActiveLights()
{
    Clear();
}

void ActiveLights::Clear()
{
    for (const ActiveLight& light : lights)
        if (light.light != nullptr)
            light.light->ReleaseWithLabel(kMemRenderer);
    lights.clear();
    boundingSpheres.clear();
    hasMainLight = false;
    anyLightCastsShadows = false;
    numDirLights = numOnScreenSpotLights = numOnScreenPointLights = 0;
    numOffScreenSpotLights = numOffScreenPointLights = 0;
}

void ActiveLights::CopyFrom(const ActiveLights& other)
{
    // Without this check, Clear would release and empty the very lights about to be copied.
    if (&other == this)
        return;
    Clear();
    lights = other.lights;
    // Copying the array duplicates bare pointers, so each needs a reference of its own to balance
    // the release in Clear.
    for (const ActiveLight& light : lights)
        if (light.light != nullptr)
            light.light->AddRef();
    boundingSpheres = other.boundingSpheres;
    hasMainLight = other.hasMainLight;
    anyLightCastsShadows = other.anyLightCastsShadows;
    numDirLights = other.numDirLights;
    numOnScreenSpotLights = other.numOnScreenSpotLights;
    numOnScreenPointLights = other.numOnScreenPointLights;
    numOffScreenSpotLights = other.numOffScreenSpotLights;
    numOffScreenPointLights = other.numOffScreenPointLights;
}

CullResults::CullResults()
    : willRenderRenderers(kMemTempJobAlloc), shadowCastingLights(kMemTempJobAlloc), lodResults(kMemTempJobAlloc)
{
    for (dynamic_array<BaseRenderer*>& list : visibleRenderersByType)
        list.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // Jobs may still be using the lists and lights, so all fences are waited on before anything is
    // freed.
    SyncFence(cullingFence);
    SyncFence(lightsFence);
    for (ShadowCastingLight& light : shadowCastingLights)
        SyncFence(light.fence);
    SyncFence(sceneFence);
    SyncFence(splitFence);
    // Dropped by reference count, not deleted, since the snapshot can be shared and may outlive
    // these results.
    if (sharedRendererScene != nullptr)
        sharedRendererScene->ReleaseWithLabel(kMemTempJobAlloc);
    KavelDelete(shadowCulling, kMemTempJobAlloc);
    FreeIndexLists(visible.lists);
}

void CullResults::AllocateVisibleLists(const SceneNodeArray* sceneNodeArrays)
{
    FreeIndexLists(visible.lists);
    AllocateIndexLists(sceneNodeArrays, visible.lists);
}

SharedRendererScene& CullResults::GetOrCreateSharedRendererScene()
{
    if (sharedRendererScene != nullptr)
        return *sharedRendererScene;
    sharedRendererScene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
    BuildRenderNodes(*this, kRenderNodeAddExtraNodes | kRenderNodeTypeHookOption, sharedRendererScene->queue);
    // The snapshot takes its own light references, so it does not depend on how long activeLights
    // keeps its records.
    sharedRendererScene->lights.CopyFrom(activeLights);
    // Volumes are read only while the scene has light probes; the manager
    // says so for this frame.
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr();
    if (volumes != nullptr && volumes->IsSupported())
        sharedRendererScene->proxyVolumes = volumes->GetRecords();
    if (const ReflectionProbesData* probes = GetSceneReflectionProbesData())
        sharedRendererScene->reflectionProbes = *probes;
    // Scheduled last because the jobs take the snapshot's finished queue and lights. The scene is
    // returned without waiting for them.
    ScheduleObjectLightListJobs(renderingPath, sharedRendererScene->queue, sharedRendererScene->lights,
                                sharedRendererScene->objectLights, sharedRendererScene->objectLightsFence);
    return *sharedRendererScene;
}

SharedRendererScene::SharedRendererScene() : queue(kMemTempJobAlloc), proxyVolumes(kMemTempJobAlloc) {}

SharedRendererScene::~SharedRendererScene()
{
    // The members are destroyed after this body, so the jobs that fill objectLights must have
    // ended by then.
    SyncFence(objectLightsFence);
    SyncFence(fence);
}
