/*
 * Copies mesh data and strings between the engine and script memory. The mesh functions size a new
 * script array from the native data and then fill its storage directly, so the element class and
 * the element size chosen for the array must describe the same layout.
 */
#include "Runtime/Scripting/BindingAdapters.h"

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Textures/Texture/RenderTargetBinding.h"

#include <cstring>

namespace
{
// Channel 2 is decided by format alone and ignores dim: format 0 gives Color, any other Color32.
// For the rest dim decides, so channel 0 with dim 3 gives Vector3.
ScriptingClassPtr MeshChannelElementClass(int32_t channel, int32_t format, int32_t dim)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    if (channel == 2)
        return format != 0 ? table.klass_Color32 : table.klass_Color;
    switch (dim)
    {
    case 2:
        return table.klass_Vector2;
    case 3:
        return table.klass_Vector3;
    case 4:
        return table.klass_Vector4;
    default:
        return nullptr;
    }
}
} // namespace

ScriptingArrayPtr GetMeshChannelArray(const Mesh& mesh, int32_t channel, int32_t format, int32_t dim)
{
    const int32_t elementSize = MeshChannelArrayElementSize(channel, format, dim);
    ScriptingClassPtr elementClass = MeshChannelElementClass(channel, format, dim);
    if (elementSize == 0 || elementClass == nullptr)
        return nullptr;
    const uint32_t count = mesh.GetVertexCount();
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, elementSize, count);
    // A mesh without vertices still returns an array, of length 0; element 0 is not addressed,
    // because it does not exist.
    if (array != nullptr && count != 0)
        GetMeshChannelElements(mesh, channel, format, dim, ScriptingArrayGetElementAddress(array, 0, elementSize));
    return array;
}

ScriptingArrayPtr GetMeshIndicesArray(const Mesh& mesh, int32_t subMesh)
{
    dynamic_array<int32_t> indices;
    // A negative sub-mesh wraps to one far out of range, which the mesh refuses.
    mesh.GetIndices(static_cast<uint32_t>(subMesh), indices);
    ScriptingClassPtr intClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32");
    ScriptingArrayPtr array = ScriptingArrayNew(intClass, sizeof(int32_t), static_cast<intptr_t>(indices.size()));
    // The indices are copied as one block, which needs 32-bit elements on both sides.
    if (array != nullptr && !indices.empty())
        std::memcpy(ScriptingArrayGetElementAddress(array, 0, sizeof(int32_t)), indices.data(),
                    indices.size() * sizeof(int32_t));
    return array;
}

std::string BindingStringArg::ToUTF8() const
{
    return ScriptingStringToUTF8(m_String);
}
