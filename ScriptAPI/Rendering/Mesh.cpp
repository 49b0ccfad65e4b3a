/*
 * Gives scripts access to mesh geometry by checking channel and index requests and passing the
 * accepted ones to engine bindings. Channel writes start from an array or a list, gain a format, a
 * component count and an element count, and meet in WriteChannel; channel reads meet in
 * ReadChannel. Triangle and index calls test readability first, and those that name a submesh then
 * test its range. No vertex data is kept on the C++ side, so each call asks the engine again. A
 * refused request is reported and then either changes nothing or returns an empty array.
 */
#include "ScriptAPI/Rendering/Mesh.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// TexCoordChannel raises this text and WriteTexCoords logs it, so both ways of refusing an index
// read the same.
const char kTexCoordIndexMessage[] = "The texture coordinate index must be from 0 to 3.";
const char kChannelMessage[] = "The mesh channel must be one of the eight vertex channels.";
} // namespace

// ---- Construction and bindings ----------------------------------------------

void Mesh::ctor()
{
    // Object's class constructor runs before its instance constructor, and the binding comes last
    // so that it receives a wrapper whose base part is already constructed.
    kvapi::RunClassConstructor<Object>();
    Object::ctor();
    Internal_Create(this);
}

// This binding is static, so the mesh appears in the signature name as a parameter. Instance
// members also pass the mesh as the first ScriptingObject pointer, but their names leave it out.
// The function type and the name have to agree, so change them together.
void Mesh::Internal_Create(Mesh* mono)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Mesh::Internal_Create(KavelEngine.Mesh)")(ToBinding(mono));
}

void Mesh::Clear(bool keepVertexLayout)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.Mesh::Clear(System.Boolean)")
    (ToBinding(this), keepVertexLayout);
}

bool Mesh::get_canAccess()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Mesh::get_canAccess()")(ToBinding(this));
}

void Mesh::PrintErrorCantAccessMesh(InternalShaderChannel channel)
{
    // The function type takes int32_t where the name says InternalShaderChannel, hence the cast to
    // the underlying type.
    KV_BINDING(void(ScriptingObject*, int32_t),
               "KavelEngine.Mesh::PrintErrorCantAccessMesh(KavelEngine.Mesh/InternalShaderChannel)")
    (ToBinding(this), static_cast<int32_t>(channel));
}

void Mesh::PrintErrorCantAccessMeshForIndices()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Mesh::PrintErrorCantAccessMeshForIndices()")(ToBinding(this));
}

// Reports the same condition as PrintErrorBadSubmeshIndexIndices, but for triangle calls;
// CanAccessSubmesh chooses between them by its flag.
void Mesh::PrintErrorBadSubmeshIndexTriangles()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()")(ToBinding(this));
}

void Mesh::PrintErrorBadSubmeshIndexIndices()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Mesh::PrintErrorBadSubmeshIndexIndices()")(ToBinding(this));
}

// The array is passed without its element type, so format, dim and valuesCount are what describe
// it. Nothing is checked here; WriteChannel tests readability before calling.
void Mesh::SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                                  srt::ArrayBase* values, int32_t valuesCount)
{
    KV_BINDING(void(ScriptingObject*, int32_t, int32_t, int32_t, ScriptingObject*, int32_t),
               "KavelEngine.Mesh::SetArrayForChannelImpl(KavelEngine.Mesh/InternalShaderChannel,"
               "KavelEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)")
    (ToBinding(this), static_cast<int32_t>(channel), static_cast<int32_t>(format), dim, ToBinding(values), valuesCount);
}

// The result is an untyped array and may be null. ReadChannel deals with both, and calls this only
// after get_canAccess and HasChannel have answered true.
srt::ArrayBase* Mesh::GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format,
                                                   int32_t dim)
{
    return FromBinding<srt::ArrayBase>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, int32_t, int32_t, int32_t),
                   "KavelEngine.Mesh::GetAllocArrayFromChannelImpl(KavelEngine.Mesh/InternalShaderChannel,"
                   "KavelEngine.Mesh/InternalVertexChannelType,System.Int32)")(
            ToBinding(this), static_cast<int32_t>(channel), static_cast<int32_t>(format), dim));
}

bool Mesh::HasChannel(InternalShaderChannel channel)
{
    return KV_BINDING(bool(ScriptingObject*, int32_t),
                      "KavelEngine.Mesh::HasChannel(KavelEngine.Mesh/InternalShaderChannel)")(
        ToBinding(this), static_cast<int32_t>(channel));
}

// Accepts any list as a plain object, so the element type is lost in the result. The backing array
// can be longer than the list, which is why callers send CountOrZero along with it.
srt::ArrayBase* Mesh::ExtractArrayFromList(srt::Object* list)
{
    return FromBinding<srt::ArrayBase>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.Mesh::ExtractArrayFromList(System.Object)")(ToBinding(list)));
}

// Does no checking of its own; GetIndices validates the submesh first.
srt::Array<int32_t>* Mesh::GetIndicesImpl(int32_t submesh)
{
    return FromBinding<srt::Array<int32_t>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, int32_t),
                   "KavelEngine.Mesh::GetIndicesImpl(System.Int32)")(ToBinding(this), submesh));
}

// The submesh is not checked here: SetTriangles passes an index that CanAccessSubmesh accepted,
// while set_triangles passes -1. The number of entries is arraySize, which may be less than the
// array's length.
void Mesh::SetTrianglesImpl(int32_t submesh, srt::ArrayBase* triangles, int32_t arraySize, bool calculateBounds)
{
    KV_BINDING(void(ScriptingObject*, int32_t, ScriptingObject*, int32_t, bool),
               "KavelEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)")
    (ToBinding(this), submesh, ToBinding(triangles), arraySize, calculateBounds);
}

void Mesh::RecalculateBounds()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Mesh::RecalculateBounds()")(ToBinding(this));
}

int32_t Mesh::get_subMeshCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Mesh::get_subMeshCount()")(ToBinding(this));
}

// ---- Script-side members ----------------------------------------------------

void Mesh::SetTriangles(srt::List<int32_t>* triangles, int32_t submesh, bool calculateBounds)
{
    // For a list of 6 indices in a backing array of 8, the count sent is 6, so the spare slots are
    // not offered as indices.
    if (CanAccessSubmesh(submesh, true))
        SetTrianglesImpl(submesh, ExtractArrayFromList(triangles), CountOrZero(triangles), calculateBounds);
}

Mesh::InternalShaderChannel Mesh::TexCoordChannel(int32_t index)
{
    // Index 2 gives 3 + 2 = 5, which is TexCoord2. The test has to come before the addition is
    // used, because index 4 would give 7, the Tangent channel, and -1 would give 2, the Color
    // channel.
    if (index < 0 || index > 3)
        srt::Raise("System", "ArgumentException", kTexCoordIndexMessage);
    return static_cast<InternalShaderChannel>(static_cast<int32_t>(InternalShaderChannel::TexCoord0) + index);
}

int32_t Mesh::DefaultComponentCount(InternalShaderChannel channel)
{
    // There is no default label: a number cast from outside the enumeration matches no case and
    // reaches the raise after the switch.
    switch (channel)
    {
    case InternalShaderChannel::Vertex:
    case InternalShaderChannel::Normal:
        return 3;
    // This count is for four floats. Color32 data does not use it, since its callers pass a count
    // of 1 themselves.
    case InternalShaderChannel::Color:
    case InternalShaderChannel::Tangent:
        return 4;
    case InternalShaderChannel::TexCoord0:
    case InternalShaderChannel::TexCoord1:
    case InternalShaderChannel::TexCoord2:
    case InternalShaderChannel::TexCoord3:
        return 2;
    }
    srt::Raise("System", "ArgumentException", kChannelMessage);
}

void Mesh::WriteChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                        srt::ArrayBase* values, int32_t valuesCount)
{
    // An unreadable mesh keeps what it has: the channel is reported and the values are dropped. A
    // null array arrives with a count of 0 and is forwarded like any other.
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dim, values, valuesCount);
    else
        PrintErrorCantAccessMesh(channel);
}

// An empty array means either an unreadable mesh, which also prints an error, or a readable mesh
// without this channel, which prints nothing. Null comes back if the engine returns null for a
// channel it said was present. The body is in this source file, so the getters that instantiate it
// must be here too.
template <class T>
srt::Array<T>* Mesh::ReadChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim)
{
    srt::Checked(this);
    if (!get_canAccess())
        PrintErrorCantAccessMesh(channel);
    else if (HasChannel(channel))
    {
        srt::ArrayBase* values = GetAllocArrayFromChannelImpl(channel, format, dim);
        if (values == nullptr)
            return nullptr;
        // The binding promises no element type, so the result goes through CastToClass for
        // Array<T> before the static_cast. T has to suit the format and dim requested, such as
        // Vector3 for three floats.
        return static_cast<srt::Array<T>*>(kvapi::CastToClass(values, srt::ClassOf<srt::Array<T>>()));
    }
    return kvapi::NewArray<T>(0);
}

// SetUVs with channel 4 logs an error, writes nothing and does not raise. TexCoordChannel repeats
// the range test, but an index that gets that far has already passed it.
template <class T> void Mesh::WriteTexCoords(int32_t uvIndex, int32_t dim, srt::List<T>* uvs)
{
    if (uvIndex < 0 || uvIndex > 3)
    {
        Debug::LogError(srt::StringNew(kTexCoordIndexMessage));
        return;
    }
    WriteChannelFromList(TexCoordChannel(uvIndex), InternalVertexChannelType::Float, dim, uvs);
}

srt::Array<Vector3>* Mesh::get_vertices()
{
    return ReadChannel<Vector3>(InternalShaderChannel::Vertex);
}

void Mesh::set_vertices(srt::Array<Vector3>* value)
{
    // The count is in vertices, not floats: 24 vertices go out as a count of 24 with 3 components
    // each, not as 72.
    WriteChannelFromArray(InternalShaderChannel::Vertex, value);
}

srt::Array<Vector3>* Mesh::get_normals()
{
    return ReadChannel<Vector3>(InternalShaderChannel::Normal);
}

srt::Array<Vector4>* Mesh::get_tangents()
{
    return ReadChannel<Vector4>(InternalShaderChannel::Tangent);
}

srt::Array<Vector2>* Mesh::get_uv()
{
    return ReadChannel<Vector2>(InternalShaderChannel::TexCoord0);
}

void Mesh::set_uv(srt::Array<Vector2>* value)
{
    WriteChannelFromArray(InternalShaderChannel::TexCoord0, value);
}

srt::Array<Vector2>* Mesh::get_uv2()
{
    // The script names run one ahead of the channels: uv is TexCoord0 and uv2 is TexCoord1.
    return ReadChannel<Vector2>(InternalShaderChannel::TexCoord1);
}

void Mesh::set_uv2(srt::Array<Vector2>* value)
{
    WriteChannelFromArray(InternalShaderChannel::TexCoord1, value);
}

// Packed 8-bit colours, one component per vertex.
srt::Array<Color32>* Mesh::get_colors32()
{
    // The short overload would ask for four floats per vertex, so the format and count are spelled
    // out.
    return ReadChannel<Color32>(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1);
}

void Mesh::SetVertices(srt::List<Vector3>* inVertices)
{
    WriteChannelFromList(InternalShaderChannel::Vertex, inVertices);
}

void Mesh::SetNormals(srt::List<Vector3>* inNormals)
{
    WriteChannelFromList(InternalShaderChannel::Normal, inNormals);
}

void Mesh::SetTangents(srt::List<Vector4>* inTangents)
{
    WriteChannelFromList(InternalShaderChannel::Tangent, inTangents);
}

void Mesh::SetColors(srt::List<Color32>* inColors)
{
    // Has to use the same format and count as get_colors32, so that colours are written in the
    // form they are read.
    WriteChannelFromList(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1, inColors);
}

void Mesh::SetUVs(int32_t channel, srt::List<Vector2>* uvs)
{
    WriteTexCoords(channel, 2, uvs);
}

bool Mesh::CanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // Readability is tested first, so an unreadable mesh gives one error and its submesh count is
    // not queried.
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return false;
    }
    // With two submeshes, 0 and 1 pass while -1 and 2 are refused; with none, every index is
    // refused.
    if (submesh < 0 || submesh >= get_subMeshCount())
    {
        if (errorAboutTriangles)
            PrintErrorBadSubmeshIndexTriangles();
        else
            PrintErrorBadSubmeshIndexIndices();
        return false;
    }
    return true;
}

void Mesh::set_triangles(srt::Array<int32_t>* value)
{
    // Tests readability alone, because the range test in CanAccessSubmesh would refuse the -1
    // passed below.
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return;
    }
    SetTrianglesImpl(-1, value, LengthOrZero(value), true);
}

srt::Array<int32_t>* Mesh::GetIndices(int32_t submesh)
{
    // A refusal has already printed its error by the time the empty array is returned, so callers
    // can loop over the result without a null test in that case.
    if (CanAccessSubmesh(submesh, false))
        return GetIndicesImpl(submesh);
    return kvapi::NewArray<int32_t>(0);
}

// ---- Registration -----------------------------------------------------------
// The members that take the internal channel enumerations are C++ only.

void Mesh::RegisterClass(srt::ClassBuilder<Mesh>& c)
{
    using ClearDefault = void (Mesh::*)();
    using ClearKeep = void (Mesh::*)(bool);
    using TrianglesDefault = void (Mesh::*)(srt::List<int32_t>*, int32_t);
    using TrianglesFull = void (Mesh::*)(srt::List<int32_t>*, int32_t, bool);

    c.extends<Object>();
    c.constructor<&Mesh::ctor>();
    // Clear and SetTriangles are overloaded, so a cast names the member meant by each template
    // argument. Both overloads share one script name and differ by parameters.
    c.method<static_cast<ClearDefault>(&Mesh::Clear)>("Clear");
    c.method<static_cast<ClearKeep>(&Mesh::Clear)>("Clear");
    c.method<&Mesh::get_canAccess>("get_canAccess", srt::Private);
    c.method<&Mesh::get_vertices>("get_vertices");
    c.method<&Mesh::set_vertices>("set_vertices");
    c.method<&Mesh::get_normals>("get_normals");
    c.method<&Mesh::get_tangents>("get_tangents");
    c.method<&Mesh::get_uv>("get_uv");
    c.method<&Mesh::set_uv>("set_uv");
    c.method<&Mesh::get_uv2>("get_uv2");
    c.method<&Mesh::set_uv2>("set_uv2");
    c.method<&Mesh::get_colors32>("get_colors32");
    c.method<&Mesh::SetVertices>("SetVertices");
    c.method<&Mesh::SetNormals>("SetNormals");
    c.method<&Mesh::SetTangents>("SetTangents");
    c.method<&Mesh::SetColors>("SetColors");
    c.method<&Mesh::SetUVs>("SetUVs");
    c.method<&Mesh::RecalculateBounds>("RecalculateBounds");
    c.method<&Mesh::get_subMeshCount>("get_subMeshCount");
    c.method<&Mesh::set_triangles>("set_triangles");
    c.method<static_cast<TrianglesDefault>(&Mesh::SetTriangles)>("SetTriangles");
    c.method<static_cast<TrianglesFull>(&Mesh::SetTriangles)>("SetTriangles");
    c.method<&Mesh::GetIndices>("GetIndices");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterMeshTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::Mesh>("KavelEngine", "Mesh");
    // These lists serve SetTriangles, SetUVs, SetVertices with SetNormals, SetTangents, and
    // SetColors, in that order. A writer for another element type should have its list added here.
    image.add_generic<srt::List<int32_t>>();
    image.add_generic<srt::List<KavelEngine::Vector2>>();
    image.add_generic<srt::List<KavelEngine::Vector3>>();
    image.add_generic<srt::List<KavelEngine::Vector4>>();
    image.add_generic<srt::List<KavelEngine::Color32>>();
}
} // namespace kvapi
