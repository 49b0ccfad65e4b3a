#pragma once

// Writes the lighting kit's blobs (input workspace, cluster albedo material
// data, system core, probe-set core), visibility data and RGBX textures in
// the layout LightingKitData.h gives, for the data tools.

#include <cstdint>
#include <vector>

namespace Enlighten
{
struct WriterGuid
{
    uint32_t words[4];
};

struct WriterSamplePoint
{
    float position[3];
    float normal[3];
    uint32_t cluster;
};

struct WriterCluster
{
    WriterGuid instance;
    std::vector<uint32_t> texels; // y * albedo width + x
};

std::vector<uint8_t> WriteInputWorkspaceBlob(const WriterGuid& system, const std::vector<WriterSamplePoint>& points,
                                             uint32_t clusterCount);
std::vector<uint8_t> WriteClusterAlbedoBlob(const std::vector<WriterCluster>& clusters);
// texelPoints: per output texel (row after row) its point index or -1.
std::vector<uint8_t> WriteRadSystemCoreBlob(const WriterGuid& system, uint32_t outputWidth, uint32_t outputHeight,
                                            uint32_t albedoWidth, uint32_t albedoHeight,
                                            const std::vector<int32_t>& texelPoints);
std::vector<uint8_t> WriteRadProbeSetCoreBlob(const WriterGuid& probeSet, uint32_t probeCount);
std::vector<uint8_t> WriteVisibilityData(const std::vector<uint8_t>& perPoint);
// texels: width × height values, byte 0 red.
std::vector<uint8_t> WriteRGBXTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);
} // namespace Enlighten
