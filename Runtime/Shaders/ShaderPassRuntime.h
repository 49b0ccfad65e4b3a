#pragma once

// The shader variant warm-up walks loaded shaders and applies their passes
// through IShaderPassRuntime; this installs the runtime shader model as that
// interface. The interface's opaque ParsedShader and ShaderPass handles are
// the runtime's RuntimeShader and Pass records. The same file's runtime
// static starts the shader system (keyword and tag registries) with the
// engine's runtime and stops it at shutdown.

class IShaderPassRuntime;

IShaderPassRuntime& GetShaderPassRuntime();
// Installs the runtime model as the process's IShaderPassRuntime.
void InstallShaderPassRuntime();
