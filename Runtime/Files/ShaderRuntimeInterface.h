#pragma once

#include <cstdint>

// One bit per shader keyword index (0-127); a plain 16-byte value.
struct ShaderKeywordSet
{
    uint64_t words[2] = {0, 0};

    void Enable(int32_t index) { words[index >> 6] |= uint64_t(1) << (index & 63); }
    bool IsEnabled(int32_t index) const { return (words[index >> 6] >> (index & 63)) & 1; }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
};

// What the file-side shader code (the GPU program blob reader and the shader
// variant warm-up) asks of the shader runtime. The shader runtime implements
// it and installs itself at start-up; until then the getter answers null.
class IShaderRuntime
{
public:
    virtual ~IShaderRuntime() = default;

    // The keyword's index (0-127), registering the name when it is new.
    virtual int32_t GetOrCreateShaderKeyword(const char* name) = 0;
};

// Null uninstalls.
void SetIShaderRuntime(IShaderRuntime* runtime);
IShaderRuntime* GetIShaderRuntime();
