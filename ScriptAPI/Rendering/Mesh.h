/*
 * Declares the mesh type that scripts use, along with the channel enumerations it shares with the
 * engine and the small inline helpers that supply default arguments. The typed helpers turn an
 * array or list into an untyped array, a format and two counts, then hand over to WriteChannel.
 * Reads go the other way, from a channel to a typed array. Templates whose bodies are inline here
 * can be instantiated by any includer, while the longer ReadChannel and WriteTexCoords are only
 * declared.
 */
#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

namespace KavelEngine
{
// Vertex data and triangle lists scripts build and read. Every access checks
// that the mesh is readable and reports what it refuses; lists go to the
// engine as their backing array and count, never copied here.
struct Mesh : Object
{
    KV_CLASS(Mesh);

    // The values cross to the engine as plain integers, so they cannot be renumbered on this side
    // alone. TexCoordChannel adds an index to TexCoord0, so the four texture coordinate entries
    // must also stay consecutive and in order.
    enum class InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    // Float goes with the counts from DefaultComponentCount, and Color with a count of 1 for
    // Color32 values. These numbers cross to the engine too.
    enum class InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color = 2,
    };

    void ctor();

    // Bindings.
    static void Internal_Create(Mesh* mono);
    void Clear(bool keepVertexLayout);
    bool get_canAccess();
    void PrintErrorCantAccessMesh(InternalShaderChannel channel);
    void PrintErrorCantAccessMeshForIndices();
    void PrintErrorBadSubmeshIndexTriangles();
    void PrintErrorBadSubmeshIndexIndices();
    void SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                                srt::ArrayBase* values, int32_t valuesCount);
    srt::ArrayBase* GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format,
                                                 int32_t dim);
    bool HasChannel(InternalShaderChannel channel);
    static srt::ArrayBase* ExtractArrayFromList(srt::Object* list);
    srt::Array<int32_t>* GetIndicesImpl(int32_t submesh);
    void SetTrianglesImpl(int32_t submesh, srt::ArrayBase* triangles, int32_t arraySize, bool calculateBounds);
    void RecalculateBounds();
    int32_t get_subMeshCount();

    // Script-side members.
    void Clear() { Clear(true); }
    void SetTrianglesImpl(int32_t submesh, srt::ArrayBase* triangles, int32_t arraySize)
    {
        SetTrianglesImpl(submesh, triangles, arraySize, true);
    }
    // Passes true for calculateBounds, as set_triangles also does.
    void SetTriangles(srt::List<int32_t>* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetTriangles(srt::List<int32_t>* triangles, int32_t submesh, bool calculateBounds);
    // Channel 3 + index for 0 to 3; anything else raises ArgumentException.
    static InternalShaderChannel TexCoordChannel(int32_t index);
    // Raises ArgumentException for a channel outside 0 to 7.
    static int32_t DefaultComponentCount(InternalShaderChannel channel);
    // Lets a null array go on with a count of 0 instead of being dereferenced. The length is
    // narrowed to int32_t, the type the bindings take.
    static int32_t LengthOrZero(srt::ArrayBase* array)
    {
        return array != nullptr ? static_cast<int32_t>(array->length) : 0;
    }
    void WriteChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                      srt::ArrayBase* values, int32_t valuesCount);
    srt::Array<Vector3>* get_vertices();
    void set_vertices(srt::Array<Vector3>* value);
    srt::Array<Vector3>* get_normals();
    srt::Array<Vector4>* get_tangents();
    srt::Array<Vector2>* get_uv();
    void set_uv(srt::Array<Vector2>* value);
    srt::Array<Vector2>* get_uv2();
    void set_uv2(srt::Array<Vector2>* value);
    srt::Array<Color32>* get_colors32();
    void SetVertices(srt::List<Vector3>* inVertices);
    void SetNormals(srt::List<Vector3>* inNormals);
    void SetTangents(srt::List<Vector4>* inTangents);
    void SetColors(srt::List<Color32>* inColors);
    void SetUVs(int32_t channel, srt::List<Vector2>* uvs);
    // False means an error has already been printed, so the caller only has to stop. The flag
    // affects the report for a bad index; an unreadable mesh gives the same error either way.
    bool CanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    bool CanAccessSubmeshTriangles(int32_t submesh) { return CanAccessSubmesh(submesh, true); }
    bool CanAccessSubmeshIndices(int32_t submesh) { return CanAccessSubmesh(submesh, false); }
    void set_triangles(srt::Array<int32_t>* value);
    srt::Array<int32_t>* GetIndices(int32_t submesh);

    // The generic channel helpers.
    template <class T> static int32_t CountOrZero(srt::List<T>* list) { return list != nullptr ? list->_size : 0; }
    // Reading Normal asks for Float with 3 components, so T should be Vector3. T is not checked
    // against the count here, and Color would ask for four floats, so Color32 needs the longer
    // overload.
    template <class T> srt::Array<T>* ReadChannel(InternalShaderChannel channel)
    {
        return ReadChannel<T>(channel, InternalVertexChannelType::Float, DefaultComponentCount(channel));
    }
    template <class T>
    srt::Array<T>* ReadChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim);
    // Sends the whole array as floats. There is no variant with an explicit format, so packed
    // colours are written from a list instead.
    template <class T> void WriteChannelFromArray(InternalShaderChannel channel, srt::Array<T>* values)
    {
        WriteChannel(channel, InternalVertexChannelType::Float, DefaultComponentCount(channel), values,
                     LengthOrZero(values));
    }
    template <class T> void WriteChannelFromList(InternalShaderChannel channel, srt::List<T>* values)
    {
        WriteChannelFromList(channel, InternalVertexChannelType::Float, DefaultComponentCount(channel), values);
    }
    template <class T>
    void WriteChannelFromList(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                              srt::List<T>* values)
    {
        // Both arguments are evaluated before WriteChannel runs, so the list is unpacked even when
        // the mesh then turns out to be unreadable.
        WriteChannel(channel, format, dim, ExtractArrayFromList(values), CountOrZero(values));
    }
    // Since the format is Float, dim has to be the number of floats in T; SetUVs gives 2 for
    // Vector2.
    template <class T> void WriteTexCoords(int32_t uvIndex, int32_t dim, srt::List<T>* uvs);
};
// Mesh may not add data members: its instances must stay the size of Object.
static_assert(sizeof(Mesh) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// Meshes and the lists their writers take.
void RegisterMeshTypes(srt::ImageBuilder& image);
} // namespace kvapi
