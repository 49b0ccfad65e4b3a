/*
 * Completes and interprets the process-wide record of what the graphics device can do. The
 * constructor sets cautious defaults, a back end overwrites them, and FinalizeGraphicsCaps then
 * derives the deferred switches and tells listeners. The remaining functions only read a record:
 * they check the driver version, choose sample counts and texture sizes, and pack report masks.
 * Their answers reflect the defaults until a device has filled the record.
 */
#include "Runtime/Shaders/GraphicsCaps.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <algorithm>
#include <climits>

GraphicsCaps::GraphicsCaps()
{
    for (int format = 0; format < kTextureFormatCount; ++format)
        textureFormatSupported[format] = format <= 21;
    for (int format = 0; format < kRTFormatCount; ++format)
    {
        renderTextureFormatSupported[format] = format == kRTFormatDefault || format == kRTFormatDefaultHDR;
        randomWriteFormatSupported[format] = false;
        // All bits set means no format restricts the sample count. GetRenderTextureSampleCount
        // still gives 1 until hasMultisampledRenderTextures is turned on.
        colourSampleCounts[format] = 0xFFFFFFFFu;
        srgbColourSampleCounts[format] = 0xFFFFFFFFu;
    }
    std::fill(std::begin(depthSampleCounts), std::end(depthSampleCounts), 0xFFFFFFFFu);
}

void FinalizeGraphicsCaps(GraphicsCaps& caps)
{
    FinalizeGraphicsCaps(caps, GetPhysicalMemoryMB());
}

void FinalizeGraphicsCaps(GraphicsCaps& caps, int32_t physicalMemoryMB)
{
    // Unknown memory, passed as 0, counts as enough; a known 449 MB does not.
    const bool enoughMemory = physicalMemoryMB >= 450 || physicalMemoryMB == 0;
    caps.hasDeferredLighting = caps.shaderLevel >= 30 && caps.hasRenderTextures &&
                               caps.renderTextureFormatSupported[kRTFormatDepth] && caps.hasDepthCubemaps &&
                               caps.deferredPrerequisite && enoughMemory;
    caps.hasDeferredShading = false;
    // Must come last, so that listeners see both deferred switches in their final state.
    GlobalCallbacks::Get().graphicsCapsReady.Invoke();
}

namespace
{
std::string GpuVersionMessage(const char* format, const GraphicsCaps& caps)
{
    return FormatString(format, caps.deviceName.c_str(), caps.glMajorVersion, caps.glMinorVersion);
}

std::string CheckOpenGLESRequirements(const GraphicsCaps& caps, int32_t version)
{
    switch (caps.glLevel)
    {
    case 1:
        if (version >= 20)
            return std::string();
        return GpuVersionMessage(
            "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    case 2:
        // A version of 0 means none was reported, so this message leaves the version numbers out.
        if (version == 0)
            return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps.deviceName.c_str());
        if (version >= 30)
            return std::string();
        return GpuVersionMessage(
            "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    case 3:
    case 4:
        // Versions are major times ten plus minor, so 3.0 gives 30 and fails while 3.1 gives 31
        // and passes.
        if (version > 30)
            return std::string();
        return GpuVersionMessage(
            "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    default:
        return std::string();
    }
}
} // namespace

std::string CheckGpuRequirements(const GraphicsCaps& caps, int32_t rendererKind)
{
    const int32_t version = caps.glMajorVersion * 10 + caps.glMinorVersion;
    switch (rendererKind)
    {
    case 8:  // OpenGL ES 2.0
    case 11: // OpenGL ES 3.x
        return CheckOpenGLESRequirements(caps, version);
    case 17: // OpenGL core
        if (version >= 32)
            return std::string();
        return GpuVersionMessage("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i",
                                 caps);
    default:
        return std::string();
    }
}

void InstallGpuRequirementsCheck()
{
    // The device and its record are looked up when the check runs, not when it is installed, so
    // installing it before the device exists is fine.
    GetPlayerSubsystems().checkGPUSupport = [] {
        const PlayerGfxDevice* device = GetPlayerGfxDevice();
        if (device == nullptr)
            return std::string();
        return CheckGpuRequirements(GetGraphicsCaps(), device->GetRendererType());
    };
}

int32_t GetRenderTextureSampleCount(const GraphicsCaps& caps, int32_t requested, RenderTextureFormat format,
                                    int32_t depthFormat, bool sRGB)
{
    if (!caps.hasMultisampledRenderTextures || format < 0 || format >= kRTFormatCount || depthFormat < 0 ||
        depthFormat >= kDepthFormatCount)
        return 1;
    const uint32_t colourMask = sRGB ? caps.srgbColourSampleCounts[format] : caps.colourSampleCounts[format];
    // Colour and depth surfaces are used together, so a count has to be allowed by both masks.
    const uint32_t allowed = colourMask & caps.depthSampleCounts[depthFormat];
    // A request of 8 with only bits 2 and 4 set in the mask halves once and gives 4. Requests of 0
    // or less become 1.
    int32_t samples = std::clamp(requested, 1, 8);
    // One sample needs no permission.
    while (samples > 1 && (allowed & (1u << samples)) == 0)
        samples /= 2;
    return samples;
}

uint32_t GetGraphicsCapsTextureFormatMask(const GraphicsCaps& caps)
{
    // The order defines the mask: entry n sets bit n + 1, so format 12 is bit 1 and format 18 is
    // bit 9. Bit 0 is set on every device. Reordering entries changes what the report says.
    static const int kFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    uint32_t mask = 1;
    for (int bit = 0; bit < static_cast<int>(std::size(kFormats)); ++bit)
        if (caps.textureFormatSupported[kFormats[bit]])
            mask |= 1u << (bit + 1);
    return mask;
}

uint32_t GetGraphicsCapsRenderTextureFormatMask(const GraphicsCaps& caps)
{
    // Packed the same way: format 1 is bit 1 and format 13, the last, is bit 7.
    static const int kFormats[] = {1, 3, 2, 11, 8, 14, 13};
    uint32_t mask = 1;
    for (int bit = 0; bit < static_cast<int>(std::size(kFormats)); ++bit)
        if (caps.renderTextureFormatSupported[kFormats[bit]])
            mask |= 1u << (bit + 1);
    return mask;
}

uint32_t GetGraphicsCapsFeatureFlags(const GraphicsCaps& caps, bool threadedDevice)
{
    // Entry n sets bit n + 2, so hardwareReportBit11 at position 9 lands on bit 11 and
    // threadedDevice at 13 on bit 15. An entry inserted in the middle would shift all later bits.
    const bool flags[] = {
        caps.hasComputeShaders,        caps.hasInstancing,        caps.hasCubemapRenderTextures,
        caps.hasShadowSamplers,        caps.hasSparseTextures != 0, caps.hasHalfVertexAttributes,
        caps.hasVertexFormat3,         caps.hasLinearColorSpace,  caps.prefersFullClears,
        caps.hardwareReportBit11,      caps.hasTimerQuery,        caps.has3DTextures,
        caps.hasStencil,               threadedDevice,
    };
    // Bit 0 is always set; bit 1 marks full non-power-of-two support.
    uint32_t mask = caps.npotLevel == 2 ? 3u : 1u;
    for (int bit = 0; bit < static_cast<int>(std::size(flags)); ++bit)
        if (flags[bit])
            mask |= 1u << (bit + 2);
    return mask;
}

namespace
{
int64_t NextPowerOfTwo(int64_t value)
{
    // Values of 1 or less give 1, and a power of two is returned unchanged. The 64-bit type lets
    // any int input be doubled past INT_MAX without overflow.
    int64_t result = 1;
    while (result < value)
        result *= 2;
    return result;
}
} // namespace

int GetTextureSizeForDevice(int size, bool mipmapped, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int64_t block = GetTextureFormatBlockSize(format);
    // With a block size of 4, a size of 50 becomes 52. The sum is done in 64 bits so that sizes
    // near INT_MAX do not overflow.
    int64_t result = (static_cast<int64_t>(size) + block - 1) / block * block;
    // At level 1 a texture without mips passes the check below, so compressed formats that need a
    // power of two are rounded here.
    if (IsCompressedTextureFormat(format) && caps.npotLevel <= 1 && caps.compressedNeedsPowerOfTwo)
        result = NextPowerOfTwo(result);
    // Mipmaps need full support (level 2), while level 1 is enough without them. At level 1 the 52
    // from above stays 52 unmipped but becomes 64 with mips.
    const bool usable = mipmapped ? caps.npotLevel == 2 : caps.npotLevel >= 1;
    if (!usable)
        result = NextPowerOfTwo(result);
    // Sizes no device takes are kept inside the int range rather than wrapped.
    return static_cast<int>(std::min<int64_t>(result, INT_MAX));
}
