#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <cstdint>

struct Rectf;
class RenderTexture;
class ShaderPropertySheet;
struct TemporaryRenderTextureEntry;

// Bytes a render texture of these settings holds on the device (colour, its
// mips and faces or slices, and depth, times the samples).
int64_t EstimateRenderTextureMemory(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                    int32_t depthFormat, TextureDimension dimension, bool mipMaps,
                                    int32_t antiAliasing);

// SetActive flags.
enum RenderTextureActivateFlags : uint32_t
{
    kRTActivateKeepViewport = 1 << 0,
    kRTActivateResolveAll = 1 << 1,
    kRTActivateColorNotNeeded = 1 << 2,
    kRTActivateDepthNotNeeded = 1 << 3,
    kRTActivateDeviceBit4 = 1 << 4,
    kRTActivateResolveNothing = 1 << 5,
};

// Depth buffer formats: none, 16-bit, 24-bit with stencil.
enum RenderTextureDepthFormat : int32_t
{
    kRTDepthNone = 0,
    kRTDepth16 = 1,
    kRTDepth24Stencil = 2,
};

// What render textures ask of the cameras. The render manager fills the
// slots; an empty slot means no current camera and nothing to drop.
struct RenderTextureCameraHooks
{
    // The current camera's pixel rectangle; false without a current camera.
    // appliesToBackBuffer tells whether that rectangle is the back buffer's
    // viewport right now.
    bool (*getCurrentCameraRect)(Rectf& pixelRect, bool& appliesToBackBuffer) = nullptr;
    // Every camera drops the given surface from its target buffers (surface
    // non-null) or the given texture as its target texture (texture non-null).
    void (*dropCameraTargets)(RenderTexture* texture, RenderSurfaceHandle surface) = nullptr;
};
// Null restores the empty slots.
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks* hooks);
// The current camera's pixel size; false without a current camera.
bool GetCurrentCameraPixelSize(int32_t& width, int32_t& height);

// A texture the GPU draws into. Its pixels live only in device surfaces,
// created lazily from the description and released on demand. Final: calls
// through a RenderTexture (the pool's, the texture's own) need no dispatch.
class RenderTexture final : public Texture
{
    KAVEL_DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)
    KAVEL_DECLARE_SERIALIZE(RenderTexture)

public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Creates the surface map (Renderer label); frees it.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    int64_t GetMemorySize() const override;
    void ApplySettings() override;
    int32_t GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override;
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_Dimension); }
    void UnloadFromGpu(bool) override {}
    void UploadToGpu() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }

    // Makes the surfaces when there are none; false (logged) when the
    // description cannot be created.
    bool Create();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    void Release();
    void DiscardContents(bool discardColor, bool discardDepth);
    void DiscardContents() { DiscardContents(true, true); }
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurface();
    // Copies the area of the current target into this texture, clamped to it.
    void GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height);
    // Texel height negative for a flipped texture where clip depth is 0..1.
    void SetTexelHeightSign(bool flipped);

    // Makes the texture (null: the back buffer) the render target.
    static bool SetActive(RenderTexture* texture, int32_t mipLevel = 0, int32_t face = -1, int32_t slice = 0,
                          uint32_t flags = 0);
    // Binds a filled setup whose load and store actions are already taken;
    // textures[0] owns the first colour surface (null for the back buffer).
    static bool SetActive(RenderTargetSetup& setup, RenderTexture* const* textures, int32_t textureCount,
                          uint32_t flags);
    static RenderTexture* GetActive(int32_t colorIndex = 0);
    // Binds the back buffer, then releases every render texture.
    static void ReleaseAll();
    static RenderTexture* FindForSurface(RenderSurfaceHandle surface);
    // The head of the list of awakened render textures; walk with GetNextInList.
    static RenderTexture* GetFirstInList();
    RenderTexture* GetNextInList() const { return m_ListNext; }

    // Setters refuse (logged) on a created texture; see each for validation.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetColorFormat(int32_t format);
    void SetDepthFormat(int32_t format);
    void SetDimension(int32_t dimension);
    void SetAntiAliasing(int32_t samples);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGB(bool sRGB);
    void SetVRUsage(int32_t usage);
    void SetShadowSamplingMode(int32_t mode);
    void SetVolumeDepth(int32_t depth) { m_VolumeDepth = depth; }
    void SetSampledDepth(bool sampled) { m_SampledDepth = sampled; }
    void SetFlipRendering(bool flip) { m_FlipRendering = flip; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetVolumeDepth() const { return m_VolumeDepth; }
    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    int32_t GetVRUsage() const { return m_VRUsage; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    void SetEnableRandomWrite(bool enable) { m_EnableRandomWrite = enable; }
    bool GetSampledDepth() const { return m_SampledDepth; }
    bool GetFlipRendering() const { return m_FlipRendering; }
    // The temporary pool's entry for this texture while the pool holds it,
    // else null; the texture tells the pool when it goes away.
    TemporaryRenderTextureEntry* GetTemporaryPoolEntry() const { return m_TemporaryPoolEntry; }
    void SetTemporaryPoolEntry(TemporaryRenderTextureEntry* entry) { m_TemporaryPoolEntry = entry; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    bool IsSecondaryTextureIDUsed() const { return m_SecondaryTextureIDUsed; }
    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    int32_t GetGpuMemorySize() const { return m_GpuMemorySize; }

private:
    bool CanHaveMipMaps(bool requested) const;
    bool IsNativeDepthFormat() const;
    bool RefuseWhenCreated(const char* message);
    void UpdateTexelSizeAndMipCount(bool mips);
    void DestroySurfaces();
    void LinkAtHead();
    void Unlink();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = kRTDepth24Stencil;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_ShadowSamplingMode = kShadowSamplingKeep;
    int32_t m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_EnableRandomWrite = false;
    bool m_SampledDepth = false;
    bool m_FlipRendering = true;
    TextureID m_SecondaryTextureID = 0;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_ResolvedColorSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    int32_t m_GpuMemorySize = 0;
    TemporaryRenderTextureEntry* m_TemporaryPoolEntry = nullptr;
    RenderTexture* m_ListPrev = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_InList = false;
    bool m_SecondaryTextureIDUsed = false;
};

// The clamping of GrabPixels alone: a negative corner shrinks the size and
// starts at 0; the size is capped at the texture's.
void ClampGrabRect(const RenderTexture& texture, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
// The device copy of GrabPixels into a bare surface.
void GrabIntoRenderSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                           int32_t height);
// Sets a texture property with scale (1, 1) and offset (0, 0).
void SetTexturePropertyUnscaled(const char* name, Texture* texture, ShaderPropertySheet& sheet);
inline RenderTexture* FindRenderTextureForSurface(RenderSurfaceHandle surface)
{
    return RenderTexture::FindForSurface(surface);
}

// The live render texture of an instance id; null for 0, an object that is
// not loaded or one of another class.
RenderTexture* FindLiveRenderTexture(InstanceID id);
// Takes a surface's pending load and store actions (they apply to one
// binding only) and resets them on the surface.
void TakeSurfaceActions(RenderSurfaceHandle surface, uint8_t& load, uint8_t& store);

// The device's Default and DefaultHDR resolved: 7 and 9 become the device's
// formats, others stay.
int32_t ResolveRenderTextureFormat(int32_t format);

// The scripting colour and depth buffer queries: the texture created first;
// a null texture gives {0, null}.
struct RenderBufferRef
{
    int32_t instanceID = 0;
    RenderSurfaceHandle surface = nullptr;
};
RenderBufferRef GetRenderTextureColorBuffer(RenderTexture* texture);
RenderBufferRef GetRenderTextureDepthBuffer(RenderTexture* texture);
