#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Player/PlayerSubsystems.h"

namespace
{
ShaderPassContext* g_SharedPassContext = nullptr;
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& other)
{
    m_PassWord = other.m_PassWord;
    m_Keywords = other.m_Keywords;
    m_Properties.CopyFrom(other.m_Properties);
    m_ApplyStencilState = other.m_ApplyStencilState;
    m_JobifiedRendering = other.m_JobifiedRendering;
}

ShaderPassContext* CreateSharedPassContext()
{
    DestroySharedPassContext();
    g_SharedPassContext = KavelNew<ShaderPassContext>(kMemShader, kMemShader);
    return g_SharedPassContext;
}

void DestroySharedPassContext()
{
    KavelDelete(g_SharedPassContext, kMemShader);
    g_SharedPassContext = nullptr;
}

ShaderPassContext* GetSharedPassContext()
{
    return g_SharedPassContext;
}

void InstallSharedPassContextSlots()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // Graphics start-up also arms the global maximum LOD; its clean-up
    // re-arms it for the next start-up.
    subsystems.createGlobalShaderProperties = []
    {
        InitGlobalMaximumShaderLODOnce();
        CreateSharedPassContext();
    };
    // Every shader is gone by now, so nothing still points at the shared
    // error placeholder: release it, or the next start-up's replaces it and
    // the old one leaks.
    subsystems.destroyGlobalShaderProperties = []
    {
        DestroySharedPassContext();
        Shader::ReleaseErrorShader();
        CleanupGlobalMaximumShaderLOD();
    };
}
