/*
 * Builds runtime passes from parsed ones. BuildPass converts tags and render state first, then
 * makes one Program per parsed stage, and CreateProgram fills it with the variants LoadSubProgram
 * accepts. A variant comes from the asset's compiled entry when the record names one, which is
 * decoded into another record and loaded the same way, or else from the record's own code. Along
 * the way the ids of user properties gather in the pass's sorted m_ProgramPropertyIds, which both
 * the variants and the stencil reference add to.
 */
#include "Runtime/Shaders/ShaderPassBuild.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/GpuProgramParameterBlob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <memory>

namespace Shadeform
{
namespace PassBuild
{
ParserParameter ToParserParameter(const GpuProgramValueParameter& p)
{
    // The blob keeps index, array size, type and rows (matrix) or columns (vector).
    ParserParameter out;
    out.name = p.name.c_str();
    out.index = static_cast<int32_t>(p.words[0]);
    out.arraySize = static_cast<int32_t>(p.words[1]);
    out.type = static_cast<int32_t>(p.words[2]);
    out.rowsOrColumns = static_cast<int32_t>(p.words[3]);
    return out;
}

// Appends without clearing, so the target list has to start empty, as it does in the fresh records
// filled below.
void ConvertParameters(const std::vector<GpuProgramValueParameter>& in, std::vector<ParserParameter>& out)
{
    for (const GpuProgramValueParameter& p : in)
        out.push_back(ToParserParameter(p));
}

std::string AssetName(const ShaderBuildAsset* asset)
{
    return asset != nullptr ? asset->GetShaderName() : std::string("<unknown shader>");
}

void Warn(const std::string& text, const ShaderBuildAsset* asset)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeWarningWithLocation,
               asset != nullptr ? asset->GetInstanceID() : 0);
}

bool CheckProgramTypeSupported(int32_t type)
{
    return !IsGpuProgramTypeUnusable(type);
}

// Merges one variant's user properties into the list shared by all variants of a pass. Sorting and
// removing duplicates over the whole list keeps its order rule after each call: {3, 9} plus names
// 7 and 3 becomes {3, 7, 9}. ConvertPassState's binary search depends on that order.
void AddUserIds(const GpuProgramParameters::NamesList& names, std::vector<int32_t>* out)
{
    if (out == nullptr)
        return;
    for (FastPropertyName name : names)
        if (name.IsUserProperty())
            out->push_back(name.index);
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
}

struct StereoBuffer
{
    const char* name;
    int32_t expectedSize;
};
// The sizes are compared after LoadSubProgram has rounded the declared size up to 16, so a 4-byte
// KavelStereoEyeIndex counts as 16 and passes.
constexpr StereoBuffer kStereoBuffers[] = {
    {"KavelStereoGlobals", 1088}, {"KavelStereoEyeIndex", 16}, {"KavelDrawCallInfo", 16}};

// Marks the buffer as filled by the engine when it is one of the stereo
// buffers of the expected size; a wrong size is only a warning.
void CheckStereoBuffer(GpuProgramParameters& params, int32_t index, FastPropertyName nameId, int32_t size,
                       const ShaderBuildAsset* asset)
{
    bool builtin = false;
    for (const StereoBuffer& stereo : kStereoBuffers)
    {
        FastPropertyName id;
        id.Init(stereo.name);
        if (id != nameId)
            continue;
        if (size == stereo.expectedSize)
            builtin = true;
        else
            Warn(FormatString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo "
                              "rendering may not work.",
                              stereo.name, stereo.expectedSize, size, AssetName(asset).c_str()),
                 asset);
        break;
    }
    // Set for each buffer, also to false, so an ordinary buffer or one of the wrong size is still
    // filled the normal way.
    params.SetConstantBufferSkip(index, builtin);
}

void AddValueParams(GpuProgramParameters& params, const std::vector<ParserParameter>& vectors,
                    const std::vector<ParserParameter>& matrices, int32_t constantBuffer,
                    GpuProgramParameters::NamesList* names)
{
    for (const ParserParameter& p : vectors)
        params.AddVectorParam(p.name.c_str(), p.index, p.arraySize, p.type, p.rowsOrColumns, constantBuffer, names);
    // Matrix records carry their row count only; matrices are square.
    for (const ParserParameter& p : matrices)
        params.AddMatrixParam(p.name.c_str(), p.index, p.arraySize, p.type, p.rowsOrColumns, p.rowsOrColumns,
                              constantBuffer, names);
}

// Carries over just the half that applies: the number of a constant, or the name of a property.
ShaderStateValue ConvertValue(const ShaderStateValue& v)
{
    return v.IsConstant() ? ShaderStateValue::Constant(v.val) : ShaderStateValue::Property(v.name);
}

// Tag values are compared as registry ids, not as text. Without a registry or a LightMode tag the
// answer is false.
bool HasLightModeValue(const ShaderTagMap& tags, const char* value)
{
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    auto it = tags.find(kShaderTagLightMode);
    return registry != nullptr && it != tags.end() && it->second == registry->GetID(value);
}
} // namespace PassBuild
using namespace PassBuild;

int32_t ReadCompiledProgramType(const uint8_t* bytes, const uint8_t* end)
{
    return static_cast<int32_t>(PeekGpuProgramBlobType(bytes, end));
}

// Decodes one compiled entry into the same record form the parser makes, so LoadSubProgram needs a
// single path for both. The unique_ptr frees the record if a conversion throws; release() then
// hands it to the caller.
ParserSubProgram* ReadCompiledSubProgram(const uint8_t* bytes, const uint8_t* end)
{
    std::unique_ptr<GpuProgramParameterBlob> blob(ReadGpuProgramParameterBlob(bytes, end));
    if (blob == nullptr)
        return nullptr;
    auto record = std::make_unique<ParserSubProgram>();
    record->programType = static_cast<int32_t>(blob->programType);
    record->code.assign(blob->code.begin(), blob->code.end());
    record->keywords = blob->keywords;
    // The blob maps each target to its source, with -1 for a target that has none; the parsed
    // channels are bound as source first, then target.
    for (int32_t input = 0; input < kGpuProgramChannelTargetCount; ++input)
        if (blob->bindings.sourceForTarget[input] != -1)
            BindParsedChannel(record->channels, blob->bindings.sourceForTarget[input], input);
    // Added on top of what the binds set, so a source the blob lists stays in the mask even if no
    // target above uses it.
    record->channels.channelMask |= blob->bindings.sourceMask;
    ConvertParameters(blob->globalVectorParams, record->vectorParams);
    ConvertParameters(blob->globalMatrixParams, record->matrixParams);
    for (const GpuProgramBlobConstantBuffer& cb : blob->constantBuffers)
    {
        ParserConstantBuffer& out = record->constantBuffers.emplace_back();
        out.name = cb.name.c_str();
        out.size = cb.size;
        ConvertParameters(cb.vectorParams, out.vectorParams);
        ConvertParameters(cb.matrixParams, out.matrixParams);
    }
    for (const GpuProgramTextureParameter& t : blob->textureParams)
        record->textures.push_back({t.name.c_str(), t.index, t.samplerIndex, t.dimension});
    // These entries hold the bind points of the constant buffers. LoadSubProgram later joins them
    // to the buffers by name.
    for (const GpuProgramIndexedParameter& b : blob->kind1Params)
        record->constantBufferBindings.push_back({b.name.c_str(), b.index});
    for (const GpuProgramIndexedParameter& b : blob->bufferParams)
        record->buffers.push_back({b.name.c_str(), b.index});
    return record.release();
}

SubProgram* LoadSubProgram(const ParserSubProgram& r, std::vector<int32_t>* programProperties,
                           const ShaderBuildAsset* asset)
{
    // An index of -1 means the record carries its own program type and code.
    if (r.compiledIndex != -1)
    {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        if (asset != nullptr && asset->GetCompiledProgramData(r.compiledIndex, bytes, size))
        {
            const uint8_t* end = bytes + size;
            const int32_t type = ReadCompiledProgramType(bytes, end);
            // The type is checked before the entry is decoded, so an unusable variant is dropped
            // early and without a warning. Type 0 means the header could not be read; it goes on
            // to the decoder, whose failure is then reported.
            if (type != 0 && !CheckProgramTypeSupported(type))
                return nullptr;
            // The decoded record's compiledIndex is not set by the reader, so it has its default
            // value here; the recursion ends because that record takes the direct path below when
            // the index is -1.
            if (std::unique_ptr<ParserSubProgram> compiled{ReadCompiledSubProgram(bytes, end)})
                return LoadSubProgram(*compiled, programProperties, asset);
            Warn(FormatString("Failed to load GpuProgram from binary shader data in '%s'.", AssetName(asset).c_str()),
                 asset);
        }
        else
            Warn(FormatString("Failed to find expected binary shader data in '%s'.", AssetName(asset).c_str()), asset);
    }
    // Also reached after either warning above: the record's own type and code are then tried
    // instead.
    if (!CheckProgramTypeSupported(r.programType))
        return nullptr;

    SubProgram* variant = new SubProgram(r.programType, r.keywords, r.code.data(), r.code.size(),
                                         GetCurrentShaderName().c_str());
    GfxDevice* device = GetGfxDevice();
    // For this renderer the variant goes back as constructed: no channels, parameters or constant
    // buffers are taken from the record, and no property ids are reported.
    if (device != nullptr && device->GetRenderer() == 15)
        return variant;

    ShaderChannelBindings& bindings = variant->GetChannelBindings();
    // The variant is new, so a non-zero mask can only come from its construction. Those bindings
    // win and the parsed channels are left unused.
    if (bindings.inputMask == 0)
    {
        for (int32_t i = 0; i < kParsedChannelInputCount; ++i)
            bindings.channelForInput[i] = static_cast<int8_t>(r.channels.inputs[i]);
        bindings.channelMask = r.channels.channelMask;
        bindings.inputMask = r.channels.inputMask;
        // A record without any input still gets one binding, from 0 to 0, instead of an empty set.
        if (r.channels.inputMask == 0)
            bindings.Bind(0, 0);
    }

    GpuProgramParameters& params = variant->GetParameters();
    GpuProgramParameters::NamesList names{kMemTempAlloc};
    // The -1 marks parameters that belong to no constant buffer; those of a buffer carry the index
    // AddConstantBuffer returned.
    AddValueParams(params, r.vectorParams, r.matrixParams, -1, &names);
    for (const ParserConstantBuffer& cb : r.constantBuffers)
    {
        FastPropertyName nameId;
        nameId.Init(cb.name.c_str());
        // Rounds up to a multiple of 16: 20 becomes 32, 32 stays 32 and 0 stays 0.
        const int32_t size = (cb.size + 15) & ~15;
        // The first binding with the buffer's name wins; -1 stays when the record has none.
        int32_t bindIndex = -1;
        for (const ParserBindingParameter& binding : r.constantBufferBindings)
            if (binding.name == cb.name)
            {
                bindIndex = binding.index;
                break;
            }
        // The buffer must be added before its members, since its index ties them, and the stereo
        // mark, to it.
        const int32_t index = params.AddConstantBuffer(nameId, size, bindIndex);
        CheckStereoBuffer(params, index, nameId, size, asset);
        if (device != nullptr)
            device->UpdateConstantBuffer(nameId.index, size, nullptr);
        AddValueParams(params, cb.vectorParams, cb.matrixParams, index, &names);
    }
    for (const ParserTextureParameter& t : r.textures)
        params.AddTextureParam(t.name.c_str(), t.index, t.samplerIndex, t.dimension, &names);
    for (const ParserBindingParameter& b : r.buffers)
        params.AddBufferParam(b.name.c_str(), b.index, &names, -1, -1);
    // Comes after the last parameter is added. The names list is complete by then too, so the ids
    // can be reported.
    params.Finish();
    AddUserIds(names, programProperties);
    return variant;
}

// Variants that cannot run here are left out, so a variant's index in the Program may be lower
// than its record's: if record 1 of 3 is dropped, record 2 becomes variant 1. A Program with no
// variants at all is still returned; PassState::AddProgram deals with that case.
Program* CreateProgram(const ParserProgram& parsed, int32_t stage, int32_t programIndex,
                       std::vector<int32_t>* programProperties, const ShaderBuildAsset* asset)
{
    Program* program = KavelNew<Program>(kMemShader, static_cast<int32_t>(parsed.subPrograms.size()), stage);
    program->SetProgramIndex(programIndex);
    for (size_t i = 0; i < parsed.subPrograms.size(); ++i)
    {
        SubProgram* variant = LoadSubProgram(*parsed.subPrograms[i], programProperties, asset);
        if (variant == nullptr)
            continue;
        // The first variant's program is made now, so an unsupported default shows at load.
        if (i == 0)
            variant->EnsureGpuProgram();
        program->AddSubProgram(variant);
    }
    return program;
}

// Reads pass.m_Tags for the shadow caster case, so the tags must be in place before the call. It
// may also add an id to pass.m_ProgramPropertyIds, which has to be sorted at that point.
void ConvertPassState(const ParsedPassState& p, Pass& pass)
{
    PassState& s = pass.m_State;
    s.zTest = ConvertValue(p.zTest);
    s.zWrite = ConvertValue(p.zWrite);
    s.cull = ConvertValue(p.cull);
    // Units become the constant bias and the factor becomes the slope-scaled bias.
    s.depthBias = ConvertValue(p.offsetUnits);
    s.slopeScaledDepthBias = ConvertValue(p.offsetFactor);
    s.srcBlend = ConvertValue(p.srcBlend);
    s.destBlend = ConvertValue(p.destBlend);
    s.srcBlendAlpha = ConvertValue(p.srcBlendAlpha);
    s.destBlendAlpha = ConvertValue(p.destBlendAlpha);
    s.blendOp = ConvertValue(p.blendOp);
    s.blendOpAlpha = ConvertValue(p.blendOpAlpha);
    s.colorMask = ConvertValue(p.colorMask);
    s.alphaToMask = ConvertValue(p.alphaToMask);
    s.stencilRef = ConvertValue(p.stencilRef);
    s.stencilReadMask = ConvertValue(p.stencilReadMask);
    s.stencilWriteMask = ConvertValue(p.stencilWriteMask);
    for (int32_t g = 0; g < 3; ++g)
    {
        s.stencil[g].compare = ConvertValue(p.stencilOp[g][kStencilComp]);
        s.stencil[g].pass = ConvertValue(p.stencilOp[g][kStencilPass]);
        s.stencil[g].fail = ConvertValue(p.stencilOp[g][kStencilFail]);
        s.stencil[g].depthFail = ConvertValue(p.stencilOp[g][kStencilZFail]);
    }
    s.programIndex = p.gpuProgramID;

    // Shadow casters get their bias from the light; an explicit "Offset 1, 1" is the old default.
    if (s.depthBias == ShaderStateValue::Constant(1.0f) && s.slopeScaledDepthBias == ShaderStateValue::Constant(1.0f) &&
        !pass.m_Tags.empty() && HasLightModeValue(pass.m_Tags, "SHADOWCASTER"))
    {
        s.depthBias = ShaderStateValue::Constant(0.0f);
        s.slopeScaledDepthBias = ShaderStateValue::Constant(0.0f);
    }
    // The stencil reference is not part of a device state set: PassState resolves it on each apply
    // and leaves it out of CollectStateProperties. Its property is therefore listed with those the
    // programs read.
    if (s.stencilRef.name.IsUserProperty())
    {
        std::vector<int32_t>& ids = pass.m_ProgramPropertyIds;
        // Inserts at the sorted position and only when absent: 7 goes between 3 and 9, and a
        // second 7 changes nothing.
        auto at = std::lower_bound(ids.begin(), ids.end(), s.stencilRef.name.index);
        if (at == ids.end() || *at != s.stencilRef.name.index)
            ids.insert(at, s.stencilRef.name.index);
    }
}

Pass* BuildPass(const ParserPass& parsed, const ShaderBuildAsset* asset)
{
    const ParsedPassState& p = parsed.state;
    if (!GetGraphicsCaps().hasDeferredShading && HasLightModeValue(p.tags, "Deferred"))
        return nullptr;

    Pass* pass = Pass::Create(kPassKindNormal);
    pass->m_Tags = p.tags;
    // A pass with fixed lighting on and no LightMode of its own counts as a Vertex pass. A tag
    // given in the shader is kept.
    if (p.lighting && pass->m_Tags.find(kShaderTagLightMode) == pass->m_Tags.end())
        pass->m_Tags[kShaderTagLightMode] = kShaderTagVertex;
    ConvertPassState(p, *pass);
    // Needs the converted state, and makes the first entry of the pass's state sets, under key 0.
    // With no property sources given, this is the set that later applies fall back on when their
    // key is unknown, and the one the blend support check reads.
    if (GfxDevice* device = GetGfxDevice())
        pass->m_State.GetOrCreateStateSet(*device, 0, nullptr, nullptr);
    pass->m_Name = p.name;

    for (int32_t stage = 0; stage < kParserStageCount; ++stage)
    {
        if (parsed.programs[stage] == nullptr)
            continue;
        Program* program =
            CreateProgram(*parsed.programs[stage], stage, p.gpuProgramID, &pass->m_ProgramPropertyIds, asset);
        pass->m_State.AddProgram(stage, program);
        // AddProgram takes its own reference when it keeps the program, so this drops the
        // creator's. A program refused for having no variants is released for good here.
        ThreadSharedObject::ReleaseAndDelete(program);
    }
    // Has to wait until the stages are all added: a keyword set found unsupported at one stage is
    // removed from the others too, and each AddProgram call contributes its stage's list.
    pass->m_State.RemoveUnsupportedVariants();
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = Pass::Create(kPassKindGrab);
    pass->m_Name = parsed.name;
    pass->m_Tags = parsed.tags;
    // An unnamed grab leaves m_GrabTextureName as Pass::Create made it.
    if (!parsed.textureName.empty())
        pass->m_GrabTextureName.Init(parsed.textureName.c_str());
    return pass;
}
} // namespace Shadeform
