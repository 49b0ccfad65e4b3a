// Parses fuzzed bytes as shader text: damaged text gives no tree and a
// message, never a crash; a tree that comes back holds only what the text
// could describe.

#include "Fuzz/FuzzKeywordRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
bool SkipOtherPlatform(int32_t, const char* text) { return std::strstr(text, "d3d") != nullptr; }
int32_t ChannelFromNameForFuzzing(const char* name)
{
    // Any number a real lookup could not give must still be handled.
    return static_cast<int32_t>(std::strlen(name)) - 4;
}

bool SetupShaderTextFuzzer()
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    static FuzzKeywordRuntime runtime;
    SetIShaderRuntime(&runtime);
    InitializePropertyNameRegistry();
    InitializeShaderTagRegistry();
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
    return 0;
}
