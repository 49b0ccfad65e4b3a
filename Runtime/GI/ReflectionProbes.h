#pragma once

#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <deque>
#include <string>

class RenderTexture;
class Texture;
struct ReflectionProbeRenderSet;

enum ReflectionProbeType : int32_t
{
    kReflectionProbeTypeCube = 0,
    kReflectionProbeTypeCard = 1,
};

// What the probe manager reads and writes of a reflection probe component.
// No probe component class is registered in this build; the owner keeps the
// transform fields current and calls the manager's enable and disable hooks.
class ReflectionProbe
{
public:
    ReflectionProbe() { localToWorldNoScale.SetIdentity(); }

    InstanceID instanceID = 0;
    InstanceID gameObject = 0; // the owner's game object
    std::string name;
    Matrix4x4f localToWorldNoScale;
    Vector3f worldScale = Vector3f(1.0f, 1.0f, 1.0f);

    int32_t m_Type = kReflectionProbeTypeCube;
    int32_t m_Mode = 0;
    int32_t m_RefreshMode = 0;
    int32_t m_TimeSlicingMode = 0;
    int32_t m_Resolution = 128;
    int32_t m_Importance = 1;
    Vector3f m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    Vector3f m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor = ColorRGBA(0.192157f, 0.301961f, 0.47451f, 0.0f);
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_UseOcclusionCulling = true;
    bool m_UpdatePending = false;
    int32_t m_LastRequestFrame = 0;
    int32_t m_DataIndex = -1;
    RenderTexture* m_RealtimeTexture = nullptr;
    ReflectionProbeRenderSet* m_RenderSet = nullptr;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_RealtimeTextureReady = false;

    Vector3f GetPosition() const { return localToWorldNoScale.GetPosition(); }
    Vector3f GetBoxCenter() const { return GetPosition() + m_BoxOffset; }
    Vector3f GetBoxExtents() const;
    AABB GetWorldBounds() const { return AABB(GetBoxCenter(), GetBoxExtents()); }
    Vector4f GetDecodeValues() const;
};

// A pool entry of render textures for one update in progress.
struct ReflectionProbeRenderSet
{
    uint64_t key[2] = {0, 0};
    bool free = true;
    RenderTexture* textures[2] = {nullptr, nullptr};
    bool ownsTextures = false;
};

struct ReflectionProbeUpdateRequest
{
    ReflectionProbe* probe;
    int32_t faceMask;
    int32_t step; // 0 faces, 1 first convolution, 2 final convolution and delivery, 3 all at once
};

// Cube captures in progress; the shadow set-up reads it.
extern int32_t ReflectionProbeRenderDepth;

// The decode values of a texture (none: usage 0 in gamma space).
Vector4f GetTextureHDRDecodeValues(const Texture* texture, float multiplier);

// The engine-wide manager of the enabled reflection probes.
class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The enable and disable hooks of a probe component; disabling drops the
    // probe's queued requests.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsEnabled(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetEnabledProbes() const { return m_Probes; }

    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultTextureID() const;
    Vector4f GetDefaultDecodeValues() const;
    InstanceID GetProbeTextureID(const ReflectionProbe& probe) const;

    void RebuildProbeData();
    void UpdateProbeData(ReflectionProbe& probe, int32_t index);
    void SetProbeTextureData(ReflectionProbe& probe, Texture* texture);
    const ReflectionProbesData& GetData() const { return m_Data; }

    // Lookup bounds and anchor probe of a renderer; index and importance -1
    // without an anchor probe.
    static void ComputeAnchor(const ReflectionProbe* anchorProbe, const Vector3f* anchorPosition,
                              const AABB& rendererBounds, AABB& lookupBounds, int32_t& anchorIndex,
                              int32_t& anchorImportance);

    // Realtime updates.
    int32_t RequestUpdate(ReflectionProbe& probe, int32_t timeSlicingMode, InstanceID target, bool force);
    void QueueRequest(int32_t step, ReflectionProbe& probe, int32_t faceMask);
    void QueueImmediateUpdate(ReflectionProbe& probe);
    void Update();
    void ExecuteRequest(const ReflectionProbeUpdateRequest& request);
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
    ReflectionProbeRenderSet* AcquireRenderSet(ReflectionProbe& probe);
    RenderTexture* CreateProbeTexture(const ReflectionProbe& probe, bool mipmaps);
    static bool ProbeTexturesUseMipmaps();
    class Camera* GetCamera();
    void RenderProbe(ReflectionProbeRenderSet& set, ReflectionProbe& probe, int32_t faceMask, bool occlusionCulling);
    void RenderCubeProbe(ReflectionProbe& probe, RenderTexture& texture, int32_t faceMask, bool occlusionCulling);
    void RenderCardProbe(ReflectionProbe& probe, RenderTexture& texture, bool occlusionCulling);
    void ConvolveProbe(ReflectionProbeRenderSet* set, int32_t flags, int32_t faceMask, int32_t firstLevel,
                       int32_t lastLevel, bool final);
    void FinishUpdate(ReflectionProbe& probe);
    void ApplyRenderedTexture(ReflectionProbe& probe, ReflectionProbeRenderSet& set);
    // Empties the pool; sets held by probes and the queued requests go too.
    void ClearRenderSets(bool destroyTextures);

    const dynamic_array<ReflectionProbeRenderSet*>& GetRenderSets() const { return m_RenderSets; }
    const dynamic_array<ReflectionProbeUpdateRequest>& GetImmediateRequests() const { return m_Immediate; }
    const std::deque<ReflectionProbeUpdateRequest>& GetTimeSlicedRequests() const { return m_TimeSliced; }

    static void OnActiveSceneChanged(int32_t previous, int32_t next);

private:
    void DropRequests(const ReflectionProbe& probe);
    void BuildDefaultBlendInfo();

    InstanceID m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    InstanceID m_Camera = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    dynamic_array<ReflectionProbeRenderSet*> m_RenderSets;
    dynamic_array<ReflectionProbeUpdateRequest> m_Immediate;
    std::deque<ReflectionProbeUpdateRequest> m_TimeSliced;
    ReflectionProbesData m_Data;
};

// The render loops' questions, answered from the manager (none without one).
struct DeferredReflectionProbe;
TextureID GetReflectionProbesDefaultReflection(Vector4f& hdrDecode);
void GetReflectionProbesForDeferred(dynamic_array<DeferredReflectionProbe>& out);
// anchor: a transform's instance id; false when it is not loaded. anchorProbe
// is the data index of an enabled cube probe on its game object, else -1.
bool ResolveReflectionProbeAnchor(InstanceID anchor, Vector3f& position, int16_t& anchorProbe);

// Null before CreateReflectionProbes.
ReflectionProbes* GetReflectionProbesPtr();
ReflectionProbes& GetReflectionProbes();
// Made and destroyed by the render settings' class initialization and cleanup.
void CreateReflectionProbes();
void DestroyReflectionProbes();
