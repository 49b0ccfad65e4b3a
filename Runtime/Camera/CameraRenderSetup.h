#pragma once

// What a camera's render set-up reaches of the modules that draw around it:
// image filters, the skybox, camera-event command buffers and billboards.
// Each module fills its slots when it starts; an empty slot means the
// module has nothing for the camera (no filters, no skybox, no buffers).

#include <cstdint>

class Camera;
class GfxDevice;
class Material;
class RenderNodeQueue;
class RenderTexture;
class ShaderPassContext;
struct CameraMatrices;
struct ColorRGBA;
struct Rectf;

// Render flags of SetupRender.
enum CameraSetupFlags : uint32_t
{
    kCameraSetupActivateTarget = 0x04,
    kCameraSetupPrepareImageFilters = 0x08,
    kCameraSetupUseImageFilterTarget = 0x20,
    kCameraSetupKeepIntermediateContents = 0x80,
};

// Camera events that the skybox is bracketed by.
enum CameraSkyboxEvent : int32_t
{
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
};

struct CameraRenderSetupHooks
{
    // ---- The camera's image filters ----
    // Whether some filter runs after the opaque geometry.
    bool (*hasAfterOpaqueFilters)(const Camera& camera) = nullptr;
    void (*prepareImageFilters)(Camera& camera, bool needsIntermediate, bool hdr, int32_t antiAliasing) = nullptr;
    // The filters' current and first intermediate textures (null for none).
    RenderTexture* (*getImageFilterTarget)(Camera& camera) = nullptr;
    RenderTexture* (*getFirstImageFilterTarget)(Camera& camera) = nullptr;
    // Copies the source texture's image into the destination.
    void (*blit)(RenderTexture* source, RenderTexture* destination) = nullptr;

    // ---- Skybox and camera events ----
    // The scene's skybox material, or null.
    Material* (*getSceneSkyboxMaterial)() = nullptr;
    void (*drawSkybox)(Camera& camera, Material& material) = nullptr;
    // Prepares and runs the camera's command buffers of an event.
    void (*runCameraEvent)(Camera& camera, int32_t event, RenderNodeQueue& queue) = nullptr;

    // ---- Billboards ----
    void (*setBillboardValues)(ShaderPassContext& passContext, GfxDevice& device, bool faceCameraPosition,
                               const CameraMatrices& matrices, const Camera& camera) = nullptr;
};
// Copies the hooks; null empties every slot.
void SetCameraRenderSetupHooks(const CameraRenderSetupHooks* hooks);
const CameraRenderSetupHooks& GetCameraRenderSetupHooks();

// Clears the active target inside the rectangle (through the scissor) as
// clear mode `mode` asks: 1 skybox, 2 solid colour, 3 depth only, 4 nothing.
// colorOnly leaves depth and stencil alone.
void ClearRenderTarget(uint32_t mode, const ColorRGBA& color, bool hasSkybox, bool colorOnly, const Rectf& rect);
