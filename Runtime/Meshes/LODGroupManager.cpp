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
#include <cstring>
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

LODGroupManager::SelectionStreams::SelectionStreams(MemLabelId label)
    : x(label), y(label), z(label), cullBound(label), plainLevels(label)
{
    for (dynamic_array<float>& bounds : levelBounds)
        bounds.set_memory_label(label);
}

LODGroupManager::LODGroupManager()
    : m_ManagerIndex(static_cast<int32_t>(g_LODManagerHandles->handles.AllocateIndex()) - 1),
      m_GroupRecords(kMemRenderer), m_Streams(kMemRenderer), m_LODBias(1.0f), m_MaximumLODLevel(0),
      m_CrossFadeAnimationDuration(0.5f), m_CameraData(kMemRenderer), m_Clock(&GetTimeSinceStartup)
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
    const size_t slot = m_Streams.plainLevels.size();
    for (dynamic_array<float>* stream : {&m_Streams.x, &m_Streams.y, &m_Streams.z, &m_Streams.cullBound})
        stream->resize_uninitialized(slot + 1, true);
    for (dynamic_array<float>& bounds : m_Streams.levelBounds)
        bounds.resize_uninitialized(slot + 1, true);
    m_Streams.plainLevels.resize_uninitialized(slot + 1, true);
    WriteSelectionStreams(slot, record);
    return static_cast<uint16_t>(m_GroupRecords.size() - 1);
}

void LODGroupManager::SetLODGroupRecord(uint16_t index, const LODGroupRecord& record)
{
    if (index == 0 || index >= m_GroupRecords.size())
        return;
    m_GroupRecords[index] = record;
    WriteSelectionStreams(index - 1u, record);
}

void LODGroupManager::WriteSelectionStreams(size_t slot, const LODGroupRecord& record)
{
    m_Streams.x[slot] = record.referencePoint.x;
    m_Streams.y[slot] = record.referencePoint.y;
    m_Streams.z[slot] = record.referencePoint.z;
    m_Streams.cullBound[slot] = record.cullBound;
    for (int32_t i = 0; i < kMaximumLODLevels; ++i)
        m_Streams.levelBounds[i][slot] = record.levelBounds[i];
    uint32_t plain = 0;
    if (record.forcedLODMask == 0)
    {
        // A record claiming more than 8 levels has 8.
        const int32_t levelCount = std::min(record.levelCount, kMaximumLODLevels);
        for (int32_t i = 0; i < levelCount; ++i)
            if (record.fadeSettings[i] == 0)
                plain |= 1u << i;
    }
    m_Streams.plainLevels[slot] = static_cast<uint8_t>(plain);
    // Never lowered: comparing more levels than any group needs changes nothing.
    m_Streams.levelLimit = std::max(m_Streams.levelLimit, static_cast<int32_t>(std::bit_width(plain)));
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

namespace
{
// What the block pass reads, gathered once per computation. Slot i (record
// i + 1) of each stream; bounds[n] is the stream of level start + n.
struct LODBlockPass
{
    const float* x;
    const float* y;
    const float* z;
    const float* cullBound;
    const uint8_t* plainLevels;
    const float* bounds[kMaximumLODLevels];
    __m128i levelBits[kMaximumLODLevels]; // 1 << (start + n) in each lane
    __m128 cameraX, cameraY, cameraZ, scaleSquared, orthographicMetric;
    bool orthographic;
    const LODGroupRecord* records; // record i + 1 for slot i
    uint8_t* masks;                // slot i at masks[i]
    float* fades;
    int32_t start;
    float step;
};

// The groups of a block that the distance did not settle, by the full
// rules; the settled ones (lanes) get their level bit and fade 0.
[[gnu::noinline]] void SettleBlockByRules(const LODBlockPass& pass, uint32_t first, int lanes, int32_t maskWord,
                                          __m128 metric)
{
    alignas(16) float metrics[4];
    _mm_store_ps(metrics, metric);
    for (uint32_t k = 0; k < 4; ++k)
    {
        const uint32_t slot = first + k;
        if ((lanes >> k & 1) != 0)
        {
            pass.masks[slot] = static_cast<uint8_t>(static_cast<uint32_t>(maskWord) >> (8 * k));
            pass.fades[slot] = 0.0f;
        }
        else
            SelectLODForGroup(pass.records[slot], pass.start, metrics[k], pass.step, pass.masks[slot],
                              pass.fades[slot]);
    }
}

// Four groups at a time over the first groups - groups % 4 slots, comparing
// Levels levels from the start; returns the slots done. The metric is the
// scalar one to the bit (the same operations in the same order); the level
// is the first from the start whose bound the metric has not reached
// (!(metric >= bound), as the full rules compare). A group whose level is
// one of its plain levels and that is short of its cull bound gets that
// level and fade 0 here, exactly what SelectLODForGroup gives it; every other
// group goes through SelectLODForGroup with the same metric and its previous
// state. Cache-line aligned, so the loop sits at the same offsets from a line
// whatever code the linker places before it (which otherwise moves the time
// per group by about a tenth).
template <int32_t Levels> [[gnu::aligned(64)]] uint32_t SelectInBlocks(const LODBlockPass& pass, uint32_t groups)
{
    // Everything the loop reads is in locals: the stores through the byte
    // array may alias anything, which would reload it for every block.
    const float* const xs = pass.x;
    const float* const ys = pass.y;
    const float* const zs = pass.z;
    const float* const culls = pass.cullBound;
    const uint8_t* const plains = pass.plainLevels;
    uint8_t* const masks = pass.masks;
    float* const fades = pass.fades;
    const float* bounds[Levels > 0 ? Levels : 1];
    __m128i levelBits[Levels > 0 ? Levels : 1];
    for (int32_t n = 0; n < Levels; ++n)
    {
        bounds[n] = pass.bounds[n];
        levelBits[n] = pass.levelBits[n];
    }
    const __m128 cameraX = pass.cameraX;
    const __m128 cameraY = pass.cameraY;
    const __m128 cameraZ = pass.cameraZ;
    const __m128 scaleSquared = pass.scaleSquared;
    const __m128 orthographicMetric = pass.orthographicMetric;
    const bool orthographic = pass.orthographic;
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 4 <= groups; i += 4)
    {
        __m128 metric = orthographicMetric;
        if (!orthographic)
        {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + i), cameraX);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + i), cameraY);
            const __m128 dz = _mm_sub_ps(_mm_loadu_ps(zs + i), cameraZ);
            const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            metric = _mm_sqrt_ps(_mm_mul_ps(scaleSquared, sum));
        }
        // bit: 1 << the first level not reached, 0 when all compared are.
        __m128i bit = zero;
        __m128i settled = zero;
#pragma GCC unroll 8
        for (int32_t n = 0; n < Levels; ++n)
        {
            const __m128i open = _mm_castps_si128(_mm_cmpnge_ps(metric, _mm_loadu_ps(bounds[n] + i)));
            bit = _mm_or_si128(bit, _mm_and_si128(_mm_andnot_si128(settled, open), levelBits[n]));
            settled = _mm_or_si128(settled, open);
        }
        int32_t plainWord;
        std::memcpy(&plainWord, plains + i, sizeof(plainWord));
        const __m128i plain = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(plainWord), zero), zero);
        const __m128 inRange = _mm_cmplt_ps(metric, _mm_loadu_ps(culls + i));
        const __m128i unplain = _mm_cmpeq_epi32(_mm_and_si128(bit, plain), zero);
        const int lanes = _mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(unplain), inRange));
        // Bits are at most 0x80: both packs keep them.
        const int32_t maskWord = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(bit, zero), zero));
        if (lanes != 0xF)
        {
            SettleBlockByRules(pass, i, lanes, maskWord, metric);
            continue;
        }
        std::memcpy(masks + i, &maskWord, sizeof(maskWord));
        _mm_storeu_ps(fades + i, _mm_setzero_ps());
    }
    return i;
}

using SelectInBlocksFunction = uint32_t (*)(const LODBlockPass&, uint32_t);
constexpr SelectInBlocksFunction kSelectInBlocks[kMaximumLODLevels + 1] = {
    &SelectInBlocks<0>, &SelectInBlocks<1>, &SelectInBlocks<2>, &SelectInBlocks<3>, &SelectInBlocks<4>,
    &SelectInBlocks<5>, &SelectInBlocks<6>, &SelectInBlocks<7>, &SelectInBlocks<8>,
};
} // namespace

void ComputeCameraLODGroups(const LODGroupManager& manager, const LODParameters& parameters, uint8_t* activeLODMasks,
                            float* lodFades, float deltaTime)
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

    activeLODMasks[0] = 0;
    lodFades[0] = 0.0f;
    const LODGroupManager::SelectionStreams& streams = manager.m_Streams;
    const uint32_t groups = manager.GetLODGroupRecordCount() - 1;

    LODBlockPass pass;
    pass.x = streams.x.data();
    pass.y = streams.y.data();
    pass.z = streams.z.data();
    pass.cullBound = streams.cullBound.data();
    pass.plainLevels = streams.plainLevels.data();
    // Levels from the start below the limit are compared; with none, no
    // group is settled by distance alone and every one takes the full rules.
    const int32_t levels = std::max(std::min(streams.levelLimit, kMaximumLODLevels) - start, 0);
    for (int32_t n = 0; n < levels; ++n)
    {
        pass.bounds[n] = streams.levelBounds[start + n].data();
        pass.levelBits[n] = _mm_set1_epi32(1 << (start + n));
    }
    pass.cameraX = _mm_set1_ps(camera.x);
    pass.cameraY = _mm_set1_ps(camera.y);
    pass.cameraZ = _mm_set1_ps(camera.z);
    pass.scaleSquared = _mm_set1_ps(scaleSquared);
    pass.orthographicMetric = _mm_set1_ps(scale);
    pass.orthographic = parameters.isOrthographic;
    pass.records = &manager.GetLODGroupRecord(0) + 1;
    pass.masks = activeLODMasks + 1;
    pass.fades = lodFades + 1;
    pass.start = start;
    pass.step = step;

    // The last groups % 4 one at a time.
    for (uint32_t i = kSelectInBlocks[levels](pass, groups); i < groups; ++i)
    {
        float metric = scale;
        if (!parameters.isOrthographic)
        {
            const Vector3f d = pass.records[i].referencePoint - camera;
            metric = std::sqrt(scaleSquared * (d.x * d.x + d.y * d.y + d.z * d.z));
        }
        SelectLODForGroup(pass.records[i], start, metric, step, pass.masks[i], pass.fades[i]);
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
