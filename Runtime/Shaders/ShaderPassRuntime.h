#pragma once

// The shader variant warm-up walks loaded shaders and applies their passes
// through IShaderPassRuntime; this installs the runtime shader model as that
// interface. The interface's opaque ParsedShader and ShaderPass handles are
// the runtime's RuntimeShader and Pass records.

class IShaderPassRuntime;

IShaderPassRuntime& GetShaderPassRuntime();
// Installs the runtime model as the process's IShaderPassRuntime.
void InstallShaderPassRuntime();
