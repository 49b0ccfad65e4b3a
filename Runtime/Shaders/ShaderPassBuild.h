#pragma once

// Turns parsed passes into runtime passes: program variants loaded from the
// parsed records or the shader asset's compiled entries, the fixed render
// state, tags and grab passes. Main thread, while a shader loads.

#include "Runtime/Files/ShaderRuntimeInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Shadeform
{
class Pass;
class Program;
class SubProgram;
class ParserPass;
class ParserGrabPass;
struct ParserSubProgram;
struct ParserProgram;
struct ParsedPassState;

// What pass building needs of the shader asset the passes are built for.
// The shader asset implements it; without one (null) there is no compiled
// data and messages name "<unknown shader>".
class ShaderBuildAsset
{
public:
    virtual std::string GetShaderName() const = 0;
    virtual InstanceID GetInstanceID() const = 0;
    // Loaded from a file rather than created at run time.
    virtual bool IsPersistent() const = 0;
    // The bytes of compiled entry `index`; false when there is no such entry.
    virtual bool GetCompiledProgramData(int32_t index, const uint8_t*& bytes, size_t& size) const = 0;

protected:
    ~ShaderBuildAsset() = default;
};

// The entry's program type when it holds at least 8 bytes with the right
// magic, else 0.
int32_t ReadCompiledProgramType(const uint8_t* bytes, const uint8_t* end);
// A new record (delete it), or null when the entry is not readable.
ParserSubProgram* ReadCompiledSubProgram(const uint8_t* bytes, const uint8_t* end);

// A variant for the current device, or null when its program type cannot run
// here. User property ids its layout reads go to programProperties (sorted,
// once each) when given.
SubProgram* LoadSubProgram(const ParserSubProgram& record, std::vector<int32_t>* programProperties,
                           const ShaderBuildAsset* asset);
// The stage's variants, in record order; the caller holds the one reference.
Program* CreateProgram(const ParserProgram& parsed, int32_t stage, int32_t programIndex,
                       std::vector<int32_t>* programProperties, const ShaderBuildAsset* asset);

// Copies the parsed render state into the pass's state (the pass's tags must
// be set); stencil groups are reordered to (compare, pass, fail, depth-fail).
void ConvertPassState(const ParsedPassState& parsed, Pass& pass);
// Null when the device skips the pass (a Deferred pass without deferred shading).
Pass* BuildPass(const ParserPass& parsed, const ShaderBuildAsset* asset);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
} // namespace Shadeform
