#pragma once

// Lens flares: camera-facing sprites drawn for bright sources. The flare
// manager keeps the flare instances the lights add and, per camera with a
// flare layer, a visibility value for each; worker jobs fade the values by
// occlusion, geometry jobs write the quads, drawn in texture groups.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>
#include <map>
#include <vector>

enum GfxPrimitiveType : int32_t;
class Camera;
class GfxDevice;
class Texture;
class StaticVertexFormat;
struct DynamicVBOChunkHandle;
struct DynamicVBODrawRange;
struct GeometryJobInstruction;
struct Matrix4x4f;
struct ShaderChannelBindings;

// One sprite of a flare asset.
struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f; // 0 at the flare, 1 at the screen centre
    float size = 0.0f;
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = false;
};

// What the flare code reads of a flare asset; valid while the asset lives.
struct FlareAssetView
{
    const FlareElement* elements = nullptr;
    int32_t elementCount = 0;
    Texture* texture = nullptr;
    int32_t textureLayout = 0;
    bool useFog = false;
};

// What flares and halos read of the lighting module: flare assets and the
// scene's render settings. The module installs it; without one no flare
// asset resolves, there is no fog and the render settings' defaults hold.
class FlareLightingSource
{
public:
    virtual ~FlareLightingSource() = default;
    // False when the id names no flare asset.
    virtual bool ResolveFlare(InstanceID flare, FlareAssetView& out) const;
    // The fog amount, 0 to 1, at a distance.
    virtual float CalcFogFactor(float distance) const;
    virtual float GetHaloStrength() const { return 0.5f; }
    virtual float GetFlareStrength() const { return 1.0f; }
    virtual float GetFlareFadeSpeed() const { return 3.0f; }
};
// Null puts the defaults back.
void SetFlareLightingSource(const FlareLightingSource* source);
const FlareLightingSource& GetFlareLightingSource();

// One added flare. A slot whose used flag is clear waits for reuse.
struct FlareRecord
{
    ColorRGBA color = ColorRGBA(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0); // a directional flare's forward direction
    InstanceID flare = 0;
    uint32_t layers = 0xFFFFFFFFu;
    uint32_t ignoredLayers = 0xFFFFFFFFu; // the occlusion ray skips these
    float brightness = 0.0f;
    float fadeSpeed = 3.0f; // visibility change per second
    bool directional = false;
    bool used = true;
};

class FlareManager
{
public:
    FlareManager() = default;
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // The handle is the slot index; a free slot is reused first.
    int32_t AddFlare();
    // A handle that names no slot changes nothing.
    void UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool directional,
                     const ColorRGBA& color, uint32_t layers, uint32_t ignoredLayers, float brightness,
                     float fadeSpeed);
    void RemoveFlare(int32_t handle);

    // The camera's visibility values start at 0 for every slot.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);

    // Fades and draws the flares for the render manager's current camera.
    void RenderFlares(const Matrix4x4f& worldToCamera);

    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }
    // Null for a camera that was not added.
    const std::vector<float>* GetVisibility(const Camera& camera) const;

private:
    void UpdateOcclusionAndFading(Camera& camera);

    std::map<InstanceID, std::vector<float>> m_Visibility;
    std::vector<FlareRecord> m_Flares;
    InstanceID m_Material = 0;
};

// Made on first use.
FlareManager& GetFlareManager();
// Null until first use and after cleanup.
FlareManager* GetFlareManagerPtr();
void CleanupFlareManager();

// Switches flare drawing on for the camera of its game object.
class FlareLayer : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124)

public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;
};

// ---- Quads ----

// Vertices of flares and halos: position, colour, first texture coordinate.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24);
StaticVertexFormat& GetFlareVertexFormat();
// A geometry job's block in job-temporary memory, which the job frees; null
// when out of memory. Not value-initialised: the items are written before the
// job reads them.
template <class Block>
Block* NewFlareJobBlock()
{
    void* memory = MallocWithLabel(sizeof(Block), 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    return memory != nullptr ? new (memory) Block : nullptr;
}
// Runs the jobs under one fresh job id into one chunk of the dynamic vertex
// buffer and ends them; the chunk's pointers are null when none was given.
DynamicVBOChunkHandle ScheduleFlareGeometryJobs(GfxDevice& device, void (*function)(void*),
                                                GeometryJobInstruction* jobs, int32_t count, GfxPrimitiveType topology);
// The quads are written in world space: sets the identity world matrix and
// returns the one it replaced.
Matrix4x4f SetIdentityWorldMatrix(GfxDevice& device);
// Draws a range of the chunk (null: the whole chunk) in the flare vertex format.
void DrawFlareChunk(GfxDevice& device, const DynamicVBOChunkHandle& chunk, const ShaderChannelBindings& channels,
                    const DynamicVBODrawRange* range);

// One element of a flare as the quad generator takes it.
struct FlareQuadInput
{
    FlareElement element;
    float brightness;
    ColorRGBA flareColor;
    int32_t textureLayout;
    Vector3f cameraSpacePosition;
    Vector2f halfTexel;
};

// The texture rectangle (uMin, vMin, uMax, vMax) of an image of a layout.
void GetFlareImageRect(int32_t layout, int32_t image, const Vector2f& halfTexel, float rect[4]);
// The four vertices of an element; linear: convert the colour to linear.
void GenerateFlareQuad(const FlareQuadInput& input, const Matrix4x4f& cameraToWorld, bool linear, FlareVertex* out);
// An 8-bit colour's red, green and blue from gamma to linear.
ColorRGBA32 GammaToLinearColor32(ColorRGBA32 color);
// Right and up of a billboard at point facing the eye.
void GetBillboardAxes(const Vector3f& point, const Vector3f& eye, Vector3f& right, Vector3f& up, Vector3f* forward);
