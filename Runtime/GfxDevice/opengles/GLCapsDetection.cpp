/*
 * Finds out what the running GL context can do and records it in GraphicsCaps and its gl section.
 * DetectGLCaps settles the level first, then reads strings, extensions and limits, with later
 * flags built from earlier ones, and finally mirrors the gl section into the shared fields.
 * DetectGLRenderTextureFormats must run after it, because it starts from the recorded level, clamp
 * state and depth flags and then tests formats by building real framebuffers. Both need a current
 * context, and both leave some fields and table entries untouched, so values set beforehand
 * survive there.
 */
#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Relies on the level constants being ordered: everything from ES 3.0 to ES 3.1 with AEP counts,
// ES 3.1 included.
bool IsES3(int32_t level)
{
    return level >= kGLLevelES30 && level <= kGLLevelES31AEP;
}

// Desktop means the core levels from GL 3.2 up. kGLLevelGL21 is not among them and has to be
// handled by name where it matters.
bool IsDesktop(int32_t level)
{
    return level >= kGLLevelGL32 && level <= kGLLevelGL45;
}

bool InRange(int32_t level, int32_t first, int32_t last)
{
    return level >= first && level <= last;
}

// Asks for extensions in order and stops at the first present one. A
// clamped query reads every extension as absent when the device is clamped.
class Extensions
{
public:
    Extensions(const GLApi& api, bool clamped) : m_Api(api), m_Clamped(clamped) {}

    // Asks the driver even on a clamped device, so callers use it where clamping does not apply or
    // was already tested. An empty list gives false.
    bool Any(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            if (m_Api.QueryExtension(name))
                return true;
        return false;
    }
    // When clamped, the driver is not asked at all.
    bool AnyUnclamped(std::initializer_list<const char*> names) const { return !m_Clamped && Any(names); }

private:
    // Held by reference, so the GLApi has to outlive this object.
    const GLApi& m_Api;
    bool m_Clamped;
};

// The callers use index 0 for the vendor, 1 for the renderer and 2 for the version. A missing
// entry point or a null result becomes an empty string, so callers can search it freely.
std::string DriverString(const GLApi& api, int index)
{
    const char* text = api.glGetString != nullptr ? api.GetDriverString(index) : nullptr;
    return text != nullptr ? text : "";
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// The rest of the text after its first `count` blank-separated words.
std::string AfterWords(const std::string& text, int count)
{
    size_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        // Each pass skips blanks, then a word. For "OpenGL ES 3.2 build 7" and a count of 3,
        // position moves to 6, 9 and 13, and the result is "build 7". Text that ends within the
        // counted words gives an empty string.
        position = text.find_first_not_of(' ', position);
        position = text.find(' ', position);
        if (position == std::string::npos)
            return std::string();
    }
    position = text.find_first_not_of(' ', position);
    return position == std::string::npos ? std::string() : text.substr(position);
}

// Maps a context version to a level within the family of the requested one. The caller takes the
// smaller of the result and the request, so a high result means "do not lower".
int32_t DetectLevel(int32_t requested, int32_t major, int32_t minor)
{
    if (requested >= kGLLevelGL32)
    {
        // Needs the GL 4.x constants to be consecutive: 4.3 gives kGLLevelGL43. A 4.6 context
        // lands one past kGLLevelGL45, which the caller's minimum brings back to the request.
        if (major == 4)
            return kGLLevelGL40 + minor;
        if (major == 3)
            return minor <= 2 ? kGLLevelGL32 : kGLLevelGL33;
        return kGLLevelGL45;
    }
    if (major == 2)
        return kGLLevelES20;
    if (major == 3 && minor == 0)
        return kGLLevelES30;
    // Ranks above the ES levels, so under the caller's minimum it leaves an ES request unchanged.
    return kGLLevelGL45;
}

// ES and desktop levels share values: ES 3.0 gets the same 40 as GL 3.2 to 4.0, and ES 3.1 the
// same 50 as GL 4.3 and up. GL 4.1 and 4.2 sit between them at 41. A level not listed falls back
// to 20.
int32_t ShaderLevelFor(int32_t level)
{
    switch (level)
    {
    case kGLLevelES20:
    case kGLLevelGL21:
        return 30;
    case kGLLevelES30:
    case kGLLevelGL32:
    case kGLLevelGL33:
    case kGLLevelGL40:
        return 40;
    case kGLLevelES31:
    case kGLLevelES31AEP:
    case kGLLevelGL43:
    case kGLLevelGL44:
    case kGLLevelGL45:
        return 50;
    case kGLLevelGL41:
    case kGLLevelGL42:
        return 41;
    default:
        return 20;
    }
}

// The trailing blank is part of each keyword. Levels outside the three groups, such as
// kGLLevelGL21, give null, and the caller then adds no keyword.
const char* PlatformKeywordFor(int32_t level)
{
    if (IsDesktop(level))
        return "glcore ";
    if (level == kGLLevelES20)
        return "gles ";
    if (IsES3(level))
        return "gles3 ";
    return nullptr;
}

// Reads the GPU flags in gl, so those must be set before the call. On the three GPU families named
// here the extension is not used even when the driver reports it.
bool DisjointTimer(const Extensions& ext, const GraphicsCapsGL& gl, bool clamped)
{
    if (gl.isNVIDIA || gl.isTegra || gl.isAdreno || clamped)
        return false;
    return ext.Any({"GL_EXT_disjoint_timer_query"});
}

// The order of the tests matters: GL 4.2 and ES 3 have texture storage in core, so clamping cannot
// remove it there, while below them a clamped device reports none.
bool TextureStorage(const Extensions& ext, int32_t level, bool clamped, int32_t glesMajorVersion)
{
    if (level >= kGLLevelGL42)
        return true;
    if (IsES3(level) || clamped)
        return IsES3(level);
    if (ext.Any({"GL_ARB_texture_storage"}))
        return true;
    if (!ext.Any({"GL_EXT_texture_storage"}))
        return false;
    // At the ES 2.0 level the extension alone is not enough. It also takes the max level extension
    // or a driver whose version string says ES 3 or higher, as when an ES 2.0 level runs on an
    // "OpenGL ES 3.0" driver.
    if (level == kGLLevelES20 && !ext.Any({"GL_APPLE_texture_max_level"}))
        return glesMajorVersion > 2;
    return true;
}

int32_t RoundUpToPowerOfTwo(int32_t value)
{
    int32_t result = 1;
    // 3000 becomes 4096, while 4096 stays as it is. Values of 1 or less give 1, and the bound at 1
    // << 30 stops the shift before it overflows.
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Copies values as they stand, so it has to run after the whole gl section is filled. A later
// change to caps.gl does not reach these fields.
void FillSharedGLBlock(GraphicsCaps& caps)
{
    // The shared record's GL block mirrors the section under its own names.
    const GraphicsCapsGL& gl = caps.gl;
    caps.glLevel = gl.level;
    caps.forceClampedFormats = gl.isClamped != 0;
    caps.maxVertexAttributes = gl.maxVertexAttribs;
    caps.maxUniformBufferBindings = gl.maxUniformBufferBindings;
    caps.maxTransformFeedbackBuffers = gl.maxTransformFeedbackBuffers;
    caps.maxStorageBufferBindings = gl.maxStorageBufferBindings;
    caps.maxAtomicCounterBindings = gl.maxAtomicCounterBufferBindings;
    caps.maxUniformBlockSize = gl.maxUniformBlockSize;
    caps.maxVertexUniformComponents = gl.maxVertexUniformComponents;
    caps.backBufferFormat = gl.backBufferRenderTextureFormat;
    // Despite the field's name, this holds the index of the buffer target used for uploads, not a
    // level.
    caps.bufferCopyLevel = gl.bufferUploadTarget;
    caps.isAdreno = gl.isAdreno;
    caps.isTegra = gl.isTegra;
    caps.isNvidia = gl.isNVIDIA;
    caps.isMali = gl.isMali;
    caps.hasSRGBDecode = gl.hasSRGBDecode;
    caps.hasTessellation = gl.hasTessellationShaders;
    caps.hasUniformBuffers = gl.hasUniformBuffers;
    caps.hasFramebufferBlit = gl.hasFramebufferBlit;
    caps.drawFramebufferTarget = static_cast<int32_t>(gl.framebufferBindTarget);
    caps.hasSRGBWriteControl = gl.hasSRGBWriteControl;
    caps.hasScaledMultisampleBlit = gl.hasMultisampleBlitScaled;
    caps.hasFramebufferInvalidate = gl.hasInvalidateFramebuffer;
    caps.hasDepth24 = gl.hasDepth24;
    caps.textureSwizzleLevel = gl.textureSwizzleSupport;
    caps.hasTextureStorage = gl.hasTextureStorage;
    caps.hasTextureMultisample = gl.hasMultisampleTextures;
    caps.hasCopyImage = gl.hasCopyImage;
    caps.desktopContext = gl.isDesktopContext;
    caps.hasSamplerObjects = gl.hasSamplerObjects;
    caps.hasMapBufferRange = gl.hasMapBufferRange;
    caps.hasQueryBufferObject = gl.hasQueryBufferObject;
    caps.hasCopyBuffer = gl.hasCopyBuffer;
    caps.hasIndirectParameters = gl.hasIndirectParameters;
    caps.hasClearBufferObject = gl.hasClearBufferObject;
    caps.hasDrawIndirect = gl.hasDrawIndirect;
    caps.hasBaseVertexDraws = gl.hasDrawBaseVertex;
    caps.hasPackedDepthStencil = gl.hasPackedDepthStencil;
    caps.hasShaderTextureLod = gl.hasShaderTextureLod;
    caps.hasTextureMaxLevel = gl.hasTextureMaxLevel;
    caps.hasES2Compatibility = gl.hasES2Compatibility;
    caps.hasCoverageSample = gl.hasCoverageSample;
    caps.glMajorVersion = gl.majorVersion;
    caps.glMinorVersion = gl.minorVersion;

    // Switches of the shared block derived from the same level and flags.
    const int32_t level = gl.level;
    // The ES 3 and ES 3.1 switches below come from desktop compatibility extensions, so they are
    // false on a real ES context.
    caps.runsES2Programs = false;
    caps.runsES3Programs = gl.hasES3Compatibility;
    caps.runsES31Programs = gl.hasES31Compatibility;
    caps.glWorkaroundA = caps.glWorkaroundB = caps.glWorkaroundC = caps.glWorkaroundH = false;
    // True for each level other than ES 2.0, kGLLevelNone included.
    caps.aboveES2Level = level != kGLLevelES20;
    caps.isCoreLevel = IsDesktop(level);
    caps.es31OrCore = InRange(level, kGLLevelES31, kGLLevelES31AEP) || IsDesktop(level);
    caps.es3OrCoreA = caps.es3OrCoreB = IsES3(level) || IsDesktop(level);
    // Carries the blit workaround flag, which is based on the context's real version and the AMD
    // check rather than on the chosen level.
    caps.amdCore45 = gl.rebindFramebuffersBeforeBlit;
    caps.es2CompatibleOrNotIntel = gl.hasReadFormatQuery;
    caps.glAlwaysTrue = true;
}
} // namespace

// Both detection passes use this, so texture and render texture formats agree on two-channel
// support. Desktop core and ES 3 have it even when clamped; only lower levels depend on the
// extensions.
bool HasGLRGTextures(const GLApi& api, int32_t level, bool clamped)
{
    if (IsDesktop(level) || IsES3(level))
        return true;
    if (clamped)
        return false;
    return api.QueryExtension("GL_EXT_texture_rg") || api.QueryExtension("GL_ARB_texture_rg");
}

// level is both input and output: it arrives as the requested level and may be lowered to what the
// context offers, never raised. caps.hasRenderTextures must be set beforehand, as it is read here
// but not written.
void DetectGLCaps(GLApi& api, GraphicsCaps& caps, int32_t& level)
{
    GraphicsCapsGL& gl = caps.gl;

    // The level comes first: extension queries depend on it.
    int32_t major = 2, minor = 0;
    // ES 2.0 has no GL_MAJOR_VERSION query, so for that level the version stays at the assumed
    // 2.0.
    if (level != kGLLevelES20)
    {
        major = api.GetInteger(GL_MAJOR_VERSION);
        minor = api.GetInteger(GL_MINOR_VERSION);
        // A version the rules do not map keeps the requested level.
        const bool mapped =
            level >= kGLLevelGL32 ? (major == 3 || major == 4) : (major == 2 || (major == 3 && minor == 0));
        // A request for GL 4.5 on a 4.1 context becomes GL 4.1, while a request for GL 3.3 on a
        // 4.5 context stays at 3.3. An ES 3.1 context is not mapped, so an ES 3.1 request is kept.
        if (mapped)
            level = std::min(level, DetectLevel(level, major, minor));
    }
    gl.level = level;
    const int32_t L = level;
    const bool desktop = IsDesktop(L);
    const bool es3 = IsES3(L);

    caps.deviceName = DriverString(api, 1);
    caps.vendorName = DriverString(api, 0);
    caps.versionString = DriverString(api, 2);
    // Clamping makes the device report little beyond what its level guarantees. It must be known
    // before the extension helper below is built.
    const bool clamped = HasCommandLineArgument("force-clamped");
    gl.isClamped = clamped ? 1 : 0;
    const Extensions ext(api, clamped);

    const std::vector<std::string> words = SplitWords(caps.versionString);
    // Makes the text start with "OpenGL" in either case: "4.1 Build" gets the prefix, while
    // "OpenGL ES 3.0" already has it.
    caps.fullVersionString =
        (!words.empty() && words[0] == "OpenGL") ? caps.versionString : "OpenGL " + caps.versionString;
    caps.driverName = "n/a";
    gl.glesMajorVersion = 0;
    // Only ES version strings have this shape. atoi stops at the dot, so "3.2" gives 3, and
    // whatever follows the third word is kept as the driver name. In other cases the values set
    // just above remain.
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        gl.glesMajorVersion = std::atoi(words[2].c_str());
        if (words.size() >= 4)
            caps.driverName = AfterWords(caps.versionString, 3);
    }

    const std::string& renderer = caps.deviceName;
    // Case-sensitive search in the renderer string. It refers to caps.deviceName directly, so that
    // field must not change while the checks below still use it.
    auto contains = [&renderer](const char* text) { return renderer.find(text) != std::string::npos; };
    // Every GPU of the target platform takes the tile-based paths.
    gl.isPowerVR = true;
    // These flags do not exclude one another: isPowerVR is set on each device, and a Mali or
    // Adreno flag comes on top of it.
    gl.isMali = contains("Mali");
    gl.isAdreno = contains("Adreno");
    gl.isTegra = contains("Tegra");
    gl.isIntel = contains("Intel");
    gl.isNVIDIA = contains("NVIDIA");
    gl.isVivante = contains("Vivante");
    gl.isAMD = contains("AMD") || contains("ATI");
    gl.isLegacyMobileGpu = false;
    // Old GPUs are looked for at the ES 2.0 level only. The entries are partial names, so "Adreno
    // (TM) 2" covers its whole 200 series.
    if (L == kGLLevelES20)
        for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "PowerVR SGX", "Adreno (TM) 2",
                                 "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            gl.isLegacyMobileGpu = gl.isLegacyMobileGpu || contains(name);
    gl.adrenoFramebufferWorkaround = gl.isAdreno;
    // Always true here, because isPowerVR was set unconditionally above.
    gl.powerVRorMaliFramebufferWorkaround = gl.isPowerVR || gl.isMali;
    gl.vivanteFormatWorkaround = gl.isVivante;
    gl.maliBufferTargetWorkaround = gl.isMali;

    ConsolePrintf("Renderer: %s\n", caps.deviceName.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorName.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
    ConsolePrintf("GLES:     %d\n", gl.glesMajorVersion);
    const std::string extensions = api.GetExtensionString();
    // A null or empty extension string is reported but does not stop detection; later queries ask
    // for each extension by name.
    if (extensions.empty())
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure");
    else
        PrintLongConsoleText(extensions.c_str());

    caps.shaderLevel = ShaderLevelFor(L);
    const GLPlatformServices& services = GetGLPlatformServices();
    // Without the platform service the generation counts as 17, which selects tier 0. Only a
    // generation above 17 selects tier 1.
    const int32_t generation = services.getIOSDeviceGeneration != nullptr ? services.getIOSDeviceGeneration() : 17;
    // Relaxed order publishes just this one value. Another thread that sees the new tier may not
    // assume that the other fields are filled.
    caps.activeTier.store(generation > 17 ? 1 : 0, std::memory_order_relaxed);
    caps.autoVertexChannels = 134;
    const int32_t memory = GetPhysicalMemoryMB();
    // Estimates video memory as a quarter of the physical memory after rounding up: 3000 MB
    // becomes 4096, then 1024. If the size is unknown, the earlier value stays.
    if (memory > 0)
        caps.videoMemoryMB = static_cast<float>(RoundUpToPowerOfTwo(memory)) / 4.0f;

    // The limit may be queried only when the extension exists, as GL raises an error otherwise.
    // The fallback of 1 also turns hasAnisotropicFiltering off, and the texture code then skips
    // the parameter.
    caps.maxAnisotropy =
        ext.AnyUnclamped({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"})
            ? api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
            : 1;
    caps.hasAnisotropicFiltering = caps.maxAnisotropy > 1;
    // Capped at kGLMaxTextureUnits, the same limit the texture code applies when it walks its
    // units, whatever larger number the driver reports.
    caps.maxTextureUnits = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), kGLMaxTextureUnits);
    caps.maxTextureBindings = caps.maxTextureUnits;
    gl.hasVertexTextureFetch = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // Without render textures the size limit is not touched and keeps its earlier value.
    if (caps.hasRenderTextures)
        caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);

    caps.hasMipLodBias = desktop;
    caps.hasMipMaxLevel = L == kGLLevelES20 ? ext.Any({"GL_APPLE_texture_max_level"}) : true;
    // Kept equal to hasMipMaxLevel. TextureStorage uses one flag to allocate the full chain and
    // the other to hide its unusable tail, so the two must agree.
    gl.hasTextureMaxLevel = caps.hasMipMaxLevel;
    caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = L == kGLLevelES20 ? ext.Any({"GL_EXT_blend_minmax"}) : true;
    // ES 3.1 with AEP keeps these extensions even when clamped. The geometry, tessellation and
    // ASTC checks further down make the same exception.
    caps.hasAdvancedBlendOps = (L == kGLLevelES31AEP || !clamped)
                                   ? ext.Any({"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"})
                                   : false;
    caps.hasCoherentAdvancedBlend =
        ext.AnyUnclamped({"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
    caps.hasS3TCCompression = ext.AnyUnclamped(
        {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc", "WEBKIT_WEBGL_compressed_texture_s3tc"});
    // Must come before the timer query decision, which falls back on it, and after the GPU flags
    // it depends on.
    gl.hasDisjointTimerQuery = DisjointTimer(ext, gl, clamped);
    if (L >= kGLLevelGL33)
        caps.hasTimerQuery = true;
    else if (clamped)
        caps.hasTimerQuery = false;
    else
        caps.hasTimerQuery = ext.Any({"GL_ARB_timer_query", "GL_NV_timer_query"}) || gl.hasDisjointTimerQuery;
    caps.hasMipmappedRenderTextures = caps.hasRenderTextures;

    // Records 2 where textures of any size are supported and 1 where only the limited form is.
    // Desktop core and ES 3 get 2 without asking for an extension.
    caps.npotLevel =
        (es3 || desktop || ext.AnyUnclamped({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"})) ? 2 : 1;
    caps.renderTextureNpotLevel = caps.npotLevel;
    caps.hasHalfFloatFiltering =
        L != kGLLevelES20 || ext.Any({"GL_OES_texture_half_float_linear"}) || ext.Any({"GL_ARB_texture_float"});
    caps.hasFloatFiltering = desktop || ext.Any({"GL_OES_texture_float_linear"}) || ext.Any({"GL_ARB_texture_float"});
    // Together with the next line this sorts the levels. kGLLevelNone counts as not ES, so depth
    // filtering below is on for it.
    caps.notOpenGLES = L == kGLLevelNone || L >= kGLLevelGL21;
    caps.isOpenGLES = InRange(L, kGLLevelES20, kGLLevelES31AEP);
    // Depth textures are sampled unfiltered on every ES level.
    caps.hasDepthTextureFiltering = !caps.isOpenGLES;
    caps.has3DTextures = L == kGLLevelES20 ? ext.Any({"GL_OES_texture_3D"}) : true;
    // Vivante GPUs are left out at every level, which also turns off 3D render textures and sets
    // the slice limit to 1 further down.
    caps.has2DArrayTextures = L != kGLLevelES20 && !gl.isVivante;
    caps.clearHonoursViewport = false;
    caps.clipDepthMinusOneToOne = true;
    caps.hdrDeferredShading = L != kGLLevelES20;
    caps.prefersFullClears = caps.hasHiddenSurfaceRemoval = true;
    caps.deferredCapable = desktop;
    caps.hasLinearColorSpace = false;

    // Depth.
    gl.hasPackedDepthStencil =
        L == kGLLevelES20 ? ext.Any({"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}) : L != kGLLevelGL21;
    // At ES 2.0 only Adreno has to show the cube map extension; other GPUs are taken to support
    // depth cubemaps.
    if (L == kGLLevelGL21)
        caps.hasDepthCubemaps = false;
    else if (L == kGLLevelES20)
        caps.hasDepthCubemaps = gl.isAdreno ? ext.Any({"GL_OES_depth_texture_cube_map"}) : true;
    else
        caps.hasDepthCubemaps = true;
    caps.hasDepthTextures = L == kGLLevelES20
                                ? ext.Any({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                           "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"})
                                : true;
    // Needs all three flags above, so it cannot be moved ahead of any of them.
    caps.hasDepthStencilTextures = caps.hasDepthTextures && caps.hasDepthCubemaps && gl.hasPackedDepthStencil;
    caps.hasShadowSamplers = ext.Any({"GL_EXT_shadow_samplers"});
    caps.hasShadowMaps = caps.hasShadowSamplers;
    caps.hardwareReportBit11 = true;
    caps.isOpenGLES2Level = L == kGLLevelES20;
    caps.hasHalfVertexAttributes = desktop || es3 || ext.AnyUnclamped({"GL_OES_vertex_half_float"});
    caps.hasSparseTextures = ext.AnyUnclamped({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"}) ? 1 : 0;

    // Limits and versions.
    gl.maxVertexAttribs = std::min(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), kGLMaxVertexAttribs);
    // ES 2.0 reports vectors of four components while later versions count components. A report of
    // 128 vectors is stored as 512, so the field has one unit on every level.
    gl.maxVertexUniformComponents = L == kGLLevelES20 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                                      : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // The context's own version is stored, which can be higher than the level chosen above.
    gl.majorVersion = major;
    gl.minorVersion = minor;
    gl.backBufferRenderTextureFormat = 0;
    // Recognises a back buffer with 5, 6 and 5 bits per colour and records format 4 for it. Any
    // other layout keeps 0, and desktop contexts are not asked.
    if (!desktop && api.GetInteger(GL_RED_BITS) == 5 && api.GetInteger(GL_GREEN_BITS) == 6 &&
        api.GetInteger(GL_BLUE_BITS) == 5)
        gl.backBufferRenderTextureFormat = 4;

    // Compute.
    if (L >= kGLLevelGL43 || InRange(L, kGLLevelES31, kGLLevelES31AEP))
        caps.hasComputeShaders = true;
    else
        caps.hasComputeShaders = !clamped && ext.Any({"GL_ARB_compute_shader"}) &&
                                 ext.Any({"GL_ARB_shader_image_load_store"}) &&
                                 ext.Any({"GL_ARB_shader_storage_buffer_object"});
    // These limits are known to GL only where compute features exist. Without them the queries are
    // skipped and the fields keep their earlier values.
    if (caps.hasComputeShaders)
    {
        gl.maxStorageBufferBindings =
            std::min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), kGLMaxStorageBufferBindings);
        gl.maxAtomicCounterBufferBindings =
            std::min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), kGLMaxAtomicCounterBindings);
    }

    // Multisampling.
    caps.hasAutoResolvingMultisample =
        ext.AnyUnclamped({"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
    // ES 3 and desktop need no extension. Below them the auto-resolving extensions decide first,
    // and a clamped device stops there with no support. Otherwise a separate framebuffer extension
    // will do, but the NV one counts only together with its blit partner.
    if (es3 || desktop)
        caps.hasMultisampledRenderTextures = true;
    else if (caps.hasAutoResolvingMultisample || clamped)
        caps.hasMultisampledRenderTextures = caps.hasAutoResolvingMultisample;
    else
        caps.hasMultisampledRenderTextures =
            ext.Any({"GL_ARB_framebuffer_object"}) || ext.Any({"GL_APPLE_framebuffer_multisample"}) ||
            (ext.Any({"GL_NV_framebuffer_multisample"}) && ext.Any({"GL_NV_framebuffer_blit"}));
    // 1 stands for no multisampling and remains when neither kind is supported.
    gl.maxSamples = 1;
    if (caps.hasMultisampledRenderTextures || caps.hasAutoResolvingMultisample)
    {
        // The IMG extension has a query constant of its own, so the enum has to match the
        // extension that is present.
        gl.maxSamples =
            api.GetInteger(ext.Any({"GL_IMG_multisampled_render_to_texture"}) ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        // Some support was announced but no sample count came back. Both flags are withdrawn and
        // the count returns to 1, so no code sees multisampling with zero samples.
        if (gl.maxSamples == 0)
        {
            caps.hasMultisampledRenderTextures = caps.hasAutoResolvingMultisample = false;
            gl.maxSamples = 1;
        }
    }

    // Swizzle.
    if (contains("Radeon HD 2") || contains("Radeon HD 3") || contains("Radeon HD 4"))
        gl.textureSwizzleSupport = 0;
    else if (es3 || L >= kGLLevelGL33)
        gl.textureSwizzleSupport = 2;
    else if (L == kGLLevelGL32)
        gl.textureSwizzleSupport = 1;
    else if (clamped)
        gl.textureSwizzleSupport = 0;
    else if (ext.Any({"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}))
        gl.textureSwizzleSupport = 2;
    else if (ext.Any({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888"}))
        gl.textureSwizzleSupport = 1;
    else
        gl.textureSwizzleSupport = ext.Any({"GL_IMG_texture_format_BGRA8888"}) ? 1 : 0;

    // Uses the ES version parsed from the version string, so that parsing has to happen first.
    gl.hasTextureStorage = TextureStorage(ext, L, clamped, gl.glesMajorVersion);
    gl.hasTextureStorageES2 = L == kGLLevelES20 && gl.hasTextureStorage;

    // Uniform buffers and instancing.
    gl.hasUniformBuffers = desktop || es3 || ext.AnyUnclamped({"GL_ARB_uniform_buffer_object"});
    // The uniform buffer limits are read only where the feature exists, as the queries are invalid
    // elsewhere.
    if (gl.hasUniformBuffers)
    {
        gl.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        gl.maxUniformBufferBindings =
            std::min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), kGLMaxUniformBufferBindings);
    }
    // Desktop has instancing from GL 4.1 up only, so GL 3.2, 3.3 and 4.0 report none. ES 3 follows
    // uniform buffer support. A clamped lower level ends up without it, because clamping already
    // removed uniform buffers.
    if (desktop)
        caps.hasInstancing = gl.hasUniformBuffers && L >= kGLLevelGL41;
    else if (es3 || clamped)
        caps.hasInstancing = gl.hasUniformBuffers;
    else
        caps.hasInstancing = gl.hasUniformBuffers &&
                             (ext.Any({"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced"}) ||
                              ext.Any({"ANGLE_instanced_arrays"}));

    // Blits.
    if (desktop)
        gl.hasFramebufferBlit = gl.hasMultisampleResolve = true;
    else if (!clamped && ext.Any({"GL_NV_framebuffer_blit"}) && ext.Any({"GL_NV_read_buffer"}))
        gl.hasFramebufferBlit = gl.hasMultisampleResolve = true;
    else
    {
        gl.hasFramebufferBlit = es3 || (!clamped && ext.Any({"GL_ARB_framebuffer_blit"}));
        // Resolving is possible wherever blitting is. The Apple extension adds a resolve without a
        // general blit, so this flag can be true while hasFramebufferBlit is false.
        gl.hasMultisampleResolve = gl.hasFramebufferBlit || ext.Any({"GL_APPLE_framebuffer_multisample"});
    }
    // GL_FRAMEBUFFER binds the draw and read framebuffers together. Only Vivante GPUs that can
    // resolve use the draw target alone.
    gl.framebufferBindTarget = gl.hasMultisampleResolve && gl.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;

    // Transform feedback.
    if (L == kGLLevelES20)
        gl.maxTransformFeedbackBuffers = 0;
    else if (L >= kGLLevelGL40)
        gl.maxTransformFeedbackBuffers =
            std::min(api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), kGLMaxTransformFeedbackBindings);
    else if (L == kGLLevelGL21)
        gl.maxTransformFeedbackBuffers = 0;
    else
    {
        if (!clamped && ext.Any({"GL_ARB_transform_feedback3"}))
            (void)api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS);
        // Levels that get here, ES 3 and GL 3.2 and 3.3, count as having a single buffer.
        gl.maxTransformFeedbackBuffers = 1;
    }
    caps.hasTransformFeedback = gl.maxTransformFeedbackBuffers > 0;

    // Render targets.
    gl.hasDrawBuffers = L == kGLLevelES20
                            ? (ext.Any({"WEBGL_draw_buffers"}) ||
                               (ext.Any({"GL_NV_draw_buffers"}) && ext.Any({"GL_NV_fbo_color_attachments"})))
                            : (L >= kGLLevelES30 && L != kGLLevelGL21);
    // Kept between 1 and 8: a driver that reports 32 gives 8. Without draw buffers there is one
    // target and the limit is not queried.
    caps.maxRenderTargets = gl.hasDrawBuffers ? std::clamp(api.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.has3DRenderTextures = caps.hasRenderTextures && caps.has3DTextures && caps.has2DArrayTextures;
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;

    // The GL section's remaining flags.
    gl.hasSRGB = desktop || es3 || ext.AnyUnclamped({"GL_EXT_sRGB", "GL_EXT_texture_sRGB"});
    // Depends on the extension at every level, desktop included. TextureSampler sets the decode
    // mode only when this is true.
    gl.hasSRGBDecode = ext.AnyUnclamped({"GL_EXT_texture_sRGB_decode"});
    gl.hasSRGBCompressedS3TC = (desktop && caps.hasS3TCCompression) || ext.Any({"GL_NV_sRGB_formats"});
    gl.hasSRGBPVRTC = InRange(L, kGLLevelES20, kGLLevelES31AEP) && ext.Any({"GL_EXT_pvrtc_sRGB"});
    gl.hasES3Compatibility = desktop && ext.Any({"GL_ARB_ES3_compatibility"});
    gl.hasES31Compatibility = desktop && ext.Any({"GL_ARB_ES3_1_compatibility"});
    gl.hasGeometryShaders =
        desktop || ((L == kGLLevelES31AEP || !clamped) &&
                    ext.Any({"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"}));
    gl.hasTessellationShaders =
        L >= kGLLevelGL40 ||
        ((L == kGLLevelES31AEP || !clamped) &&
         ext.Any({"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"}));
    gl.hasBufferStorage = L >= kGLLevelGL44 || ext.AnyUnclamped({"GL_ARB_buffer_storage", "GL_EXT_buffer_storage"});
    gl.hasDebugLabel = ext.Any({"GL_EXT_debug_label"});
    gl.hasSRGBWriteControl = desktop || ext.AnyUnclamped({"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"});
    gl.hasMultisampleBlitScaled = ext.AnyUnclamped({"GL_EXT_framebuffer_multisample_blit_scaled"});
    gl.hasInvalidateFramebuffer =
        L >= kGLLevelGL43 || es3 || ext.AnyUnclamped({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"});
    // Applies to desktop contexts without the ES 2 compatibility extension, and to Intel and AMD
    // even when they have it.
    gl.needsDrawBufferNoneForDepthOnly = desktop && (!ext.Any({"GL_ARB_ES2_compatibility"}) || gl.isIntel || gl.isAMD);
    gl.hasDepth24 = L == kGLLevelES20 ? ext.Any({"GL_OES_depth24"}) : true;
    gl.isGLES = !desktop;
    gl.hasMultisampleTextures =
        desktop || InRange(L, kGLLevelES31, kGLLevelES31AEP) || ext.AnyUnclamped({"GL_ARB_texture_multisample"});
    // ES 2.0 has no GL_TEXTURE_BASE_LEVEL, so TextureStorage leaves that parameter out there.
    gl.hasBaseMipLevel = L != kGLLevelES20;
    gl.hasCopyImage = L >= kGLLevelGL43 || L == kGLLevelES31AEP ||
                      ext.AnyUnclamped({"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"});
    // The command line can mark the context as desktop without changing the level or anything
    // derived from it.
    gl.isDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    gl.hasSamplerObjects = L >= kGLLevelGL33 || es3 || ext.AnyUnclamped({"GL_ARB_sampler_objects"});
    gl.hasMapBuffer = desktop || ext.AnyUnclamped({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"});
    gl.hasMapBufferRange = desktop || es3 || ext.AnyUnclamped({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"});
    gl.hasQueryBufferObject =
        L >= kGLLevelGL44 || ext.AnyUnclamped({"GL_ARB_query_buffer_object", "GL_AMD_query_buffer_object"});
    gl.hasCopyBuffer = desktop || es3 || ext.AnyUnclamped({"GL_ARB_copy_buffer"});
    // Copies prefer their own buffer target, which leaves the array buffer binding alone. Without
    // copy buffers, uploads have to go through the array target.
    gl.bufferUploadTarget = gl.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    gl.hasIndirectParameters = ext.AnyUnclamped({"GL_ARB_indirect_parameters"});
    gl.hasClearBufferObject = L >= kGLLevelGL44 || ext.AnyUnclamped({"GL_ARB_clear_buffer_object"});
    gl.requiresDefaultVertexArray = InRange(L, kGLLevelES31, kGLLevelES31AEP) || desktop;
    gl.hasDrawIndirect =
        L >= kGLLevelGL40 || InRange(L, kGLLevelES31, kGLLevelES31AEP) || ext.AnyUnclamped({"GL_ARB_draw_indirect"});
    gl.hasMultiDrawIndirect =
        L >= kGLLevelGL43 || ext.AnyUnclamped({"GL_EXT_multi_draw_indirect", "GL_ARB_multi_draw_indirect"});
    gl.hasDrawBaseVertex =
        desktop || ext.AnyUnclamped({"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                     "GL_ARB_draw_elements_base_vertex"});
    gl.hasStencilTexturing = L >= kGLLevelGL43 || InRange(L, kGLLevelES31, kGLLevelES31AEP) ||
                             ext.AnyUnclamped({"GL_ARB_stencil_texturing"});
    gl.hasFenceSync = gl.enableProgramPointSize = es3 || desktop;
    // Builds one number from the real context version, so 4.5 gives 45. An AMD driver with GL 4.5
    // is matched even when a lower level was requested, and ES versions stay below the limit.
    gl.rebindFramebuffersBeforeBlit = major * 10 + minor >= 45 && gl.isAMD;
    gl.hasHighPrecisionFragment = true;
    // High precision in fragment shaders is optional at ES 2.0 only, so other levels keep the true
    // set above. The entry point is tested because it may be null.
    if (L == kGLLevelES20 && api.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        // GL answers with zeros for a precision that fragment shaders do not have. The values also
        // start at zero, so a query that writes nothing counts as no support.
        gl.hasHighPrecisionFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    gl.hasShaderTextureLod = L == kGLLevelES20 ? ext.Any({"GL_EXT_shader_texture_lod"}) : true;
    gl.hasPolygonMode = desktop;
    gl.hasES2Compatibility = L >= kGLLevelGL41 || InRange(L, kGLLevelES20, kGLLevelES31AEP) ||
                             ext.AnyUnclamped({"GL_ARB_ES2_compatibility"});
    // ES levels always qualify. Elsewhere it takes GL 4.1 or the compatibility extension, and
    // Intel is excluded in both cases.
    gl.hasReadFormatQuery = InRange(L, kGLLevelES20, kGLLevelES31AEP) ||
                            ((L >= kGLLevelGL41 || ext.AnyUnclamped({"GL_ARB_ES2_compatibility"})) && !gl.isIntel);
    gl.hasInternalFormatQuery = L >= kGLLevelGL43 || ext.AnyUnclamped({"GL_ARB_internalformat_query2"});
    // Core only in GL 4.5, the top level, which is why an equality test is enough here.
    gl.hasDirectStateAccess = L == kGLLevelGL45 || ext.AnyUnclamped({"GL_ARB_direct_state_access"});
    gl.hasNonlinearDepth = ext.AnyUnclamped({"GL_NV_depth_nonlinear"});
    gl.hasCoverageSample = ext.AnyUnclamped({"GL_NV_coverage_sample"});
    gl.hasRenderToMipLevels = true;

    // Program platforms.
    caps.shaderPlatformKeywordCount = 0;
    // The count was reset just above, so running detection again replaces the keyword instead of
    // adding a second one.
    if (const char* keyword = PlatformKeywordFor(L))
        caps.shaderPlatformKeywords[caps.shaderPlatformKeywordCount++] = keyword;

    // Texture formats.
    bool* tf = caps.textureFormatSupported;
    tf[2] = false;
    tf[5] = tf[6] = false;
    tf[7] = true;
    tf[8] = desktop;
    // Needs full swizzle support, level 2. Entry 14 below is content with either level.
    tf[9] = (InRange(L, kGLLevelES20, kGLLevelES31AEP) ? ext.Any({"GL_EXT_texture_norm16"}) : true) &&
            gl.textureSwizzleSupport == 2;
    tf[10] = ext.AnyUnclamped({"GL_EXT_texture_compression_dxt1", "GL_ANGLE_texture_compression_dxt1"});
    tf[11] = ext.AnyUnclamped({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"});
    tf[12] = ext.AnyUnclamped({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"});
    tf[14] = gl.textureSwizzleSupport != 0;
    const bool rg = HasGLRGTextures(api, L, clamped);
    const bool halfTextures = desktop || es3 || ext.AnyUnclamped({"GL_OES_texture_half_float", "GL_ARB_texture_float"});
    const bool floatTextures = desktop || es3 || ext.AnyUnclamped({"GL_OES_texture_float", "GL_ARB_texture_float"});
    // The two-channel and one-channel formats need RG textures as well as the number type, while
    // entry 17 needs the type alone. Entries 18 to 20 repeat this for full floats.
    tf[15] = tf[16] = rg && halfTextures;
    tf[17] = halfTextures;
    tf[18] = tf[19] = rg && floatTextures;
    tf[20] = floatTextures;
    const bool pvrtc = ext.AnyUnclamped({"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    for (int i = 30; i <= 33; ++i)
        tf[i] = pvrtc;
    // AMD GPUs are excluded even at levels where ETC2 is part of core GL.
    const bool etc2 = !gl.isAMD && (L >= kGLLevelGL43 || es3 ||
                                    ext.AnyUnclamped({"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"}));
    // An ETC2 decoder can also read ETC1 data, so ETC2 support is enough without the ETC1
    // extension.
    tf[34] = ext.AnyUnclamped({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"}) || etc2;
    tf[35] = tf[36] = ext.AnyUnclamped(
        {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "WEBGL_compressed_texture_atc"});
    for (int i = 41; i <= 47; ++i)
        tf[i] = etc2;
    const bool astc = (!clamped || L == kGLLevelES31AEP) &&
                      ext.Any({"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    for (int i = 48; i <= 59; ++i)
        tf[i] = astc;

    // Random-write formats.
    bool* rw = caps.randomWriteFormatSupported;
    // Clears the whole table first, so without compute shaders no format is writable and no old
    // value survives.
    std::fill(rw, rw + kRTFormatCount, false);
    if (caps.hasComputeShaders)
    {
        // These six formats go with compute support on any level; desktop adds the six below.
        for (int i : {0, 2, 11, 14, 17, 19})
            rw[i] = true;
        if (desktop)
            for (int i : {8, 12, 13, 15, 16, 18})
                rw[i] = true;
    }

    // Stays last, because it copies the finished gl section.
    FillSharedGLBlock(caps);
}

// Tests a format by attaching a small texture of it to a framebuffer and asking GL whether the
// result is complete. Afterwards framebuffer 0 is bound and the active unit has no 2D texture, so
// it belongs in start-up, not in the middle of rendering.
bool ProbeGLRenderTarget(GLApi& api, int32_t renderTextureFormat)
{
    const GLFormat format = api.GetTranslation().GetGLFormatFromRenderTextureFormat(renderTextureFormat, false);
    uint32_t texture = api.CreateTexture(kTexDim2D, format, 1, 16, 16, 1);
    const uint32_t framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, false);
    // The result has been taken by now. Both objects are unbound before they are deleted, so
    // nothing still refers to them.
    api.BindFramebuffer(0, 0);
    api.BindTexture(0, kTexDim2D);
    api.DeleteTexture(texture);
    // The handle above is const, so a copy that may be changed is passed for deletion.
    uint32_t name = framebuffer;
    api.DeleteFramebuffer(name, 0);
    return complete;
}

// Uses what DetectGLCaps stored and repeats none of its work, so running it first would read an
// unset level.
void DetectGLRenderTextureFormats(GLApi& api, GraphicsCaps& caps)
{
    const int32_t L = caps.gl.level;
    const bool desktop = IsDesktop(L);
    const bool es3 = IsES3(L);
    const bool clamped = caps.gl.isClamped != 0;
    const Extensions ext(api, clamped);
    // Shared rule for extension-based formats: desktop always has them, ES 3 has them even when
    // clamped, other clamped levels do not, and the rest ask the driver.
    auto pattern = [&](std::initializer_list<const char*> names)
    {
        if (desktop)
            return true;
        if (es3 || clamped)
            return es3;
        return ext.Any(names);
    };
    const bool floatBuffers =
        pattern({"GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float"});
    const bool halfBuffers = pattern({"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    bool packedFloat;
    // The same rule written out, because the Apple support is split over two extensions that are
    // both needed, while the EXT one is enough alone.
    if (desktop)
        packedFloat = true;
    else if (es3 || clamped)
        packedFloat = es3;
    else
        packedFloat = (ext.Any({"GL_APPLE_color_buffer_packed_float"}) && ext.Any({"GL_APPLE_texture_packed_float"})) ||
                      ext.Any({"GL_EXT_packed_float"});
    const bool packed1010102 = L == kGLLevelES20 ? ext.Any({"GL_EXT_texture_type_2_10_10_10_REV"}) : true;
    const bool rg = HasGLRGTextures(api, L, clamped);
    auto probe = [&api](int32_t format) { return ProbeGLRenderTarget(api, format); };

    // Indexed by render texture format. Entries 7, 9, 20 and 21 are not assigned here and keep
    // their earlier values.
    bool* rt = caps.renderTextureFormatSupported;
    rt[0] = true;
    rt[1] = caps.hasDepthTextures;
    rt[3] = caps.hasShadowSamplers;
    rt[10] = false;
    // The cheap flags stand before the probe on purpose: && stops at the first false one, so no
    // texture is created in a format the context is already known to lack.
    rt[2] = halfBuffers && probe(2);
    // Formats 4, 5 and 6 have no flag to test first, so the probe alone decides.
    rt[4] = probe(4);
    rt[5] = probe(5);
    rt[6] = probe(6);
    rt[8] = packed1010102 && probe(8);
    rt[11] = floatBuffers && probe(11);
    rt[12] = rg && floatBuffers && probe(12);
    rt[14] = rg && floatBuffers && probe(14);
    rt[13] = rg && halfBuffers && probe(13);
    rt[15] = rg && halfBuffers && probe(15);
    // Accepted on RG support alone, without a probe.
    rt[16] = rg;
    // At ES 2.0 these three are refused without a probe; at other levels the framebuffer test
    // decides for each one.
    for (int32_t format : {17, 18, 19})
        rt[format] = L != kGLLevelES20 && probe(format);
    rt[22] = packedFloat && probe(22);
}
