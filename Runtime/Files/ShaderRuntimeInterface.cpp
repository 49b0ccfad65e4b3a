#include "Runtime/Files/ShaderRuntimeInterface.h"

namespace
{
// Constant-initialized, so the runtime may install itself from any static initializer.
constinit IShaderRuntime* g_ShaderRuntime = nullptr;
constinit IShaderPassRuntime* g_ShaderPassRuntime = nullptr;
} // namespace

void SetIShaderRuntime(IShaderRuntime* runtime)
{
    g_ShaderRuntime = runtime;
}

IShaderRuntime* GetIShaderRuntime()
{
    return g_ShaderRuntime;
}

void SetIShaderPassRuntime(IShaderPassRuntime* runtime)
{
    g_ShaderPassRuntime = runtime;
}

IShaderPassRuntime* GetIShaderPassRuntime()
{
    return g_ShaderPassRuntime;
}
