#pragma once

// Stored forms of the texture classes: Texture2D, Cubemap, Texture2DArray and
// Texture3D. Every size is written as given, so that fixtures can also store
// sizes that disagree with their bytes.

#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools
{

// The sampler settings: filter 0 point, 1 bilinear; wrap 0 repeat, 1 clamp.
struct SamplerSource
{
    int32_t filterMode = 1;
    int32_t aniso = 1;
    float mipBias = 0.0f;
    int32_t wrapMode = 0;
};

struct Texture2DSource
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageSize = 0; // bytes of one image with all its levels
    int32_t format = 4;    // RGBA32
    int32_t mipCount = 1;  // version 1 stores "has mips" instead: mipCount > 1
    bool readable = true;
    bool readAllowed = true;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    SamplerSource sampler;
    int32_t usageMode = 0;
    int32_t colorSpace = 1;
    std::vector<uint8_t> bytes; // every image, rows from the bottom
    uint32_t streamOffset = 0;
    uint32_t streamSize = 0;
    std::string streamPath;
    int16_t version = 2;
    bool bigEndian = false;
};
BuiltObject Texture2DFileObject(const Texture2DSource& texture);
// The Texture2D fields, then the six face sources as (file id, path id).
BuiltObject CubemapObject(const Texture2DSource& texture, const std::vector<std::pair<int32_t, int64_t>>& faces);

// Texture2DArray (depth = slices) and Texture3D (depth = layers).
struct LayeredTextureSource
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t format = 4;
    int32_t mipCount = 1; // a version-1 volume stores "has mips" instead: mipCount > 1
    uint32_t dataSize = 0;
    SamplerSource sampler;
    int32_t colorSpace = 1; // arrays only
    bool readable = true;
    std::vector<uint8_t> bytes;
    int16_t version = 0; // 0: the class's current version
    bool bigEndian = false;
};
BuiltObject Texture2DArrayObject(const LayeredTextureSource& texture);
BuiltObject Texture3DObject(const LayeredTextureSource& texture);

} // namespace tools
