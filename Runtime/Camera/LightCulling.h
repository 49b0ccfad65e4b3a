#pragma once

// Which lights matter for one camera: the registry of enabled lights, the
// main-light choice and the per-camera light culling that fills a
// CullResults' ActiveLights.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class Texture;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// A light that is never important is never the main light.
constexpr int32_t kLightRenderModeNotImportant = 2;

// A light's render data, kept up to date by the light and shared by
// reference with the cameras' results. Made with kMemRenderer.
struct LightData : ThreadSharedObject
{
    LightData() { worldMatrix.SetIdentity(); }

    // The fields start on a cache line of their own: the main thread changes
    // the reference count while culling jobs on other cores read the fields,
    // and sharing a line would move it between the cores on every change.
    // What culling reads of every light fills that line and the matrix the
    // next one.
    alignas(64) Vector3f color = {}; // linear
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float spotConeFactor = 1.0f;   // the spot base's half-size is range / factor
    float spotSphereFactor = 1.0f; // the spot's culling sphere radius is range x factor
    int32_t renderMode = 0;
    int32_t lightmappingMode = 0;
    uint8_t lightFlags = 0;
    int32_t bakeIndex = -1; // -1 without baked data
    int32_t shadowType = 0; // 0 no shadows
    float areaSize = 0.0f;  // in place of the range for area lights
    Matrix4x4f worldMatrix; // local to world, identity at first; the translation is the position
    const Texture* cookie = nullptr;
    InstanceID instanceID = 0;
    // The world size a directional light's cookie covers.
    float cookieSize = 10.0f;
    // Shadow settings: resolution level 0..3 (-1 takes the quality level's),
    // a custom size in pixels (0 or less: none), and the map's bias values.
    int32_t shadowResolution = -1;
    int32_t shadowCustomResolution = 0;
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;
    // The light's command buffers per light event (null without any).
    class CommandBufferEventLists* commandBuffers = nullptr;
};

// intensity x (0.3 red + 0.59 green + 0.11 blue).
float GetLightLuminance(const LightData& light);
// LightBakeState of a light.
int32_t GetLightBakeState(const LightData& light);

class LightManager;

// A light's link in the registry. Whoever registers a light owns the node;
// it leaves the registry when destroyed.
class LightListNode
{
public:
    explicit LightListNode(LightData* data = nullptr) : m_Data(data) {}
    ~LightListNode() { RemoveFromList(); }
    LightListNode(const LightListNode&) = delete;
    LightListNode& operator=(const LightListNode&) = delete;

    LightData* GetData() const { return m_Data; }
    void SetData(LightData* data) { m_Data = data; }
    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList();

    // What the light's owner refreshes when the scene's halo and flare
    // settings change (its halo, then its flare); none by default.
    using EffectsRefresh = void (*)(void* owner);
    void SetEffectsRefresh(EffectsRefresh refresh, void* owner)
    {
        m_EffectsRefresh = refresh;
        m_EffectsOwner = owner;
    }
    void RefreshEffects() const
    {
        if (m_EffectsRefresh != nullptr)
            m_EffectsRefresh(m_EffectsOwner);
    }

private:
    friend class LightManager;
    LightData* m_Data;
    EffectsRefresh m_EffectsRefresh = nullptr;
    void* m_EffectsOwner = nullptr;
    LightListNode* m_Prev = nullptr;
    LightListNode* m_Next = nullptr;
    LightManager* m_Manager = nullptr; // the registry that counts this node
};

// The registry of enabled lights, in link order. Main thread only.
class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends the node; a node already in a list moves to the end of this one.
    void AddLight(LightListNode& node);
    void RemoveLight(LightListNode& node) { node.RemoveFromList(); }
    int32_t GetLightCount() const { return m_Count; }

    // Walk: for (auto* n = First(); n != nullptr; n = Next(*n)).
    const LightListNode* First() const { return Next(m_Head); }
    const LightListNode* Next(const LightListNode& node) const
    {
        return node.m_Next == &m_Head ? nullptr : node.m_Next;
    }

private:
    friend class LightListNode;
    LightListNode m_Head;
    // Kept by linking and unlinking: culling asks for it every camera.
    int32_t m_Count = 0;
};

// The installed registry; without one there are no lights.
void SetLightManager(LightManager* manager);
LightManager* GetLightManager();

// What light culling asks of the shadow system. The base has no shadow
// culling data: no culling sphere, every caster test passes, nothing is
// culled afterwards.
class LightShadowCulling
{
public:
    virtual ~LightShadowCulling() = default;
    // The camera's shadow culling sphere (centre, radius), when it has one.
    virtual bool GetShadowCullingSphere(const CullResults& /*results*/, Vector4f& /*sphere*/) const { return false; }
    // The shadow-caster culling test of a light's bounds.
    virtual bool LightHasVisibleCasters(const CullResults& /*results*/, const AABB& /*bounds*/) const { return true; }
    // Shadow culling of the shadow-casting lights from index first on.
    virtual void CullShadowCasters(CullResults& /*results*/, int32_t /*first*/) const {}
    // Waits for the shadow-caster culling jobs of the results.
    virtual void WaitForShadowCasters(CullResults& /*results*/) const {}
};
// The installed shadow culling, or the base one.
void SetLightShadowCulling(const LightShadowCulling* shadowCulling);
const LightShadowCulling& GetLightShadowCulling();

// The camera values light culling works with besides the results' culling
// parameters (planes, culling mask).
struct LightCullingCamera
{
    Vector3f position;
    Vector3f forward; // unit length
    float nearDistance;
    float farDistance;
    Matrix4x4f worldToClip[2]; // per eye; the second only in stereo
    bool stereo;
    float shadowDistance;
    bool shadowsEnabled; // the shadow distance exceeds the near distance
    // The quality level has shadows and the culling asks for them.
    bool allowShadows;
};

// The values of a camera culled with the given parameters.
class Camera;
void MakeLightCullingCamera(const Camera& camera, const CullingParameters& parameters, LightCullingCamera& out);

// A spot or point light's rect in viewport units for one eye.
struct LightScreenRect
{
    Rectf rect;
    bool valid;
};

// The registry's lights that pass the filter for one culling mask.
struct GatheredLights
{
    GatheredLights();
    dynamic_array<LightData*> directional;
    dynamic_array<LightData*> spotAndPoint;
    dynamic_array<LightBoundingSphere> spheres; // per spot/point light
    dynamic_array<int32_t> shadowed;            // per spot/point light: 1 with a shadow type
};

// False for a light the culling skips for this mask.
bool LightPassesFilter(const LightData& light, uint32_t cullingMask);
LightBoundingSphere CalculateLightBoundingSphere(const LightData& light);
// Logs "Unsupported light type" for a light of any other type.
void GatherLights(const LightManager& manager, uint32_t cullingMask, GatheredLights& out);

// Index of the brightest light (luminance, x16 with a shadow type) that may
// be the main light, the first of equals; -1 for none.
int32_t FindMainLight(const LightData* const* lights, int32_t count);
// The main light among the registry's directional lights, with filtered only
// those passing the filter for every layer. Null for none.
const LightData* FindGlobalMainLight(const LightManager& manager, bool filtered);

// Viewport rects of a spot or point light, one per eye (two in stereo).
void CalculateLightScreenRect(const LightData& light, const LightCullingCamera& camera, LightScreenRect* rects);

// Binding of a texture for lighting: mode 1 uses the texture's own id and
// GPU size, mode 0 its original-size id and its data size.
TextureBindingInfo MakeTextureBindingInfo(const Texture* texture, int32_t mode);

// Culls the installed registry's lights for one camera, with the planes and
// culling mask of parameters, into results.activeLights (replacing what it
// held) and assigns the shadow-map slots; the sphere tests run as jobs on
// results.lightsFence.
void CullLights(const LightCullingCamera& camera, const CullingParameters& parameters, CullResults& results);
// The same with the camera's values; the camera is not read without lights.
void CullLights(const Camera& camera, const CullingParameters& parameters, CullResults& results);
