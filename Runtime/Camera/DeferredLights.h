#pragma once

// The lighting stage of the deferred shading loop: every on-screen light is
// added into the light buffer as a light volume (a sphere or a pyramid) or
// a full-screen quad, limited by the G-buffer stencil code; and the volume
// meshes, quads and stencil marking that the deferred passes share.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Camera;
class DeferredRenderLoop;
class GfxDevice;
class Material;
class Mesh;
class RenderTexture;
class ShaderPassContext;
class DeviceMatricesState;
class ShaderWarmUpDeviceAdapter;
struct LayerStencilBits;
struct LightData;

// A light and what its shadows need for this camera: the culled casters
// (owned) or the camera's cached shadow record, as the lighting system's
// shadow services fill them.
struct DeferredLightEntry
{
    const ActiveLight* light = nullptr;
    ShadowedLight shadow = MakeShadowedLight(nullptr);
};

struct DeferredLightList
{
    explicit DeferredLightList(MemLabelId label) : entries(label) {}
    dynamic_array<DeferredLightEntry> entries; // the on-screen lights but the main one
    DeferredLightEntry mainLight;              // light none without a main light
};

// 0 realtime, 1 mixed, 2 baked (area lights too).
int32_t GetLightmapModeForRendering(const LightData& light);

// The on-screen lights of the cull results, the main light kept apart so
// that it is drawn last. Lights only near the view are left out. Each light
// takes its cached shadow, or, with a shadow-map slot and shadows on in the
// quality level, its casters culled against the receiver bounds.
void BuildDeferredLightList(DeferredLightList& list, CullResults& cullResults, CameraShadowMapCache* shadowCache,
                            const Vector3f& receiverMin, const Vector3f& receiverMax);
// Gives back the entries' shadow data.
void ReleaseDeferredLightList(DeferredLightList& list);

// Directional lights, and lights crossing both clip planes.
bool IsLightDrawnAsQuad(const ActiveLight& light);
// Closed spot and point volumes of realtime lights are stencil-marked first.
bool IsLightVolumeMarked(const ActiveLight& light, int32_t lightmapMode);
// The camera is inside the volume: front faces culled, depth test greater.
bool IsLightVolumeEnclosingCamera(const ActiveLight& light);

// The stencil state of a light draw and its reference (the table of the
// light stage): realtime lights need bit 7, mixed lights bits 7 and 6, a
// marked volume bit 4 too, which the draw then clears.
StencilStateDesc MakeLightStencilState(int32_t lightmapMode, uint32_t lightMask, bool marked, int32_t& reference);

// How a loop's light stage draws its lights.
struct DeferredLightStage
{
    Material* material = nullptr;
    int32_t pass = 0;
    // The material's "_SrcBlend" / "_DstBlend" are set (multiply in LDR, add
    // in HDR); off where the passes carry their own blending.
    bool setBlendFactors = true;
    bool hdr = false;
    // Null until the first light asks makeLightBuffer for one.
    RenderTexture* lightBuffer = nullptr;
    RenderTexture* (*makeLightBuffer)(void* user) = nullptr;
    // Runs after the lights, before the after-lighting event.
    void (*finish)(void* user) = nullptr;
    void* user = nullptr;
};

// The lights of the list, the main light last, between the lighting camera
// events; the caller has loaded the volume meshes.
void RenderDeferredLightStage(DeferredRenderLoop& loop, DeferredLightList& list, RenderTexture* cameraTarget,
                              DeferredLightStage& stage, const Vector4f& shadowFade, bool forwardReceiversPresent);
// Adds every light of the list into the light buffer (G-buffer target 3).
void RenderDeferredLighting(DeferredRenderLoop& loop, DeferredLightList& list, RenderTexture* cameraTarget,
                            RenderTexture* const gbuffer[4], const Vector4f& shadowFade, bool forwardReceiversPresent);

// The built-in volume meshes, looked up again whenever they no longer resolve.
enum LightVolumeMesh : int32_t
{
    kLightVolumeIcosahedron = 0,
    kLightVolumeIcosphere = 1,
    kLightVolumePyramid = 2,
    kLightVolumeMeshCount = 3,
};
void LoadLightVolumeMeshes();
// Null when the built-in resources do not hold it.
Mesh* GetLightVolumeMesh(int32_t which);
// The sphere for a point light: the finer one above a quarter of the
// viewport height.
int32_t ChoosePointLightMesh(const ActiveLight& light);

// Position to shader input 0 and normal to 2 (12 and 13 where the device
// numbers its inputs the other way): the inputs of every volume draw.
ShaderChannelBindings LightVolumeChannelBindings();
// Draws the light's volume, or a quad over its screen rect; false when the
// volume mesh is missing and nothing was drawn.
bool DrawLightVolume(GfxDevice& device, const Camera& camera, const ActiveLight& light, bool asQuad,
                     const ShaderChannelBindings* channels);
// One immediate quad over the rect (viewport units) at the depth, the view
// ray of each corner as its normal; the caller has loaded the full-screen
// orthographic matrices.
void DrawLightQuad(GfxDevice& device, const Camera& camera, const ShaderChannelBindings* channels, const Rectf& rect,
                   float depth);
// Applies the stencil-write material and the marking states; returns the
// applied channels for the volume draw.
const ShaderChannelBindings* SetupStencilMarkingPass(GfxDevice& device, ShaderPassContext& passContext,
                                                     uint32_t lightMask, uint32_t referenceBits);

// The device's world, view and projection matrices, restored when it goes.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;
    // The full-screen orthographic matrices over the unit square.
    void LoadFullScreenOrtho(float farPlane);

private:
    ShaderWarmUpDeviceAdapter* m_Adapter;
    DeviceMatricesState* m_Saved;
};
