/*
 * Turns shader text into a runtime shader in two stages: the text is parsed into a tree, with a
 * hook that tells the parser which program blocks to skip, and the tree then becomes default
 * property values, sub-shaders and passes. The shader's own sub-shaders go in first and the
 * fallback's after them, before the dependency check drops what the device cannot run. Whether any
 * sub-shader is left decides if the caller gets a shader or null. Errors gather in the
 * ShaderErrors object passed down through the build.
 */
#include "Runtime/Shaders/RuntimeShaderBuild.h"

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassBuild.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>

namespace Shadeform
{
namespace ShaderBuild
{
const char* PlatformWord(int32_t rendererId)
{
    switch (rendererId)
    {
    case 0: return "opengl";
    case 1: return "d3d9";
    case 2: return "d3d11";
    case 3: return "ps3";
    case 6: return "xbox360";
    case 12: return "psp2";
    case 13: return "ps4";
    case 14: return "xboxone";
    default: return nullptr;
    }
}

bool NamesAnyCapsPlatform(const GraphicsCaps& caps, const char* text)
{
    for (int32_t i = 0; i < caps.shaderPlatformKeywordCount && i < kMaxShaderPlatformKeywords; ++i)
        if (caps.shaderPlatformKeywords[i] != nullptr && std::strstr(text, caps.shaderPlatformKeywords[i]) != nullptr)
            return true;
    return false;
}

ShaderPropertySheet* BuildDefaultProperties(const ParserShader& parsed)
{
    ShaderPropertySheet* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    for (const ParserProperty& p : parsed.properties)
    {
        FastPropertyName name;
        name.Init(p.name.c_str());
        // Floats, ranges and vectors are marked gamma only when the parsed flags have bit 0x20:
        // flags 0x21 give the mark, 0x01 does not. Colours below get it regardless.
        const int32_t gammaIfFlagged = (p.flags & 0x20) != 0 ? kShaderPropGammaFlag : 0;
        const Vector4f values(p.values[0], p.values[1], p.values[2], p.values[3]);
        switch (p.type)
        {
        case kParsedPropFloat:
        case kParsedPropRange: sheet->SetFloat(name, gammaIfFlagged, p.values[0]); break;
        case kParsedPropTexture:
        {
            const ShaderTexturePropertyDefinition definition{p.defaultTexture.c_str(), p.textureDimension};
            sheet->AddTextureProperty(name, &definition);
            break;
        }
        case kParsedPropColor: sheet->SetVector(name, values, kShaderPropGammaFlag); break;
        case kParsedPropVector: sheet->SetVector(name, values, gammaIfFlagged); break;
        default: break;
        }
    }
    return sheet;
}

// Appends the passes a UsePass names; false when it names none.
bool AddUsedPasses(const std::string& name, SubShader& into, ShaderDependencyLookup& lookup, ShaderErrors& errors)
{
    // The last slash splits the name, since a shader name may contain slashes itself:
    // "Effects/Glow/BASE" asks shader "Effects/Glow" for pass "BASE". A name whose only slash is
    // the leading one has no shader part and is an error.
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false);
        return false;
    }
    const RuntimeShader* shader = nullptr;
    if (!lookup.FindShader(name.substr(0, slash), shader) || shader == nullptr || shader->GetSubShaderCount() == 0)
        return false;
    const int32_t active = shader->m_ActiveSubShader;
    if (active < 0 || active >= shader->GetSubShaderCount())
        return false;
    // The sub-shader may already hold passes from earlier entries, so success is measured by
    // growth: 2 before and 2 after means the name matched nothing.
    const int32_t before = into.GetPassCount();
    shader->GetSubShader(active).CollectPassesByName(name.substr(slash + 1), into);
    return into.GetPassCount() > before;
}
} // namespace ShaderBuild
using namespace ShaderBuild;

bool IsProgramForOtherPlatform(int32_t rendererId, const char* text)
{
    if (text == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Matching is by substring, so "d3d11" also accepts a text that says "d3d11_9x". Ids with
    // neither a word nor one of the three numbers below skip the platform test and face only the
    // tier test.
    if (const char* word = PlatformWord(rendererId))
    {
        if (std::strstr(text, word) == nullptr)
            return true;
    }
    else if (rendererId == 8 || rendererId == 11 || rendererId == 17)
    {
        if (!NamesAnyCapsPlatform(caps, text))
            return true;
    }
    // Index n stands for active tier n, so a text naming just "hw_tier02" is kept only when the
    // active tier is 1. A text naming no tier passes for every tier.
    static const char* const kTiers[] = {"hw_tier01", "hw_tier02", "hw_tier03"};
    const int32_t tier = caps.activeTier.load(std::memory_order_relaxed);
    for (int32_t n = 0; n < 3; ++n)
        if (std::strstr(text, kTiers[n]) != nullptr && tier != n)
            return true;
    return false;
}

// Passes keep the order of the tree, with those of a UsePass inserted at its place. A normal pass
// for which BuildPass gives null is left out without failing the sub-shader.
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderDependencyLookup& lookup, ShaderErrors& errors,
                          const ShaderBuildAsset* asset)
{
    SubShader* sub = KavelNew<SubShader>(kMemShader);
    for (const std::unique_ptr<ParserBasePass>& base : parsed.passes)
    {
        switch (base->GetKind())
        {
        case kParserPassNormal:
            if (Pass* pass = BuildPass(static_cast<const ParserPass&>(*base), asset))
                sub->AddPass(pass);
            break;
        case kParserPassUse:
            // A UsePass that resolves to nothing makes the whole sub-shader unusable.
            if (!AddUsedPasses(static_cast<const ParserUsePass&>(*base).name, *sub, lookup, errors))
            {
                // The destructor gives back the references of the passes gathered so far, so
                // passes shared with another shader live on there.
                KavelDelete(sub, kMemShader);
                return nullptr;
            }
            break;
        case kParserPassGrab: sub->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*base))); break;
        default: break;
        }
    }
    sub->m_Tags = parsed.tags;
    sub->m_LOD = parsed.lod;
    return sub;
}

RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, ShaderDependencyLookup& lookup, ShaderErrors& errors,
                                  const ShaderBuildAsset* asset)
{
    RuntimeShader* shader = KavelNew<RuntimeShader>(kMemShader);
    // Naming itself as fallback is reported and leaves m_FallbackName empty, while the build goes
    // on.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.AddShaderError("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    else
        shader->m_FallbackName = parsed.fallback;
    shader->m_EditorName = parsed.customEditor;
    shader->m_Dependencies = parsed.dependencies;
    shader->SetProperties(BuildDefaultProperties(parsed));
    for (const std::unique_ptr<ParserSubShader>& parsedSub : parsed.subShaders)
        if (SubShader* sub = BuildSubShader(*parsedSub, lookup, errors, asset))
            shader->AddSubShader(sub);
    // The fallback's copies must be in place before the check, which removes unsupported
    // sub-shaders from the whole list; in the other order the copies would miss it.
    shader->ResolveFallback(lookup);
    shader->CheckDependencies(lookup);
    return shader;
}

RuntimeShader* CreateRuntimeShaderFromText(const char* text, size_t length, ShaderDependencyLookup& lookup,
                                           std::unique_ptr<ParserShader>& parsed, ShaderErrors& errors,
                                           int32_t rendererId, const ShaderBuildAsset* asset)
{
    errors.ClearParseErrors();
    ShaderTextHooks hooks;
    hooks.isProgramForOtherPlatform = &IsProgramForOtherPlatform;
    parsed = ParseShaderText(text, length, rendererId, errors, hooks);
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    RuntimeShader* shader = BuildRuntimeShader(*parsed, lookup, errors, asset);
    if (shader->GetSubShaderCount() > 0)
        return shader;
    // fallbackOff only silences the message; the shader is still deleted and null returned.
    if (!parsed->fallbackOff)
    {
        if (asset == nullptr || asset->IsPersistent())
            errors.AddShaderError("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)", -1,
                                  true);
        else
            errors.AddShaderError(
                "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?",
                -1, true);
    }
    KavelDelete(shader, kMemShader);
    return nullptr;
}
} // namespace Shadeform
