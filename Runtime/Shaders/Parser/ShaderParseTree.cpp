/*
 * Fills and combines the records of the shader parse tree: channel bindings, default pass state,
 * program parameters and properties. Channel pairs are bound raw, with only the table and mask
 * ranges guarded, or through a validating step that reports a bad pair and leaves the record
 * alone; merging lays one set of bindings over another. The functions work on the record, list or
 * error sink they are given, except that keywords are registered with the installed shader
 * runtime.
 */
#include "Runtime/Shaders/Parser/ShaderParseTree.h"

#include "Runtime/Shaders/FastPropertyName.h"

#include <strings.h>

namespace Shadeform
{
void BindParsedChannel(ParsedChannelBindings& bindings, int32_t source, int32_t input)
{
    // Both numbers may come from damaged data; outside the table or the
    // masks the pair is not bound.
    if (input < -1 || input >= kParsedChannelInputCount || source < 0 || source > 31)
        return;
    // An input of -1 names no slot, yet the source's bit is still set in channelMask below, so a
    // channel can be marked as used without feeding an input.
    if (input != -1)
    {
        bindings.inputs[input] = source;
        bindings.inputMask |= 1u << input;
    }
    bindings.channelMask |= 1u << source;
}

bool ValidateChannelBinding(int32_t source, int32_t input, ShaderErrors& errors)
{
    // Inputs 12 to 27 and -1 take any source. Below 12, source 0 goes to input 0, 1 to 2, 2 to 1,
    // and 3 to 7 to any of 3 to 11, so (1, 2) passes and (1, 1) is reported.
    const bool valid = (source == 0 && input == 0) || input == -1 || (input >= 12 && input <= 27) ||
                       (source == 1 && input == 2) || (source == 2 && input == 1) ||
                       (source >= 3 && source <= 7 && input >= 3 && input <= 11);
    if (!valid)
        errors.AddShaderError("Invalid channel binding (" + std::to_string(source) + " to " + std::to_string(input) +
                                  ")",
                              0, false);
    return valid;
}

bool BindParsedChannelValidated(ParsedChannelBindings& bindings, int32_t source, int32_t input, ShaderErrors& errors)
{
    if (!ValidateChannelBinding(source, input, errors))
        return false;
    BindParsedChannel(bindings, source, input);
    return true;
}

void MergeChannelBindings(ParsedChannelBindings& target, const ParsedChannelBindings& source)
{
    for (int32_t i = 0; i < kParsedChannelInputCount; ++i)
    {
        const int32_t channel = source.inputs[i];
        // Slots unset in the source keep the target's binding; a set one wins. A source bit that
        // was set through input -1 has no slot and is not carried over.
        if (channel < 0 || channel > 31)
            continue;
        target.inputs[i] = channel;
        target.inputMask |= 1u << i;
        target.channelMask |= 1u << channel;
    }
}

ParsedPassState MakeDefaultParsedPassState()
{
    // The constants use the lexer's keyword values: zTest 4 is LEqual, cull 2 is Back, comparison
    // 8 is Always, and 15 is the colour mask bits 8, 4, 2 and 1 together.
    ParsedPassState s;
    s.zTest = ShaderStateValue::Constant(4.0f);
    s.zWrite = ShaderStateValue::Constant(1.0f);
    s.cull = ShaderStateValue::Constant(2.0f);
    s.srcBlend = s.srcBlendAlpha = ShaderStateValue::Constant(1.0f);
    s.colorMask = ShaderStateValue::Constant(15.0f);
    s.stencilReadMask = s.stencilWriteMask = ShaderStateValue::Constant(255.0f);
    for (auto& group : s.stencilOp)
        group[kStencilComp] = ShaderStateValue::Constant(8.0f);
    for (ParsedColor* c : {&s.matDiffuse, &s.matAmbient, &s.matSpecular, &s.matEmission})
        c->rgba[3] = ShaderStateValue::Constant(1.0f);
    FastPropertyName id;
    id.Init("kavel_FogColor");
    s.fogColor.property = id.index;
    id.Init("kavel_FogStart");
    s.fogStart.name = id;
    id.Init("kavel_FogEnd");
    s.fogEnd.name = id;
    id.Init("kavel_FogDensity");
    s.fogDensity.name = id;
    return s;
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    IShaderRuntime* runtime = GetIShaderRuntime();
    if (runtime == nullptr)
        return;
    for (const std::string& name : names)
    {
        const int32_t index = runtime->GetOrCreateShaderKeyword(name.c_str());
        // An index outside 0 to 127 is dropped without an error, so that name sets no bit.
        if (index >= 0 && index < 128)
            keywords.Enable(index);
    }
}

void ParserSubProgram::AddVectorParam(ParserParameter p)
{
    (constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams).push_back(std::move(p));
}

void ParserSubProgram::AddMatrixParam(ParserParameter p)
{
    (constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams).push_back(std::move(p));
}

void AddParsedProperty(std::vector<ParserProperty>& list, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, int32_t type, const float values[4],
                       const std::string& defaultTexture, int32_t dimension)
{
    static const struct
    {
        const char* name;
        int32_t flag;
    } kFlags[] = {{"HideInInspector", 1}, {"PerRendererData", 2}, {"NoScaleOffset", 4}, {"Normal", 8},
                  {"HDR", 16},            {"Gamma", 32},          {"sRGB", 32}};
    ParserProperty p;
    p.name = name;
    p.description = description;
    p.type = type;
    for (const std::string& attribute : attributes)
    {
        bool known = false;
        // Case is ignored, and Gamma and sRGB set the same bit.
        for (const auto& f : kFlags)
            if (strcasecmp(attribute.c_str(), f.name) == 0)
            {
                p.flags |= f.flag;
                known = true;
                break;
            }
        if (!known)
            p.attributes.push_back(attribute);
    }
    // Only the fields that belong to the type are filled; a range, for example, takes three values
    // and leaves the fourth at 0.
    switch (type)
    {
        case kParsedPropColor:
        case kParsedPropVector:
            for (int i = 0; i < 4; ++i)
                p.values[i] = values[i];
            break;
        case kParsedPropFloat: p.values[0] = values[0]; break;
        case kParsedPropRange:
            for (int i = 0; i < 3; ++i)
                p.values[i] = values[i];
            break;
        case kParsedPropTexture:
            p.defaultTexture = defaultTexture;
            p.textureDimension = dimension;
            break;
        default: break;
    }
    list.push_back(std::move(p));
}
} // namespace Shadeform
