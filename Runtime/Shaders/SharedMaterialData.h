#pragma once

// The render-ready half of a material: its property sheet, keywords, tag
// overrides and state hashes in one reference-counted record that the main
// thread, render jobs and the render thread hold at the same time. The
// material never changes a record someone else holds; it replaces it by a
// copy first.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/Serialization/InstanceID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class Shader;
class ShaderPassContext;
class GrabMap;
struct ShaderChannelBindings;
namespace Shadeform
{
class Pass;
class SubProgram;
} // namespace Shadeform

struct ShaderTagOverride
{
    int32_t tag;
    int32_t value;
};

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kBuilt = 1,
        kDirty = 2,
    };

    SharedMaterialData();
    // A new record (count 1) with copies of every field.
    SharedMaterialData(const SharedMaterialData& other);
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;
    ~SharedMaterialData() override = default;

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool IsDirty() const { return (flags & kDirty) != 0; }

    // The override's value id, or -1.
    int32_t FindTagOverride(int32_t tag) const;
    // Inserts or replaces; keeps the list sorted by tag.
    void SetTagOverride(int32_t tag, int32_t value);
    void RemoveTagOverride(int32_t tag);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    InstanceID ownerInstanceID = 0;
    dynamic_array<ShaderTagOverride> tagOverrides;
};

// Adds keywords to a pass context for one call and puts the context's own
// set back when it ends, on every path.
class PassContextKeywordsScope
{
public:
    PassContextKeywordsScope(ShaderPassContext& context, const ShaderKeywordSet& added);
    ~PassContextKeywordsScope();
    PassContextKeywordsScope(const PassContextKeywordsScope&) = delete;
    PassContextKeywordsScope& operator=(const PassContextKeywordsScope&) = delete;

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

// Applies a pass with a record the caller already holds, for callers off the
// main thread: it neither builds nor refreshes the record. The record's
// keywords are added to the context for the call only. out (optional)
// receives the applied variants. Returns the applied channel bindings, or null.
const ShaderChannelBindings* ApplyPassWithData(const SharedMaterialData& data, ShaderPassContext& context,
                                               const Shader& shader, Shadeform::Pass& pass, int32_t passIndex,
                                               GrabMap* grabMap, Shadeform::SubProgram** out);
