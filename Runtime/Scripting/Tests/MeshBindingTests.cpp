// The mesh bindings called as script code calls them, on real meshes.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace objbind_test
{
namespace
{
using scripting_test::CheckedBinding;

// Script-side mesh wrapper. It declares no field of its own; what a wrapper holds comes from the
// base named in RegisterClass.
struct MeshClass : scripting_test::EngineObject
{
    KV_CLASS(MeshClass);
};
// The element type of the vector arrays in these tests. The set-up checks that the engine's class
// table resolved its Vector3 to this very class, otherwise arrays from the bindings could not be
// read through Array<MbVector3>.
struct MbVector3
{
    KV_CLASS(MbVector3);
    float x, y, z;
};
// A list as the runtime lays it out: its backing array first.
struct MbVectorList : srt::Object
{
    KV_CLASS(MbVectorList);
    Array<MbVector3>* _items;
    // Number of elements in use, which may be less than the length of _items: the channel test
    // uses 3 of 16.
    int32_t _size;
};
void MeshClass::RegisterClass(ClassBuilder<MeshClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void MbVector3::RegisterClass(ClassBuilder<MbVector3>& c)
{
    c.field<&MbVector3::x>("x");
    c.field<&MbVector3::y>("y");
    c.field<&MbVector3::z>("z");
}
void MbVectorList::RegisterClass(ClassBuilder<MbVectorList>& c)
{
    c.field<&MbVectorList::_items>("_items");
    c.field<&MbVectorList::_size>("_size");
}
// The namespaces and names given here are what the engine looks classes up by, so Mesh and Vector3
// stand under the engine's namespace. The list is test-only and has its own.
const ImageRegistration kMeshBindingImage[] = {[](ImageBuilder& image)
                                               {
                                                   image.add<MeshClass>("KavelEngine", "Mesh");
                                                   image.add<MbVector3>("KavelEngine", "Vector3");
                                                   image.add<MbVectorList>("MeshTest", "VectorList");
                                               }};
// The comma expression runs DeclareImage during static initialisation and then yields true; the
// variable exists for that side effect. The image has to be known before the runtime starts, and
// the array is defined above so that it is ready by then.
const bool g_MeshBindingImageAtStart = (DeclareImage("KavelEngineMeshes.dll", kMeshBindingImage, 1), true);

using MhCreate = void(Obj);
using MhGetBool = bool(Obj);
using MhChannel = void(Obj, int32_t);
using MhAction = void(Obj);
using MhSetArray = void(Obj, int32_t, int32_t, int32_t, Obj, int32_t);
using MhGetArray = Obj(Obj, int32_t, int32_t, int32_t);
using MhHasChannel = bool(Obj, int32_t);
using MhExtract = Obj(Obj);
using MhGetIndices = Obj(Obj, int32_t);
using MhSetTriangles = void(Obj, int32_t, Obj, int32_t, bool);
using MhGetInt = int32_t(Obj);

// Constructing this looks up all the bindings through the member initialisers, so it must not be
// built before they are registered. For instance methods the function type has the mesh as an
// extra first parameter that the scripting name does not list.
struct MhApi
{
    MhCreate* create = CheckedBinding<MhCreate>("KavelEngine.Mesh::Internal_Create(KavelEngine.Mesh)");
    MhGetBool* canAccess = CheckedBinding<MhGetBool>("KavelEngine.Mesh::get_canAccess()");
    MhChannel* printCantAccess =
        CheckedBinding<MhChannel>("KavelEngine.Mesh::PrintErrorCantAccessMesh(KavelEngine.Mesh/InternalShaderChannel)");
    MhAction* printCantAccessIndices =
        CheckedBinding<MhAction>("KavelEngine.Mesh::PrintErrorCantAccessMeshForIndices()");
    MhAction* printBadTriangles = CheckedBinding<MhAction>("KavelEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()");
    MhAction* printBadIndices = CheckedBinding<MhAction>("KavelEngine.Mesh::PrintErrorBadSubmeshIndexIndices()");
    // After the mesh come the channel, the element type, the components per vertex, the array and
    // the number of its elements to use.
    MhSetArray* setArray = CheckedBinding<MhSetArray>(
        "KavelEngine.Mesh::SetArrayForChannelImpl(KavelEngine.Mesh/InternalShaderChannel,"
        "KavelEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)");
    MhGetArray* getArray = CheckedBinding<MhGetArray>(
        "KavelEngine.Mesh::GetAllocArrayFromChannelImpl(KavelEngine.Mesh/InternalShaderChannel,"
        "KavelEngine.Mesh/InternalVertexChannelType,System.Int32)");
    MhHasChannel* hasChannel =
        CheckedBinding<MhHasChannel>("KavelEngine.Mesh::HasChannel(KavelEngine.Mesh/InternalShaderChannel)");
    // Static on the script side: the single object parameter is the list itself, not a mesh.
    MhExtract* extract = CheckedBinding<MhExtract>("KavelEngine.Mesh::ExtractArrayFromList(System.Object)");
    MhGetIndices* getIndices = CheckedBinding<MhGetIndices>("KavelEngine.Mesh::GetIndicesImpl(System.Int32)");
    MhSetTriangles* setTriangles = CheckedBinding<MhSetTriangles>(
        "KavelEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)");
    MhAction* recalculateBounds = CheckedBinding<MhAction>("KavelEngine.Mesh::RecalculateBounds()");
    MhGetInt* subMeshCount = CheckedBinding<MhGetInt>("KavelEngine.Mesh::get_subMeshCount()");
};

// Fixture with the mesh image loaded and the binding table resolved, plus helpers that convert
// between C++ vectors and script arrays.
class MeshBindingTest : public ObjectBindingTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectBindingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Images cannot be added to a runtime that is already up, so if another test started it
        // without this one the tests are skipped rather than failed.
        if (ClassOf<MeshClass>() == nullptr)
            GTEST_SKIP() << "the runtime started without the mesh binding image";
        scripting_test::SwitchAssemblies(*m_Manager,
                                         {"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                                          "ObjectBindings.dll", "KavelEngineMeshes.dll"});
        // Channel arrays are made of the class table's vector classes.
        ASSERT_EQ(GetScriptingClassTable().klass_Vector3, ClassOf<MbVector3>());
        // Done last, once the assemblies are switched. This is why m_Api is an optional and not a
        // plain member, which would be built together with the fixture.
        m_Api.emplace();
        // Stops on any failure recorded during the look-ups, so that no test body calls through a
        // pointer that was not resolved.
        ASSERT_FALSE(HasFailure());
    }

    const MhApi& Api() const { return *m_Api; }
    // A readable mesh named "Shape" made through the binding.
    Obj MakeMesh()
    {
        Obj wrapper = reinterpret_cast<Obj>(ObjectNew(ClassOf<MeshClass>()));
        Api().create(wrapper);
        // Internal_Create returns nothing; its result is the native mesh, reached through the
        // pointer cached in the wrapper.
        Mesh* mesh = static_cast<Mesh*>(ScriptingObjectGetCachedPtr(wrapper));
        // EXPECT and an if, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(mesh, nullptr);
        if (mesh != nullptr)
            mesh->SetName("Shape");
        return wrapper;
    }
    // Dereferences without a check, so the wrapper must already have its native mesh, as those
    // from MakeMesh do.
    static Mesh& MeshOf(Obj wrapper) { return *static_cast<Mesh*>(ScriptingObjectGetCachedPtr(wrapper)); }
    // Capacity is the length of the array and must be at least values.size(). A larger one
    // imitates a list's backing store with unused elements at the end.
    static Obj Vectors(const std::vector<Vector3f>& values, intptr_t capacity)
    {
        auto* array = Array<MbVector3>::New(capacity);
        for (size_t i = 0; i < values.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = {values[i].x, values[i].y, values[i].z};
        return reinterpret_cast<Obj>(array);
    }
    static Obj Ints(const std::vector<int32_t>& values)
    {
        auto* array = Array<int32_t>::New(static_cast<intptr_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = values[i];
        return reinterpret_cast<Obj>(array);
    }
    // Copies the elements out. The cast is unchecked, so the array must hold int32 elements.
    static std::vector<int32_t> IntsOf(Obj array)
    {
        auto* elements = reinterpret_cast<Array<int32_t>*>(array);
        return std::vector<int32_t>(elements->data(), elements->data() + elements->Length());
    }

    std::optional<MhApi> m_Api;
};
} // namespace

// The four reports log their fixed texts with the channel's and the mesh's
// names; the sub-mesh reports need no mesh.
TEST_F(MeshBindingTest, AccessReportsNameTheChannelAndTheMesh)
{
    Obj mesh = MakeMesh();
    const struct
    {
        std::function<void()> call;
        const char* message;
    } rows[] = {
        {[&] { Api().printCantAccess(mesh, 0); }, "Not allowed to access vertices on mesh 'Shape'"},
        {[&] { Api().printCantAccess(mesh, 4); }, "Not allowed to access uv2 on mesh 'Shape'"},
        {[&] { Api().printCantAccess(mesh, 7); }, "Not allowed to access tangents on mesh 'Shape'"},
        {[&] { Api().printCantAccessIndices(mesh); }, "Not allowed to access triangles/indices on mesh 'Shape'"},
        {[&] { Api().printBadTriangles(mesh); }, "Failed getting triangles. Submesh index is out of bounds."},
        {[&] { Api().printBadIndices(nullptr); }, "Failed getting indices. Submesh index is out of bounds."},
    };
    for (const auto& row : rows)
    {
        // A new recorder for each row, so the comparison below also proves that the call logged
        // exactly one message.
        scripting_test::LogRecorder log;
        // The reports are log output and not exceptions: script code continues after them.
        EXPECT_EQ(Catch(row.call).name, "none") << row.message;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{row.message});
    }

    MeshOf(mesh).SetIsReadable(false);
    EXPECT_FALSE(Api().canAccess(mesh));
    // Recording begins after the mesh was made unreadable and queried, so the one message expected
    // comes from RecalculateBounds, which logs its refusal instead of raising.
    scripting_test::LogRecorder log;
    Api().recalculateBounds(mesh);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Not allowed to call RecalculateBounds() on mesh 'Shape'"});
}

// Channels take the first count elements of an array (a list's backing store
// may be longer) and come back one element per vertex; a count beyond the
// array is refused.
TEST_F(MeshBindingTest, ChannelsFromAndIntoArrays)
{
    Obj mesh = MakeMesh();
    // A channel number out of range is answered with false and raises nothing.
    EXPECT_FALSE(Api().hasChannel(mesh, -1));
    EXPECT_FALSE(Api().hasChannel(mesh, 0));

    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    auto* list = static_cast<MbVectorList*>(ObjectNew(ClassOf<MbVectorList>()));
    list->_items = reinterpret_cast<Array<MbVector3>*>(Vectors(positions, 16));
    list->_size = 3;
    Obj backing = Api().extract(reinterpret_cast<Obj>(list));
    // The same pointer, not a copy: script code hands the list's own storage to the mesh, which is
    // why the count has to travel separately.
    EXPECT_EQ(backing, reinterpret_cast<Obj>(list->_items));
    EXPECT_EQ(Api().extract(nullptr), nullptr);

    // Three components per vertex and three elements of the sixteen. The vertex count becomes 3,
    // so the thirteen spare elements are not taken for vertices.
    Api().setArray(mesh, 0, 0, 3, backing, 3);
    EXPECT_EQ(MeshOf(mesh).GetVertexCount(), 3u);
    EXPECT_TRUE(Api().hasChannel(mesh, 0));
    EXPECT_FALSE(Api().hasChannel(mesh, 7));
    Obj read = Api().getArray(mesh, 0, 0, 3);
    ASSERT_NE(read, nullptr);
    auto* vectors = reinterpret_cast<Array<MbVector3>*>(read);
    // The array returned is sized by the vertices, not by the longer array that was passed in.
    ASSERT_EQ(vectors->Length(), 3);
    EXPECT_EQ((*vectors)[1].x, 1.0f);
    EXPECT_EQ((*vectors)[2].y, 1.0f);

    EXPECT_EQ(Catch(
                  [&] {
                      Api().setArray(mesh, 0, 0, 3, Vectors({{0, 0, 0}, {1, 0, 0}}, 2), 3);
                  })
                  .name,
              "ArgumentException");
    // Here the count of 1 fits the array, so the refusal comes from the element type: integers are
    // not accepted as three-component positions.
    EXPECT_EQ(Catch([&] { Api().setArray(mesh, 0, 0, 3, Ints({1, 2, 3}), 1); }).name, "ArgumentException");
    EXPECT_EQ(MeshOf(mesh).GetVertexCount(), 3u) << "refused arrays change nothing";

    // Sub-mesh -1 is accepted and its triangles end up in sub-mesh 0, with the mesh having one
    // sub-mesh afterwards.
    Api().setTriangles(mesh, -1, Ints({0, 1, 2}), 3, true);
    EXPECT_EQ(Api().subMeshCount(mesh), 1);
    EXPECT_EQ(IntsOf(Api().getIndices(mesh, 0)), (std::vector<int32_t>{0, 1, 2}));

    // A null mesh raises in script terms, unlike the bad channel number above.
    EXPECT_EQ(Catch([&] { Api().hasChannel(nullptr, 0); }), (Raised{"NullReferenceException", ""}));
}
} // namespace objbind_test
