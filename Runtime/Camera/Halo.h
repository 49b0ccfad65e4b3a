#pragma once

// Halos: soft glows around lights, all of a camera drawn in one pass of the
// light-halo shader with their vertices written by geometry jobs; and the
// two light hooks that keep a light's halo and flare up to date.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>
#include <vector>

struct CullResults;
struct DynamicVBOChunkHandle;
struct FlareVertex;
class GfxDevice;
struct Matrix4x4f;
class ShaderPassContext;

struct Halo
{
    Vector3f position = Vector3f(0, 0, 0); // world space
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f; // world units
    int32_t handle = 0;
    uint32_t layers = 1;
};

class HaloManager
{
public:
    HaloManager() = default;
    virtual ~HaloManager() = default;
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // Appends a record; its handle is one past the last record's, 1 for the first.
    int32_t AddHalo();
    // A handle no record has changes nothing.
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layers, float size);
    void DeleteHalo(int32_t handle);

    // Draws the halos for the render manager's current camera.
    virtual void Render(CullResults& results, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera);

    // Schedules the vertices of the halos fully in front of the view on the
    // culling mask's layers; the chunk is ended, with null pointers when no
    // halo is drawn or no chunk was given.
    DynamicVBOChunkHandle WriteGeometry(GfxDevice& device, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                                        bool linear) const;

    const std::vector<Halo>& GetHalos() const { return m_Halos; }

private:
    std::vector<Halo> m_Halos;
};

// Valid between InitializeRenderManager and CleanupRenderManager.
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();
// Fills the camera's halo and flare slots of the render-module hooks that
// are still empty.
void InstallHaloAndFlareHooks();

// A drawn halo as its geometry job takes it; z is its camera-space depth.
struct HaloJobItem
{
    Vector3f position;
    ColorRGBA32 color;
    float size;
    float z;
};
constexpr int32_t kHaloVertexCount = 21;
// The halo's 21 triangle-strip vertices; linear: colours converted to linear.
void GenerateHaloVertices(const HaloJobItem& halo, const Vector3f& cameraPosition, bool linear, FlareVertex* out);

// What the light hooks read of a light, and the handles they keep on it
// (halo 0 and flare -1 for none).
struct LightHaloFlareState
{
    bool drawHalo = false;
    bool activeAndEnabled = false; // game object active in the hierarchy and light enabled
    int32_t type = 2;              // 0 spot, 1 directional, 2 point, 3 area
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    float intensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize = Vector2f(1, 1);
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f direction = Vector3f(0, 0, 1); // forward
    int32_t layer = 0;
    InstanceID flare = 0;
    int32_t haloHandle = 0;
    int32_t flareHandle = -1;
};
void SetupLightHalo(LightHaloFlareState& light);
void SetupLightFlare(LightHaloFlareState& light);
