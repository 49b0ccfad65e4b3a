#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools
{

struct MaterialTexEnv
{
    std::string name;
    int32_t textureFileID = 0;
    int64_t texturePathID = 0;
    std::array<float, 2> scale = {1, 1};
    std::array<float, 2> offset = {0, 0};
};

// What a material asset stores; the saved properties in any order.
struct MaterialSource
{
    std::string name;
    int32_t shaderFileID = 0;
    int64_t shaderPathID = 0;
    std::string keywords; // separated by single spaces
    uint32_t lightmapFlags = 5;
    int32_t customRenderQueue = -1;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<MaterialTexEnv> texEnvs;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, std::array<float, 4>>> colors;
};

// The Material object (class 21, version 6); each saved-property map is
// written sorted by name text.
BuiltObject MaterialObject(const MaterialSource& material, bool bigEndian = false);

} // namespace tools
