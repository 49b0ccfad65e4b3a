// The engine side of meshes as scripts use them: creation, vertex channels
// from and into script arrays, sub-mesh indices, and the access errors the
// script side reports before it returns its own empty result.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Scripting/BindingAdapters.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Texture/RenderTargetBinding.h"

#include <cstdint>

namespace
{
// Bounds the channel numbers scripts may pass, both for the name table and for the vertex data
// lookup in Mesh_HasChannel.
constexpr int32_t kScriptChannelCount = 8;
// Indexed by channel number, so the order is part of the contract with the script side: channel 1
// is reported as "normals" and channel 7 as "tangents".
const char* const kChannelNames[kScriptChannelCount] = {"vertices", "normals", "colors", "uv",
                                                        "uv2",      "uv3",     "uv4",    "tangents"};
constexpr int32_t kAwakeFromScript = 4;

// Raises when the script object has no mesh behind it, so the bindings use the reference without a
// check. MeshInstanceIDOrZero is the variant for callers that must not raise.
Mesh& MeshReceiver(ScriptingObjectPtr self)
{
    return static_cast<Mesh&>(*GetEngineObjectOfClassOrRaise(self, Mesh::kClassID));
}

void LogMeshError(const std::string& message, int32_t instanceID)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The first count elements of a script array, refused (as an argument error)
// when the array is shorter or its elements are not of the size the channel
// reads; a null array passes no data.
const void* CheckedArrayData(ScriptingArrayPtr array, int32_t count, int32_t elementSize)
{
    if (array == nullptr)
        return nullptr;
    const uintptr_t length = ScriptingArrayLength(array);
    // The sign is tested before the cast, since a negative count would turn into a huge unsigned
    // one. A count below the length is fine: 3 out of an array of 4 passes, 5 out of 4 raises.
    if (count < 0 || static_cast<uintptr_t>(count) > length)
        RaiseArgumentException("The count %d does not fit an array of %d elements", count,
                               static_cast<int32_t>(length));
    // The data is later read as raw memory with the channel's element size, so a different size
    // would misplace each element after the first and could run past the end of the array.
    if (ScriptingArrayClassElementSize(ScriptingObjectGetClass(array)) != elementSize)
        RaiseArgumentException("The array's elements do not match the mesh channel");
    // An empty array has no element 0 to take the address of, so it gives null just as a missing
    // array does. Callers treat null as no data.
    return length != 0 ? ScriptingArrayGetElementAddress(array, 0, static_cast<size_t>(elementSize)) : nullptr;
}

// ---- KavelEngine.Mesh ----

void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject));
    if (mesh == nullptr)
        return;
    // Defaults are set and the wrapper is bound before the awake call, so the mesh is complete and
    // reachable from script by the time it wakes.
    mesh->ResetToDefaults();
    BindScriptingWrapper(self, mesh);
    mesh->AwakeAfterLoad(kAwakeFromScript);
}
void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    MeshReceiver(self).Clear(keepVertexLayout);
}
bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return MeshReceiver(self).IsReadable();
}
// Called by the script side once it has found the mesh not accessible; it only logs, and returning
// the empty result is left to the script.
void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, int32_t channel)
{
    const Mesh& mesh = MeshReceiver(self);
    // The channel comes from script, so it is checked before it indexes the table. A number such
    // as 8 or -1 still gives a readable message.
    const char* name = channel >= 0 && channel < kScriptChannelCount ? kChannelNames[channel] : "an unknown channel";
    LogMeshError(FormatString("Not allowed to access %s on mesh '%s'", name, mesh.GetName()), mesh.GetInstanceID());
}
void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    const Mesh& mesh = MeshReceiver(self);
    LogMeshError(FormatString("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()),
                 mesh.GetInstanceID());
}
// Logged against the mesh, or against nothing when it is missing.
int32_t MeshInstanceIDOrZero(ScriptingObjectPtr self)
{
    // The OrNull lookup keeps a missing mesh from raising here, which would replace the error
    // about to be logged.
    Object* mesh = GetEngineObjectOfClassOrNull(self, Mesh::kClassID);
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}
void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    LogMeshError("Failed getting triangles. Submesh index is out of bounds.", MeshInstanceIDOrZero(self));
}
void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    LogMeshError("Failed getting indices. Submesh index is out of bounds.", MeshInstanceIDOrZero(self));
}
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dim,
                                 ScriptingArrayPtr values, int32_t count)
{
    Mesh& mesh = MeshReceiver(self);
    // The size one array element must have for this channel, format and dimension. Zero marks a
    // combination that takes no array, and it is refused before the array is looked at.
    const int32_t elementSize = MeshChannelArrayElementSize(channel, format, dim);
    if (elementSize == 0)
        RaiseArgumentException("The mesh channel %d takes no array of that kind", channel);
    const void* data = CheckedArrayData(values, count, elementSize);
    // The count is passed on only along with data. A null array with a count of 10 reaches the
    // mesh as null and 0, so nothing is read through the null pointer.
    SetMeshChannelArray(mesh, channel, format, dim, data, data != nullptr ? count : 0);
}
ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format,
                                                    int32_t dim)
{
    return GetMeshChannelArray(MeshReceiver(self), channel, format, dim);
}
bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    // Resolved before the range check, so a missing mesh raises even when the channel number is
    // bad, while a bad channel on a valid mesh just gives false.
    const Mesh& mesh = MeshReceiver(self);
    if (channel < 0 || channel >= kScriptChannelCount)
        return false;
    // A channel is present when its dimension, the number of components per vertex, is not zero.
    return mesh.GetSharedMeshData().m_VertexData.GetChannel(channel).dimension != 0;
}
// A list keeps its backing array in its first field.
ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    // Reads the reference that directly follows the object header, with no check of the object's
    // class, so the argument must really be a list. The backing array is often longer than the
    // list, as it holds spare capacity; that is why the setters take a separate count and accept
    // one below the array's length.
    return list != nullptr
               ? *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + kScriptingObjectHeaderSize)
               : nullptr;
}
ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    return GetMeshIndicesArray(MeshReceiver(self), subMesh);
}
void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, ScriptingArrayPtr indices, int32_t count,
                           bool calculateBounds)
{
    Mesh& mesh = MeshReceiver(self);
    // Indices must be four-byte elements, so an array of 16-bit values is refused as an argument
    // error instead of being read two at a time.
    const void* data = CheckedArrayData(indices, count, sizeof(int32_t));
    // As with the channels, a null or empty array passes null with a count of 0.
    SetMeshTrianglesArray(mesh, subMesh, static_cast<const int32_t*>(data), data != nullptr ? count : 0,
                          calculateBounds);
}
// A mesh that is not readable is logged against its instance id and left unchanged. This is an
// error message, not an exception, so the calling script carries on.
void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh& mesh = MeshReceiver(self);
    if (!mesh.IsReadable())
    {
        LogMeshError(FormatString("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()),
                     mesh.GetInstanceID());
        return;
    }
    mesh.RecalculateBounds();
}
int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(MeshReceiver(self).GetSubMeshCount());
}
} // namespace

// The names are the script side's declarations and must match them to the letter. The functions
// read their arguments as declared here, so a changed parameter list has to change on both sides.
void RegisterMeshBindings()
{
    RegisterInternalCall("KavelEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
    RegisterInternalCall("KavelEngine.Mesh::Clear", &Mesh_Clear);
    RegisterInternalCall("KavelEngine.Mesh::get_canAccess", &Mesh_get_canAccess);
    RegisterInternalCall("KavelEngine.Mesh::PrintErrorCantAccessMesh", &Mesh_PrintErrorCantAccessMesh);
    RegisterInternalCall("KavelEngine.Mesh::PrintErrorCantAccessMeshForIndices",
                         &Mesh_PrintErrorCantAccessMeshForIndices);
    RegisterInternalCall("KavelEngine.Mesh::PrintErrorBadSubmeshIndexTriangles",
                         &Mesh_PrintErrorBadSubmeshIndexTriangles);
    RegisterInternalCall("KavelEngine.Mesh::PrintErrorBadSubmeshIndexIndices", &Mesh_PrintErrorBadSubmeshIndexIndices);
    RegisterInternalCall("KavelEngine.Mesh::SetArrayForChannelImpl", &Mesh_SetArrayForChannelImpl);
    RegisterInternalCall("KavelEngine.Mesh::GetAllocArrayFromChannelImpl", &Mesh_GetAllocArrayFromChannelImpl);
    RegisterInternalCall("KavelEngine.Mesh::HasChannel", &Mesh_HasChannel);
    RegisterInternalCall("KavelEngine.Mesh::ExtractArrayFromList", &Mesh_ExtractArrayFromList);
    RegisterInternalCall("KavelEngine.Mesh::GetIndicesImpl", &Mesh_GetIndicesImpl);
    RegisterInternalCall("KavelEngine.Mesh::SetTrianglesImpl", &Mesh_SetTrianglesImpl);
    RegisterInternalCall("KavelEngine.Mesh::RecalculateBounds", &Mesh_RecalculateBounds);
    RegisterInternalCall("KavelEngine.Mesh::get_subMeshCount", &Mesh_get_subMeshCount);
}
