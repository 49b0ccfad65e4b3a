#pragma once

// Conversions of script arguments and results that many bindings share:
// mesh channels and indices as new script arrays, and string arguments.

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <string>

class Mesh;

// One element per vertex of the channel as a new script array: colours as
// Color32 (format not 0) or Color, other channels as Vector2/3/4 for dim 2-4.
// Null for another dim or when the engine assembly lacks the element class.
ScriptingArrayPtr GetMeshChannelArray(const Mesh& mesh, int32_t channel, int32_t format, int32_t dim);
// The sub-mesh's indices as a new int array (empty for a sub-mesh out of
// range, which the mesh logs).
ScriptingArrayPtr GetMeshIndicesArray(const Mesh& mesh, int32_t subMesh);

// A managed string argument as the binding received it.
class BindingStringArg
{
public:
    explicit BindingStringArg(ScriptingStringPtr string) : m_String(string) {}

    bool IsNull() const { return m_String == nullptr; }
    // Empty for a null string.
    std::string ToUTF8() const;
    operator std::string() const { return ToUTF8(); }

private:
    ScriptingStringPtr m_String;
};
