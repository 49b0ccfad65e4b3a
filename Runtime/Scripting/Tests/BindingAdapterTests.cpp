/*
 * Checks two conversions between script and engine data: BindingStringArg, which turns a script
 * string into UTF-8 text and keeps null apart from empty, and GetMeshIndicesArray, which copies
 * the indices of a sub-mesh into a script int array. Both work on objects of the script runtime,
 * so the fixture starts it before each test body.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Meshes/Tests/MeshObjectTest.h"
#include "Runtime/Scripting/BindingAdapters.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class BindingAdapterTest : public MeshObjectTest
{
protected:
    void SetUp() override
    {
        MeshObjectTest::SetUp();
        ASSERT_TRUE(scripting_test::StartRuntime());
    }
    static std::vector<int32_t> Ints(ScriptingArrayPtr array)
    {
        // An empty array has no element 0 whose address could be asked for, so the copy is skipped
        // for it.
        std::vector<int32_t> out(ScriptingArrayLength(array));
        if (!out.empty())
            std::memcpy(out.data(), ScriptingArrayGetElementAddress(array, 0, sizeof(int32_t)),
                        out.size() * sizeof(int32_t));
        return out;
    }
};

TEST_F(BindingAdapterTest, StringArgumentsGiveUTF8AndTellNullFromEmpty)
{
    struct Case
    {
        ScriptingStringPtr string;
        bool isNull;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, true, ""},
        {ScriptingStringNew(""), false, ""},
        {ScriptingStringNew("name"), false, "name"},
        {ScriptingStringNewUTF16("A\xC3\xA9\xF0\x9F\x98\x80", 7), false, "A\xC3\xA9\xF0\x9F\x98\x80"},
        // Lone surrogates of script text take three bytes each.
        {reinterpret_cast<ScriptingStringPtr>(srt::StringFromUTF16(u"\xDE00x\xD83D", 3)), false,
         "\xED\xB8\x80x\xED\xA0\xBD"},
    };
    for (const Case& c : cases)
    {
        const BindingStringArg arg(c.string);
        // Null and empty strings both give empty text, so IsNull is what tells them apart. ToUTF8
        // and the conversion to std::string must agree.
        EXPECT_EQ(arg.IsNull(), c.isNull) << c.text;
        EXPECT_EQ(arg.ToUTF8(), c.text);
        EXPECT_EQ(std::string(arg), c.text);
    }
}

TEST_F(BindingAdapterTest, IndicesOfASubMeshBecomeANewIntArray)
{
    Mesh& mesh = *Make<Mesh>();
    // Four vertices cover the highest index used below, 3. Their positions play no part.
    const Vector3f positions[4] = {};
    ASSERT_TRUE(mesh.SetVertices(positions, 4));
    mesh.SetSubMeshCount(2, false);
    // The two lists differ in length and content, so a mix-up of the sub-meshes would show.
    const uint32_t first[] = {0, 1, 2, 3, 2, 1};
    const uint32_t second[] = {3, 0, 1};
    ASSERT_TRUE(mesh.SetIndices(first, 6, 0, 0, 0));
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, 0, 0));
    struct Case
    {
        int32_t subMesh;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 2, 1}},
        {1, {3, 0, 1}},
        {2, {}},  // out of range: logged by the mesh, empty array
        {-1, {}}, // never wraps to a valid sub-mesh
    };
    for (const Case& c : cases)
    {
        ScriptingArrayPtr array = GetMeshIndicesArray(mesh, c.subMesh);
        ASSERT_NE(array, nullptr) << c.subMesh;
        EXPECT_EQ(Ints(array), c.expected) << c.subMesh;
    }
    // A fresh array each call, so scripts cannot change the mesh through it.
    EXPECT_NE(GetMeshIndicesArray(mesh, 0), GetMeshIndicesArray(mesh, 0));
}
} // namespace
