/*
 * Fills a capability record in place, mostly with fixed limits and flags. The device is asked for
 * its name, its feature set and the sample counts it supports, while the memory estimate comes
 * from the caller's number. Format entries that are not assigned here keep what the caller's
 * record held.
 */
#include "Runtime/GfxDevice/metal/MetalCaps.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cctype>

namespace
{
// Compares lowered copies of both strings. The lambdas take unsigned char because std::tolower is
// undefined for negative values, which a non-ASCII byte in a signed char would give. An empty part
// is found in any text.
bool ContainsIgnoringCase(const std::string& text, const char* part)
{
    std::string lower(text), wanted(part);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(wanted) != std::string::npos;
}

// Rounds up, so 1000 gives 1024 and 1024 stays 1024; 0 gives 1. The second loop condition stops at
// the highest bit, as another shift would make power 0 and the loop would not end.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value && power != 0x80000000u)
        power <<= 1;
    return power;
}
} // namespace

void FillMetalGraphicsCaps(GraphicsCaps& caps, const MTLDevice* device, int32_t physicalMemoryMB)
{
    const std::string name = MTLDevice::name(device);
    ConsolePrintf("Initializing Metal device caps: %s\n", name.c_str());
    caps.deviceName = name;
    caps.vendorName = "Apple";
    caps.versionString = "Metal";
    caps.fullVersionString = "Metal";
    caps.driverName = "Metal";

    caps.shaderLevel = 30;
    caps.autoVertexChannels = 134;
    caps.maxAnisotropy = 16;
    caps.hasAnisotropicFiltering = true;
    caps.maxTextureUnits = 16;
    caps.maxTextureBindings = 16;
    caps.maxTextureSize = 4096;
    caps.maxCubemapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxRenderTargets = 4;
    caps.npotLevel = 2;
    caps.renderTextureNpotLevel = 2;
    // A quarter of the rounded memory: 1000 MB rounds to 1024 and gives 256.
    if (physicalMemoryMB > 0)
        caps.videoMemoryMB = static_cast<float>(NextPowerOfTwo(static_cast<uint32_t>(physicalMemoryMB))) / 4.0f;
    caps.hasMipMaxLevel = true;
    caps.hasBlendMinMax = true;
    caps.has3DTextures = true;
    caps.hasRenderTextures = true;
    caps.hasMultisampledRenderTextures = true;
    caps.hasDepthTextures = true;
    caps.hasDepthCubemaps = true;
    caps.hasDepthStencilTextures = true;
    caps.hasHalfVertexAttributes = true;
    caps.hasTimerQuery = false;
    caps.hasTransformFeedback = false;
    caps.clearHonoursViewport = false;

    for (int format : {14, 15, 16, 17, 18, 19, 20, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        caps.textureFormatSupported[format] = true;
    for (int format = 9; format <= 12; ++format)
        caps.textureFormatSupported[format] = false;
    // Both tests must pass, and the result is written to the whole range 48 to 59, so a device
    // that fails either has these formats switched off.
    const bool astc = !ContainsIgnoringCase(name, "A7") && MTLDevice::supportsFeatureSet(device, 1);
    for (int format = 48; format <= 59; ++format)
        caps.textureFormatSupported[format] = astc;
    for (int format : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22})
        caps.renderTextureFormatSupported[format] = true;

    // A device that cannot be asked is taken to support every count.
    const bool canAsk = MTLDevice::respondsToSelector(device, "supportsTextureSampleCount:");
    uint32_t sampleCounts = 0;
    // The bit number is the sample count itself, so 2, 4 and 8 together give 4 + 16 + 256 = 276.
    for (uint32_t count : {2u, 4u, 8u})
        if (!canAsk || MTLDevice::supportsTextureSampleCount(device, count))
            sampleCounts |= 1u << count;
    std::fill(std::begin(caps.colourSampleCounts), std::end(caps.colourSampleCounts), sampleCounts);
    std::fill(std::begin(caps.srgbColourSampleCounts), std::end(caps.srgbColourSampleCounts), sampleCounts);
    std::fill(std::begin(caps.depthSampleCounts), std::end(caps.depthSampleCounts), sampleCounts);
}
