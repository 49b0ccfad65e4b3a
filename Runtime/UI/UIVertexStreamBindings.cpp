// The three conversions between a script list of UI vertices and one list
// per vertex channel. The lists are the runtime's List<T>: a backing array,
// a size and a version. A target's array is replaced only when it is too
// short, by one of exactly the needed length, so reused lists keep theirs.
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/UI/UIInstall.h"
#include "Runtime/UI/UIVertexStreams.h"

#include <algorithm>
#include <cstring>

namespace
{
using Obj = ScriptingObjectPtr;

// A view over one script list: the object and the handles of its three fields. It owns nothing and
// caches no contents, so after UIStreamResize replaces the array, Items, Count and Data see the
// new one at once.
struct UIStreamList
{
    Obj list = nullptr;
    ScriptingFieldPtr items = nullptr;
    ScriptingFieldPtr size = nullptr;
    ScriptingFieldPtr version = nullptr;

    template <class T> T& Field(ScriptingFieldPtr field) const
    {
        // The field offset counts bytes from the start of the object, hence the char pointer. T
        // has to be the field's real type.
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(field));
    }
    // Returns a reference so that UIStreamResize can store a new array through it.
    ScriptingArrayPtr& Items() const { return Field<ScriptingArrayPtr>(items); }
    // The live elements: never past the backing array.
    size_t Count() const
    {
        const int32_t n = Field<int32_t>(size);
        const size_t length = Items() != nullptr ? ScriptingArrayLength(Items()) : 0;
        // A size of 5 over an array of 4 gives 4. A negative size gives 0 instead of turning into
        // a huge unsigned number.
        return n > 0 ? std::min(static_cast<size_t>(n), length) : 0;
    }
    template <class T> T* Data() const
    {
        // An empty array has no element 0 to take the address of, so it yields null just like a
        // missing array. Callers skip the pointer when their count is 0.
        return Items() != nullptr && ScriptingArrayLength(Items()) != 0
                   ? static_cast<T*>(ScriptingArrayGetElementAddress(Items(), 0, sizeof(T)))
                   : nullptr;
    }
};

// Raises when the list is null or lacks one of the three fields; name is the script parameter to
// report. The views used below all come from here, so their field handles are set.
UIStreamList OpenUIStreamList(Obj list, const char* name)
{
    if (list == nullptr)
        RaiseArgumentNullException(name);
    UIStreamList view;
    view.list = list;
    ScriptingClassPtr klass = ScriptingObjectGetClass(list);
    view.items = ScriptingClassGetFieldByName(klass, "_items");
    view.size = ScriptingClassGetFieldByName(klass, "_size");
    view.version = ScriptingClassGetFieldByName(klass, "_version");
    if (view.items == nullptr || view.size == nullptr || view.version == nullptr)
        RaiseArgumentException("%s is not a list", name);
    return view;
}

// Finds the element type for a new backing array, used when the old one is missing or too short.
ScriptingClassPtr UIStreamElementClass(const UIStreamList& view, const char* nameSpace, const char* name)
{
    // An existing array, even an empty one, already knows its element type, so the replacement
    // takes the same type and no lookup by name is needed.
    if (view.Items() != nullptr)
        return ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(ScriptingObjectGetClass(view.Items())));
    // Int32 comes from the core library; the vector, colour and vertex types come from the
    // engine's assembly.
    ScriptingImagePtr image =
        std::strcmp(nameSpace, "System") == 0 ? ScriptingGetCorlib() : ScriptingImageOpen("KavelEngine.dll");
    return image != nullptr ? ScriptingClassFromName(image, nameSpace, name) : nullptr;
}

// Room for count elements of T; the elements are then written from index 0.
template <class T> T* UIStreamResize(const UIStreamList& view, size_t count, const char* nameSpace, const char* name)
{
    // With count 6, an array of 4 is replaced by one of 6, while an array of 10 stays. Old
    // elements are not copied over, because the caller writes all count elements.
    ScriptingArrayPtr items = view.Items();
    if (items == nullptr || ScriptingArrayLength(items) < count)
        view.Items() = ScriptingArrayNew(UIStreamElementClass(view, nameSpace, name), static_cast<int32_t>(sizeof(T)),
                                         static_cast<intptr_t>(count));
    // Data reads the array field again, so the pointer belongs to the new array if one was just
    // made. It is null if the array has length 0.
    return view.Data<T>();
}

// Closes a write: the size makes the elements live, and the changed version tells enumerators of
// the list that it was modified. Elements of a longer reused array past count stay in place but no
// longer belong to the list.
void UIStreamFinish(const UIStreamList& view, size_t count)
{
    view.Field<int32_t>(view.size) = static_cast<int32_t>(count);
    ++view.Field<int32_t>(view.version);
}

void CanvasRenderer_SplitUIVertexStreamsInternal(Obj verts, Obj positions, Obj colors, Obj uv0S, Obj uv1S,
                                                 Obj normals, Obj tangents)
{
    // Every list is opened before any is changed, so a null argument raises while all targets are
    // still untouched.
    const UIStreamList source = OpenUIStreamList(verts, "verts");
    // The position in this array is the only link between a list and its channel; the resize calls
    // below rely on this order.
    const UIStreamList targets[] = {OpenUIStreamList(positions, "positions"), OpenUIStreamList(colors, "colors"),
                                    OpenUIStreamList(uv0S, "uv0S"),           OpenUIStreamList(uv1S, "uv1S"),
                                    OpenUIStreamList(normals, "normals"),     OpenUIStreamList(tangents, "tangents")};
    const size_t n = source.Count();
    UIVertexStreams out;
    out.positions = UIStreamResize<Vector3f>(targets[0], n, "KavelEngine", "Vector3");
    out.colors = UIStreamResize<ColorRGBA32>(targets[1], n, "KavelEngine", "Color32");
    out.uv0s = UIStreamResize<Vector2f>(targets[2], n, "KavelEngine", "Vector2");
    out.uv1s = UIStreamResize<Vector2f>(targets[3], n, "KavelEngine", "Vector2");
    out.normals = UIStreamResize<Vector3f>(targets[4], n, "KavelEngine", "Vector3");
    out.tangents = UIStreamResize<Vector4f>(targets[5], n, "KavelEngine", "Vector4");
    // For an empty source the stream pointers may be null, so the copy is skipped. The targets are
    // still finished, which sets their size to 0.
    if (n != 0)
        SplitUIVertexStreams(source.Data<UIVertex>(), n, out);
    for (const UIStreamList& target : targets)
        UIStreamFinish(target, n);
}

// Uses only the vertex count of verts and writes the identity order: 4 vertices give 0, 1, 2, 3.
void CanvasRenderer_SplitIndiciesStreamsInternal(Obj verts, Obj indicies)
{
    const UIStreamList source = OpenUIStreamList(verts, "verts");
    const UIStreamList target = OpenUIStreamList(indicies, "indicies");
    const size_t n = source.Count();
    int32_t* out = UIStreamResize<int32_t>(target, n, "System", "Int32");
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int32_t>(i);
    UIStreamFinish(target, n);
}

// The reverse of the split, driven by the index list: the result has one vertex per index, not one
// per stream element.
void CanvasRenderer_CreateUIVertexStreamInternal(Obj verts, Obj positions, Obj colors, Obj uv0S, Obj uv1S,
                                                 Obj normals, Obj tangents, Obj indicies)
{
    const UIStreamList target = OpenUIStreamList(verts, "verts");
    const UIStreamList streams[] = {OpenUIStreamList(positions, "positions"), OpenUIStreamList(colors, "colors"),
                                    OpenUIStreamList(uv0S, "uv0S"),           OpenUIStreamList(uv1S, "uv1S"),
                                    OpenUIStreamList(normals, "normals"),     OpenUIStreamList(tangents, "tangents")};
    const UIStreamList indices = OpenUIStreamList(indicies, "indicies");
    // Indices come from script code: every one must lie inside every stream
    // before anything is written.
    size_t shortest = streams[0].Count();
    // If five streams hold 4 elements and one holds 3, shortest is 3 and index 3 is refused,
    // although most streams have it.
    for (const UIStreamList& stream : streams)
        shortest = std::min(shortest, stream.Count());
    const size_t n = indices.Count();
    const int32_t* index = indices.Data<int32_t>();
    // An empty index list passes whatever the stream sizes, and its possibly null pointer is not
    // read.
    if (!UIVertexStreamIndicesInRange(index, n, shortest))
        RaiseScriptingException("System", "ArgumentOutOfRangeException",
                                "An index of the index list lies outside the vertex streams");
    UIVertexStreams in;
    in.positions = streams[0].Data<Vector3f>();
    in.colors = streams[1].Data<ColorRGBA32>();
    in.uv0s = streams[2].Data<Vector2f>();
    in.uv1s = streams[3].Data<Vector2f>();
    in.normals = streams[4].Data<Vector3f>();
    in.tangents = streams[5].Data<Vector4f>();
    // Resized only after the range check, so a bad index leaves verts as it was.
    UIVertex* out = UIStreamResize<UIVertex>(target, n, "KavelEngine", "UIVertex");
    if (n != 0)
        CreateUIVertexStream(in, index, n, out);
    UIStreamFinish(target, n);
}
} // namespace

void RegisterUIVertexStreamBindings()
{
    RegisterInternalCall("KavelEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
                         &CanvasRenderer_SplitUIVertexStreamsInternal);
    RegisterInternalCall("KavelEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
                         &CanvasRenderer_SplitIndiciesStreamsInternal);
    RegisterInternalCall("KavelEngine.CanvasRenderer::CreateUIVertexStreamInternal",
                         &CanvasRenderer_CreateUIVertexStreamInternal);
}
