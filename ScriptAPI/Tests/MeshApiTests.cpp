// Meshes on fake engine functions: the readable test, the sub-mesh range test
// and the channel defaults decide which engine call is made; lists go over as
// their backing array and count.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Mesh.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// The engine calls made, in order, as text. The fakes for get_canAccess, get_subMeshCount and
// ExtractArrayFromList leave no entry, so the expected lists do not mention them.
std::vector<std::string> g_MeshApiCalls;
// This and the two values below are the fakes' answers. Tests change them to steer a member onto
// another path, and SetUp puts them back.
bool g_MeshApiReadable = true;
int32_t g_MeshApiSubMeshes = 1;
bool g_MeshApiHasChannel = true;

// Shows the length of the array itself, so that a recorded call tells a list's capacity apart from
// the count passed beside it.
std::string MeshApiArray(ScriptingObject* array)
{
    return array == nullptr
               ? "null"
               : "array" + std::to_string(static_cast<int32_t>(FromBinding<srt::ArrayBase>(array)->length));
}
bool MeshApiCanAccess(ScriptingObject*)
{
    return g_MeshApiReadable;
}
int32_t MeshApiSubMeshCount(ScriptingObject*)
{
    return g_MeshApiSubMeshes;
}
bool MeshApiHasChannel(ScriptingObject*, int32_t channel)
{
    // Recorded before answering, so the log also proves that the channel was asked for ahead of
    // any read.
    g_MeshApiCalls.push_back("HasChannel(" + std::to_string(channel) + ")");
    return g_MeshApiHasChannel;
}
void MeshApiCantAccess(ScriptingObject*, int32_t channel)
{
    g_MeshApiCalls.push_back("CantAccess(" + std::to_string(channel) + ")");
}
// Gives each of the three reporting bindings its own function address; the index must match the
// name it is registered for in SetUpTestSuite.
template <int I> void MeshApiReport(ScriptingObject*)
{
    static const char* const kNames[] = {"CantAccessIndices", "BadTriangles", "BadIndices"};
    g_MeshApiCalls.push_back(kNames[I]);
}
void MeshApiSetArray(ScriptingObject*, int32_t channel, int32_t format, int32_t dim, ScriptingObject* values,
                     int32_t count)
{
    g_MeshApiCalls.push_back("SetArray(" + std::to_string(channel) + "," + std::to_string(format) + "," +
                             std::to_string(dim) + "," + MeshApiArray(values) + "," + std::to_string(count) + ")");
}
ScriptingObject* MeshApiGetArray(ScriptingObject*, int32_t channel, int32_t format, int32_t dim)
{
    g_MeshApiCalls.push_back("GetArray(" + std::to_string(channel) + "," + std::to_string(format) + "," +
                             std::to_string(dim) + ")");
    // Only channel 2 gets packed colours; every other channel gets Vector3 elements, whatever was
    // asked for. ReadsAskForTheChannelsDefaultsOrReadEmpty uses that mismatch to provoke a cast
    // error.
    if (channel == 2)
        return ToBinding(srt::Array<Color32>::New(5));
    return ToBinding(srt::Array<Vector3>::New(5));
}
// The list's backing array, as the engine reads it.
ScriptingObject* MeshApiExtract(ScriptingObject* list)
{
    // Hands back the very array the list holds, not a copy, so its length is the capacity and may
    // exceed the element count.
    return list == nullptr ? nullptr : ToBinding(FromBinding<srt::List<Vector3>>(list)->_items);
}
void MeshApiSetTriangles(ScriptingObject*, int32_t subMesh, ScriptingObject* indices, int32_t count, bool bounds)
{
    // The flag is printed as a number, so true appears as 1 in the expected text.
    g_MeshApiCalls.push_back("SetTriangles(" + std::to_string(subMesh) + "," + MeshApiArray(indices) + "," +
                             std::to_string(count) + "," + std::to_string(bounds) + ")");
}
ScriptingObject* MeshApiGetIndices(ScriptingObject*, int32_t subMesh)
{
    g_MeshApiCalls.push_back("GetIndices(" + std::to_string(subMesh) + ")");
    return ToBinding(srt::Array<int32_t>::New(3));
}

// The refused texture-coordinate index is logged through the log handler.
void MeshApiLog(int32_t, ScriptingObject*, ScriptingObject*) {}

class MeshApiTest : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp of this suite, so the names are registered before a test
    // calls a mesh member.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Mesh::get_canAccess", &MeshApiCanAccess);
        RegisterInternalCall("KavelEngine.Mesh::get_subMeshCount", &MeshApiSubMeshCount);
        RegisterInternalCall("KavelEngine.Mesh::HasChannel", &MeshApiHasChannel);
        RegisterInternalCall("KavelEngine.Mesh::PrintErrorCantAccessMesh", &MeshApiCantAccess);
        RegisterInternalCall("KavelEngine.Mesh::PrintErrorCantAccessMeshForIndices", &MeshApiReport<0>);
        RegisterInternalCall("KavelEngine.Mesh::PrintErrorBadSubmeshIndexTriangles", &MeshApiReport<1>);
        RegisterInternalCall("KavelEngine.Mesh::PrintErrorBadSubmeshIndexIndices", &MeshApiReport<2>);
        RegisterInternalCall("KavelEngine.Mesh::SetArrayForChannelImpl", &MeshApiSetArray);
        RegisterInternalCall("KavelEngine.Mesh::GetAllocArrayFromChannelImpl", &MeshApiGetArray);
        RegisterInternalCall("KavelEngine.Mesh::ExtractArrayFromList", &MeshApiExtract);
        RegisterInternalCall("KavelEngine.Mesh::SetTrianglesImpl", &MeshApiSetTriangles);
        RegisterInternalCall("KavelEngine.Mesh::GetIndicesImpl", &MeshApiGetIndices);
        RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &MeshApiLog);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        // The switches are globals that tests set to false, so without this reset one test's
        // setting would leak into the next.
        g_MeshApiReadable = true;
        g_MeshApiSubMeshes = 1;
        g_MeshApiHasChannel = true;
    }
    // Clears the log first and returns a copy, so the result holds only what this one call did and
    // later calls do not alter it.
    static std::vector<std::string> Calls(const std::function<void()>& call)
    {
        g_MeshApiCalls.clear();
        call();
        return g_MeshApiCalls;
    }
};
} // namespace

// Reads ask for the channel's default element kind, colours as packed bytes;
// an unreadable mesh reports the channel and a missing channel reads empty.
TEST_F(MeshApiTest, ReadsAskForTheChannelsDefaultsOrReadEmpty)
{
    Mesh* mesh = scriptapi_test::NewWrapper<Mesh>();
    srt::ArrayBase* result = nullptr;
    // A position read asks for channel 0 in format 0 with three components, and only after the
    // channel was found to exist.
    EXPECT_EQ(Calls([&] { result = mesh->get_vertices(); }),
              (std::vector<std::string>{"HasChannel(0)", "GetArray(0,0,3)"}));
    EXPECT_EQ(result->length, 5u);
    // A packed colour counts as a single component of format 2, not as four.
    EXPECT_EQ(Calls([&] { result = mesh->get_colors32(); }),
              (std::vector<std::string>{"HasChannel(2)", "GetArray(2,2,1)"}));
    EXPECT_EQ(result->length, 5u);
    // An array of another element type than asked for is a cast error.
    EXPECT_EQ(scriptapi_test::RaisedBy([&] { mesh->get_uv(); }).rfind("System.InvalidCastException", 0), 0u);

    g_MeshApiHasChannel = false;
    // A missing channel stops the read before GetArray, and the caller gets an empty array, not
    // null.
    EXPECT_EQ(Calls([&] { result = mesh->get_tangents(); }), (std::vector<std::string>{"HasChannel(7)"}));
    EXPECT_EQ(result->length, 0u);

    g_MeshApiReadable = false;
    // The channel is still missing here, yet HasChannel is not asked: readability is tested first.
    EXPECT_EQ(Calls([&] { result = mesh->get_uv2(); }), (std::vector<std::string>{"CantAccess(4)"}));
    EXPECT_EQ(result->length, 0u);
}

// Writes pass arrays with their length and lists as backing array and count;
// an unreadable mesh reports instead; texture coordinates 0 to 3 only.
TEST_F(MeshApiTest, WritesPassArraysAndListsOrReport)
{
    Mesh* mesh = scriptapi_test::NewWrapper<Mesh>();
    auto* list = kvapi::NewObject<srt::List<Vector3>>();
    list->ctor();
    for (int i = 0; i < 3; ++i)
        list->Add(Vector3{1, 2, 3});
    auto* uvs = kvapi::NewObject<srt::List<Vector2>>();
    uvs->ctor();
    uvs->Add(Vector2{0, 1});
    // Read from the list because its growth is the runtime's matter; only the count of 3 is fixed.
    const int32_t capacity = list->_items->Length();
    // The calls run in the loop below, not while the table is built. One Add leaves the uvs list
    // with room for 4, hence array4 with count 1. With one sub-mesh only index 0 is valid, so -1
    // and 1 are both refused, and SetTriangles refuses index 1 without touching its null list.
    // SetUVs(4) reaches none of the recording fakes.
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> expected;
    } rows[] = {
        {"set_vertices", [&] { mesh->set_vertices(srt::Array<Vector3>::New(4)); }, {"SetArray(0,0,3,array4,4)"}},
        {"set_vertices(null)", [&] { mesh->set_vertices(nullptr); }, {"SetArray(0,0,3,null,0)"}},
        {"SetVertices(list)",
         [&] { mesh->SetVertices(list); },
         {"SetArray(0,0,3,array" + std::to_string(capacity) + ",3)"}},
        {"SetUVs(0)", [&] { mesh->SetUVs(0, uvs); }, {"SetArray(3,0,2,array4,1)"}},
        {"SetUVs(4)", [&] { mesh->SetUVs(4, uvs); }, {}},
        {"set_triangles(null)", [&] { mesh->set_triangles(nullptr); }, {"SetTriangles(-1,null,0,1)"}},
        {"GetIndices(0)", [&] { mesh->GetIndices(0); }, {"GetIndices(0)"}},
        {"GetIndices(-1)", [&] { mesh->GetIndices(-1); }, {"BadIndices"}},
        {"GetIndices(1)", [&] { mesh->GetIndices(1); }, {"BadIndices"}},
        {"SetTriangles(list, 1)", [&] { mesh->SetTriangles(nullptr, 1); }, {"BadTriangles"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Calls(row.call), row.expected) << row.name;
    // Asked directly, the channel lookup raises for index 4, whereas SetUVs above returns without
    // an exception.
    EXPECT_EQ(scriptapi_test::RaisedBy([] { Mesh::TexCoordChannel(4); }).rfind("System.ArgumentException", 0), 0u);
    // Value 8 is the first past channel 7, the one tangents use.
    EXPECT_EQ(scriptapi_test::RaisedBy([] { Mesh::DefaultComponentCount(static_cast<Mesh::InternalShaderChannel>(8)); })
                  .rfind("System.ArgumentException", 0),
              0u);

    g_MeshApiReadable = false;
    EXPECT_EQ(Calls([&] { mesh->SetVertices(list); }), (std::vector<std::string>{"CantAccess(0)"}));
    // Triangles and indices have their own report, which names no channel.
    EXPECT_EQ(Calls([&] { mesh->set_triangles(nullptr); }), (std::vector<std::string>{"CantAccessIndices"}));
    srt::Array<int32_t>* indices = nullptr;
    EXPECT_EQ(Calls([&] { indices = mesh->GetIndices(0); }), (std::vector<std::string>{"CantAccessIndices"}));
    // The refused read still gives an array the caller can ask for its length.
    EXPECT_EQ(indices->Length(), 0);
}

// Filling a mesh from a reused list hands over its backing array: nothing is
// allocated on the script heap.
TEST_F(MeshApiTest, ListWritesAllocateNothing)
{
    Mesh* mesh = scriptapi_test::NewWrapper<Mesh>();
    auto* list = kvapi::NewObject<srt::List<Vector3>>();
    list->ctor();
    // Growing the list to 100 elements allocates, so it has to be finished before the counter is
    // read.
    for (int i = 0; i < 100; ++i)
        list->Add(Vector3{1, 2, 3});
    const uint64_t start = srt::GCAllocationCount();
    // Ten writes make even one allocation per call visible as a difference of 10. The strings the
    // fakes record are on the C++ heap and do not count.
    for (int i = 0; i < 10; ++i)
        mesh->SetVertices(list);
    EXPECT_EQ(srt::GCAllocationCount() - start, 0u);
}
