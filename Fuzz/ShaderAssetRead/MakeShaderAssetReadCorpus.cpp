// Writes the seed corpus of ShaderAssetReadFuzzer into the folder given on
// the command line: one mode byte (Fuzz/ShaderAssetRead/ShaderAssetReadLayout.h),
// then a shader or shader name map written with the tools' field writer.

#include "Fuzz/ShaderAssetRead/ShaderAssetReadLayout.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdio>
#include <lz4.h>
#include <string>
#include <vector>

using namespace shader_asset_read_fuzz;
using namespace tools;

namespace
{
using Bytes = std::vector<uint8_t>;

void PutWord(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Count, {offset, length} pairs, then the programs.
Bytes SubProgramBlob(const std::vector<std::string>& programs)
{
    Bytes blob;
    PutWord(blob, static_cast<uint32_t>(programs.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(programs.size());
    for (const std::string& p : programs)
    {
        PutWord(blob, offset);
        PutWord(blob, static_cast<uint32_t>(p.size()));
        offset += static_cast<uint32_t>(p.size());
    }
    for (const std::string& p : programs)
        blob.insert(blob.end(), p.begin(), p.end());
    return blob;
}

Bytes Lz4(const Bytes& bytes)
{
    Bytes out(LZ4_compressBound(static_cast<int>(bytes.size())));
    const int size =
        LZ4_compress_default(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(out.data()),
                             static_cast<int>(bytes.size()), static_cast<int>(out.size()));
    out.resize(size > 0 ? static_cast<size_t>(size) : 0u);
    return out;
}

BuiltObject ShaderObject(uint32_t decompressedSize, const Bytes& compressed,
                         const std::vector<std::pair<int32_t, int64_t>>& dependencies)
{
    FieldWriter w(48, "Shader", 2);
    w.String("m_Name", "");
    w.String("m_Script", "Shader \"Seed\" { SubShader { Pass { } } }");
    w.String("m_PathName", "");
    w.UInt("decompressedSize", decompressedSize);
    w.Vector(
        "m_SubProgramBlob", compressed, [](FieldWriter& f, uint8_t b) { f.UInt8("data", b); }, "vector");
    w.Align();
    w.PPtrVector("m_Dependencies", "Shader", dependencies);
    w.Bool("m_ShaderIsBaked", true);
    w.Align();
    return w.Finish();
}

bool WriteSeed(const std::string& folder, const char* name, uint8_t mode, const BuiltObject& object)
{
    Bytes seed;
    seed.push_back(mode);
    seed.insert(seed.end(), object.data.begin(), object.data.end());
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(seed.data(), 1, seed.size(), file) == seed.size();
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
    const Bytes blob = SubProgramBlob({"vertex program bytes", "fragment", ""});
    Bytes pastEnd = blob;
    pastEnd[8] = 0xF0;
    const std::vector<ShaderNameEntry> names = {
        {0, 2, "Legacy Shaders/Diffuse"}, {0, 3, "Standard"}, {0, 2, "Duplicate"}, {1, 7, "Standard"}};

    bool ok = true;
    ok &= WriteSeed(folder, "shader-blob", 0, ShaderObject(static_cast<uint32_t>(blob.size()), Lz4(blob), {{0, 2}}));
    ok &= WriteSeed(folder, "shader-entry-past-end", 0,
                    ShaderObject(static_cast<uint32_t>(pastEnd.size()), Lz4(pastEnd), {}));
    ok &= WriteSeed(folder, "shader-huge-size", 0, ShaderObject(0xFFFFFFF0u, Lz4(blob), {}));
    ok &= WriteSeed(folder, "shader-no-blob", 0, ShaderObject(0, {}, {{0, 2}, {0, 2}}));
    ok &= WriteSeed(folder, "mapper", kReadScriptMapper, ScriptMapperObject(names, false));
    ok &= WriteSeed(folder, "mapper-gated", kReadScriptMapper | kReadGated, ScriptMapperObject(names, false));
    ok &= WriteSeed(folder, "mapper-gated-preload", kReadScriptMapper | kReadGated, ScriptMapperObject(names, true));
    return ok ? 0 : 1;
}
