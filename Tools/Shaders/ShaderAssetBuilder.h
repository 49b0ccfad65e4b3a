#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools
{

// Where the program code of shader sources goes: into the text's SubProgram
// blocks, or into compiled entries of the asset's sub-program blob that the
// blocks name by index. Only compiled entries carry a program type.
enum class ShaderCodeForm
{
    kInline,
    kBlob,
};

// The largest compiled entry the tool writes.
inline constexpr size_t kMaxCompiledEntrySize = size_t(16) << 20;
inline constexpr uint32_t kCompiledEntryMagic = 0x0C02CD60u;

struct CompiledParameter
{
    std::string name;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    int32_t rows = 1;
    int32_t columns = 4;
    bool matrix = false;
};

struct CompiledTexture
{
    std::string name;
    int32_t index = 0;
    int32_t sampler = -1;
    int32_t dimension = 2;
};

// A constant buffer and the parameters inside it, at their byte offsets.
struct CompiledConstantBuffer
{
    std::string name;
    int32_t size = 0;
    std::vector<CompiledParameter> parameters;
};

// One program variant as a compiled entry stores it.
struct CompiledEntry
{
    int32_t programType = 0;
    std::vector<std::string> keywords;
    std::string code;
    std::vector<std::pair<int32_t, int32_t>> bindings; // {source channel, input}
    std::vector<CompiledParameter> parameters;         // outside any constant buffer
    std::vector<CompiledConstantBuffer> constantBuffers;
    std::vector<CompiledTexture> textures;
    std::vector<std::pair<std::string, int32_t>> constantBufferBindings; // {name, buffer index}
};

std::vector<uint8_t> WriteCompiledEntry(const CompiledEntry& entry);
// The decompressed blob: count, {offset, length} pairs, then the entries.
std::vector<uint8_t> WriteSubProgramBlob(const std::vector<std::vector<uint8_t>>& entries);

// One shader ready to be written: its declared name, its text with the code
// filled in, and its decompressed sub-program blob with the entries it holds
// (both empty in the inline form).
struct ShaderAsset
{
    std::string name;
    std::string script;
    std::vector<uint8_t> blob;
    std::vector<CompiledEntry> entries;
};

// Reads a shader's folder: its one ".shader" text, whose "{{GLSL:file}}" and
// "{{MSL:file}}" placeholders name code files relative to the folder; files
// joined by '+' ("{{GLSL:a.glsl+b.glsl}}") are one code, in that order.
// False with a message naming the file on failure.
bool ReadShaderSource(const std::string& folder, ShaderCodeForm form, ShaderAsset& out, std::string& error);
// Every shader folder inside a source folder, in folder name order; shader
// names must differ.
bool ReadShaderSources(const std::string& folder, ShaderCodeForm form, std::vector<ShaderAsset>& out,
                       std::string& error);

// LZ4 block compression (kind 3), as shader blobs are stored.
std::vector<uint8_t> CompressLz4(const std::vector<uint8_t>& bytes);

// A Shader object (class 48) from its stored parts, any of them odd.
BuiltObject ShaderObjectFromParts(const std::string& name, const std::string& script, uint32_t decompressedSize,
                                  const std::vector<uint8_t>& compressed,
                                  const std::vector<std::pair<int32_t, int64_t>>& dependencies, bool bigEndian = false);
// The Shader object of an asset, its blob LZ4-compressed.
BuiltObject ShaderObject(const ShaderAsset& shader, const std::vector<std::pair<int32_t, int64_t>>& dependencies = {},
                         bool bigEndian = false);
// A serialized file holding the shaders at local ids 1 to n.
std::vector<uint8_t> BuildShaderFile(const std::vector<ShaderAsset>& shaders, bool bigEndian = false);

// Writes a temporary file beside path and renames it over path, so the
// target is written whole or left as it was.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

} // namespace tools
