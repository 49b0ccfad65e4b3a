/*
 * Keeps the enabled reflection probes, turns them into flat tables that the renderer scene reads,
 * and captures realtime probes into textures. A render hook calls Update, which queues requests
 * for probes set to refresh by themselves, rebuilds the tables, then runs the whole immediate
 * queue and one time-sliced request. A request borrows a render set, draws faces into its first
 * texture, convolves the smaller mip levels, and finally copies the result to the probe and gives
 * the set back. The scene holds a pointer to the manager's tables, so CreateReflectionProbes must
 * run before they are used, and DestroyReflectionProbes clears that pointer before it deletes the
 * manager.
 */
#include "Runtime/GI/ReflectionProbes.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Counts the cube captures now in progress; zero outside any capture, and above one if captures
// nest.
int32_t ReflectionProbeRenderDepth = 0;

namespace
{
// Null before CreateReflectionProbes and again after DestroyReflectionProbes, so the free
// functions and callbacks below test it, except GetReflectionProbes.
ReflectionProbes* g_ReflectionProbes = nullptr;

constexpr int32_t kProbeHideFlags = 61;
// The edge limits apply when a texture is created; the probe's own m_Resolution is left as it was
// set.
constexpr int32_t kProbeMinResolution = 16;
constexpr int32_t kProbeMaxResolution = 2048;
// One bit per cube face: 1 + 2 + 4 + 8 + 16 + 32 = 63. A single-face request uses 1 << face, so
// face 3 is mask 8.
constexpr int32_t kProbeAllFaces = 63;

// Returns null both for id 0 and for an id that no longer resolves, so callers have one case to
// handle.
Texture* ProbeFindTexture(InstanceID id)
{
    return id != 0 ? PPtr<Texture>(id).Dereference() : nullptr;
}

TextureID ProbeTextureIDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

// Keeps card scales usable as divisors: 0 and negative values become 0.01, while 4 stays 4. The
// camera and the card records must both use it, or the captured area and the lookup would differ.
float ProbeScaleFloor(float scale)
{
    return std::max(scale, 0.01f);
}

// Raised for the length of a cube capture, also when it unwinds.
struct ProbeRenderDepthScope
{
    ProbeRenderDepthScope() { ++ReflectionProbeRenderDepth; }
    ~ProbeRenderDepthScope() { --ReflectionProbeRenderDepth; }
};

// The current quality level's shadow distance, put back when it ends.
struct ProbeShadowDistanceScope
{
    explicit ProbeShadowDistanceScope(float distance)
    {
        // The settings pointer is kept for the destructor, which therefore writes back to the same
        // object; with no settings loaded the scope does nothing.
        if ((m_Settings = GetQualitySettingsIfLoaded()) != nullptr)
        {
            m_Saved = m_Settings->GetShadowDistance();
            m_Settings->SetShadowDistance(distance);
        }
    }
    ~ProbeShadowDistanceScope()
    {
        if (m_Settings != nullptr)
            m_Settings->SetShadowDistance(m_Saved);
    }
    QualitySettings* m_Settings;
    float m_Saved = 0.0f;
};

// Rounds the colour to the 8-bit steps of ColorRGBA32 and forces alpha to 1. A channel stored as
// byte 128 comes back as 128 / 255, about 0.502.
ColorRGBA QuantizeProbeBackground(const ColorRGBA& color)
{
    ColorRGBA32 c = ColorRGBA32::FromColorRGBA(color);
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
}

// Settings that cube and card captures share. The hidden camera is reused by all probes, so each
// capture has to set them again; projection, aspect and position are left to the caller.
void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbe& probe, bool occlusionCulling)
{
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(static_cast<uint32_t>(probe.m_ClearFlags));
    camera.SetBackgroundColor(QuantizeProbeBackground(probe.m_BackGroundColor));
    camera.SetCullingMask(probe.m_CullingMask);
    camera.SetOcclusionCulling(occlusionCulling);
}
} // namespace

// A null texture gets the plain decode values for usage mode 0, and the multiplier is then
// ignored.
Vector4f GetTextureHDRDecodeValues(const Texture* texture, float multiplier)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(0, false);
    // Linear decoding needs both: colour space 1 active and a texture whose stored colour space is
    // not 0.
    const bool linear = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    return GetTextureDecodeValuesForIntensity(texture->GetUsageMode(), linear, multiplier);
}

// Half the box size, made positive on each axis: a size of (-4, 2, 6) gives (2, 1, 3).
Vector3f ReflectionProbe::GetBoxExtents() const
{
    return Vector3f(std::fabs(m_BoxSize.x * 0.5f), std::fabs(m_BoxSize.y * 0.5f), std::fabs(m_BoxSize.z * 0.5f));
}

// Goes through the global manager to find which texture the probe shows now, so the values change
// when a realtime capture replaces the black fallback.
Vector4f ReflectionProbe::GetDecodeValues() const
{
    ReflectionProbes* probes = GetReflectionProbesPtr();
    const Texture* texture = probes != nullptr ? ProbeFindTexture(probes->GetProbeTextureID(*this)) : nullptr;
    return GetTextureHDRDecodeValues(texture, m_IntensityMultiplier);
}

ReflectionProbes::ReflectionProbes()
    : m_Probes(kMemDynamicArray), m_RenderSets(kMemDynamicArray), m_Immediate(kMemDynamicArray)
{
    GlobalCallbacks::Get().activeSceneChanged.Register(&ReflectionProbes::OnActiveSceneChanged);
    // Gives the data a valid default block at once, before the first RebuildProbeData.
    BuildDefaultBlendInfo();
}

ReflectionProbes::~ReflectionProbes()
{
    // Unregistered first, so no scene event can reach the manager while its sets are being
    // deleted.
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&ReflectionProbes::OnActiveSceneChanged);
    ClearRenderSets(false);
}

// Static because it is registered as a plain callback; it finds the manager through the global.
// Render sets and queued work do not outlive a change of active scene.
void ReflectionProbes::OnActiveSceneChanged(int32_t, int32_t)
{
    if (g_ReflectionProbes != nullptr)
        g_ReflectionProbes->ClearRenderSets(true);
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    // The list holds each probe at most once, so adding twice is harmless. The probe gets its
    // table index at the next RebuildProbeData, not here.
    if (!IsEnabled(probe))
        m_Probes.push_back(&probe);
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    // Queued requests hold raw probe pointers, so they must go together with the list entry.
    DropRequests(probe);
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
    // With -1, UpdateProbeData and SetProbeTextureData skip the probe. Its old record stays in the
    // tables, and other indices stay as they are, until the next RebuildProbeData.
    probe.m_DataIndex = -1;
}

bool ReflectionProbes::IsEnabled(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbes::DropRequests(const ReflectionProbe& probe)
{
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(),
                                     [&](const ReflectionProbeUpdateRequest& r) { return r.probe == &probe; }),
                      m_Immediate.end());
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(),
                                      [&](const ReflectionProbeUpdateRequest& r) { return r.probe == &probe; }),
                       m_TimeSliced.end());
}

void ReflectionProbes::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    // The default texture and intensity are baked into defaultBlendInfo, so the data must be
    // rebuilt for the change to show.
    RebuildProbeData();
}

InstanceID ReflectionProbes::GetDefaultTextureID() const
{
    // A default texture that is unset or gone is replaced by the black cube; 0 comes back only if
    // that is absent too.
    if (const Texture* texture = ProbeFindTexture(m_DefaultTexture))
        return texture->GetInstanceID();
    const Cubemap* black = GetBlackCubeTexture();
    return black != nullptr ? static_cast<const Texture*>(black)->GetInstanceID() : 0;
}

Vector4f ReflectionProbes::GetDefaultDecodeValues() const
{
    return GetTextureHDRDecodeValues(ProbeFindTexture(GetDefaultTextureID()), m_DefaultIntensity);
}

// Picks the texture by probe mode and returns its id. A realtime texture counts only when a
// capture has been copied into it; until then the black cube's id stands in, so an undefined image
// is never shown.
InstanceID ReflectionProbes::GetProbeTextureID(const ReflectionProbe& probe) const
{
    const Texture* black = static_cast<const Texture*>(GetBlackCubeTexture());
    const InstanceID realtime = probe.m_RealtimeTexture != nullptr && probe.m_RealtimeTextureReady
                                    ? static_cast<const Texture*>(probe.m_RealtimeTexture)->GetInstanceID()
                                    : (black != nullptr ? black->GetInstanceID() : 0);
    // The deferred path's choice, over instance ids.
    return static_cast<InstanceID>(ChooseReflectionProbeTexture(
        probe.m_Mode, static_cast<TextureID>(probe.m_BakedTexture.GetInstanceID()),
        static_cast<TextureID>(realtime), static_cast<TextureID>(probe.m_CustomBakedTexture.GetInstanceID())));
}

void ReflectionProbes::BuildDefaultBlendInfo()
{
    ReflectionProbeBlendInfo& info = m_Data.defaultBlendInfo;
    // Clears all fields, including those the loop below does not set.
    std::memset(&info, 0, sizeof info);
    const Texture* texture = ProbeFindTexture(m_DefaultTexture);
    const float inf = std::numeric_limits<float>::infinity();
    for (ReflectionProbeEntry& entry : info.probes)
    {
        // Infinite extents give the default probe no edge, so it fits a renderer at any position.
        entry.boxExtents = Vector3f(inf, inf, inf);
        entry.texture = texture != nullptr ? texture->GetTextureID() : GetBlackCubeTextureID();
        entry.hdrDecode = GetTextureHDRDecodeValues(texture, m_DefaultIntensity);
    }
}

// Refills the tables from the enabled list and hands out new indices. Cubes and cards are numbered
// separately: for probes cube, card, cube the indices are 0, 0, 1. An index therefore has a
// meaning only together with the probe's type, and only until the next rebuild.
void ReflectionProbes::RebuildProbeData()
{
    const size_t n = m_Probes.size();
    m_Data.cubeBounds.clear();
    m_Data.cubeRecords.clear();
    m_Data.cardFrames.clear();
    m_Data.cardRecords.clear();
    m_Data.cubeBounds.reserve(n);
    m_Data.cubeRecords.reserve(n);
    m_Data.cardFrames.reserve(n);
    m_Data.cardRecords.reserve(n);
    BuildDefaultBlendInfo();
    for (ReflectionProbe* probe : m_Probes)
    {
        int32_t index = 0;
        if (probe->m_Type == kReflectionProbeTypeCard)
        {
            index = static_cast<int32_t>(m_Data.cardFrames.size());
            // The frame and record arrays grow together so one index serves both. The placeholders
            // must exist before UpdateProbeData writes into that slot.
            m_Data.cardFrames.push_back(ReflectionProbeCardFrame());
            m_Data.cardRecords.push_back(ReflectionProbeCardRecord());
        }
        else if (probe->m_Type == kReflectionProbeTypeCube)
        {
            index = static_cast<int32_t>(m_Data.cubeBounds.size());
            m_Data.cubeBounds.push_back(AABB::zero);
            m_Data.cubeRecords.push_back(ReflectionProbeCubeRecord());
        }
        UpdateProbeData(*probe, index);
    }
}

void ReflectionProbes::UpdateProbeData(ReflectionProbe& probe, int32_t index)
{
    // A probe that is not in the tables has no slot to write; FinishUpdate may pass such an index.
    if (index == -1)
        return;
    probe.m_DataIndex = index;
    const Texture* texture = ProbeFindTexture(GetProbeTextureID(probe));
    const TextureID id = ProbeTextureIDOf(texture);
    const Vector4f decode = GetTextureHDRDecodeValues(texture, probe.m_IntensityMultiplier);
    const size_t i = static_cast<size_t>(index);
    if (probe.m_Type == kReflectionProbeTypeCard)
    {
        const Matrix4x4f& m = probe.localToWorldNoScale;
        m_Data.cardFrames[i] = {m.GetPosition(), m.GetAxisZ()};
        ReflectionProbeCardRecord& record = m_Data.cardRecords[i];
        // Dividing by the scale makes a projection onto this axis run from -1 to 1 across the
        // card. With unit axes and a scale of 4, a point 4 units to the right gives 4 / 4 = 1, the
        // same edge RenderCardProbe's camera sees.
        record.right = m.GetAxisX() / ProbeScaleFloor(probe.worldScale.x);
        record.up = m.GetAxisY() / ProbeScaleFloor(probe.worldScale.y);
        // The fallback must match the texture's shape: flat black for a card, a black cube for a
        // cube probe.
        record.texture = id != 0 ? id : GetBlackTextureID();
        record.hdrDecode = decode;
    }
    else if (probe.m_Type == kReflectionProbeTypeCube)
    {
        m_Data.cubeBounds[i] = probe.GetWorldBounds();
        ReflectionProbeCubeRecord& record = m_Data.cubeRecords[i];
        record.texture = id != 0 ? id : GetBlackCubeTextureID();
        record.hdrDecode = decode;
        record.position = probe.GetPosition();
        record.boxProjection = probe.m_BoxProjection ? 1.0f : 0.0f;
        record.importance = probe.m_Importance;
    }
}

// Swaps only texture and decode values and leaves position, bounds and importance alone.
// RenderFaces passes null to turn a probe black for the length of a capture.
void ReflectionProbes::SetProbeTextureData(ReflectionProbe& probe, Texture* texture)
{
    if (probe.m_DataIndex < 0)
        return;
    const size_t i = static_cast<size_t>(probe.m_DataIndex);
    const Vector4f decode = GetTextureHDRDecodeValues(texture, probe.m_IntensityMultiplier);
    // The size check matters besides the -1 test, because a kept index may be larger than the
    // table of the probe's type.
    if (probe.m_Type == kReflectionProbeTypeCard && i < m_Data.cardRecords.size())
    {
        m_Data.cardRecords[i].texture = texture != nullptr ? texture->GetTextureID() : GetBlackTextureID();
        m_Data.cardRecords[i].hdrDecode = decode;
    }
    else if (probe.m_Type == kReflectionProbeTypeCube && i < m_Data.cubeRecords.size())
    {
        m_Data.cubeRecords[i].texture = texture != nullptr ? texture->GetTextureID() : GetBlackCubeTextureID();
        m_Data.cubeRecords[i].hdrDecode = decode;
    }
}

// Chooses how a renderer looks up probes. Without an anchor its own bounds are used. An anchor
// that is a cube probe in the tables gives its index and importance directly, and the bounds stay.
// Any other anchor only moves the centre of the bounds; the extents remain the renderer's.
void ReflectionProbes::ComputeAnchor(const ReflectionProbe* anchorProbe, const Vector3f* anchorPosition,
                                     const AABB& rendererBounds, AABB& lookupBounds, int32_t& anchorIndex,
                                     int32_t& anchorImportance)
{
    anchorIndex = -1;
    anchorImportance = -1;
    lookupBounds = rendererBounds;
    if (anchorPosition == nullptr)
        return;
    if (anchorProbe != nullptr && anchorProbe->m_Type == kReflectionProbeTypeCube && anchorProbe->m_DataIndex != -1)
    {
        anchorIndex = anchorProbe->m_DataIndex;
        anchorImportance = anchorProbe->m_Importance;
        return;
    }
    lookupBounds.m_Center = *anchorPosition;
}

// --- Realtime updates -------------------------------------------------------

int32_t ReflectionProbes::RequestUpdate(ReflectionProbe& probe, int32_t timeSlicingMode, InstanceID target, bool force)
{
    if (!IsEnabled(probe))
    {
        LogMessage("Attempting to update a disabled Reflection Probe. Action will be ignored.", 0, __FILE__, __LINE__,
                   kLogModeWarningWithLocation, probe.instanceID);
        return probe.m_LastRequestFrame;
    }
    // A waiting update is not queued twice. Update relies on this when it requests each
    // self-refreshing probe on every pass; force skips the check.
    if (probe.m_UpdatePending && !force)
        return probe.m_LastRequestFrame;

    probe.m_UpdatePending = false;
    // Forgetting the set makes the first step of the new update acquire one; the later steps then
    // find it on the probe.
    probe.m_RenderSet = nullptr;
    probe.m_TargetTexture = PPtr<RenderTexture>(target);
    if (timeSlicingMode == 2)
        QueueImmediateUpdate(probe);
    else
    {
        // Mode 1 queues six single faces and two convolutions, eight requests in all; the default
        // queues three. Update runs one per pass, so they take at least eight or three passes, and
        // longer when other probes are waiting.
        if (timeSlicingMode == 1)
            for (int32_t face = 0; face < 6; ++face)
                QueueRequest(0, probe, 1 << face);
        else
            QueueRequest(0, probe, kProbeAllFaces);
        // The queue order is the dependency order: faces, then level 1, then the remaining levels
        // and the copy to the probe.
        QueueRequest(1, probe, kProbeAllFaces);
        QueueRequest(2, probe, kProbeAllFaces);
        probe.m_UpdatePending = true;
    }
    const TimeManager* time = GetTimeManagerPtr();
    probe.m_LastRequestFrame = time != nullptr ? time->GetFrameCount() : 0;
    return probe.m_LastRequestFrame;
}

void ReflectionProbes::QueueImmediateUpdate(ReflectionProbe& probe)
{
    // A probe in another mode queues nothing here, though RequestUpdate still records the frame.
    if (probe.m_Mode == kReflectionProbeRealtime)
        QueueRequest(3, probe, kProbeAllFaces);
}

void ReflectionProbes::QueueRequest(int32_t step, ReflectionProbe& probe, int32_t faceMask)
{
    if (!IsEnabled(probe))
        return;
    if (step != 3)
    {
        m_TimeSliced.push_back({&probe, faceMask, step});
        return;
    }
    // One full update per probe is enough, so a second immediate request is dropped while the
    // first is still queued.
    for (const ReflectionProbeUpdateRequest& request : m_Immediate)
        if (request.probe == &probe && request.step == 3)
            return;
    probe.m_UpdatePending = true;
    m_Immediate.push_back({&probe, faceMask, step});
}

void ReflectionProbes::Update()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        // Self-refreshing realtime probes ask again here with no target and without force, so a
        // new update starts only after the last one has ended.
        ReflectionProbe& probe = *m_Probes[i];
        if (probe.m_RefreshMode == 1 && probe.m_Mode == kReflectionProbeRealtime)
            RequestUpdate(probe, probe.m_TimeSlicingMode, 0, false);
    }
    // Runs before the quality check so moved or newly enabled probes reach the renderer even when
    // realtime captures are off, and before the captures so they see current data.
    RebuildProbeData();

    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // Requests stay queued while the quality level has realtime probes off and go on when it is
    // turned on again.
    if (quality == nullptr || !quality->GetCurrent().realtimeReflectionProbes)
        return;

    // Requests run on copies: a capture may enable or disable probes.
    dynamic_array<ReflectionProbeUpdateRequest> immediate(std::move(m_Immediate));
    // Gives the member a fresh, labelled array after the move, so requests made during a capture
    // collect there for the next pass.
    m_Immediate = dynamic_array<ReflectionProbeUpdateRequest>(kMemDynamicArray);
    for (const ReflectionProbeUpdateRequest& request : immediate)
        ExecuteRequest(request);

    if (!m_TimeSliced.empty())
    {
        // Copied and popped before it runs: a reference into the queue would not survive the pop,
        // and the capture may itself change or clear the queue.
        const ReflectionProbeUpdateRequest request = m_TimeSliced.front();
        m_TimeSliced.pop_front();
        ExecuteRequest(request);
    }
}

void ReflectionProbes::ExecuteRequest(const ReflectionProbeUpdateRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    // Steps of one update share the set through the probe, which keeps the faces drawn so far
    // between passes.
    if (probe.m_RenderSet == nullptr)
        probe.m_RenderSet = AcquireRenderSet(probe);
    switch (request.step)
    {
    case 0:
        RenderFaces(probe, request.faceMask);
        break;
    case 1:
        // Level 1 alone is one step and the levels from 2 on are another, which spreads the
        // filtering over two passes in a time-sliced update.
        ConvolveProbe(probe.m_RenderSet, 1, kProbeAllFaces, 1, 1, false);
        break;
    case 2:
        ConvolveProbe(probe.m_RenderSet, 1, kProbeAllFaces, 2, -1, true);
        FinishUpdate(probe);
        break;
    case 3:
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        // Without render settings a single bounce is used.
        const int32_t bounces = settings != nullptr ? settings->m_ReflectionBounces : 1;
        // Each round publishes its result through FinishUpdate, so the next round's capture can
        // reflect it. With 2 bounces, the second capture sees the texture that the first one made.
        for (int32_t i = 0; i < bounces; ++i)
        {
            // FinishUpdate returned the set at the end of the previous round, so later rounds must
            // take one again.
            if (probe.m_RenderSet == nullptr)
                probe.m_RenderSet = AcquireRenderSet(probe);
            RenderFaces(probe, kProbeAllFaces);
            ConvolveProbe(probe.m_RenderSet, 1, kProbeAllFaces, 1, 1, false);
            ConvolveProbe(probe.m_RenderSet, 1, kProbeAllFaces, 2, -1, true);
            FinishUpdate(probe);
        }
        break;
    }
    default:
        break;
    }
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int32_t faceMask)
{
    if (probe.m_RenderSet == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool singleBounce = settings == nullptr || settings->m_ReflectionBounces == 1;
    // With a single bounce no reflection may appear inside a reflection, so every enabled probe is
    // black while the faces are drawn.
    if (singleBounce)
        for (ReflectionProbe* each : m_Probes)
            SetProbeTextureData(*each, nullptr);
    RenderProbe(*probe.m_RenderSet, probe, faceMask, probe.m_UseOcclusionCulling);
    // Puts back the textures blacked out above, from the probes' own state.
    if (singleBounce)
        RebuildProbeData();
}

// Returns a free set whose textures suit the probe, or makes a new one. The set is marked as
// taken, and stays so until FinishUpdate frees it.
ReflectionProbeRenderSet* ReflectionProbes::AcquireRenderSet(ReflectionProbe& probe)
{
    // Each hash call starts from the previous result, so the final 128 bits depend on all six
    // inputs and on their order. A new property that affects CreateProbeTexture must be hashed
    // too, or a probe could be given a set of the wrong format.
    uint64_t seed1 = 0, seed2 = 0;
    const GfxDevice* device = GetGfxDevice();
    const uint64_t deviceValue = device != nullptr ? device->GetRenderSetValue() : 0;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t hdr = probe.m_HDR ? 1 : 0;
    const uint8_t linearLDR = colorSpace == 1 && !probe.m_HDR ? 1 : 0;
    SpookyHash128(&deviceValue, 8, &seed1, &seed2);
    SpookyHash128(&probe.m_Type, 4, &seed1, &seed2);
    SpookyHash128(&probe.m_Resolution, 4, &seed1, &seed2);
    SpookyHash128(&hdr, 1, &seed1, &seed2);
    SpookyHash128(&colorSpace, 4, &seed1, &seed2);
    SpookyHash128(&linearLDR, 1, &seed1, &seed2);

    for (ReflectionProbeRenderSet* set : m_RenderSets)
    {
        if (set->free && set->key[0] == seed1 && set->key[1] == seed2)
        {
            set->free = false;
            return set;
        }
    }
    auto* set = new ReflectionProbeRenderSet();
    set->key[0] = seed1;
    set->key[1] = seed2;
    set->free = false;
    const bool mipmaps = ProbeTexturesUseMipmaps();
    // Two equal textures, because the convolution takes the second one along with the rendered
    // first.
    set->textures[0] = CreateProbeTexture(probe, mipmaps);
    set->textures[1] = CreateProbeTexture(probe, mipmaps);
    set->ownsTextures = true;
    m_RenderSets.push_back(set);
    return set;
}

RenderTexture* ReflectionProbes::CreateProbeTexture(const ReflectionProbe& probe, bool mipmaps)
{
    // An edge of 8 becomes 16 and 4096 becomes 2048, each with a warning that names the probe;
    // values inside the range pass silently.
    const int32_t edge = std::clamp(probe.m_Resolution, kProbeMinResolution, kProbeMaxResolution);
    if (edge != probe.m_Resolution)
        LogMessage(FormatString("The %s cubemap resolution is %d. The reflection probe '%s' will use this "
                                "resolution instead when baking the cubemap.",
                                edge == kProbeMinResolution ? "minimum" : "maximum", edge, probe.name.c_str())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarningWithLocation, probe.instanceID);
    auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(probe.name.c_str());
    texture->SetWidth(edge);
    texture->SetHeight(edge);
    GfxDevice* device = GetGfxDevice();
    // Without a device the object is still set up, but it gets no colour format and no GPU
    // surface.
    if (device != nullptr)
        texture->SetColorFormat(probe.m_HDR ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat());
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.m_Type == kReflectionProbeTypeCube ? 4 : 2);
    texture->SetSRGB(!probe.m_HDR && GetActiveColorSpace() == 1);
    texture->SetMipMap(mipmaps);
    // Automatic mips are off because the levels above 0 are to be written by the convolution
    // steps.
    texture->SetGenerateMips(false);
    if (mipmaps)
        texture->SetFilterMode(2);
    texture->SetAnisoLevel(0);
    if (device != nullptr)
        texture->Create();
    texture->AwakeAfterLoad(4);
    return texture;
}

// Mip levels are useful only if a shader can choose one. OpenGL ES 2.0 needs a separate capability
// for that; elsewhere a shader level above 20 decides.
bool ReflectionProbes::ProbeTexturesUseMipmaps()
{
    const GfxDevice* device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20)
        return caps.hasShaderTextureLOD;
    return caps.shaderLevel > 20;
}

// Makes the hidden camera on first use and keeps only its id, so a camera destroyed in the
// meantime resolves to null and is made again.
Camera* ReflectionProbes::GetCamera()
{
    if (Camera* camera = PPtr<Camera>(m_Camera).Dereference())
        return camera;
    GameObject* go = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeHideFlags, "Camera", nullptr);
    Camera* camera = go != nullptr ? static_cast<Camera*>(go->QueryComponentExactClassID(Camera::kClassID)) : nullptr;
    m_Camera = camera != nullptr ? camera->GetInstanceID() : 0;
    // Disabled, so it does not take part in normal rendering and draws only when a capture asks it
    // to.
    if (camera != nullptr)
        camera->SetEnabled(false);
    return camera;
}

void ReflectionProbes::RenderProbe(ReflectionProbeRenderSet& set, ReflectionProbe& probe, int32_t faceMask,
                                   bool occlusionCulling)
{
    if (set.textures[0] == nullptr)
        return;
    if (probe.m_Type == kReflectionProbeTypeCube)
        RenderCubeProbe(probe, *set.textures[0], faceMask, occlusionCulling);
    else if (probe.m_Type == kReflectionProbeTypeCard)
        RenderCardProbe(probe, *set.textures[0], occlusionCulling);
}

void ReflectionProbes::RenderCubeProbe(ReflectionProbe& probe, RenderTexture& texture, int32_t faceMask,
                                       bool occlusionCulling)
{
    // Colour may be thrown away only when all six faces are redrawn. In a time-sliced update, a
    // capture of mask 4 must keep the faces that masks 1 and 2 drew in earlier passes.
    if (texture.IsCreated())
        texture.DiscardContents(faceMask == kProbeAllFaces, true);
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    Transform* transform = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->QueryTransform() : nullptr;
    // The camera is shared, and a card capture may have turned it; cube faces must line up with
    // the world axes.
    if (transform != nullptr)
        transform->SetRotation(Quaternionf::Identity());
    camera->SetOrthographic(false);
    // Both scopes here end on return, after the render, so the depth and shadow distance are in
    // force for the whole capture.
    ProbeRenderDepthScope depth;
    if (transform != nullptr)
        transform->SetPosition(probe.GetPosition());
    ProbeShadowDistanceScope shadows(probe.m_ShadowDistance);
    ApplyProbeCameraSettings(*camera, probe, occlusionCulling);
    camera->SetAspect(1.0f);
    camera->RenderToCubemap(&texture, faceMask);
}

void ReflectionProbes::RenderCardProbe(ReflectionProbe& probe, RenderTexture& texture, bool occlusionCulling)
{
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    const Matrix4x4f& m = probe.localToWorldNoScale;
    const float sx = ProbeScaleFloor(probe.worldScale.x), sy = ProbeScaleFloor(probe.worldScale.y);
    Transform* transform = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->QueryTransform() : nullptr;
    if (transform != nullptr)
    {
        Quaternionf rotation = Quaternionf::Identity();
        // The camera looks along the card's negative Z axis, with negative Y as its up direction.
        LookRotationToQuaternion(-m.GetAxisZ(), -m.GetAxisY(), rotation);
        // Stepping back along Z by the near distance puts the near plane exactly on the card: the
        // camera is at +near and looks along -Z.
        transform->SetPositionAndRotation(m.GetPosition() + m.GetAxisZ() * probe.m_NearClip, rotation);
    }
    ProbeShadowDistanceScope shadows(probe.m_ShadowDistance);
    ApplyProbeCameraSettings(*camera, probe, occlusionCulling);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetOrthographic(true);
    // The size is half the view height. For scales 4 and 2 it is 2 and the aspect is 4 / 2 = 2, so
    // the view reaches 4 units to each side, matching the card records.
    camera->SetOrthographicSize(sy);
    camera->SetAspect(sx / sy);
    camera->SetTargetTexture(&texture);
    camera->StandaloneRender(4, nullptr, "");
}

void ReflectionProbes::ConvolveProbe(ReflectionProbeRenderSet* set, int32_t flags, int32_t faceMask,
                                     int32_t firstLevel, int32_t lastLevel, bool final)
{
    // Textures without mips have no levels to filter, so the convolution steps do nothing and the
    // update still completes with the sharp image.
    if (set == nullptr || set->textures[0] == nullptr || !set->textures[0]->HasMipMap())
        return;
    ConvolveCubemap(set->textures[0], set->textures[1], flags, faceMask, firstLevel, lastLevel, final);
}

void ReflectionProbes::ApplyRenderedTexture(ReflectionProbe& probe, ReflectionProbeRenderSet& set)
{
    if (RenderTexture* target = probe.m_TargetTexture.Dereference())
    {
        // Blending a texture with itself at weight 1 is a plain copy into the target.
        BlendCubemap(set.textures[0], set.textures[0], target, 1.0f);
        // With a target given by the caller, the probe keeps no realtime texture of its own.
        if (probe.m_RealtimeTexture != nullptr)
            DestroySingleObject(probe.m_RealtimeTexture);
        probe.m_RealtimeTexture = nullptr;
        return;
    }
    // Made at the first capture and reused for later ones. The set's texture cannot be handed
    // over, since the set goes back to the pool for other probes.
    if (probe.m_RealtimeTexture == nullptr)
        probe.m_RealtimeTexture = CreateProbeTexture(probe, ProbeTexturesUseMipmaps());
    BlendCubemap(set.textures[0], set.textures[0], probe.m_RealtimeTexture, 1.0f);
    probe.m_RealtimeTextureReady = true;
    probe.m_UpdatePending = false;
}

void ReflectionProbes::FinishUpdate(ReflectionProbe& probe)
{
    ReflectionProbeRenderSet* set = probe.m_RenderSet;
    if (set == nullptr)
        return;
    ApplyRenderedTexture(probe, *set);
    // Refreshes the record right away so this pass already uses the new texture; an index of -1
    // does nothing.
    UpdateProbeData(probe, probe.m_DataIndex);
    // Freed only after the copy, because another probe may take the set and draw over it as soon
    // as it is free.
    set->free = true;
    probe.m_RenderSet = nullptr;
}

void ReflectionProbes::ClearRenderSets(bool destroyTextures)
{
    // No probe may keep a freed set, and no queued step may render into one.
    for (ReflectionProbe* probe : m_Probes)
        probe->m_RenderSet = nullptr;
    // The flag must fall along with the requests; otherwise RequestUpdate would wait for work that
    // no longer exists.
    for (const ReflectionProbeUpdateRequest& request : m_Immediate)
        request.probe->m_UpdatePending = false;
    for (const ReflectionProbeUpdateRequest& request : m_TimeSliced)
        request.probe->m_UpdatePending = false;
    m_Immediate.clear();
    m_TimeSliced.clear();
    for (ReflectionProbeRenderSet* set : m_RenderSets)
    {
        // The set records are always deleted, but their textures only on request: a scene change
        // asks for it, the destructor does not.
        if (destroyTextures && set->ownsTextures)
            for (RenderTexture* texture : set->textures)
                if (texture != nullptr)
                    DestroySingleObject(texture);
        delete set;
    }
    m_RenderSets.clear();
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return g_ReflectionProbes;
}

// For callers that know the manager exists; it must not be called outside the span between create
// and destroy.
ReflectionProbes& GetReflectionProbes()
{
    return *g_ReflectionProbes;
}

TextureID GetReflectionProbesDefaultReflection(Vector4f& hdrDecode)
{
    const ReflectionProbes* probes = GetReflectionProbesPtr();
    // With no manager the id is empty and hdrDecode keeps whatever the caller put in it.
    if (probes == nullptr)
        return TextureID();
    hdrDecode = probes->GetDefaultDecodeValues();
    return ProbeTextureIDOf(ProbeFindTexture(probes->GetDefaultTextureID()));
}

// Appends one entry per enabled probe and does not clear the list first. The values are read from
// the probes themselves, not from the tables.
void GetReflectionProbesForDeferred(dynamic_array<DeferredReflectionProbe>& out)
{
    const ReflectionProbes* probes = GetReflectionProbesPtr();
    if (probes == nullptr)
        return;
    for (const ReflectionProbe* probe : probes->GetEnabledProbes())
    {
        DeferredReflectionProbe entry;
        entry.importance = static_cast<uint16_t>(probe->m_Importance);
        entry.boxCenter = probe->GetBoxCenter();
        entry.boxExtents = probe->GetBoxExtents();
        entry.boxProjection = probe->m_BoxProjection;
        entry.texture = ProbeTextureIDOf(ProbeFindTexture(probes->GetProbeTextureID(*probe)));
        entry.hdrDecode = probe->GetDecodeValues();
        entry.position = probe->GetPosition();
        out.push_back(entry);
    }
}

// Returns whether the anchor's transform exists, not whether it has a probe. An anchor with no
// usable cube probe gives true, its position and -1.
bool ResolveReflectionProbeAnchor(InstanceID anchor, Vector3f& position, int16_t& anchorProbe)
{
    anchorProbe = -1;
    const Transform* transform = PPtr<Transform>(anchor).Dereference();
    if (transform == nullptr)
        return false;
    position = transform->GetPosition();
    const ReflectionProbes* probes = GetReflectionProbesPtr();
    const GameObject* go = transform->GetGameObjectPtr();
    if (probes == nullptr || go == nullptr)
        return true;
    for (const ReflectionProbe* probe : probes->GetEnabledProbes())
    {
        if (probe->gameObject != go->GetInstanceID())
            continue;
        AABB lookup;
        int32_t index = -1, importance = -1;
        // Only the index is wanted here, so empty bounds go in and the resulting bounds and
        // importance are dropped.
        ReflectionProbes::ComputeAnchor(probe, &position, AABB::zero, lookup, index, importance);
        anchorProbe = static_cast<int16_t>(index);
        // The first enabled probe on the anchor's object decides, even if it is a card and gives
        // -1.
        break;
    }
    return true;
}

namespace
{
// Draw jobs blend from the scene's copy of the probe data.
class ManagerSceneProbeSource : public SceneProbeSource
{
public:
    void GetDefaultReflectionProbes(const SharedRendererScene& scene, ReflectionProbeBlock& out) const override
    {
        out = scene.reflectionProbes.defaultBlendInfo;
    }
    void BlendReflectionProbes(const SharedRendererScene& scene, const RenderNode& node,
                               const ReflectionProbeBlock&, ReflectionProbeBlock& out) const override
    {
        // The lookup bounds and the anchor's probe index were stored on the node beforehand; -1
        // goes in for the importance.
        scene.reflectionProbes.ComputeBlendInfo(node.probeLookupBounds, node.reflectionProbeIndices[0], -1,
                                                static_cast<int32_t>(GetReflectionProbeUsage(node.flags)), out);
    }
};
ManagerSceneProbeSource g_ManagerSceneProbeSource;

void UpdateReflectionProbesHook()
{
    if (g_ReflectionProbes != nullptr)
        g_ReflectionProbes->Update();
}

} // namespace

void CreateReflectionProbes()
{
    if (g_ReflectionProbes == nullptr)
        g_ReflectionProbes = new ReflectionProbes();
    // Set on every call, while the manager is made only once, so calling this again restores the
    // connections without losing probes.
    SetSceneProbeSource(&g_ManagerSceneProbeSource);
    SetSceneReflectionProbesData(&g_ReflectionProbes->GetData());
    // The hooks are copied, changed and written back so those of other modules stay in place.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.updateReflectionProbes = &UpdateReflectionProbesHook;
    SetRenderModuleHooks(&hooks);
}

void DestroyReflectionProbes()
{
    // Source and hook are taken back only if they are still the ones set here; a replacement
    // installed later is left alone.
    if (&GetSceneProbeSource() == &g_ManagerSceneProbeSource)
        SetSceneProbeSource(nullptr);
    SetSceneReflectionProbesData(nullptr);
    RenderModuleHooks hooks = GetRenderModuleHooks();
    if (hooks.updateReflectionProbes == &UpdateReflectionProbesHook)
    {
        hooks.updateReflectionProbes = nullptr;
        SetRenderModuleHooks(&hooks);
    }
    // Comes last, since the scene's data pointer leads into this object. The global is cleared
    // afterwards, so later calls see that there is no manager.
    delete g_ReflectionProbes;
    g_ReflectionProbes = nullptr;
}
