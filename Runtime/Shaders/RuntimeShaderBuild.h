#pragma once

// Shader text to runtime shader: parse, then build the default property
// values, sub-shaders and passes (resolving UsePass through the dependency
// lookup), fallback and dependency checks. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

class ShaderErrors;

namespace Shadeform
{
class RuntimeShader;
class SubShader;
class ShaderBuildAsset;
class ShaderDependencyLookup;
struct ParserShader;
struct ParserSubShader;

// True when the parser must skip a program block: it names another
// platform than the renderer's, none of the capability record's program
// platform names (GLES and GL core), or a hardware tier other than the active one.
bool IsProgramForOtherPlatform(int32_t rendererId, const char* text);

// A new runtime shader built from the tree (never null). The lookup answers
// fallbacks, dependencies and UsePass with the shader list of the load.
RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, ShaderDependencyLookup& lookup, ShaderErrors& errors,
                                  const ShaderBuildAsset* asset);
// Null when the sub-shader has a UsePass that adds no pass.
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderDependencyLookup& lookup, ShaderErrors& errors,
                          const ShaderBuildAsset* asset);

// Parses and builds. parsed receives the tree when the text parsed (even when
// building fails); null on a parse error, errors in the text, or a shader
// with no sub-shader this device can run.
RuntimeShader* CreateRuntimeShaderFromText(const char* text, size_t length, ShaderDependencyLookup& lookup,
                                           std::unique_ptr<ParserShader>& parsed, ShaderErrors& errors,
                                           int32_t rendererId, const ShaderBuildAsset* asset);
} // namespace Shadeform
