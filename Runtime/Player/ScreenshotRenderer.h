#pragma once

// What a super-size screenshot needs of the cameras, the textures, the render
// manager, the player loop's render hooks and the screen manager. The render
// code implements ScreenshotRenderer and installs it; without one there is
// nothing to render, and a super-size capture reads the same frame for every
// tile.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>
#include <vector>

class ScreenshotRenderer
{
public:
    virtual ~ScreenshotRenderer() = default;

    // The render manager's camera list, as instance ids in its order.
    virtual void GetCameraList(std::vector<int32_t>& cameras) = 0;
    // Whether the camera of that id still exists; the operations below are
    // called only for existing cameras.
    virtual bool CameraExists(int32_t camera) = 0;
    virtual bool IsOrthographic(int32_t camera) = 0;
    virtual Rectf GetPixelRect(int32_t camera) = 0;
    virtual Rectf GetNormalizedViewportRect(int32_t camera) = 0;
    virtual void SetNormalizedViewportRect(int32_t camera, const Rectf& rect) = 0;
    virtual Matrix4x4f GetProjectionMatrix(int32_t camera) = 0;
    // Sets a custom projection; ResetProjectionMatrix goes back to the computed one.
    virtual void SetProjectionMatrix(int32_t camera, const Matrix4x4f& matrix) = 0;
    virtual void ResetProjectionMatrix(int32_t camera) = 0;

    // Every live texture object, as instance ids.
    virtual void GetTextureList(std::vector<int32_t>& textures) = 0;
    // Whether the texture of that id still exists; the operations below are
    // called only for existing textures.
    virtual bool TextureExists(int32_t texture) = 0;
    virtual bool HasMipMap(int32_t texture) = 0;
    // 2 for a 2D texture.
    virtual int32_t GetDimension(int32_t texture) = 0;
    virtual float GetMipMapBias(int32_t texture) = 0;
    virtual void SetMipMapBias(int32_t texture, float bias) = 0;
    virtual void ApplySettings(int32_t texture) = 0;

    // The global anisotropic-filtering limits.
    virtual void GetAnisoLimits(int32_t& minimum, int32_t& maximum) = 0;
    virtual void SetAnisoLimits(int32_t minimum, int32_t maximum) = 0;

    // One frame: the player loop's pre-render hooks, then every camera
    // (RenderManager::RenderCameras), then the two render hooks that follow
    // the cameras (index 0, then 1).
    virtual void RunPreRenderHooks() = 0;
    virtual void RenderCameras() = 0;
    virtual void RunPostCameraHook(int32_t index) = 0;
};

// Null until the render code installs one; null uninstalls.
ScreenshotRenderer* GetScreenshotRenderer();
void SetScreenshotRenderer(ScreenshotRenderer* renderer);

// The screen manager's current size in pixels, installed by the screen
// manager. An empty slot counts as 0.
struct ScreenSizeSlots
{
    int32_t (*getWidth)() = nullptr;
    int32_t (*getHeight)() = nullptr;
};
ScreenSizeSlots& GetScreenSizeSlots();
