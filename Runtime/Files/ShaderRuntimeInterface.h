#pragma once

#include <bit>
#include <cstdint>

// One bit per shader keyword index (0-127); a plain 16-byte value. The
// registry and the text forms live with the shader runtime (ShaderKeywords.h).
struct ShaderKeywordSet
{
    uint64_t words[2] = {0, 0};

    void Enable(int32_t index) { words[index >> 6] |= uint64_t(1) << (index & 63); }
    void Disable(int32_t index) { words[index >> 6] &= ~(uint64_t(1) << (index & 63)); }
    bool IsEnabled(int32_t index) const { return (words[index >> 6] >> (index & 63)) & 1; }
    int32_t Count() const { return std::popcount(words[0]) + std::popcount(words[1]); }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
};

#include "Runtime/Objects/ObjectTypes.h"

struct GpuProgramChannelBindings;
// The shader runtime's own objects, opaque here.
class ParsedShader;      // a shader's sub-shaders, passes and default properties
class ShaderPass;        // one pass of a sub-shader
class ShaderPassContext; // keywords, properties and flags a pass is applied with

// Kinds of a pass.
enum ShaderPassKind : int32_t
{
    kShaderPassNormal = 0,
    kShaderPassGrab = 2,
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

// What the shader variant warm-up walks and applies of loaded shaders.
class IShaderPassRuntime
{
public:
    virtual ~IShaderPassRuntime() = default;

    // Sub-shaders whose level of detail is above this are not used.
    virtual int32_t GetMaximumShaderLOD() = 0;
    // The parsed shader of the shader with this instance id (loaded when
    // needed); null when the id gives no shader or the shader has none.
    virtual ParsedShader* GetParsedShader(InstanceID shader) = 0;
    virtual int32_t GetSubShaderCount(const ParsedShader& shader) = 0;
    virtual int32_t GetSubShaderLOD(const ParsedShader& shader, int32_t subShader) = 0;
    virtual int32_t GetPassCount(const ParsedShader& shader, int32_t subShader) = 0;
    virtual ShaderPass& GetPass(ParsedShader& shader, int32_t subShader, int32_t pass) = 0;
    // The pass type (0-12, "ALWAYS" to "MOTIONVECTORS") and the ShaderPassKind.
    virtual int32_t GetPassType(const ShaderPass& pass) = 0;
    virtual int32_t GetPassKind(const ShaderPass& pass) = 0;

    // A new pass context copied from the engine's global one; freed with DestroyPassContext.
    virtual ShaderPassContext* CreatePassContextFromGlobal() = 0;
    virtual void DestroyPassContext(ShaderPassContext* context) = 0;
    virtual void SetPassContextKeywords(ShaderPassContext& context, const ShaderKeywordSet& keywords) = 0;
    // Applies the pass: state key, the parsed shader's property sheet, the
    // context, the shader, pass index, no extra data and no output record.
    // Gives the vertex channel bindings of the bound programs, or null.
    virtual const GpuProgramChannelBindings* ApplyPass(ShaderPass& pass, int32_t stateKey, ParsedShader& shader,
                                                       ShaderPassContext& context, InstanceID shaderID,
                                                       int32_t passIndex) = 0;
};

// Null uninstalls.
void SetIShaderPassRuntime(IShaderPassRuntime* runtime);
IShaderPassRuntime* GetIShaderPassRuntime();
