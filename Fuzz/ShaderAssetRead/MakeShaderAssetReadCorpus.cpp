// Writes the seed corpus of ShaderAssetReadFuzzer into the folder given on
// the command line: one mode byte (Fuzz/ShaderAssetRead/ShaderAssetReadLayout.h),
// then a shader or shader name map written with the tools' field writer.

#include "Fuzz/ShaderAssetRead/ShaderAssetReadLayout.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace shader_asset_read_fuzz;
using namespace tools;

namespace
{
using Bytes = std::vector<uint8_t>;

// Count, {offset, length} pairs, then the programs.
Bytes SubProgramBlob(const std::vector<std::string>& programs)
{
    std::vector<Bytes> entries;
    for (const std::string& p : programs)
        entries.emplace_back(p.begin(), p.end());
    return WriteSubProgramBlob(entries);
}

// The stated decompressed size is passed apart from the compressed bytes, so a seed can claim a
// size its data doesn't have.
BuiltObject ShaderObject(uint32_t decompressedSize, const Bytes& compressed,
                         const std::vector<std::pair<int32_t, int64_t>>& dependencies)
{
    return ShaderObjectFromParts("", "Shader \"Seed\" { SubShader { Pass { } } }", decompressedSize, compressed,
                                 dependencies);
}

// The mode byte goes first because the fuzzer takes data[0] as the mode and reads the object from
// data + 1. The folder must already exist, since fopen creates none.
bool WriteShaderAssetReadSeed(const std::string& folder, const char* name, uint8_t mode, const BuiltObject& object)
{
    Bytes seed;
    seed.push_back(mode);
    seed.insert(seed.end(), object.data.begin(), object.data.end());
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
    // The close comes first in the expression so the file is closed even after a short write, and
    // a failed flush at close also counts as failure.
    return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeShaderAssetReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The empty third program gives the table an entry of length 0.
    const Bytes blob = SubProgramBlob({"vertex program bytes", "fragment", ""});
    Bytes pastEnd = blob;
    // Byte 8 follows the 4-byte count and the first entry's 4-byte offset, so it is the low byte
    // of that entry's length: 20 becomes 240, more than the blob holds.
    pastEnd[8] = 0xF0;
    // The pair 0, 2 occurs twice under different names, and "Standard" occurs under two different
    // pairs, so both kinds of duplicate are in the seed.
    const std::vector<ShaderNameEntry> names = {
        {0, 2, "Legacy Shaders/Diffuse"}, {0, 3, "Standard"}, {0, 2, "Duplicate"}, {1, 7, "Standard"}};

    // The &= doesn't short-circuit: after a failed seed the rest are still written, and the exit
    // code is 1.
    bool ok = true;
    ok &= WriteShaderAssetReadSeed(folder, "shader-blob", 0,
                    ShaderObject(static_cast<uint32_t>(blob.size()), CompressLz4(blob), {{0, 2}}));
    ok &= WriteShaderAssetReadSeed(folder, "shader-entry-past-end", 0,
                    ShaderObject(static_cast<uint32_t>(pastEnd.size()), CompressLz4(pastEnd), {}));
    // The size claims nearly 4 GiB for data that unpacks to a few dozen bytes.
    ok &= WriteShaderAssetReadSeed(folder, "shader-huge-size", 0, ShaderObject(0xFFFFFFF0u, CompressLz4(blob), {}));
    ok &= WriteShaderAssetReadSeed(folder, "shader-no-blob", 0, ShaderObject(0, {}, {{0, 2}, {0, 2}}));
    ok &= WriteShaderAssetReadSeed(folder, "mapper", kReadScriptMapper, ScriptMapperObject(names, false));
    // Same object bytes as "mapper"; only the mode byte differs, 3 instead of 1.
    ok &= WriteShaderAssetReadSeed(folder, "mapper-gated", kReadScriptMapper | kReadGated, ScriptMapperObject(names, false));
    ok &= WriteShaderAssetReadSeed(folder, "mapper-gated-preload", kReadScriptMapper | kReadGated, ScriptMapperObject(names, true));
    return ok ? 0 : 1;
}
