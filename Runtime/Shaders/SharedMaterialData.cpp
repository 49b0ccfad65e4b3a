#include "Runtime/Shaders/SharedMaterialData.h"

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>

SharedMaterialData::SharedMaterialData() : properties(kMemMaterial), tagOverrides(kMemMaterial) {}

SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(other), shader(other.shader), properties(other.properties, kMemMaterial),
      keywords(other.keywords), shadowCasterHash(other.shadowCasterHash), stateHash(other.stateHash),
      flags(other.flags), ownerInstanceID(other.ownerInstanceID), tagOverrides(other.tagOverrides)
{
}

namespace
{
ShaderTagOverride* LowerBoundTag(dynamic_array<ShaderTagOverride>& overrides, int32_t tag)
{
    return std::lower_bound(overrides.begin(), overrides.end(), tag,
                            [](const ShaderTagOverride& entry, int32_t key) { return entry.tag < key; });
}
} // namespace

int32_t SharedMaterialData::FindTagOverride(int32_t tag) const
{
    for (const ShaderTagOverride& entry : tagOverrides)
        if (entry.tag == tag)
            return entry.value;
    return -1;
}

void SharedMaterialData::SetTagOverride(int32_t tag, int32_t value)
{
    ShaderTagOverride* at = LowerBoundTag(tagOverrides, tag);
    if (at != tagOverrides.end() && at->tag == tag)
    {
        at->value = value;
        return;
    }
    const ShaderTagOverride entry{tag, value};
    tagOverrides.insert(at, &entry, &entry + 1);
}

void SharedMaterialData::RemoveTagOverride(int32_t tag)
{
    ShaderTagOverride* at = LowerBoundTag(tagOverrides, tag);
    if (at != tagOverrides.end() && at->tag == tag)
        tagOverrides.erase(at);
}

PassContextKeywordsScope::PassContextKeywordsScope(ShaderPassContext& context, const ShaderKeywordSet& added)
    : m_Context(context), m_Saved(context.m_Keywords)
{
    context.m_Keywords.words[0] |= added.words[0];
    context.m_Keywords.words[1] |= added.words[1];
}

PassContextKeywordsScope::~PassContextKeywordsScope()
{
    m_Context.m_Keywords = m_Saved;
}

const ShaderChannelBindings* ApplyPassWithData(const SharedMaterialData& data, ShaderPassContext& context,
                                               const Shader& shader, Shadeform::Pass& pass, int32_t passIndex,
                                               GrabMap* grabMap, Shadeform::SubProgram** out)
{
    PassContextKeywordsScope keywords(context, data.keywords);
    return pass.ApplyPass(static_cast<int32_t>(data.stateHash), &data.properties, context, shader.GetInstanceID(),
                          passIndex, grabMap, out);
}
