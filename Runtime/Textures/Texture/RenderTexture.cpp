/*
 * Manages textures the GPU can render into: their settings, their device surfaces, and which of
 * them is the current target. Settings are changed first. Create then checks them against the
 * device and builds the surfaces, on request or when a texture is activated, grabbed into or asked
 * for its buffers; Release takes them down again. A global map leads from a surface back to its
 * texture, which is how the active target is found. A global linked list lets ReleaseAll reach the
 * textures that were awakened. Many setters refuse changes while surfaces exist, so the fields
 * keep describing what was built.
 */
#include "Runtime/Textures/Texture/RenderTexture.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <sparsehash/dense_hash_map>

namespace
{
// Indexed directly by colour format number, so the order must match the format enumeration. A new
// format needs its own entry here, because a missing initialiser would silently become 0 bytes and
// drop out of the memory estimates.
constexpr int32_t kRTBytesPerPixel[kRTFormatCount] = {4, 4, 8, 4, 2, 2,  2, 4, 4, 8, 8, 16,
                                                      8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
constexpr int32_t kRTDepthBytesPerPixel[kDepthFormatCount] = {0, 2, 4};

// Colour and depth surface flags handed to the device.
enum : uint32_t
{
    kSurfaceFlagShadowMap = 0x08,
    kSurfaceFlagMipMap = 0x02,
    kSurfaceFlagSRGB = 0x04,
    kSurfaceFlagRandomWrite = 0x10,
    kSurfaceFlagSampledDepth = 0x20,
    kSurfaceFlagNoTexture = 0x40,
    kSurfaceFlagGenerateMips = 0x80,
    kSurfaceFlagResolve = 0x200,
    kSurfaceFlagVR = 0x400,
};

struct RenderSurfaceHash
{
    // Hashes the address alone, so a surface can be looked up or erased without reading what it
    // points to.
    size_t operator()(const RenderSurface* surface) const
    {
        return static_cast<size_t>(reinterpret_cast<uintptr_t>(surface) * 0x106689D45497FDB5ull);
    }
};
using RenderSurfaceMap = google::dense_hash_map<RenderSurface*, RenderTexture*, RenderSurfaceHash>;
// Holds colour and depth surfaces of created textures. Resolve surfaces and the back buffer are
// never entered, so a lookup for them gives null. The texture pointers are not owned.
RenderSurfaceMap* g_SurfaceMap = nullptr;

// Head of an intrusive doubly linked list threaded through m_ListPrev and m_ListNext; the list
// does not own its textures.
RenderTexture* g_RenderTextureList = nullptr;
RenderTextureCameraHooks g_CameraHooks;

void EnsureSurfaceMap()
{
    if (g_SurfaceMap != nullptr)
        return;
    g_SurfaceMap = KavelNew<RenderSurfaceMap>(kMemRenderer);
    // dense_hash_map needs an empty key before the first insertion and a deleted key before the
    // first erase. The two must differ, and neither may be used as a real key, hence the two
    // highest even and odd addresses.
    g_SurfaceMap->set_empty_key(reinterpret_cast<RenderSurface*>(~uintptr_t(0)));
    g_SurfaceMap->set_deleted_key(reinterpret_cast<RenderSurface*>(~uintptr_t(1)));
}

void MapSurface(RenderSurfaceHandle surface, RenderTexture* texture)
{
    if (surface == nullptr)
        return;
    // Creates the map on demand, so mapping a surface works even if InitializeClass has not run or
    // CleanupClass has already deleted the map.
    EnsureSurfaceMap();
    (*g_SurfaceMap)[surface] = texture;
}

void UnmapSurface(RenderSurfaceHandle surface)
{
    if (surface != nullptr && g_SurfaceMap != nullptr)
        g_SurfaceMap->erase(surface);
}

void LogRenderTextureError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void LogRenderTextureWarning(const char* text, int32_t instanceID)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeWarningWithLocation, instanceID);
}

// Judges the format number only. Whether the device can really store it as a depth texture is a
// separate question, answered by IsNativeDepthFormat.
bool IsDepthRTFormatId(int32_t format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

// One of the two arguments is null in each use: the texture when only a surface goes away, the
// surface when the whole texture does.
void DropCameraTargets(RenderTexture* texture, RenderSurfaceHandle surface)
{
    if (g_CameraHooks.dropCameraTargets != nullptr)
        g_CameraHooks.dropCameraTargets(texture, surface);
}

bool IsInSetup(const RenderTargetSetup& setup, RenderSurfaceHandle surface)
{
    for (int32_t i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

// Picks the first source that answers: the current camera's rectangle if the hook says it applies,
// then the screen manager's size, then the back buffer surface. With none of them the viewport is
// 0 by 0.
RectInt BackBufferViewport(GfxDevice& device)
{
    Rectf cameraRect{};
    bool applies = false;
    if (g_CameraHooks.getCurrentCameraRect != nullptr && g_CameraHooks.getCurrentCameraRect(cameraRect, applies) &&
        applies)
        return RoundToRectInt(cameraRect);
    if (ScreenManager* screen = GetScreenManagerPtr())
        return {0, 0, screen->GetWidth(), screen->GetHeight()};
    // No screen yet: the back buffer's own size.
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    return {0, 0, back != nullptr ? back->width : 0, back != nullptr ? back->height : 0};
}
} // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks* hooks)
{
    // The hooks are copied, so the caller's structure need not outlive the call. Null resets them,
    // and each user tests its function pointer before calling.
    g_CameraHooks = hooks != nullptr ? *hooks : RenderTextureCameraHooks();
}

// Unlike BackBufferViewport, this ignores whether the rectangle applies to the back buffer and
// reports the size whenever there is an answer. On false, width and height are left untouched.
bool GetCurrentCameraPixelSize(int32_t& width, int32_t& height)
{
    Rectf rect{};
    bool applies = false;
    if (g_CameraHooks.getCurrentCameraRect == nullptr || !g_CameraHooks.getCurrentCameraRect(rect, applies))
        return false;
    const RectInt pixels = RoundToRectInt(rect);
    width = pixels.width;
    height = pixels.height;
    return true;
}

RenderTexture* FindLiveRenderTexture(InstanceID id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    // The cast is valid only because the class id is compared first; an id that now belongs to
    // another kind of object gives null.
    return object != nullptr && object->GetClassID() == RenderTexture::kClassID ? static_cast<RenderTexture*>(object)
                                                                                : nullptr;
}

// Reads and clears in one step, so actions requested for one binding cannot leak into the next.
// The surface must not be null; SetActive tests for that before calling.
void TakeSurfaceActions(RenderSurfaceHandle surface, uint8_t& load, uint8_t& store)
{
    load = surface->loadAction;
    store = surface->discardAfterUse;
    surface->loadAction = 0;
    surface->discardAfterUse = 0;
}

// Turns the two placeholder formats into concrete ones and passes every other number through
// unchecked. Without a device the fallbacks are 2 and 0; SetSRGB uses the same 2 when it compares
// against the HDR format.
int32_t ResolveRenderTextureFormat(int32_t format)
{
    GfxDevice* device = GetGfxDevice();
    if (format == kRTFormatDefaultHDR)
        return device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    if (format == kRTFormatDefault)
        return device != nullptr ? device->GetDefaultRTFormat() : 0;
    return format;
}

KAVEL_IMPLEMENT_CLASS(RenderTexture)

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // The second id is reserved for the texture's whole life, though Create uses it only when
    // depth is to be sampled beside colour. m_SecondaryTextureIDUsed tells whether it is in use.
    m_SecondaryTextureID = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    if (m_TemporaryPoolEntry != nullptr)
        ForgetTemporaryRenderTexture(*this);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->FreeTextureID(m_SecondaryTextureID);
}

void RenderTexture::InitializeClass()
{
    EnsureSurfaceMap();
}

void RenderTexture::CleanupClass()
{
    KavelDelete(g_SurfaceMap, kMemRenderer);
    // With the pointer null, UnmapSurface and FindForSurface do nothing rather than touch a
    // deleted map.
    g_SurfaceMap = nullptr;
}

void RenderTexture::CleanupBeforeDestroy()
{
    // First, as the id map already dropped it: the pool never hands it out again.
    if (m_TemporaryPoolEntry != nullptr)
        ForgetTemporaryRenderTexture(*this);
    // Release needs the surface map and the device to see whether this texture is still the
    // target, so it runs before the object is unlinked and the base class cleans up.
    Release();
    DropCameraTargets(this, nullptr);
    Unlink();
    UnregisterTextureID(m_SecondaryTextureID);
    Super::CleanupBeforeDestroy();
}

// The order and the names of these fields form the stored layout, so reordering or renaming them
// breaks existing data. Dimension, volume depth, random write and VR usage are not transferred
// here.
template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the run of flags, so that the settings that follow start on an aligned position
    // when both reading and writing.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

KAVEL_IMPLEMENT_SERIALIZE(RenderTexture)

int32_t RenderTexture::GetImageCount() const
{
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCUBE ? 6 : 1;
}

// Asked twice: SetMipMap filters the request, and Create asks again because the dimension may have
// changed in between.
bool RenderTexture::CanHaveMipMaps(bool requested) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return requested && caps.hasMipmappedRenderTextures &&
           !(m_Dimension == kTexDimCUBE && caps.noCubemapRenderTextureMips) &&
           !(m_Dimension == kTexDim3D && caps.no3DRenderTextureMips);
}

// When this is false for a depth or shadow map format, Create treats the texture as an ordinary
// colour texture and gives the main texture id to the colour side.
bool RenderTexture::IsNativeDepthFormat() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_ColorFormat == kRTFormatDepth && caps.hasDepthTextures) ||
           (m_ColorFormat == kRTFormatShadowmap && caps.hasShadowMaps);
}

// Adds colour for all slices or faces, a third more for a mip chain, and one depth image, then
// multiplies by the sample count. For a 2D 256 × 256 texture at 4 bytes with mips, 4-byte depth
// and one sample: 262144 + 87381 + 262144 = 611669 bytes. Depth is counted once, whatever the
// number of slices.
int64_t EstimateRenderTextureMemory(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                    int32_t depthFormat, TextureDimension dimension, bool mipMaps, int32_t antiAliasing)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Clamping keeps the table lookups in range for format numbers that were never validated; such
    // a format is priced as the nearest table entry.
    const int32_t format = std::clamp(colorFormat, 0, kRTFormatCount - 1);
    const int32_t depth = std::clamp(depthFormat, 0, kDepthFormatCount - 1);
    const bool nativeDepth = (colorFormat == kRTFormatDepth && caps.hasDepthTextures) ||
                             (colorFormat == kRTFormatShadowmap && caps.hasShadowMaps);
    // A natively stored depth format has no colour data, so only the depth term counts. Widening
    // to 64 bits before multiplying keeps large sizes from overflowing.
    int64_t colour = nativeDepth ? 0 : int64_t(width) * height * kRTBytesPerPixel[format];
    if (dimension == kTexDim3D || dimension == kTexDim2DArray)
        colour *= volumeDepth;
    if (dimension == kTexDimCUBE)
        colour *= 6;
    int64_t total = colour;
    if (mipMaps && caps.hasMipmappedRenderTextures)
        total += colour / 3;
    total += int64_t(width) * height * kRTDepthBytesPerPixel[depth];
    return total * antiAliasing;
}

int64_t RenderTexture::GetMemorySize() const
{
    return EstimateRenderTextureMemory(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                       static_cast<TextureDimension>(m_Dimension), m_MipMap, m_AntiAliasing);
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mips)
{
    // Set before the size test, so a texture with a zero side reports one mip level and keeps its
    // previous texel size instead of dividing by zero.
    SetMipCount(1);
    if (m_Width == 0 || m_Height == 0)
        return;
    SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    // Depth is passed as 1, so the slices of a volume texture do not lengthen the mip chain.
    if (mips)
        SetMipCount(CalculateMipMapCount3D(m_Width, m_Height, 1));
}

void RenderTexture::SetTexelHeightSign(bool flipped)
{
    if (GetGraphicsCaps().clipDepthMinusOneToOne)
        return;
    // Working from the magnitude makes repeated calls harmless: at height 256 the value is
    // -0.00390625 or 0.00390625, however often it is set. UpdateTexelSizeAndMipCount makes it
    // positive again.
    const float magnitude = std::abs(m_TexelSizeY);
    m_TexelSizeY = flipped ? -magnitude : magnitude;
}

// Does not touch the surface map. Release unmaps first, and the failure path in Create gets here
// before anything was mapped; a new caller must keep to the same order or the map would hold
// dangling keys.
void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = GetGfxDevice();
    for (RenderSurfaceHandle* surface : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        // Cameras must let go of the surface while its handle is still valid, so this precedes the
        // destruction.
        DropCameraTargets(nullptr, *surface);
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

// Returns true at once when the surfaces already exist, so callers may use it freely before each
// use. Missing render texture support or a missing device fails without a message; the other
// failures log one. Work that must be undone starts only after all checks, so an early return
// leaves no surfaces behind.
bool RenderTexture::Create()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxDevice* device = GetGfxDevice();
    if (!caps.hasRenderTextures || device == nullptr)
        return false;
    if (IsCreated())
        return true;
    DestroySurfaces();

    const int32_t id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        LogRenderTextureError("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    const bool cube = m_Dimension == kTexDimCUBE;
    if (cube && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        LogRenderTextureError("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                              id);
        return false;
    }
    // Only power-of-two sizes are shrunk to fit; other sizes fail. The reduced size is written to
    // the fields and stays there, even if a later check fails.
    if (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            LogRenderTextureError("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        if (caps.maxRenderTextureSize <= 3)
        {
            LogRenderTextureError(FormatString("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                                               caps.maxRenderTextureSize),
                                  id);
            return false;
        }
        // Halving stops at 4 on each side; the base rule accepts 4 from here.
        do
        {
            // Each side halves on its own until it reaches 4, so the proportions can change: 8192
            // × 16 becomes 4096 × 8, then 2048 × 4, then 1024 × 4.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat) &&
                 (m_Width > 4 || m_Height > 4));
    }
    // The range test must come first, as the format indexes the support tables here and in the
    // random write check below.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || !caps.renderTextureFormatSupported[m_ColorFormat])
    {
        LogRenderTextureError(FormatString("RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat), id);
        return false;
    }
    const GfxDeviceRenderer renderer = device->GetRenderer();
    const bool glFamily =
        renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    if (glFamily && m_EnableRandomWrite && !caps.randomWriteFormatSupported[m_ColorFormat])
    {
        LogRenderTextureError(
            FormatString("RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat), id);
        return false;
    }
    const bool pot = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!pot && caps.renderTextureNpotLevel == 0)
    {
        LogRenderTextureError("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (cube && (!caps.hasCubemapRenderTextures || IsDepthRTFormatId(m_ColorFormat)))
    {
        LogRenderTextureError("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim3D && !(caps.has3DTextures && caps.has3DRenderTextures))
    {
        LogRenderTextureError("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.has2DArrayTextures)
    {
        LogRenderTextureError("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    // The depth format is corrected before the sample count and the surfaces are worked out, since
    // both read it. The change is kept in the field, so a later Create starts from 16 bits without
    // the warning.
    const bool isDepth = IsNativeDepthFormat();
    if (isDepth && m_DepthFormat == kRTDepthNone)
    {
        LogRenderTextureWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                                "Changing to a 16 bit depth buffer.",
                                id);
        m_DepthFormat = kRTDepth16;
    }
    const int32_t deviceFormat = ResolveRenderTextureFormat(m_ColorFormat);

    // Only 2D textures are multisampled; other dimensions keep one sample whatever anti-aliasing
    // was asked for.
    int32_t samples = 1;
    if (m_Dimension == kTexDim2D)
        samples = GetRenderTextureSampleCount(caps, m_AntiAliasing, static_cast<RenderTextureFormat>(deviceFormat),
                                              m_DepthFormat, m_SRGB);
    const bool msaa = samples >= 2;

    // Decides which surface is stored under m_TexID, the id shaders sample. Native depth gives it
    // to the depth surface. Multisampled colour gives it to the separate resolve surface, unless
    // the device resolves by itself. Otherwise the colour surface gets it. An id of 0 means the
    // surface has no texture id of its own.
    TextureID colorID = 0, resolveID = 0, depthID = 0;
    m_SecondaryTextureIDUsed = false;
    if (isDepth)
        depthID = msaa ? 0 : m_TexID;
    else
    {
        if (msaa && !caps.hasAutoResolvingMultisample)
            resolveID = m_TexID;
        else
            colorID = m_TexID;
        if (m_Dimension == kTexDim2D && !msaa && m_DepthFormat != kRTDepthNone && caps.hasDepthStencilTextures &&
            !caps.noMsaaDepthResolve)
        {
            // Colour already holds the main id, so a sampleable depth buffer needs the secondary
            // one.
            depthID = m_SecondaryTextureID;
            m_SecondaryTextureIDUsed = true;
        }
    }

    // What is really built may fall short of m_MipMap: non-power-of-two and multisampled textures
    // get no chain. This result, not the request, later sets the mip count.
    const bool mips = pot && CanHaveMipMaps(m_MipMap) && !msaa;
    uint32_t colorFlags = 0;
    if (m_GenerateMips)
        colorFlags |= kSurfaceFlagGenerateMips;
    if (mips)
        colorFlags |= kSurfaceFlagMipMap;
    if (m_SRGB)
        colorFlags |= kSurfaceFlagSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= kSurfaceFlagRandomWrite;
    if (isDepth || (!msaa && colorID == 0))
        colorFlags |= kSurfaceFlagNoTexture;
    if (m_VRUsage != 0)
        colorFlags |= kSurfaceFlagVR;
    const TextureDimension dimension = static_cast<TextureDimension>(m_Dimension);
    m_ColorSurface = device->CreateRenderColorSurface(colorID, m_Width, m_Height, m_VolumeDepth, samples, dimension,
                                                      deviceFormat, colorFlags);
    if (msaa && !caps.hasAutoResolvingMultisample)
        m_ResolvedColorSurface = device->CreateRenderColorSurface(
            resolveID, m_Width, m_Height, m_VolumeDepth, 1, dimension, deviceFormat, colorFlags | kSurfaceFlagResolve);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowmap)
    {
        depthFlags |= kSurfaceFlagShadowMap;
        // Creating a shadow map resets the sampling mode to comparison, so a different mode has to
        // be set after creation.
        m_ShadowSamplingMode = kShadowSamplingCompareDepths;
    }
    if (m_SampledDepth)
        depthFlags |= kSurfaceFlagSampledDepth;
    if (depthID == 0 && m_DepthFormat == kRTDepthNone)
        depthFlags |= kSurfaceFlagNoTexture;
    m_DepthSurface =
        device->CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, dimension, m_DepthFormat, depthFlags);

    // Bookkeeping such as byte counts, id registration and mapping starts only after this test, so
    // a failure has just the surfaces to undo.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        LogRenderTextureError("RenderTexture.Create failed", id);
        DestroySurfaces();
        m_SecondaryTextureIDUsed = false;
        return false;
    }

    // The amount is remembered so that Release subtracts exactly the number added here.
    m_GpuMemorySize = static_cast<int32_t>(GetMemorySize());
    device->AddRenderTextureBytes(m_GpuMemorySize);
    RegisterTextureID(m_TexID, this);
    if (m_SecondaryTextureIDUsed)
        RegisterTextureID(m_SecondaryTextureID, this);
    device->SetRenderSurfaceName(m_ColorSurface, GetName());
    device->SetRenderSurfaceName(m_DepthSurface, GetName());
    MapSurface(m_ColorSurface, this);
    MapSurface(m_DepthSurface, this);
    // ApplySettings reads the colour space, the secondary id flag and the mip state, so it has to
    // come after all of them are settled.
    m_ColorSpace = m_SRGB ? 1 : 0;
    UpdateTexelSizeAndMipCount(mips);
    ApplySettings();
    return true;
}

void RenderTexture::Release()
{
    // Must be tested before the surfaces are unmapped, because GetActive finds the texture through
    // that map. Switching to the back buffer keeps the device from holding a target that is about
    // to be destroyed.
    if (GetActive(0) == this)
    {
        LogRenderTextureError("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr);
    }
    if (!IsCreated())
        return;
    UnmapSurface(m_ColorSurface);
    UnmapSurface(m_DepthSurface);
    if (GfxDevice* device = GetGfxDevice())
        device->AddRenderTextureBytes(-int64_t(m_GpuMemorySize));
    m_GpuMemorySize = 0;
    DestroySurfaces();
}

void RenderTexture::DiscardContents(bool discardColor, bool discardDepth)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !IsCreated())
        return;
    if (discardColor)
    {
        // A multisampled texture may hold its colour twice, so both the rendered and the resolved
        // copy are discarded.
        if (m_ColorSurface != nullptr)
            device->DiscardContents(m_ColorSurface);
        if (m_ResolvedColorSurface != nullptr)
            device->DiscardContents(m_ResolvedColorSurface);
    }
    if (discardDepth && m_DepthSurface != nullptr)
        device->DiscardContents(m_DepthSurface);
}

void RenderTexture::MarkRestoreExpected()
{
    if (GfxDevice* device = GetGfxDevice())
        for (RenderSurfaceHandle surface : {m_ColorSurface, m_DepthSurface, m_ResolvedColorSurface})
            device->MarkRestoreExpected(surface);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && m_ResolvedColorSurface != nullptr)
        device->ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
}

// Moves a negative origin to 0 and shortens the rectangle by the part cut off: x -10 with width
// 100 becomes x 0 with width 90. Each extent is then limited to the texture's own.
void ClampGrabRect(const RenderTexture& texture, int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, texture.GetWidth());
    height = std::min(height, texture.GetHeight());
}

void GrabIntoRenderSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                           int32_t height)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    device->GrabIntoRenderTexture(color, depth, x, y, width, height);
    device->CountGrab();
}

void RenderTexture::GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!Create())
        return;
    ClampGrabRect(*this, x, y, width, height);
    // An anti-aliased texture is sampled through its resolve surface, so the pixels go there.
    // Without a target surface nothing is grabbed.
    RenderSurfaceHandle target = m_AntiAliasing > 1 ? m_ResolvedColorSurface : m_ColorSurface;
    if (target == nullptr)
        return;
    GrabIntoRenderSurface(target, m_DepthSurface, x, y, width, height);
}

// Builds a one-target setup and hands it to the general overload. A texture that cannot be created
// falls back to the back buffer rather than failing, and without a device the call still returns
// true and leaves the surfaces' pending actions in place.
bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t face, int32_t slice, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (texture != nullptr && caps.hasRenderTextures)
    {
        texture->Create();
        if (!texture->IsCreated())
            texture = nullptr;
    }
    if (!caps.hasRenderTextures)
        texture = nullptr;

    RenderTargetSetup setup;
    if (texture != nullptr)
    {
        setup.color[0] = texture->m_ColorSurface;
        setup.depth = texture->m_DepthSurface;
        setup.mipLevel = texture->HasMipMap() ? mipLevel : 0;
    }
    else
    {
        setup.color[0] = device->GetBackBufferColorSurface();
        setup.depth = device->GetBackBufferDepthSurface();
        setup.mipLevel = 0;
    }
    setup.colorCount = 1;
    setup.cubemapFace = face;
    setup.depthSlice = slice;
    if (setup.color[0] != nullptr)
        TakeSurfaceActions(setup.color[0], setup.colorLoadAction[0], setup.colorDiscard[0]);
    if (setup.depth != nullptr)
        TakeSurfaceActions(setup.depth, setup.depthLoadAction, setup.depthDiscard);
    RenderTexture* const textures[1] = {texture};
    return SetActive(setup, textures, 1, flags);
}

// Binds a prepared setup. textures[0] decides the mip range, viewport and projection flip; null
// there means the back buffer. The not-needed flags override the load actions in the setup, so the
// caller's structure is modified.
bool RenderTexture::SetActive(RenderTargetSetup& setup, RenderTexture* const* textures, int32_t textureCount,
                              uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return true;
    RenderTexture* first = textureCount > 0 ? textures[0] : nullptr;

    if ((flags & kRTActivateColorNotNeeded) != 0)
        for (int32_t i = 0; i < setup.colorCount; ++i)
            setup.colorLoadAction[i] = kSurfaceLoadDontCare;
    if ((flags & kRTActivateDepthNotNeeded) != 0)
        setup.depthLoadAction = kSurfaceLoadDontCare;
    const int32_t mipCount = first != nullptr ? first->GetMipmapCount() : 1;
    // With 9 mip levels a request for 12 becomes 8; without a texture the count is 1 and the level
    // is 0.
    setup.mipLevel = std::clamp(setup.mipLevel, 0, std::max(mipCount - 1, 0));
    // Repacks activation bits into the device's layout: bit 2 moves to bit 0, bit 3 to bit 1, bit
    // 1 to bit 3, and bits 4 and 5 stay. For example 0x26 becomes 0x29. Other bits are not passed
    // on.
    setup.flags = ((flags >> 2) & 1u) | (((flags >> 3) & 1u) << 1) | (((flags >> 1) & 1u) << 3) | (flags & 0x30u);

    // Multisampled targets about to be unbound are resolved now, while the device can still list
    // them; after SetRenderTargets that list describes the new targets. Surfaces that stay bound
    // are skipped unless resolving all was asked for.
    if ((flags & kRTActivateResolveNothing) == 0)
    {
        const bool all = (flags & kRTActivateResolveAll) != 0;
        const int32_t bound = device->GetActiveRenderTargetCount();
        for (int32_t i = 0; i < bound; ++i)
        {
            RenderSurfaceHandle surface = device->GetActiveRenderColorSurface(i);
            if (surface == nullptr || (!all && IsInSetup(setup, surface)))
                continue;
            RenderTexture* owner = FindForSurface(surface);
            if (owner != nullptr && owner->m_AntiAliasing >= 2)
                owner->ResolveAntiAliasedSurface();
        }
    }

    device->SetRenderTargets(setup);

    if ((flags & kRTActivateKeepViewport) == 0)
    {
        if (first == nullptr)
            device->SetViewport(BackBufferViewport(*device));
        else
        {
            // Depth stands in when there is no first colour surface. The size is that of the
            // chosen mip: 1024 × 512 at level 3 gives 128 × 64, and at level 10 the height would
            // shift to 0, so it is held at 1.
            const RenderSurface* surface = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
            const int32_t width = surface != nullptr ? surface->width : first->m_Width;
            const int32_t height = surface != nullptr ? surface->height : first->m_Height;
            device->SetViewport({0, 0, std::max(width >> setup.mipLevel, 1), std::max(height >> setup.mipLevel, 1)});
        }
    }
    device->SetInvertProjection(first != nullptr && first->m_FlipRendering &&
                                !GetGraphicsCaps().clipDepthMinusOneToOne);
    return true;
}

RenderTexture* RenderTexture::GetActive(int32_t colorIndex)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    if (RenderTexture* owner = FindForSurface(device->GetActiveRenderColorSurface(colorIndex)))
        return owner;
    // Covers bindings whose colour surface belongs to no render texture while the depth surface
    // does. Null means that neither does, as with the back buffer.
    return FindForSurface(device->GetActiveRenderDepthSurface());
}

void RenderTexture::ReleaseAll()
{
    // Unbinding first keeps Release from reporting an active texture. Release leaves the list
    // links alone, so the walk can go on, and the textures stay listed and can be created again.
    SetActive(nullptr);
    for (RenderTexture* texture = g_RenderTextureList; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

RenderTexture* RenderTexture::FindForSurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr || g_SurfaceMap == nullptr)
        return nullptr;
    const auto found = g_SurfaceMap->find(surface);
    return found != g_SurfaceMap->end() ? found->second : nullptr;
}

RenderTexture* RenderTexture::GetFirstInList()
{
    return g_RenderTextureList;
}

void RenderTexture::LinkAtHead()
{
    // Makes linking repeatable, as AwakeAfterLoad may run more than once on one object. It also
    // leaves m_ListPrev null, which the head of the list must have.
    Unlink();
    m_ListNext = g_RenderTextureList;
    if (g_RenderTextureList != nullptr)
        g_RenderTextureList->m_ListPrev = this;
    g_RenderTextureList = this;
    m_InList = true;
}

void RenderTexture::Unlink()
{
    // The flag is needed because a lone member has two null links, just like a texture outside the
    // list. Without it, unlinking an outsider would set the head to null and lose the whole list.
    if (!m_InList)
        return;
    if (m_ListPrev != nullptr)
        m_ListPrev->m_ListNext = m_ListNext;
    else
        g_RenderTextureList = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrev = m_ListPrev;
    m_ListPrev = m_ListNext = nullptr;
    m_InList = false;
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRTFormatId(m_ColorFormat) || m_SecondaryTextureIDUsed || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.LimitFilterForRenderTextureFormat(static_cast<RenderTextureFormat>(m_ColorFormat));
    const bool npot = !(IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height));
    // The texture's own colour space counts only while the active one is 1; otherwise 0 is passed.
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const TextureDimension dimension = GetDimension();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    m_TextureSettings.Apply(*device, m_TexID, dimension, HasMipMap(), colorSpace, m_ShadowSamplingMode, npot);
    // The secondary id is a texture of its own on the device, so it needs the same sampling
    // settings separately.
    if (m_SecondaryTextureIDUsed)
        m_TextureSettings.Apply(*device, m_SecondaryTextureID, dimension, HasMipMap(), colorSpace, m_ShadowSamplingMode,
                                npot);
}

// Brings loaded values into a usable range, with 0 and negative sizes becoming 1, but creates no
// surfaces; that waits until the texture is first needed.
void RenderTexture::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if (m_Width < 2)
        m_Width = 1;
    if (m_Height < 2)
        m_Height = 1;
    if (m_VolumeDepth < 2)
        m_VolumeDepth = 1;
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthRTFormatId(m_ColorFormat))
        m_MipMap = false;
    // Must precede the power-of-two test below, which reads the height.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    const bool pot = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if ((!pot && m_TextureSettings.m_WrapMode == kTexWrapRepeat) || IsDepthRTFormatId(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    LinkAtHead();
    UpdateTexelSizeAndMipCount(m_MipMap);
}

// True means the setter must stop. Some setters call this only when the value really changes, so
// setting the same value on a created texture is accepted there; width, height, colour format and
// mipmap mode refuse even an equal value.
bool RenderTexture::RefuseWhenCreated(const char* message)
{
    if (!IsCreated())
        return false;
    LogRenderTextureError(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Width = width;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // Resolved before the range check, so the field receives the concrete format and not the
    // placeholder.
    if (format == kRTFormatDefault)
        format = ResolveRenderTextureFormat(format);
    if (format < 0 || format >= kRTFormatCount)
    {
        LogRenderTextureError("Invalid RenderTextureFormat!", 0);
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_ColorFormat = format;
    if (IsDepthRTFormatId(format) || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (format < 0 || format >= kDepthFormatCount)
    {
        LogRenderTextureError("Invalid DepthBufferFormat!", 0);
        return;
    }
    if (format != m_DepthFormat &&
        RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDim2DArray)
    {
        LogRenderTextureError(
            FormatString("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray are "
                         "supported)",
                         dimension),
            GetInstanceID());
        return;
    }
    if (dimension != m_Dimension &&
        RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        LogRenderTextureError("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples != m_AntiAliasing &&
        RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    m_MipMap = CanHaveMipMaps(mipMap);
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // Judged on the current mipmap and depth settings, so those should be set first. The request
    // is turned into true before the comparison, so a created texture that already generates its
    // mips gets only the warning.
    if (m_MipMap && m_DepthFormat != kRTDepthNone && !generate)
    {
        LogRenderTextureWarning("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                                GetInstanceID());
        generate = true;
    }
    if (generate != m_GenerateMips &&
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t hdr = device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
    // The request holds only with active colour space 1 and a format other than the default HDR
    // one. Since the format is read here, it has to be set before this call.
    const bool value = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != hdr;
    if (value != m_SRGB && RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    m_SRGB = value;
}

void RenderTexture::SetVRUsage(int32_t usage)
{
    if (usage != m_VRUsage && RefuseWhenCreated("Setting VR usage of already created render texture is not supported!"))
        return;
    m_VRUsage = usage;
}

void RenderTexture::SetShadowSamplingMode(int32_t mode)
{
    // Only shadow maps have this mode. It is sampler state rather than part of the surfaces, so it
    // may change on a created texture and takes effect through ApplySettings.
    if (m_ColorFormat != kRTFormatShadowmap || mode == m_ShadowSamplingMode)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

void SetTexturePropertyUnscaled(const char* name, Texture* texture, ShaderPropertySheet& sheet)
{
    FastPropertyName property;
    property.Init(name);
    sheet.SetTextureWithScaleOffset(property, texture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

namespace
{
RenderBufferRef GetRenderTextureBuffer(RenderTexture* texture, bool depth)
{
    if (texture == nullptr)
        return {};
    // The result is not checked: if creation fails, the reference still carries the texture's id,
    // but its surface may be null. A null texture gives an empty reference instead.
    texture->Create();
    return {texture->GetInstanceID(), depth ? texture->GetDepthSurface() : texture->GetColorSurface()};
}
} // namespace

RenderBufferRef GetRenderTextureColorBuffer(RenderTexture* texture)
{
    return GetRenderTextureBuffer(texture, false);
}

RenderBufferRef GetRenderTextureDepthBuffer(RenderTexture* texture)
{
    return GetRenderTextureBuffer(texture, true);
}
