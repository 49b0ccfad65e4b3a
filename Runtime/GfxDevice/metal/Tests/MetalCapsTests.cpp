// The capability report of the Metal device.

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

TEST(MetalCaps, TheReportNamesTheDeviceAndWritesTheFixedValues)
{
    MTLStandInDeviceConfig config;
    config.name = "Stand-in A8 GPU";
    MTLDevice* device = MTLDevice::Create(config);
    GraphicsCaps caps;
    LogCapture log;
    FillMetalGraphicsCaps(caps, device, 1000);
    // An assertion rather than an expectation, because the next line reads the first entry.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Initializing Metal device caps: Stand-in A8 GPU\n");
    EXPECT_EQ(caps.deviceName, "Stand-in A8 GPU");
    EXPECT_EQ(caps.vendorName, "Apple");
    EXPECT_EQ(caps.versionString, "Metal");
    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.autoVertexChannels, 134u);
    EXPECT_EQ(caps.maxAnisotropy, 16);
    EXPECT_EQ(caps.maxTextureUnits, 16);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxRenderTargets, 4);
    EXPECT_EQ(caps.npotLevel, 2);
    EXPECT_EQ(caps.videoMemoryMB, 256.0f) << "1000 MB rounds up to 1024, a quarter of it";
    EXPECT_FALSE(caps.clearHonoursViewport);
    EXPECT_FALSE(caps.hasTimerQuery);
    EXPECT_TRUE(caps.hasDepthStencilTextures);
    EXPECT_TRUE(caps.textureFormatSupported[14]);
    EXPECT_TRUE(caps.textureFormatSupported[47]);
    EXPECT_FALSE(caps.textureFormatSupported[10]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[22]);
    EXPECT_FALSE(caps.renderTextureFormatSupported[10]);
    MTLObject::release(device);
}

TEST(MetalCaps, AstcNeedsTheFeatureSetAndANameWithoutA7)
{
    struct Case
    {
        const char* name;
        uint32_t featureSets;
        bool astc;
    };
    // Feature set mask 0x3 gives ASTC and 0x1 does not, so the second bit is the one needed. The
    // name can still rule it out, and its case does not matter: "a7" counts like "A7".
    const Case cases[] = {
        {"Stand-in A8 GPU", 0x3, true},
        {"Stand-in A7 GPU", 0x3, false},
        {"apple a7 gpu", 0x3, false},
        {"Stand-in A8 GPU", 0x1, false},
    };
    for (const Case& c : cases)
    {
        MTLStandInDeviceConfig config;
        config.name = c.name;
        config.featureSetMask = c.featureSets;
        MTLDevice* device = MTLDevice::Create(config);
        GraphicsCaps caps;
        LogCapture log;
        FillMetalGraphicsCaps(caps, device, 0);
        // The twelve formats from 48 to 59 are switched on or off together.
        for (int format = 48; format <= 59; ++format)
            EXPECT_EQ(caps.textureFormatSupported[format], c.astc) << c.name << " format " << format;
        MTLObject::release(device);
    }
}

TEST(MetalCaps, TheSampleCountMaskComesFromTheQueryOrHoldsAllWhenTheDeviceCannotBeAsked)
{
    struct Case
    {
        bool answers;
        uint32_t supported;
        uint32_t mask;
    };
    // Bit n stands for n samples, so 2 and 4 samples give 4 + 16 = 20. Single sampling is left out
    // of the report, which is why a device offering only that yields 0. With no answer, 2, 4 and 8
    // are assumed: 4 + 16 + 256 = 276.
    const Case cases[] = {
        {true, (1u << 2) | (1u << 4), (1u << 2) | (1u << 4)},
        {true, 1u << 1, 0},
        {false, 0, (1u << 2) | (1u << 4) | (1u << 8)},
    };
    for (const Case& c : cases)
    {
        MTLStandInDeviceConfig config;
        config.answersSampleCountQuery = c.answers;
        config.sampleCountMask = c.supported;
        MTLDevice* device = MTLDevice::Create(config);
        GraphicsCaps caps;
        LogCapture log;
        // The count may already include earlier errors, so only its change is checked.
        const uint64_t errors = mtl::ValidationErrorCount();
        FillMetalGraphicsCaps(caps, device, 0);
        EXPECT_EQ(mtl::ValidationErrorCount(), errors) << "a device that cannot answer is not asked";
        // One mask serves every format: colour, sRGB colour and depth all get the same value.
        for (int format = 0; format < kRTFormatCount; ++format)
        {
            EXPECT_EQ(caps.colourSampleCounts[format], c.mask);
            EXPECT_EQ(caps.srgbColourSampleCounts[format], c.mask);
        }
        for (uint32_t mask : caps.depthSampleCounts)
            EXPECT_EQ(mask, c.mask);
        MTLObject::release(device);
    }
}
