/*
 * Narrows a shader's sub-shaders to those the graphics device can run, then picks the one that
 * serves each render path. ResolveFallback appends copies of another shader's sub-shaders,
 * CheckDependencies prunes the list, and ChooseSubShaders selects from what is left. Pruning also
 * parses the light modes and pass flags that the selection reads, so it has to come first.
 * Sub-shaders belong to their shader, while passes are reference-counted and can be shared by
 * several sub-shaders. One LOD limit is global to all shaders and applies where a shader sets none
 * of its own.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <climits>

namespace
{
// INT_MAX lets a sub-shader of any LOD through.
int32_t g_GlobalMaximumShaderLOD = INT_MAX;
bool g_GlobalMaximumShaderLODSet = false;

// The format must hold exactly two %s, the current shader's name first and the pass name second.
void PrintUnsupported(const char* format, const char* passName)
{
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf(format, GetCurrentShaderName().c_str(), passName);
}

// The tag's value as text; false when the map lacks the key.
bool GetTagValueName(const ShaderTagMap& tags, int32_t key, std::string& out)
{
    const auto found = tags.find(key);
    if (found == tags.end())
        return false;
    // Without a registry the tag still counts as found, but its text is empty.
    const ShaderTagRegistry* registry = GetShaderTagRegistry();
    out = registry != nullptr ? registry->GetName(found->second) : std::string();
    return true;
}

// The QUEUE tag's queue into out; a value that does not parse is logged and leaves out alone.
void ParseQueueTag(const ShaderTagMap& tags, int32_t& out)
{
    std::string value;
    if (!GetTagValueName(tags, kShaderTagQueue, value))
        return;
    if (!ParseShaderQueue(value, out))
        LogMessage(("Undefined Queue: '" + value + "'").c_str(), 0, "", __LINE__, kLogModeError);
}

int32_t LookUpTagId(const char* name)
{
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    return registry != nullptr ? registry->GetID(name) : -1;
}

// The range test comes before the shift because shifting by a negative or too large amount is
// undefined.
bool IsRenderPathLightMode(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kShaderLightModeCount && ((kRenderPathLightModeMask >> lightMode) & 1) != 0;
}
} // namespace

int32_t GetGlobalMaximumShaderLOD()
{
    return g_GlobalMaximumShaderLOD;
}

void SetGlobalMaximumShaderLOD(int32_t lod)
{
    g_GlobalMaximumShaderLOD = lod;
}

// Each RuntimeShader constructor calls this, but only the first call resets the limit, so a limit
// set later survives the creation of further shaders.
void InitGlobalMaximumShaderLODOnce()
{
    if (g_GlobalMaximumShaderLODSet)
        return;
    g_GlobalMaximumShaderLODSet = true;
    g_GlobalMaximumShaderLOD = INT_MAX;
}

// Leaves the limit itself as it is; clearing the flag makes the next shader constructed reset it
// to INT_MAX.
void CleanupGlobalMaximumShaderLOD()
{
    SetCurrentShaderName(std::string());
    g_GlobalMaximumShaderLODSet = false;
}

namespace Shadeform
{
Pass* Pass::Create(int32_t kind)
{
    return KavelNew<Pass>(kMemShader, kind);
}

// Dropping the last reference deletes the pass, so a caller must not touch it afterwards unless it
// holds another reference.
void Pass::Release()
{
    if (--m_RefCount == 0)
        KavelDelete(this, kMemShader);
}

void Pass::ParseTags()
{
    m_State.lightMode = ParseShaderLightMode(m_Tags);
    m_PassFlags = ParseShaderPassFlags(m_Tags);
}

// The kind is tested first because a grab pass is judged by the device's render-target support
// alone, without looking at its programs. Other passes need both a vertex and a fragment program,
// and each lack is reported before the blend state is checked.
bool Pass::IsSupported(const GraphicsCaps& caps) const
{
    if (m_Kind == kPassKindUnsupported)
        return false;
    if (m_Kind == kPassKindGrab)
        return caps.hasRenderTextures && caps.maxRenderTargets > 0;
    if (m_State.GetProgram(kShaderVertex) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no vertex shader\n", m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(kShaderFragment) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no fragment shader\n", m_Name.c_str());
        return false;
    }
    return m_State.IsBlendSupported(caps);
}

// The copy shares the passes and takes a reference on each, so removing a pass from one sub-shader
// leaves it alive in the other. The queue, render path mask and lighting flags are not copied;
// UpdatePassInfo works them out for each copy.
SubShader::SubShader(const SubShader& other)
    : m_Tags(other.m_Tags), m_LOD(other.m_LOD), m_CastsShadows(other.m_CastsShadows),
      m_ShadowCasterPass(other.m_ShadowCasterPass)
{
    m_Passes.reserve(other.m_Passes.size());
    for (Pass* pass : other.m_Passes)
    {
        pass->AddRef();
        m_Passes.push_back(pass);
    }
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// The index must be in range. Later passes move down by one, so a loop that removes must look at
// the same index again, and any stored pass index may go stale.
void SubShader::RemovePassAt(int32_t index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
}

// Compares the tag's text without regard to case and returns the first match, or -1 if there is
// none.
int32_t SubShader::FindShadowCasterPass() const
{
    for (int32_t i = 0; i < GetPassCount(); ++i)
    {
        std::string value;
        if (GetTagValueName(m_Passes[i]->m_Tags, kShaderTagLightMode, value) &&
            StrICmp(value.c_str(), "SHADOWCASTER") == 0)
            return i;
    }
    return -1;
}

// Returns false when the whole sub-shader should be dropped, either because an irreplaceable pass
// failed or because no pass is left. An early false leaves the sub-shader partly pruned and its
// later passes unparsed, so it must not be used after that.
bool SubShader::RemoveUnsupportedPasses(const GraphicsCaps& caps)
{
    uint32_t removedPaths = 0, removedLightModes = 0;
    bool removedAny = false;
    for (int32_t i = 0; i < GetPassCount();)
    {
        Pass& pass = *m_Passes[i];
        // Parsed even for passes that stay, since the second loop and UpdatePassInfo read the
        // light mode.
        pass.ParseTags();
        if (pass.IsSupported(caps))
        {
            ++i;
            continue;
        }
        // Vertex-lit passes and passes without a light mode have no
        // replacement within the sub-shader: the next sub-shader serves.
        const auto lightModeTag = pass.m_Tags.find(kShaderTagLightMode);
        if (lightModeTag == pass.m_Tags.end() || lightModeTag->second == kShaderTagVertex ||
            lightModeTag->second == kShaderTagVertexLM || lightModeTag->second == kShaderTagVertexLMRGBM)
            return false;
        const int32_t lightMode = pass.m_State.lightMode;
        // Marks the whole path as lost. If two passes belong to path 2 and only one fails,
        // removedPaths becomes 4 and the loop below removes the other as well.
        if (IsRenderPathLightMode(lightMode))
            removedPaths |= 1u << GetLightModeRenderPath(lightMode);
        removedLightModes |= 1u << lightMode;
        RemovePassAt(i);
        removedAny = true;
    }
    if (removedAny)
    {
        // A render path is usable only with all of its passes.
        for (int32_t i = 0; i < GetPassCount();)
        {
            const int32_t lightMode = m_Passes[i]->m_State.lightMode;
            const bool inRemovedPath =
                IsRenderPathLightMode(lightMode) && ((removedPaths >> GetLightModeRenderPath(lightMode)) & 1) != 0;
            if (((removedLightModes >> lightMode) & 1) != 0 || inRemovedPath)
                RemovePassAt(i);
            else
                ++i;
        }
        // Removals shift the indexes, so a stored shadow caster index could now name another pass
        // or none.
        if (m_ShadowCasterPass >= 0)
            m_ShadowCasterPass = FindShadowCasterPass();
    }
    if (HasPasses())
        return true;
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - All passes removed\n", GetCurrentShaderName().c_str());
    return false;
}

void SubShader::UpdatePassInfo()
{
    // Results are rebuilt from scratch, so this can run again after the passes change. The
    // exception is m_CastsShadows, which is only ever cleared here.
    m_RenderPathMask = 0;
    m_HasForwardAdd = false;
    m_ForwardBaseOnlyDirectional = false;
    m_ForwardAddHandlesShadows = false;
    m_HasLightingPasses = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        const int32_t lightMode = pass->m_State.lightMode;
        if (IsRenderPathLightMode(lightMode))
            m_RenderPathMask |= 1 << GetLightModeRenderPath(lightMode);
        // 13 has bits 0, 2 and 3 set, so a sub-shader whose only path is 1 does not count as
        // having lighting passes.
        if ((m_RenderPathMask & 13) != 0)
            m_HasLightingPasses = true;
        if (lightMode == kShaderLightModeAlways)
            hasAlwaysPass = true;
        if (lightMode == kShaderLightModeForwardBase && (pass->m_PassFlags & kShaderPassFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        if (lightMode == kShaderLightModeForwardAdd)
        {
            m_HasForwardAdd = true;
            for (int32_t stage = 0; stage < kPassStageCount; ++stage)
            {
                const Program* program = pass->m_State.GetProgram(stage);
                if (program != nullptr && program->HasShadowVariants())
                    m_ForwardAddHandlesShadows = true;
            }
            // The tag's presence is enough; its value is not read.
            if (pass->m_Tags.count(kShaderTagShadowSupport) != 0)
                m_ForwardAddHandlesShadows = true;
        }
    }
    // Passes of no render path draw in the vertex-lit and forward paths.
    if (m_RenderPathMask == 0 && hasAlwaysPass)
        m_RenderPathMask = (1 << kRenderPathVertexLit) | (1 << kRenderPathForward);
    m_ShadowCasterPass = FindShadowCasterPass();
    const auto noShadows = m_Tags.find(kShaderTagForceNoShadowCasting);
    if (noShadows != m_Tags.end() && noShadows->second == kShaderTagTrue)
        m_CastsShadows = false;
    // -1 means no queue of its own, and GetSubShaderQueue then answers with the shader's queue.
    m_Queue = -1;
    ParseQueueTag(m_Tags, m_Queue);
}

// Names must match exactly, including case. Each match gains a reference because both sub-shaders
// release their passes when destroyed.
void SubShader::CollectPassesByName(const std::string& name, SubShader& out) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->m_Name != name)
            continue;
        pass->AddRef();
        out.AddPass(pass);
    }
}

RuntimeShader::RuntimeShader()
{
    // -1 marks a render path that no sub-shader serves.
    std::fill(std::begin(m_RenderPathSubShaders), std::end(m_RenderPathSubShaders), -1);
    InitGlobalMaximumShaderLODOnce();
}

RuntimeShader::~RuntimeShader()
{
    if (m_Properties != nullptr)
        m_Properties->ReleaseWithLabel(kMemShader);
    DeleteRemovedSubShaders();
    for (SubShader* subShader : m_SubShaders)
        KavelDelete(subShader, kMemShader);
}

// Takes over the caller's reference: the old sheet is released, but none is added to the new one.
// Null leaves the shader without properties.
void RuntimeShader::SetProperties(ShaderPropertySheet* properties)
{
    if (m_Properties != nullptr)
        m_Properties->ReleaseWithLabel(kMemShader);
    m_Properties = properties;
}

void RuntimeShader::DeleteRemovedSubShaders()
{
    for (SubShader* subShader : m_RemovedSubShaders)
        KavelDelete(subShader, kMemShader);
    m_RemovedSubShaders.clear();
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    RemoveUnsupportedSubShaders(GetGraphicsCaps());
}

// Walks from the back so that erasing does not shift the entries still to be visited. Rejected
// sub-shaders are parked, still owned by the shader, until DeleteRemovedSubShaders or the
// destructor frees them.
void RuntimeShader::RemoveUnsupportedSubShaders(const GraphicsCaps& caps)
{
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(caps))
            continue;
        m_RemovedSubShaders.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + static_cast<ptrdiff_t>(i));
    }
}

// The copies go to the end of the list, and ChooseSubShaders takes the first match, so the
// shader's own sub-shaders win over those of the fallback. A missing fallback is logged and leaves
// the list unchanged.
void RuntimeShader::ResolveFallback(ShaderDependencyLookup& lookup)
{
    if (m_FallbackName.empty())
        return;
    const RuntimeShader* fallback = nullptr;
    if (!lookup.FindShader(m_FallbackName, fallback))
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(),
                      m_FallbackName.c_str());
        return;
    }
    if (fallback == nullptr)
    {
        ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", GetCurrentShaderName().c_str(),
                      m_FallbackName.c_str());
        return;
    }
    // Counted first: a shader may be its own fallback's source.
    const size_t count = fallback->m_SubShaders.size();
    m_SubShaders.reserve(m_SubShaders.size() + count);
    for (size_t i = 0; i < count; ++i)
        m_SubShaders.push_back(KavelNew<SubShader>(kMemShader, *fallback->m_SubShaders[i]));
}

// A missing dependency is only logged. State property ids are gathered after pruning, so passes
// that were dropped contribute none.
void RuntimeShader::CheckDependencies(ShaderDependencyLookup& lookup)
{
    for (const auto& [dependency, shaderName] : m_Dependencies)
    {
        const RuntimeShader* found = nullptr;
        if (!lookup.FindShader(shaderName, found))
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName().c_str(),
                          dependency.c_str(), shaderName.c_str());
    }
    RemoveUnsupportedSubShaders();
    DeleteRemovedSubShaders();
    // A shader without declared properties declares no floats.
    ShaderPropertySheet noProperties(kMemTempAlloc);
    const ShaderPropertySheet& declared = m_Properties != nullptr ? *m_Properties : noProperties;
    for (SubShader* subShader : m_SubShaders)
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i).m_State.CollectStateProperties(declared, m_StatePropertyIds);
}

void RuntimeShader::ChooseSubShaders()
{
    m_HasLightingPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->UpdatePassInfo();
        m_HasLightingPasses |= subShader->m_HasLightingPasses;
    }
    // The shader's own limit replaces the global one, even when it is higher; -1 means it has
    // none.
    const int32_t limit = m_MaximumLOD != -1 ? m_MaximumLOD : GetGlobalMaximumShaderLOD();
    int32_t active = -1;
    for (int32_t path = 0; path < kRenderPathCount; ++path)
    {
        int32_t candidate = -1;
        for (int32_t k = 0; k < GetSubShaderCount(); ++k)
        {
            const SubShader& subShader = *m_SubShaders[k];
            if (!subShader.HasPasses() || subShader.m_LOD > limit)
                continue;
            // The first sub-shader within the limit becomes active whatever paths it serves. With
            // LODs 600, 300 and 150 and a limit of 400, index 0 is skipped and index 1 is active.
            if (active < 0)
                active = k;
            if ((subShader.m_RenderPathMask >> path) & 1)
            {
                candidate = k;
                break;
            }
        }
        // A path is served only by a sub-shader no worse than the ones
        // chosen for the paths before it; vertex-lit lightmaps is exempt.
        if (path != kRenderPathVertexLitLightmaps && candidate >= 0 && path > 0)
        {
            // Reads entries written earlier in this same call, so paths must be handled in
            // ascending order. If path 0 chose sub-shader 0 and a later path finds only sub-shader
            // 2, that path gets -1; had path 0 chosen 2, a find of 1 would stand.
            for (int32_t earlier = 0; earlier < path; ++earlier)
            {
                const int32_t chosen = m_RenderPathSubShaders[earlier];
                if (chosen != -1 && chosen < candidate)
                {
                    candidate = -1;
                    break;
                }
            }
        }
        m_RenderPathSubShaders[path] = candidate;
    }
    // Falls back to 0 when nothing fits the limit, so the tags below still come from a real
    // sub-shader. An empty list returns before that index is used and keeps the previous queue and
    // batching values.
    m_ActiveSubShader = active < 0 ? 0 : active;
    if (m_SubShaders.empty())
        return;

    const ShaderTagMap& tags = m_SubShaders[m_ActiveSubShader]->m_Tags;
    // Set before parsing, because a missing or undefined queue tag leaves the value as it is.
    m_Queue = kShaderQueueGeometry;
    ParseQueueTag(tags, m_Queue);
    const auto projector = tags.find(kShaderTagIgnoreProjector);
    m_IgnoreProjector = projector != tags.end() && projector->second == kShaderTagTrue;
    m_BatchingMode = kShaderBatchingAllowed;
    const auto batching = tags.find(LookUpTagId("DisableBatching"));
    if (batching != tags.end())
    {
        if (batching->second == LookUpTagId("true"))
            m_BatchingMode = kShaderBatchingDisabled;
        else if (batching->second == LookUpTagId("LodFading"))
            m_BatchingMode = kShaderBatchingDisabledForLodFading;
    }
}

// Searches in list order, so the first sub-shader carrying the tag decides; -1 means none does.
int32_t RuntimeShader::GetTag(int32_t key, bool activeSubShaderOnly) const
{
    for (int32_t k = 0; k < GetSubShaderCount(); ++k)
    {
        if (activeSubShaderOnly && k != m_ActiveSubShader)
            continue;
        const auto found = m_SubShaders[k]->m_Tags.find(key);
        if (found != m_SubShaders[k]->m_Tags.end())
            return found->second;
    }
    return -1;
}

// An index out of range is allowed and yields the shader's queue.
int32_t RuntimeShader::GetSubShaderQueue(int32_t subShader) const
{
    if (subShader < 0 || subShader >= GetSubShaderCount())
        return m_Queue;
    const int32_t own = m_SubShaders[subShader]->m_Queue;
    return own != -1 ? own : m_Queue;
}

// Gives a new sheet on every call, an empty one if the shader has no properties. The object itself
// is allocated under kMemShader; label is only passed to its constructor.
ShaderPropertySheet* RuntimeShader::CreatePropertySheetCopy(MemLabelId label) const
{
    if (m_Properties == nullptr)
        return KavelNew<ShaderPropertySheet>(kMemShader, label);
    return KavelNew<ShaderPropertySheet>(kMemShader, *m_Properties, label);
}

// Covers every pass of every remaining sub-shader, not just the active one, so a later change of
// selection finds its passes prepared for this stateKey too.
void RuntimeShader::PrepareStateSets(GfxDevice& device, int32_t stateKey, const ShaderPropertyLookup* first,
                                     const ShaderPropertyLookup* second)
{
    for (SubShader* subShader : m_SubShaders)
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i).m_State.GetOrCreateStateSet(device, stateKey, first, second);
}
} // namespace Shadeform
