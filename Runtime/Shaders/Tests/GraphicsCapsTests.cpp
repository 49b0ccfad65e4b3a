/*
 * Pins down how a GraphicsCaps record starts out and what the functions reading it conclude:
 * deferred lighting, GPU requirement messages, sample counts, report bit masks and texture sizes.
 * Several tests run a table, filling a record from each row and comparing the result with the
 * row's last field. Some functions take the record as an argument, while the player's GPU check
 * and GetTextureSizeForDevice read the process-wide one. Tests that write to that shared record
 * put the changed fields back, because DefaultsBeforeAnyDevice expects its starting values.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <string>

TEST(GraphicsCaps, DefaultsBeforeAnyDevice)
{
    // A fresh record and the process's one, which no device has filled here.
    GraphicsCaps fresh;
    // Both records go through the same checks, so a test that leaves a changed value in the shared
    // record shows up here if it ran earlier in the process.
    for (const GraphicsCaps* caps : {&fresh, &GetGraphicsCaps()})
    {
        EXPECT_EQ(caps->shaderLevel, 20);
        EXPECT_EQ(caps->activeTier.load(), 2);
        EXPECT_EQ(caps->autoVertexChannels, 4u);
        EXPECT_EQ(caps->videoMemoryMB, 16.0f);
        EXPECT_EQ(caps->maxTextureSize, 256);
        EXPECT_EQ(caps->maxCubemapSize, 64);
        EXPECT_EQ(caps->maxRenderTextureSize, 128);
        EXPECT_EQ(caps->maxTextureUnits, 8);
        EXPECT_EQ(caps->maxAnisotropy, 1);
        EXPECT_EQ(caps->maxTextureBindings, 1);
        EXPECT_EQ(caps->maxTextureArraySlices, 1);
        EXPECT_EQ(caps->maxRenderTargets, 1);
        EXPECT_EQ(caps->npotLevel, 0);
        EXPECT_EQ(caps->renderTextureNpotLevel, 0);
        EXPECT_EQ(caps->hasSparseTextures, 0);
        EXPECT_EQ(caps->glLevel, 0);
        EXPECT_TRUE(caps->deviceName.empty());
        for (int format = 0; format < kTextureFormatCount; ++format)
            EXPECT_EQ(caps->textureFormatSupported[format], format <= 21) << format;
        for (int format = 0; format < kRTFormatCount; ++format)
        {
            EXPECT_EQ(caps->renderTextureFormatSupported[format], format == 7 || format == 9) << format;
            EXPECT_FALSE(caps->randomWriteFormatSupported[format]) << format;
            EXPECT_EQ(caps->colourSampleCounts[format], 0xFFFFFFFFu) << format;
            EXPECT_EQ(caps->srgbColourSampleCounts[format], 0xFFFFFFFFu) << format;
        }
        for (uint32_t mask : caps->depthSampleCounts)
            EXPECT_EQ(mask, 0xFFFFFFFFu);

        // Every switch that starts out true; the rest start false.
        const bool trueByDefault[] = {
            caps->hasColourBlendFactors, caps->hardwareReportBit11,  caps->hasHalfFloatFiltering,
            caps->hasFloatFiltering,     caps->notOpenGLES,          caps->clearHonoursViewport,
            caps->hasRenderTextures,     caps->hasCubemapRenderTextures, caps->hasStencil,
            caps->hasShadowSamplers,     caps->hasShadowMaps,        caps->deferredPrerequisite,
            caps->deferredCapable,       caps->immediateModeFlag,
        };
        for (size_t i = 0; i < std::size(trueByDefault); ++i)
            EXPECT_TRUE(trueByDefault[i]) << "switch " << i;
        const bool falseByDefault[] = {
            caps->clipDepthMinusOneToOne, caps->hasMultisampledRenderTextures, caps->isOpenGLES,
            caps->hasDepthTextures,       caps->hasDepthCubemaps,              caps->hasDeferredLighting,
            caps->hasDeferredShading,     caps->compressedNeedsPowerOfTwo,     caps->hasLinearColorSpace,
            caps->isOpenGLES2Level,       caps->forceClampedFormats,           caps->glAlwaysTrue,
        };
        for (size_t i = 0; i < std::size(falseByDefault); ++i)
            EXPECT_FALSE(falseByDefault[i]) << "switch " << i;
    }
}

namespace
{
int g_CapsReadyCalls = 0;
void CountCapsReady()
{
    ++g_CapsReadyCalls;
}
} // namespace

TEST(GraphicsCaps, FinalizeWorksOutDeferredLighting)
{
    struct Case
    {
        int32_t shaderLevel;
        int32_t memoryMB;
        bool depthFormat, depthCubemaps, renderTextures;
        bool deferredLighting;
    };
    // Each row that expects false differs from the first in one input, so it isolates one
    // condition. Level 30 and 450 MB are the lowest values that pass, with 29 and 449 just below;
    // 0 MB also passes, so a zero memory figure does not block the feature.
    const Case cases[] = {
        {30, 450, true, true, true, true},   {29, 450, true, true, true, false},
        {30, 449, true, true, true, false},  {30, 0, true, true, true, true},
        {50, 4096, true, true, true, true},  {30, 450, false, true, true, false},
        {30, 450, true, false, true, false}, {30, 450, true, true, false, false},
    };
    GlobalCallbacks::Get().graphicsCapsReady.Register(&CountCapsReady);
    g_CapsReadyCalls = 0;
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderLevel = c.shaderLevel;
        caps.renderTextureFormatSupported[kRTFormatDepth] = c.depthFormat;
        caps.hasDepthCubemaps = c.depthCubemaps;
        caps.hasRenderTextures = c.renderTextures;
        // Raised first so that the later check proves FinalizeGraphicsCaps clears it; its default
        // is already false.
        caps.hasDeferredShading = true;
        FinalizeGraphicsCaps(caps, c.memoryMB);
        EXPECT_EQ(caps.hasDeferredLighting, c.deferredLighting)
            << "level " << c.shaderLevel << ", " << c.memoryMB << " MB, depth " << c.depthFormat << ", cube "
            << c.depthCubemaps << ", rt " << c.renderTextures;
        EXPECT_FALSE(caps.hasDeferredShading);
    }
    // The ready callback fires once per call whatever the outcome: 8 rows give 8 calls, including
    // the 5 that end without deferred lighting.
    EXPECT_EQ(g_CapsReadyCalls, static_cast<int>(std::size(cases)));

    // Without a memory value the system's is used.
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    caps.renderTextureFormatSupported[kRTFormatDepth] = true;
    caps.hasDepthCubemaps = true;
    FinalizeGraphicsCaps(caps);
    // The expected value comes from the machine's own memory, by the same rule as the table (at
    // least 450, or 0), so the test does not depend on where it runs.
    const int32_t memory = GetPhysicalMemoryMB();
    EXPECT_EQ(caps.hasDeferredLighting, memory >= 450 || memory == 0);
    EXPECT_EQ(g_CapsReadyCalls, static_cast<int>(std::size(cases)) + 1);
    GlobalCallbacks::Get().graphicsCapsReady.Unregister(&CountCapsReady);
}

TEST(GraphicsCaps, GpuRequirementMessages)
{
    struct Case
    {
        int32_t renderer, glLevel, major, minor;
        const char* message;
    };
    // The required version follows from renderer and level together. Renderer 11 needs 3.0 at
    // level 2 but 3.1 at levels 3 and 4, so version 3.0 passes the first and fails the others.
    // Version 0.0 there gives the message without a version number. Renderer 8 is held to 2.0 at
    // level 1 but gets no message at level 6.
    const Case cases[] = {
        {17, 6, 3, 1, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 6, 3, 2, ""},
        {17, 13, 4, 5, ""},
        {11, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {11, 2, 2, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {11, 2, 3, 0, ""},
        {11, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 3, 3, 1, ""},
        {11, 4, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 4, 3, 2, ""},
        {8, 1, 1, 1, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {8, 1, 2, 0, ""},
        {8, 6, 1, 0, ""},
        {16, 2, 0, 0, ""},
        {16, 6, 1, 0, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.deviceName = "Test GPU";
        caps.glLevel = c.glLevel;
        caps.glMajorVersion = c.major;
        caps.glMinorVersion = c.minor;
        EXPECT_EQ(CheckGpuRequirements(caps, c.renderer), c.message)
            << "renderer " << c.renderer << ", level " << c.glLevel << ", version " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCaps, PlayerGpuCheckReadsTheRecordAndTheDevice)
{
    const PlayerSubsystems saved = GetPlayerSubsystems();
    InstallGpuRequirementsCheck();
    ASSERT_NE(GetPlayerSubsystems().checkGPUSupport, nullptr);
    EXPECT_EQ(GetPlayerSubsystems().checkGPUSupport(), "");

    GraphicsCaps& caps = GetGraphicsCaps();
    caps.deviceName = "Old GPU";
    caps.glLevel = 6;
    caps.glMajorVersion = 3;
    caps.glMinorVersion = 1;
    RecordingPlayerDevice device;
    device.rendererType = 17;
    SetPlayerGfxDevice(&device);
    const std::string message = GetPlayerSubsystems().checkGPUSupport();
    // Changing only the renderer after the device is set shows that the check reads the device at
    // each call: the same record with version 3.1 gives a message for 17 and none for 16.
    device.rendererType = 16;
    const std::string metal = GetPlayerSubsystems().checkGPUSupport();
    // The device is a local object, so the player's pointer to it must be dropped before the test
    // returns.
    SetPlayerGfxDevice(nullptr);
    caps.deviceName.clear();
    caps.glLevel = caps.glMajorVersion = caps.glMinorVersion = 0;
    GetPlayerSubsystems() = saved;

    EXPECT_EQ(message, "OpenGL 3.2 is required. Your GPU (Old GPU) or OpenGL drivers only supports OpenGL 3.1");
    EXPECT_EQ(metal, "");
}

TEST(GraphicsCaps, RenderTextureSampleCounts)
{
    struct Case
    {
        int32_t requested;
        uint32_t colourMask, depthMask;
        bool sRGB;
        int32_t samples;
    };
    // In these masks bit n stands for n samples, so this value allows 2 and 4.
    constexpr uint32_t k24 = (1u << 2) | (1u << 4);
    // Both masks must allow the result. The rows fit a request that is halved until its bit is
    // found: 16 goes to 8 and then 4, while 6 goes to 3 and then 1 and so never meets the allowed
    // 2. Requests of 1, 0 and -5 all give 1, the first with empty masks. The sRGB row gets 8
    // because its own mask keeps the default of all bits.
    const Case cases[] = {
        {8, k24, ~0u, false, 4}, {3, k24, ~0u, false, 1}, {1, 0, 0, false, 1},   {2, k24, ~0u, false, 2},
        {16, k24, ~0u, false, 4}, {0, k24, ~0u, false, 1}, {-5, k24, ~0u, false, 1}, {8, ~0u, k24, false, 4},
        {8, ~0u, 1u << 2, false, 2}, {8, 0, ~0u, false, 1}, {6, k24, ~0u, false, 1}, {8, ~0u, ~0u, false, 8},
        // The sRGB mask answers for sRGB textures only.
        {8, k24, ~0u, true, 8},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.hasMultisampledRenderTextures = true;
        caps.colourSampleCounts[kRTFormatDefault] = c.colourMask;
        caps.depthSampleCounts[2] = c.depthMask;
        EXPECT_EQ(GetRenderTextureSampleCount(caps, c.requested, kRTFormatDefault, 2, c.sRGB), c.samples)
            << "asked " << c.requested << ", colour 0x" << std::hex << c.colourMask << ", depth 0x" << c.depthMask
            << (c.sRGB ? " sRGB" : "");
    }
    GraphicsCaps single;
    EXPECT_EQ(GetRenderTextureSampleCount(single, 8, kRTFormatDefault, 2, false), 1);
    single.hasMultisampledRenderTextures = true;
    // With multisampling on, the default format and depth index 2 would give 8, as a row above
    // shows; format value 23 and depth index 3 each bring the answer down to 1.
    EXPECT_EQ(GetRenderTextureSampleCount(single, 8, static_cast<RenderTextureFormat>(23), 2, false), 1);
    EXPECT_EQ(GetRenderTextureSampleCount(single, 8, kRTFormatDefault, 3, false), 1);
}

TEST(GraphicsCaps, HardwareReportMasks)
{
    GraphicsCaps none;
    for (bool& supported : none.textureFormatSupported)
        supported = false;
    for (bool& supported : none.renderTextureFormatSupported)
        supported = false;
    none.hasCubemapRenderTextures = none.hasShadowSamplers = none.hardwareReportBit11 = none.hasStencil = false;
    EXPECT_EQ(GetGraphicsCapsTextureFormatMask(none), 1u);
    EXPECT_EQ(GetGraphicsCapsRenderTextureFormatMask(none), 1u);
    EXPECT_EQ(GetGraphicsCapsFeatureFlags(none, false), 1u);
    EXPECT_EQ(GetGraphicsCapsFeatureFlags(none, true), 1u | (1u << 15));

    // One supported format at a time gives its own bit.
    const std::pair<int, uint32_t> textureBits[] = {{12, 1}, {33, 2}, {34, 3}, {36, 4}, {47, 5},
                                                    {57, 6}, {20, 7}, {17, 8}, {18, 9}, {10, 99}};
    // The bit number 99 marks a format with no bit of its own, so format 10 leaves the mask at 1.
    // The test for less than 32 keeps the shift defined. Format 33 has bit 2, giving 1 | 4 = 5.
    for (const auto& [format, bit] : textureBits)
    {
        none.textureFormatSupported[format] = true;
        EXPECT_EQ(GetGraphicsCapsTextureFormatMask(none), 1u | (bit < 32 ? 1u << bit : 0u)) << format;
        none.textureFormatSupported[format] = false;
    }
    const std::pair<int, uint32_t> renderBits[] = {{1, 1}, {3, 2}, {2, 3}, {11, 4}, {8, 5}, {14, 6}, {13, 7}, {7, 99}};
    for (const auto& [format, bit] : renderBits)
    {
        none.renderTextureFormatSupported[format] = true;
        EXPECT_EQ(GetGraphicsCapsRenderTextureFormatMask(none), 1u | (bit < 32 ? 1u << bit : 0u)) << format;
        none.renderTextureFormatSupported[format] = false;
    }

    // The default record: npot 0, cube-map render textures, shadow samplers, bit 11 and stencil.
    GraphicsCaps defaults;
    EXPECT_EQ(GetGraphicsCapsFeatureFlags(defaults, false), 1u | (1u << 4) | (1u << 5) | (1u << 11) | (1u << 14));
    // The default formats 0 to 21 include 12, 20, 17 and 18, which own bits 1, 7, 8 and 9; the
    // other formats in the table with a bit lie above 21.
    EXPECT_EQ(GetGraphicsCapsTextureFormatMask(defaults), 1u | (1u << 1) | (1u << 7) | (1u << 8) | (1u << 9));
    EXPECT_EQ(GetGraphicsCapsRenderTextureFormatMask(defaults), 1u);

    GraphicsCaps all;
    all.npotLevel = 2;
    all.hasComputeShaders = all.hasInstancing = all.hasHalfVertexAttributes = all.hasVertexFormat3 = true;
    all.hasLinearColorSpace = all.prefersFullClears = all.hasTimerQuery = all.has3DTextures = true;
    all.hasSparseTextures = 1;
    // Five bits come from the defaults, ten from the fields set above and bit 15 from the
    // argument, which fills all 16.
    EXPECT_EQ(GetGraphicsCapsFeatureFlags(all, true), 0xFFFFu);
    all.npotLevel = 1;
    // 0xFFFD lacks only bit 1, so that bit needs npotLevel 2 and level 1 is not enough.
    EXPECT_EQ(GetGraphicsCapsFeatureFlags(all, true), 0xFFFDu);
}

TEST(GraphicsCaps, TextureSizeForDevice)
{
    struct Case
    {
        int size;
        bool mipmapped;
        TextureFormat format;
        int32_t npotLevel;
        bool compressedNeedsPowerOfTwo;
        int deviceSize;
    };
    // Level 0 rounds up to a power of two (100 to 128), level 1 does so for mipmapped sizes, or
    // for compressed formats when the flag asks for it, and level 2 keeps 100. DXT sizes also grow
    // to a multiple of 4: 33 becomes 36 at level 2 but 64 at level 0. The largest int would round
    // to 2^31, which int cannot hold, so it stays as it is.
    const Case cases[] = {
        {100, true, kTexFormatETC_RGB4, 2, false, 100},  {100, true, kTexFormatETC_RGB4, 1, false, 128},
        {100, false, kTexFormatRGBA32, 1, false, 100},   {100, false, kTexFormatRGBA32, 0, false, 128},
        {100, false, kTexFormatETC_RGB4, 1, false, 100}, {100, false, kTexFormatETC_RGB4, 1, true, 128},
        {100, false, kTexFormatETC_RGB4, 2, true, 100},  {30, false, kTexFormatDXT1, 2, false, 32},
        {30, true, kTexFormatDXT1, 2, false, 32},        {30, true, kTexFormatDXT1, 0, false, 32},
        {33, false, kTexFormatDXT1, 2, false, 36},       {33, false, kTexFormatDXT1, 0, false, 64},
        {30, false, kTexFormatPVRTC_RGB4, 1, true, 32},  {30, false, kTexFormatRGBA32, 1, true, 30},
        {64, true, kTexFormatRGBA32, 0, false, 64},      {1, true, kTexFormatRGBA32, 0, false, 1},
        {1, false, kTexFormatDXT5, 2, false, 4},
        // Beyond any device: held inside the int range instead of wrapping.
        {0x7FFFFFFF, true, kTexFormatDXT1, 0, false, 0x7FFFFFFF},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        caps.npotLevel = c.npotLevel;
        caps.compressedNeedsPowerOfTwo = c.compressedNeedsPowerOfTwo;
        EXPECT_EQ(GetTextureSizeForDevice(c.size, c.mipmapped, c.format), c.deviceSize)
            << c.size << (c.mipmapped ? " mipmapped" : "") << " format " << c.format << " npot " << c.npotLevel
            << (c.compressedNeedsPowerOfTwo ? " pow2 compressed" : "");
    }
    // These are the values DefaultsBeforeAnyDevice expects in the shared record.
    caps.npotLevel = 0;
    caps.compressedNeedsPowerOfTwo = false;
}
