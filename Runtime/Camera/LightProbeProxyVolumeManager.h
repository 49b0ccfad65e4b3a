#pragma once

// The registry of light-probe proxy volumes and their per-frame update:
// bounds, grid resolution, the double-buffered 3D texture of probe
// coefficients and the records the render nodes sample.

#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class BaseRenderer;
class GameObject;
class Transform;
struct MinMaxAABB;
class Texture3D;
struct ProxyVolumeData;

// What the volume's component and its object give the update.
class LightProbeProxyVolumeHost
{
public:
    virtual ~LightProbeProxyVolumeHost() = default;
    // The component's settings; the update initialises the custom box once.
    virtual LightProbeProxyVolumeSettings& GetSettings() = 0;
    virtual InstanceID GetGameObjectID() const = 0;
    virtual Matrix4x4f GetLocalToWorld() const = 0;
    virtual Vector3f GetWorldScale() const = 0;
    // The renderers of the object and its children, depth first.
    virtual void GetHierarchyRenderers(dynamic_array<BaseRenderer*>& out) const = 0;
    // The object's transform, whose hierarchy the automatic local box is
    // taken from; null: the box comes from the renderer list.
    virtual const Transform* GetHierarchyRoot() const { return nullptr; }
};

// The state the update keeps for one volume.
struct LightProbeProxyVolumeState
{
    LightProbeProxyVolumeHost* host = nullptr;
    AABB bounds;      // in the volume's space: local for box modes 0 and 2, else world
    // The last world bounds, to see changes; none at first, so that the
    // first update of an automatic volume computes it.
    AABB worldBounds = AABB(Vector3f(NAN, NAN, NAN), Vector3f(NAN, NAN, NAN));
    int32_t resolution[3] = {1, 1, 1};
    int32_t index = -1;
    // The two textures by instance id (0 none): objects can be destroyed
    // from outside, at shutdown for one.
    InstanceID textures[2] = {0, 0};
    int32_t current = 0;
    bool dirty = false; // set from outside for volumes that refresh when asked
};

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();
    LightProbeProxyVolumeManager(const LightProbeProxyVolumeManager&) = delete;
    LightProbeProxyVolumeManager& operator=(const LightProbeProxyVolumeManager&) = delete;

    // A host is listed once, and removed before it goes; removing it
    // destroys its textures.
    void AddVolume(LightProbeProxyVolumeHost& host);
    void RemoveVolume(LightProbeProxyVolumeHost& host);
    // Null when the host is not listed.
    LightProbeProxyVolumeState* FindVolume(const LightProbeProxyVolumeHost& host);
    // How a volume that refreshes only when asked is asked.
    void RequestUpdate(LightProbeProxyVolumeHost& host);

    // Once per frame, before the cameras render.
    void Update();
    // The probes changed: volumes with automatic refresh recompute.
    void MarkAutomaticVolumesDirty();

    bool IsSupported() const { return m_Supported; }
    // One record per listed volume, in list order, as of the last update.
    const dynamic_array<ProxyVolumeData>& GetRecords() const { return *m_Records; }
    // The renderer's volume in this frame's list: the one on its own game
    // object, else the one on its volume override's; -1 when none or when
    // volumes are unsupported this frame.
    int16_t FindVolumeIndex(const BaseRenderer& renderer) const;

private:
    void UpdateVolume(LightProbeProxyVolumeState& volume);
    // Both coefficient textures at 4x x y x z texels: one of another size is
    // destroyed, a missing one made.
    void EnsureCoefficientTextures(LightProbeProxyVolumeState& volume, const int32_t resolution[3]);
    void ComputeVolumeCoefficients(LightProbeProxyVolumeState& volume);
    int16_t FindVolumeIndexOnObject(InstanceID gameObject) const;
    static void OnProbesChanged(const void* manager);

    dynamic_array<LightProbeProxyVolumeState*> m_Volumes;
    dynamic_array<ProxyVolumeData>* m_Records;
    dynamic_array<BaseRenderer*> m_Renderers; // scratch of the hierarchy walks
    bool m_Supported = false;
};

// The process-wide manager: made at graphics start-up, where it takes the
// render manager's once-per-frame slot; null before and after.
void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManagerPtr();

// The renderers of a game object and its children, depth first: what a
// volume component on that object gives as its hierarchy's renderers.
void CollectHierarchyRenderers(const GameObject& root, dynamic_array<BaseRenderer*>& out);

// Grows bounds (minimum and maximum; empty at +inf/-inf) by the corners,
// through worldToVolume, of the world boxes of the renderers that use a
// proxy volume in the transform's hierarchy, leaving out inactive objects
// with their children and empty boxes; at each level a box still empty
// becomes [-0.5, 0.5] on each axis.
void AccumulateLocalRendererBounds(const Matrix4x4f& worldToVolume, const Transform& transform, MinMaxAABB& bounds);

// A new coefficient texture for the resolution; null when the texture
// refuses the size.
Texture3D* CreateProxyVolumeTexture(const int32_t resolution[3], const char* name);

// Fills the coefficient texels of every cell of the grid over the world
// positions given by cellToWorld applied to the sampling box's cell
// positions, in jobs of at most 64 cells; returns when all are written.
void ComputeProxyVolumeTexels(const AABB& samplingBox, const int32_t resolution[3], const Matrix4x4f& cellToWorld,
                              int32_t startTetrahedron, bool argbFloatTexture, uint8_t* pixels);
