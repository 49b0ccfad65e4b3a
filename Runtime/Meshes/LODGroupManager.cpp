#include "Runtime/Meshes/LODGroupManager.h"

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/HandleAllocator.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/ITerrainManager.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Objects/QualitySettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <limits>
#include <numbers>

namespace
{
struct LODManagerHandles
{
    HandleAllocator handles{kMemRenderer};
};
// Made on first use, so managers made outside the runtime statics' lifetime
// get handles too; freed with the runtime statics, after the manager.
RuntimeStatic<LODManagerHandles> g_LODManagerHandles(kMemRenderer, 16, "Meshes", "LODManagerHandles",
                                                     kRuntimeStaticCreateOnFirstUse, 0);

LODGroupManager* g_LODGroupManager = nullptr;

RuntimeStaticRegistration
    s_LODGroupManagerRegistration([](void*) { g_LODGroupManager = KavelNew<LODGroupManager>(kMemRenderer); },
                                  [](void*)
                                  {
                                      KavelDelete(g_LODGroupManager, kMemRenderer);
                                      g_LODGroupManager = nullptr;
                                  },
                                  1);

// Changes since a camera's last computation below this reuse its result.
constexpr double kMinimumRecomputeInterval = 0.001;

bool IsAnimatedFade(uint32_t setting)
{
    return setting == kLODFadeAnimated || setting == kLODFadeAnimatedBothWays;
}

// Steps an animated cross-fade towards level bit b; false when it does not
// apply (no time passed, or the mask is not next to b).
bool UpdateAnimatedCrossFade(uint32_t setting, uint32_t b, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    const uint8_t finer = static_cast<uint8_t>(b >> 1);
    const uint8_t coarser = static_cast<uint8_t>(b << 1);
    if (setting == kLODFadeAnimatedBothWays)
    {
        if (mask == finer)
        {
            mask = static_cast<uint8_t>(b | finer);
            fade = 1.0f;
            return true;
        }
        if (mask == static_cast<uint8_t>(b | finer))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = static_cast<uint8_t>(b);
                fade = 0.0f;
            }
            return true;
        }
    }
    if (mask == coarser)
    {
        mask = static_cast<uint8_t>(b | coarser);
        fade = 0.0f;
        return true;
    }
    if (mask == static_cast<uint8_t>(b | coarser))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = static_cast<uint8_t>(b);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// A culled group whose last level fades out animated crosses from that
// level to the bit past it, then stays on that bit (which no renderer has).
void FadeOutCulledGroup(int32_t levelCount, float step, uint8_t& mask, float& fade)
{
    const uint8_t past = static_cast<uint8_t>(1u << levelCount);
    const uint8_t last = static_cast<uint8_t>(past >> 1);
    if (step > 0.0f && mask == last)
    {
        mask = static_cast<uint8_t>(past | last);
        fade = 1.0f;
        return;
    }
    if (step > 0.0f && mask == static_cast<uint8_t>(past | last))
    {
        fade -= step;
        if (fade > 0.0f)
            return;
    }
    mask = past;
    fade = 0.0f;
}

// Bit i set when the metric reached levelBounds[i], for all eight bounds at
// once: a walk costs a branch per level.
uint32_t ReachedBounds(const LODGroupRecord& record, float metric)
{
    const __m128 m = _mm_set1_ps(metric);
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpge_ps(m, _mm_loadu_ps(record.levelBounds)))) |
           static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpge_ps(m, _mm_loadu_ps(record.levelBounds + 4)))) << 4;
}

// The first level from start whose bound the metric has not reached, or
// levelCount when it reaches them all (start < levelCount <= 8).
int32_t FindLevel(const LODGroupRecord& record, int32_t start, int32_t levelCount, float metric)
{
    const uint32_t open = ~ReachedBounds(record, metric) & ((1u << levelCount) - 1u) & ~((1u << start) - 1u);
    return open != 0 ? std::countr_zero(open) : levelCount;
}

// mask and fade hold the group's previous selection, which only the animated
// fades read.
void SelectLODForGroup(const LODGroupRecord& record, int32_t start, float metric, float step, uint8_t& mask,
                       float& fade)
{
    if (record.forcedLODMask != 0)
    {
        mask = static_cast<uint8_t>(record.forcedLODMask);
        fade = 0.0f;
        return;
    }
    // A record claiming more than 8 levels has bounds for 8 only.
    const int32_t levelCount = std::min(record.levelCount, kMaximumLODLevels);
    if (start >= levelCount || metric >= record.cullBound)
    {
        if (levelCount > 0 && IsAnimatedFade(record.fadeSettings[levelCount - 1]))
            FadeOutCulledGroup(levelCount, step, mask, fade);
        else
        {
            mask = 0;
            fade = 0.0f;
        }
        return;
    }
    const int32_t level = FindLevel(record, start, levelCount, metric);
    if (level == levelCount)
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    const uint32_t bit = 1u << level;
    const uint32_t setting = record.fadeSettings[level];
    // Most levels have no fade: none of the cases below.
    if (setting != 0)
    {
        const float bound = record.levelBounds[level];
        const float width = std::bit_cast<float>(setting);
        if (width > 0.0f)
        {
            if (width > bound - metric)
            {
                mask = static_cast<uint8_t>(bit | bit << 1);
                fade = (bound - metric) / width;
                return;
            }
        }
        else if (setting == kLODFadePercentage)
        {
            const float lower = level > 0 ? record.levelBounds[level - 1] : record.lowerBound;
            mask = static_cast<uint8_t>(bit);
            fade = (metric - lower) / (bound - lower);
            return;
        }
        else if (IsAnimatedFade(setting) && UpdateAnimatedCrossFade(setting, bit, step, mask, fade))
        {
            return;
        }
    }
    mask = static_cast<uint8_t>(bit);
    fade = 0.0f;
}
} // namespace

uint32_t LODFadeWidth(float width)
{
    return std::bit_cast<uint32_t>(width);
}

LODGroupManager::LODGroupManager()
    : m_ManagerIndex(static_cast<int32_t>(g_LODManagerHandles->handles.AllocateIndex()) - 1),
      m_GroupRecords(kMemRenderer), m_LODBias(1.0f), m_MaximumLODLevel(0), m_CrossFadeAnimationDuration(0.5f),
      m_CameraData(kMemRenderer), m_Clock(&GetTimeSinceStartup)
{
    m_GroupRecords.push_back(LODGroupRecord{});
}

LODGroupManager::~LODGroupManager()
{
    while (!m_CameraData.empty())
        RemoveCameraLODDataAt(m_CameraData.size() - 1);
    if (m_ManagerIndex >= 0)
        g_LODManagerHandles->handles.Free(static_cast<uint32_t>(m_ManagerIndex) + 1);
}

uint16_t LODGroupManager::AddLODGroupRecord(const LODGroupRecord& record)
{
    if (m_GroupRecords.size() > std::numeric_limits<uint16_t>::max())
    {
        LogMessage("LOD group manager: every 16-bit group index is in use", 0, __FILE__, __LINE__, kLogModeError);
        return 0;
    }
    m_GroupRecords.push_back(record);
    return static_cast<uint16_t>(m_GroupRecords.size() - 1);
}

const CameraLODData* LODGroupManager::FindCameraLODData(const Camera* camera) const
{
    for (const CameraLODData* data : m_CameraData)
        if (data->camera == camera)
            return data;
    return nullptr;
}

void LODGroupManager::SetClock(ClockFunction clock)
{
    m_Clock = clock != nullptr ? clock : &GetTimeSinceStartup;
}

void LODGroupManager::RemoveCameraLODDataAt(size_t index)
{
    KavelDelete(m_CameraData[index], kMemRenderer);
    m_CameraData[index] = m_CameraData.back();
    m_CameraData.pop_back();
}

LODGroupManager* GetLODGroupManager()
{
    return g_LODGroupManager;
}

void FillLODQualitySettingsTargets(QualitySettingsTargets& targets)
{
    targets.setLODValues = [](float lodBias, int32_t maximumLODLevel)
    {
        if (LODGroupManager* manager = GetLODGroupManager())
        {
            manager->SetLODBias(lodBias);
            manager->SetMaximumLODLevel(maximumLODLevel);
        }
    };
}

void CollectLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers, bool skipExtra)
{
    managers.clear();
    managers.resize_initialized(g_LODManagerHandles->handles.GetSlotCount(), nullptr);
    if (!managers.empty())
        managers[0] = GetLODGroupManager();
    ITerrainManager* terrain = GetITerrainManager();
    if (!skipExtra && terrain != nullptr)
        terrain->CollectLODGroupManagers(camera, managers);
}

CameraLODResult ComputeCameraLODs(LODGroupManager& manager, const LODParameters& parameters, const Camera* camera,
                                  float deltaTime)
{
    CameraLODData* data = const_cast<CameraLODData*>(manager.FindCameraLODData(camera));
    if (data == nullptr)
    {
        data = KavelNew<CameraLODData>(kMemRenderer);
        data->camera = camera;
        // Never computed: the first call always computes.
        data->lastComputeTime = -std::numeric_limits<double>::infinity();
        data->activeLODMasks.set_memory_label(kMemRenderer);
        data->lodFades.set_memory_label(kMemRenderer);
        manager.m_CameraData.push_back(data);
    }
    // Records added since the last computation start unset.
    const size_t count = manager.m_GroupRecords.size();
    data->activeLODMasks.resize_initialized(count, 0);
    data->lodFades.resize_initialized(count, 0.0f);

    const double now = manager.m_Clock();
    if (now - data->lastComputeTime > kMinimumRecomputeInterval)
    {
        data->lastComputeTime = now;
        ComputeCameraLODGroups(manager, parameters, data->activeLODMasks.data(), data->lodFades.data(), deltaTime);
    }
    return {data->activeLODMasks.data(), data->lodFades.data(), static_cast<uint32_t>(count)};
}

void RemoveStaleCameraLODData(LODGroupManager& manager)
{
    const double now = manager.m_Clock();
    for (size_t i = manager.m_CameraData.size(); i-- > 0;)
        if (now - manager.m_CameraData[i]->lastComputeTime > manager.m_CrossFadeAnimationDuration)
            manager.RemoveCameraLODDataAt(i);
}

void RemoveCameraLODData(LODGroupManager& manager, const Camera* camera)
{
    for (size_t i = 0; i < manager.m_CameraData.size(); ++i)
        if (manager.m_CameraData[i]->camera == camera)
        {
            manager.RemoveCameraLODDataAt(i);
            return;
        }
}

// Cache-line aligned: the loops below then sit at the same offsets from a
// line whatever code the linker places before them, which otherwise moves
// the time per group by about a tenth.
[[gnu::aligned(64)]] void ComputeCameraLODGroups(const LODGroupManager& manager, const LODParameters& parameters,
                                                 uint8_t* activeLODMasks, float* lodFades, float deltaTime)
{
    const float bias = manager.GetLODBias();
    const float scale = parameters.isOrthographic
                            ? 2.0f * parameters.orthoSize / bias
                            : static_cast<float>(2.0 * std::tan(static_cast<double>(parameters.fieldOfView) / 360.0 *
                                                                2.0 * std::numbers::pi * 0.5)) /
                                  bias;
    const float scaleSquared = scale * scale;
    const float step = deltaTime / manager.GetCrossFadeAnimationDuration();
    const int32_t start = std::max(manager.GetMaximumLODLevel(), 0);
    const Vector3f camera = parameters.cameraPosition;
    const bool orthographic = parameters.isOrthographic;

    activeLODMasks[0] = 0;
    lodFades[0] = 0.0f;
    // Everything the loop reads is in locals: stores through the byte array
    // may alias anything, which would reload them for every group.
    const LODGroupRecord* records = &manager.GetLODGroupRecord(0);
    const uint32_t count = manager.GetLODGroupRecordCount();
    // Metrics are computed a block at a time, four groups to a vector, apart
    // from the branchy selection; the sums keep the scalar order, so the
    // results are the same to the bit.
    constexpr uint32_t kBlock = 64;
    // Level counts in (start, 8] take the inline path; none when start >= 8.
    const uint32_t inlineLevelRange = start < kMaximumLODLevels ? static_cast<uint32_t>(kMaximumLODLevels - start) : 0;
    const uint32_t startMask = start < kMaximumLODLevels ? ~((1u << start) - 1u) : 0;
    alignas(16) float metrics[kBlock];
    const __m128 cx = _mm_set1_ps(camera.x);
    const __m128 cy = _mm_set1_ps(camera.y);
    const __m128 cz = _mm_set1_ps(camera.z);
    const __m128 s2 = _mm_set1_ps(scaleSquared);
    for (uint32_t first = 1; first < count; first += kBlock)
    {
        const uint32_t n = std::min(kBlock, count - first);
        const LODGroupRecord* block = records + first;
        if (orthographic)
            std::fill(metrics, metrics + n, scale);
        else
        {
            uint32_t i = 0;
            // Each load takes x, y, z and the field after them, which stays unused.
            for (; i + 4 <= n; i += 4)
            {
                __m128 r0 = _mm_loadu_ps(&block[i].referencePoint.x);
                __m128 r1 = _mm_loadu_ps(&block[i + 1].referencePoint.x);
                __m128 r2 = _mm_loadu_ps(&block[i + 2].referencePoint.x);
                __m128 r3 = _mm_loadu_ps(&block[i + 3].referencePoint.x);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                const __m128 dx = _mm_sub_ps(r0, cx);
                const __m128 dy = _mm_sub_ps(r1, cy);
                const __m128 dz = _mm_sub_ps(r2, cz);
                const __m128 sum =
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
                _mm_store_ps(metrics + i, _mm_sqrt_ps(_mm_mul_ps(s2, sum)));
            }
            for (; i < n; ++i)
            {
                const Vector3f d = block[i].referencePoint - camera;
                metrics[i] = std::sqrt(scaleSquared * (d.x * d.x + d.y * d.y + d.z * d.z));
            }
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            const LODGroupRecord& record = block[i];
            const float metric = metrics[i];
            // The next block's records, both lines of each, while this one is
            // selected (a hint: past the end it is dropped).
            const uintptr_t ahead = reinterpret_cast<uintptr_t>(block + i) + sizeof(LODGroupRecord) * kBlock;
            _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + 64), _MM_HINT_T0);
            // The common case inline: a level without fade, picked in range.
            // Bounds past the level count are compared too; the level check
            // drops them.
            if (record.forcedLODMask == 0 &&
                static_cast<uint32_t>(record.levelCount) - static_cast<uint32_t>(start) - 1u < inlineLevelRange && metric < record.cullBound)
            {
                const int32_t level = std::countr_zero(~ReachedBounds(record, metric) & startMask);
                if (level < record.levelCount && record.fadeSettings[level] == 0)
                {
                    activeLODMasks[first + i] = static_cast<uint8_t>(1u << level);
                    lodFades[first + i] = 0.0f;
                    continue;
                }
            }
            SelectLODForGroup(record, start, metric, step, activeLODMasks[first + i], lodFades[first + i]);
        }
    }
}

float ComputeLODFade(uint8_t activeMask, float fade, uint32_t rendererMask)
{
    if (rendererMask == 0)
        return 0.0f;
    const int bits = std::popcount(activeMask);
    if (bits == 1)
        return fade < 0.0f ? 0.0f : -fade;
    if ((activeMask & ~rendererMask) == 0 || bits >= 3)
        return 0.0f;
    // Two levels cross-fade: the value belongs to the lower bit's level.
    const uint32_t lower = std::bit_ceil(static_cast<uint32_t>(activeMask) + 1u) >> 2;
    if ((rendererMask & lower) == 0)
        fade = 1.0f - fade;
    // Shaders tell the two sides apart by the half; keep off 0, 0.5 and 1.
    if (fade <= 0.5f)
        return fade < 0.0001f ? 0.0001f : std::min(fade, 0.4999f);
    return fade < 0.5001f ? 0.5001f : std::min(fade, 0.9999f);
}

float GetRendererLODFade(const dynamic_array<CameraLODResult>& results, const SceneNode& node)
{
    if (node.lodMask == 0 || node.lodSystemIndex >= results.size())
        return 0.0f;
    const CameraLODResult& result = results[node.lodSystemIndex];
    if (result.activeLODMasks == nullptr || node.lodGroup >= result.count)
        return 0.0f;
    return ComputeLODFade(result.activeLODMasks[node.lodGroup], result.lodFades[node.lodGroup], node.lodMask);
}

void CalculateRendererLODMask(const LODGroup& group, InstanceID renderer, uint16_t& lodGroupIndex, uint32_t& lodMask)
{
    lodGroupIndex = group.lodGroupIndex;
    lodMask = 0;
    const int32_t levelCount = std::clamp(group.levelCount, 0, kMaximumLODLevels);
    for (int32_t i = 0; i < levelCount; ++i)
        if (std::find(group.levelRenderers[i].begin(), group.levelRenderers[i].end(), renderer) !=
            group.levelRenderers[i].end())
            lodMask |= 1u << i;
}

void RemoveRendererFromLODGroup(LODGroup& group, InstanceID renderer)
{
    dynamic_array<InstanceID>& list = group.renderers;
    InstanceID* found = std::find(list.begin(), list.end(), renderer);
    if (found == list.end())
        return;
    *found = list.back();
    list.pop_back();
}
