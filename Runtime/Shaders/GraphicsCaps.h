#pragma once

#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"

#include <atomic>
#include <cstdint>
#include <string>

// Depth formats of a render texture: none, 16-bit, 24-bit with stencil.
constexpr int kDepthFormatCount = 3;
constexpr int kMaxShaderPlatformKeywords = 10;

// What the graphics device can do. One instance for the process: built with
// conservative defaults at static initialisation, filled by the back end
// while the device starts, completed by FinalizeGraphicsCaps and only read
// afterwards, from any thread, apart from activeTier.
struct GraphicsCaps
{
    GraphicsCaps();
    GraphicsCaps(const GraphicsCaps&) = delete;
    GraphicsCaps& operator=(const GraphicsCaps&) = delete;

    // Identity strings.
    std::string deviceName;
    std::string vendorName;
    std::string versionString;
    std::string fullVersionString;
    std::string driverName;

    // Device-wide numbers.
    int32_t shaderLevel = 20;
    // Zero-based hardware tier; the device may change it while render jobs
    // read it, so it is a relaxed atomic.
    std::atomic<int32_t> activeTier{2};
    uint32_t autoVertexChannels = 4;
    float videoMemoryMB = 16.0f;
    bool clipDepthMinusOneToOne = false;
    bool halfTexelOffset = false;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureUnits = 8;
    int32_t maxTextureBindings = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubemapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxTextureArraySlices = 1;
    int32_t maxRenderTargets = 1;

    // Feature switches, first block.
    bool hdrDeferredShading = false;
    bool hasAnisotropicFiltering = false;
    bool hasMipLodBias = false;
    bool hasMipMaxLevel = false;
    bool hasShaderTextureLOD = false; // OpenGL ES 2 texture LOD in shaders
    bool hasMultisampledRenderTextures = false;
    bool hasAutoResolvingMultisample = false;
    bool multisampledBackBuffer = false;
    bool hasColourBlendFactors = true;
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSubtract = false;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasAdvancedBlendOps = false;
    bool hasCoherentAdvancedBlend = false;
    bool hasS3TCCompression = false;
    bool hardwareReportBit11 = true;
    bool hasTimerQuery = false;
    bool hasMipmappedRenderTextures = false;

    // Per-format tables; sample-count masks have bit n set when n samples are allowed.
    bool textureFormatSupported[kTextureFormatCount];
    bool renderTextureFormatSupported[kRTFormatCount];
    bool randomWriteFormatSupported[kRTFormatCount];
    uint32_t colourSampleCounts[kRTFormatCount];
    uint32_t srgbColourSampleCounts[kRTFormatCount];
    uint32_t depthSampleCounts[kDepthFormatCount];

    // Feature switches, second block.
    bool hasHalfFloatFiltering = true;
    bool hasFloatFiltering = true;
    // Filtering of depth render textures (render-texture format 1).
    bool hasDepthTextureFiltering = true;
    bool notOpenGLES = true;
    bool isOpenGLES = false;
    bool hasQuadPrimitives = false;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    // Non-power-of-two support: 0 none, 1 restricted (no mips, clamp only), 2 full.
    int32_t npotLevel = 0;
    int32_t renderTextureNpotLevel = 0;
    bool compressedNeedsPowerOfTwo = false;
    bool hasLinearColorSpace = false;
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    bool clearHonoursViewport = true;
    bool hasRenderTextures = true;
    bool hasCubemapRenderTextures = true;
    bool has3DRenderTextures = false;
    bool hasStencil = true;
    bool hasShadowSamplers = true;
    bool hasDepthCubemaps = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTextures = false;
    bool hasShadowMaps = true;
    bool prefersFullClears = false;
    bool hasHiddenSurfaceRemoval = false;
    // Vertex-lit lightmapped passes may use RGBM-encoded lightmaps (with at
    // least 3 texture units).
    bool hasRGBMVertexLightmaps = false;
    // The device makes the deferred paths' depth texture itself.
    bool providesDeferredDepth = false;
    bool deferredPrerequisite = true;
    bool deferredCapable = true;
    bool hasTransformFeedback = false;
    bool hasHalfVertexAttributes = false;
    bool hasVertexFormat3 = false;
    bool swapVertexColourBytes = false;
    bool noPartialTextureUpload = false;
    bool forceFrameClear = false;
    bool immediateModeFlag = true;
    bool altVertexSlots = false;
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    int32_t hasSparseTextures = 0;

    // Device-specific workarounds.
    bool isOpenGLES2Level = false;
    bool noMsaaDepthResolve = false;
    bool noCubemapRenderTextureMips = false;
    bool no3DRenderTextureMips = false;
    bool shadowWorkaroundA = false;
    bool gbufferFormatWorkaround = false;
    bool framebufferWorkaroundA = false;
    bool framebufferWorkaroundB = false;
    bool alwaysClearWithQuad = false;
    bool setDepthBiasOne = false;
    bool shadowWorkaroundB = false;

    // OpenGL block: filled by the GL back end only.
    // 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 with the extension pack, 6-13 core 3.2 to 4.5.
    int32_t glLevel = 0;
    bool forceClampedFormats = false;
    int32_t maxVertexAttributes = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxStorageBufferBindings = 0;
    int32_t maxAtomicCounterBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    const char* shaderPlatformKeywords[kMaxShaderPlatformKeywords] = {};
    int32_t shaderPlatformKeywordCount = 0;
    int32_t backBufferFormat = 0;
    int32_t bufferCopyLevel = 0;
    bool isAdreno = false;
    bool isTegra = false;
    bool isNvidia = false;
    bool hasSRGBDecode = false;
    bool runsES2Programs = false;
    bool runsES3Programs = false;
    bool runsES31Programs = false;
    bool hasTessellation = false;
    bool hasUniformBuffers = false;
    bool glWorkaroundA = false;
    bool glWorkaroundB = false;
    bool hasFramebufferBlit = false;
    int32_t drawFramebufferTarget = 0;
    bool hasSRGBWriteControl = false;
    bool hasScaledMultisampleBlit = false;
    bool hasFramebufferInvalidate = false;
    bool hasDepth24 = false;
    // 2 texture swizzles, 1 BGRA8888 textures only, 0 neither.
    int32_t textureSwizzleLevel = 0;
    bool hasTextureStorage = false;
    bool hasTextureMultisample = false;
    bool aboveES2Level = false;
    bool hasCopyImage = false;
    bool desktopContext = false;
    bool hasSamplerObjects = false;
    bool hasMapBufferRange = false;
    bool hasQueryBufferObject = false;
    bool hasCopyBuffer = false;
    bool hasIndirectParameters = false;
    bool hasClearBufferObject = false;
    bool glWorkaroundC = false;
    bool es31OrCore = false;
    bool hasDrawIndirect = false;
    bool hasBaseVertexDraws = false;
    bool hasPackedDepthStencil = false;
    bool es3OrCoreA = false;
    bool es3OrCoreB = false;
    bool amdCore45 = false;
    bool hasShaderTextureLod = false;
    bool glWorkaroundD = false;
    bool glWorkaroundE = false;
    bool glWorkaroundF = false;
    bool hasTextureMaxLevel = false;
    bool isMali = false;
    bool glWorkaroundG = false;
    bool glWorkaroundH = false;
    bool isCoreLevel = false;
    bool hasES2Compatibility = false;
    bool es2CompatibleOrNotIntel = false;
    bool hasCoverageSample = false;
    bool glAlwaysTrue = false;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;

    // What the running GL context offers; zero until a GL device fills it.
    GraphicsCapsGL gl;
};

// The process's record; the defaults until a device fills it. Built on first
// use, so any static initialiser may read it; inline, as draws read it often.
inline GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

// Completes a record the back end has filled: works out deferred lighting
// (from the physical memory, 0 meaning unknown), turns deferred shading off
// and announces the finished record through GlobalCallbacks::graphicsCapsReady.
void FinalizeGraphicsCaps(GraphicsCaps& caps);
void FinalizeGraphicsCaps(GraphicsCaps& caps, int32_t physicalMemoryMB);

// Empty when the driver's reported version is good enough for the level the
// device runs at; else the message that stops the player.
// rendererKind is the device's: 8 GL at ES 2.0, 11 GL at ES 3.x, 17 GL core,
// others (16 Metal) always pass.
std::string CheckGpuRequirements(const GraphicsCaps& caps, int32_t rendererKind);
// Fills the player's GPU check with CheckGpuRequirements of the process's
// record and the player's device (nothing to check without a device).
void InstallGpuRequirementsCheck();

// The sample count a render texture gets for a requested anti-aliasing
// level: clamped to 1..8 and halved until the format's colour mask (sRGB or
// linear) and the depth format's mask allow it; 1 without multisampled
// render textures or for formats outside the tables.
int32_t GetRenderTextureSampleCount(const GraphicsCaps& caps, int32_t requested, RenderTextureFormat format,
                                    int32_t depthFormat, bool sRGB);

// The packed masks of the hardware report.
uint32_t GetGraphicsCapsTextureFormatMask(const GraphicsCaps& caps);
uint32_t GetGraphicsCapsRenderTextureFormatMask(const GraphicsCaps& caps);
// Bit 15 is the device running on a render thread of its own.
uint32_t GetGraphicsCapsFeatureFlags(const GraphicsCaps& caps, bool threadedDevice);

// A texture dimension as the device allocates it: rounded up to the
// format's block, then to a power of two where the device's non-power-of-two
// support (of the process's record) does not cover it.
int GetTextureSizeForDevice(int size, bool mipmapped, TextureFormat format);
