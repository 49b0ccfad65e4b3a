// Parses fuzzed bytes as shader text: damaged text gives no tree and a
// message, never a crash; a tree that comes back holds only what the text
// could describe. The same bytes then build a runtime shader on a device
// that only records its calls and makes record programs.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool SkipOtherPlatform(int32_t, const char* text) { return std::strstr(text, "d3d") != nullptr; }
int32_t ChannelFromNameForFuzzing(const char* name)
{
    // Any number a real lookup could not give must still be handled.
    return static_cast<int32_t>(std::strlen(name)) - 4;
}

// No other shader exists: fallbacks, dependencies and UsePass find nothing.
class NoShaders : public Shadeform::ShaderDependencyLookup
{
public:
    bool FindShader(const std::string&, const Shadeform::RuntimeShader*&) override { return false; }
};

VariantTestDevice& Device()
{
    static VariantTestDevice device;
    return device;
}

void BuildRuntimeShader(const uint8_t* data, size_t size)
{
    NoShaders lookup;
    ShaderErrors errors;
    std::unique_ptr<Shadeform::ParserShader> parsed;
    Shadeform::RuntimeShader* shader = Shadeform::CreateRuntimeShaderFromText(
        reinterpret_cast<const char*>(data), size, lookup, parsed, errors, kGfxRendererOpenGLES3x, nullptr);
    if (shader != nullptr)
    {
        if (shader->GetSubShaderCount() == 0)
            std::abort();
        KavelDelete(shader, kMemShader);
    }
    Device().log.clear();
}

bool SetupShaderTextFuzzer()
{
    // The runtime statics start the property names, keywords and tags.
    InitializeQuietFuzzRuntime();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderPlatformKeywords[0] = "gles3";
    caps.shaderPlatformKeywordCount = 1;
    SetGfxDevice(&Device());
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetupShaderTextFuzzer();
    (void)ready;
    ShaderErrors errors;
    Shadeform::ShaderTextHooks hooks;
    hooks.isProgramForOtherPlatform = SkipOtherPlatform;
    hooks.channelFromName = ChannelFromNameForFuzzing;
    auto tree = Shadeform::ParseShaderText(reinterpret_cast<const char*>(data), size, 11, errors, hooks);
    if (tree == nullptr)
    {
        if (!errors.HasErrors())
            std::abort();
        return 0;
    }
    for (const auto& sub : tree->subShaders)
    {
        if (sub->passes.empty())
            std::abort();
        for (const auto& pass : sub->passes)
            if (pass->GetKind() == Shadeform::kParserPassNormal)
                for (const auto& program : static_cast<const Shadeform::ParserPass&>(*pass).programs)
                    if (program != nullptr)
                        for (const auto& record : program->subPrograms)
                            if (record->code.size() > size)
                                std::abort();
    }
    tree.reset();
    BuildRuntimeShader(data, size);
    return 0;
}
