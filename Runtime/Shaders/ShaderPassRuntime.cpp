/*
 * Adapts the runtime shader model to the interface the variant warm-up calls. Each method casts an
 * opaque handle back to its RuntimeShader or Pass and forwards the call; applying a pass also
 * translates the channel bindings into the interface's own record. Passes are applied with a
 * context the caller creates here, as a copy of the shared one, and destroys here. A static
 * registration starts and stops the keyword and tag registries.
 */
#include "Runtime/Shaders/ShaderPassRuntime.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Files/GpuProgramParameterBlob.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

using Shadeform::Pass;
using Shadeform::RuntimeShader;

namespace
{
// The handles only ever carry the runtime's own records back to it.
RuntimeShader& Runtime(ParsedShader& shader)
{
    // Valid only for handles that GetParsedShader and GetPass gave out, because those are the same
    // pointers cast the other way.
    return reinterpret_cast<RuntimeShader&>(shader);
}
const RuntimeShader& Runtime(const ParsedShader& shader)
{
    return reinterpret_cast<const RuntimeShader&>(shader);
}
Pass& RuntimePass(ShaderPass& pass)
{
    return reinterpret_cast<Pass&>(pass);
}
const Pass& RuntimePass(const ShaderPass& pass)
{
    return reinterpret_cast<const Pass&>(pass);
}

class ShaderPassRuntime final : public IShaderPassRuntime
{
public:
    int32_t GetMaximumShaderLOD() override { return GetGlobalMaximumShaderLOD(); }
    ParsedShader* GetParsedShader(InstanceID shader) override
    {
        ShaderAssetHost* host = GetShaderAssetHost();
        // Without a host the result is null, the same answer as for a shader the host has no
        // runtime record of.
        RuntimeShader* runtime = host != nullptr ? host->GetRuntimeShader(shader) : nullptr;
        return reinterpret_cast<ParsedShader*>(runtime);
    }
    int32_t GetSubShaderCount(const ParsedShader& shader) override { return Runtime(shader).GetSubShaderCount(); }
    int32_t GetSubShaderLOD(const ParsedShader& shader, int32_t subShader) override
    {
        return Runtime(shader).GetSubShader(subShader).m_LOD;
    }
    int32_t GetPassCount(const ParsedShader& shader, int32_t subShader) override
    {
        return Runtime(shader).GetSubShader(subShader).GetPassCount();
    }
    ShaderPass& GetPass(ParsedShader& shader, int32_t subShader, int32_t pass) override
    {
        return reinterpret_cast<ShaderPass&>(Runtime(shader).GetSubShader(subShader).GetPass(pass));
    }
    int32_t GetPassType(const ShaderPass& pass) override { return RuntimePass(pass).m_State.lightMode; }
    int32_t GetPassKind(const ShaderPass& pass) override { return RuntimePass(pass).m_Kind; }

    ShaderPassContext* CreatePassContextFromGlobal() override
    {
        ShaderPassContext* context = KavelNew<ShaderPassContext>(kMemShader, kMemShader);
        // Before the shared context exists, or after it is destroyed, the new context simply keeps
        // its defaults. The caller owns it and returns it through DestroyPassContext, which uses
        // the same memory label.
        if (const ShaderPassContext* global = GetSharedPassContext())
            context->CopyFrom(*global);
        return context;
    }
    void DestroyPassContext(ShaderPassContext* context) override { KavelDelete(context, kMemShader); }
    void SetPassContextKeywords(ShaderPassContext& context, const ShaderKeywordSet& keywords) override
    {
        context.m_Keywords = keywords;
    }

    const GpuProgramChannelBindings* ApplyPass(ShaderPass& pass, int32_t stateKey, ParsedShader& shader,
                                               ShaderPassContext& context, InstanceID shaderID,
                                               int32_t passIndex) override
    {
        // With no grab map given, a grab pass captures straight into its texture, and no variant
        // list is asked for.
        const ShaderChannelBindings* bindings = RuntimePass(pass).ApplyPass(
            stateKey, Runtime(shader).GetProperties(), context, shaderID, passIndex, nullptr, nullptr);
        // This is the normal result for a grab pass and for a pass that bound no vertex variant,
        // not just an error.
        if (bindings == nullptr)
            return nullptr;
        // The warm-up reads the interface's record; it runs on the main
        // thread, one pass at a time.
        m_Bindings = GpuProgramChannelBindings();
        // The two records use different words for the same things: the inputs are the interface's
        // targets, and the channels are its sources.
        m_Bindings.targetMask = bindings->inputMask;
        m_Bindings.sourceMask = bindings->channelMask;
        for (int32_t input = 0; input < ShaderChannelBindings::kInputCount; ++input)
            m_Bindings.sourceForTarget[input] = bindings->channelForInput[input];
        // Points into this object, so the caller must be done with it before the next pass is
        // applied.
        return &m_Bindings;
    }

private:
    GpuProgramChannelBindings m_Bindings;
};

// The shader system's process-wide registries; at shutdown the grab textures
// are forgotten, the pool that owned them being gone.
void StartShaderSystem(void*)
{
    // The registries must exist before shaders load, since building passes looks up tag ids and
    // registering a keyword needs its registry.
    InitShaderKeywords();
    InitializeShaderTagRegistry();
}
void StopShaderSystem(void*)
{
    ResetGrabTextures();
    CleanupShaderKeywords();
    CleanupShaderTagRegistry();
}
RuntimeStaticRegistration s_ShaderSystem(&StartShaderSystem, &StopShaderSystem, 0);
} // namespace

IShaderPassRuntime& GetShaderPassRuntime()
{
    // Built on the first call, so it does not depend on the order in which static objects are
    // constructed.
    static ShaderPassRuntime runtime;
    return runtime;
}

void InstallShaderPassRuntime()
{
    SetIShaderPassRuntime(&GetShaderPassRuntime());
}
