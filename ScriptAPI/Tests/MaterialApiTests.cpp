// Materials on fake engine functions: every by-name member converts the name
// on each call and then calls the by-id binding; integers and vectors reuse
// the float and colour setters; the main-texture members use one fixed name.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// Every fake call as "Member(arguments)", in order; names convert to ids
// 100, 101, ... in order of first sight.
std::vector<std::string> g_MatApiCalls;
// Emptied before each test, so numbering restarts at 100 and expected ids do not depend on which
// tests ran earlier.
std::map<std::string, int32_t> g_MatApiIds;
// What Internal_GetTextureScaleAndOffset writes.
float g_MatApiScaleOffset[4] = {};

std::string MatApiText(ScriptingObject* string)
{
    return string == nullptr ? "null" : srt::StringToUTF8(FromBinding<srt::String>(string));
}
// std::to_string prints six decimals, which is why the expected strings spell 3 as 3.000000. The
// comma goes before each value except the first.
std::string MatApiFloats(const float* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return text;
}

// The call is recorded before the null check, so a null name still shows up as PropertyToID(null)
// and yields -1 without taking an id.
int32_t MatApiPropertyToID(ScriptingObject* name)
{
    const std::string text = MatApiText(name);
    g_MatApiCalls.push_back("PropertyToID(" + text + ")");
    if (name == nullptr)
        return -1;
    auto found = g_MatApiIds.find(text);
    // The size is read before the insertion: an empty map gives 100 to the first name, and the
    // second new name gets 101.
    if (found == g_MatApiIds.end())
        found = g_MatApiIds.emplace(text, 100 + static_cast<int32_t>(g_MatApiIds.size())).first;
    return found->second;
}
// Reads the colour as four consecutive floats, so the recorded order is the order of the fields in
// memory.
void MatApiSetColor(ScriptingObject*, int32_t id, const ColorRGBA* colour)
{
    g_MatApiCalls.push_back("SetColor(" + std::to_string(id) + "," +
                            MatApiFloats(reinterpret_cast<const float*>(colour), 4) + ")");
}
void MatApiSetFloat(ScriptingObject*, int32_t id, float value)
{
    g_MatApiCalls.push_back("SetFloat(" + std::to_string(id) + "," + std::to_string(value) + ")");
}
// Records only whether a texture was given, as the tests never need to tell two textures apart.
void MatApiSetTexture(ScriptingObject*, int32_t id, ScriptingObject* texture)
{
    g_MatApiCalls.push_back("SetTexture(" + std::to_string(id) + "," + (texture == nullptr ? "null" : "texture") + ")");
}
ScriptingObject* MatApiGetTexture(ScriptingObject*, int32_t id)
{
    g_MatApiCalls.push_back("GetTexture(" + std::to_string(id) + ")");
    // The result is not checked by the tests; the recorded call is what counts.
    return nullptr;
}
void MatApiGetScaleOffset(ScriptingObject*, ScriptingObject* name, Vector4f* out)
{
    auto* values = reinterpret_cast<float*>(out);
    // Records what the caller's buffer held before the loop below overwrites it. This is how the
    // offset test sees that the record arrives zero-filled, so the two steps must stay in this
    // order.
    g_MatApiCalls.push_back("GetScaleOffset(" + MatApiText(name) + "," + MatApiFloats(values, 4) + ")");
    for (int i = 0; i < 4; ++i)
        values[i] = g_MatApiScaleOffset[i];
}
// Takes the name itself rather than an id, so no PropertyToID entry precedes this one.
void MatApiSetOffset(ScriptingObject*, ScriptingObject* name, const Vector2f* offset)
{
    g_MatApiCalls.push_back("SetOffset(" + MatApiText(name) + "," +
                            MatApiFloats(reinterpret_cast<const float*>(offset), 2) + ")");
}
// Records a single element, float 12. The matrix is stored column by column, four floats each, so
// index 12 is the top of the fourth column, m03.
void MatApiSetMatrix(ScriptingObject*, int32_t id, const Matrix4x4f* matrix)
{
    g_MatApiCalls.push_back("SetMatrix(" + std::to_string(id) + "," +
                            MatApiFloats(reinterpret_cast<const float*>(matrix) + 12, 1) + ")");
}
bool MatApiHasProperty(ScriptingObject*, int32_t id)
{
    g_MatApiCalls.push_back("HasProperty(" + std::to_string(id) + ")");
    // Only the first name converted in a test has id 100, so only that one is reported as present.
    return id == 100;
}
// A null shader raises as the engine does.
void MatApiCreateWithShader(ScriptingObject* self, ScriptingObject* shader)
{
    // Recorded first, so that a null shader leaves a trace even though the raise below ends the
    // call.
    g_MatApiCalls.push_back(std::string("CreateWithShader(") + (shader == nullptr ? "null" : "shader") + ")");
    if (shader == nullptr)
        srt::Raise("System", "NullReferenceException", "");
    // Any nonzero value will do: it marks the wrapper as having an engine object, which
    // op_Equality against null looks at. After a raise this line is not reached and the pointer
    // keeps its initial state.
    FromBinding<Material>(self)->m_NativePtr.value = 1;
}

class MaterialApiTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the fakes are in place by the time a
    // Material member first resolves its binding.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Shader::PropertyToID", &MatApiPropertyToID);
        RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetColor", &MatApiSetColor);
        RegisterInternalCall("KavelEngine.Material::SetFloat", &MatApiSetFloat);
        RegisterInternalCall("KavelEngine.Material::SetTexture", &MatApiSetTexture);
        RegisterInternalCall("KavelEngine.Material::GetTexture", &MatApiGetTexture);
        RegisterInternalCall("KavelEngine.Material::Internal_GetTextureScaleAndOffset", &MatApiGetScaleOffset);
        RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetTextureOffset", &MatApiSetOffset);
        RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetMatrix", &MatApiSetMatrix);
        RegisterInternalCall("KavelEngine.Material::HasProperty", &MatApiHasProperty);
        RegisterInternalCall("KavelEngine.Material::Internal_CreateWithShader", &MatApiCreateWithShader);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        // The call list needs no clearing here because Calls empties it before each use.
        g_MatApiIds.clear();
    }
    // Clears the list, runs the call and returns a copy, so the result holds the entries of this
    // call alone and survives the next one.
    static std::vector<std::string> Calls(const std::function<void()>& call)
    {
        g_MatApiCalls.clear();
        call();
        return g_MatApiCalls;
    }
};
} // namespace

// Each by-name call converts its name again (no caching on the script side)
// and then calls the by-id binding; SetInt and SetVector go through the
// float and colour setters, so they equal SetFloat(3.0) and SetColor(1, 2, 3, 4).
TEST_F(MaterialApiTest, ByNameMembersConvertTheNameOnEveryCall)
{
    Material* material = scriptapi_test::NewWrapper<Material>();
    srt::String* tint = srt::StringNew("_Tint");
    Matrix4x4 matrix{};
    // Sets the one element MatApiSetMatrix records, so 7.000000 in the expected text proves that
    // the matrix arrived with its layout intact.
    matrix.m03 = 7.0f;
    // The rows depend on their order. The first one makes _Tint the first name seen, id 100, and
    // _MainTex becomes 101 when get_mainTexture first converts it; moving a main-texture row to
    // the top would swap the two ids.
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> expected;
    } rows[] = {
        {"SetFloat", [=] { material->SetFloat(tint, 3.0f); }, {"PropertyToID(_Tint)", "SetFloat(100,3.000000)"}},
        {"SetInt", [=] { material->SetInt(tint, 3); }, {"PropertyToID(_Tint)", "SetFloat(100,3.000000)"}},
        {"SetColor",
         [=] {
             material->SetColor(tint, Color{1, 2, 3, 4});
         },
         {"PropertyToID(_Tint)", "SetColor(100,1.000000,2.000000,3.000000,4.000000)"}},
        {"SetVector",
         [=] {
             material->SetVector(tint, Vector4{1, 2, 3, 4});
         },
         {"PropertyToID(_Tint)", "SetColor(100,1.000000,2.000000,3.000000,4.000000)"}},
        {"SetColor by id",
         [=] {
             // The overload that takes an id skips the conversion, so a single entry is expected
             // and 7 arrives unchanged.
             material->SetColor(7, Color{1, 0, 0, 1});
         },
         {"SetColor(7,1.000000,0.000000,0.000000,1.000000)"}},
        {"SetMatrix", [=] { material->SetMatrix(tint, matrix); }, {"PropertyToID(_Tint)", "SetMatrix(100,7.000000)"}},
        {"SetTexture", [=] { material->SetTexture(tint, nullptr); }, {"PropertyToID(_Tint)", "SetTexture(100,null)"}},
        {"GetTexture", [=] { material->GetTexture(tint); }, {"PropertyToID(_Tint)", "GetTexture(100)"}},
        {"HasProperty", [=] { material->HasProperty(tint); }, {"PropertyToID(_Tint)", "HasProperty(100)"}},
        // The name-taking bindings get the name itself.
        {"SetTextureOffset",
         [=] {
             material->SetTextureOffset(tint, Vector2{0.5f, 0.25f});
         },
         {"SetOffset(_Tint,0.500000,0.250000)"}},
        // The main-texture members use one fixed name.
        {"get_mainTexture", [=] { material->get_mainTexture(); }, {"PropertyToID(_MainTex)", "GetTexture(101)"}},
        {"set_mainTexture",
         [=] { material->set_mainTexture(nullptr); },
         {"PropertyToID(_MainTex)", "SetTexture(101,null)"}},
        {"set_mainTextureOffset",
         [=] {
             // As with SetTextureOffset, the fixed name goes to the binding as text, with no id
             // lookup.
             material->set_mainTextureOffset(Vector2{1, 2});
         },
         {"SetOffset(_MainTex,1.000000,2.000000)"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Calls(row.call), row.expected) << row.name;
    // Twice the same call, twice the conversion.
    EXPECT_EQ(Calls([=] { material->SetFloat(tint, 1.0f), material->SetFloat(tint, 1.0f); }).size(), 4u);
}

// The offset is the z and w of what the engine writes, never the scale; the
// record starts zero-filled.
TEST_F(MaterialApiTest, TextureOffsetIsTheOffsetHalfOfScaleAndOffset)
{
    Material* material = scriptapi_test::NewWrapper<Material>();
    // Four different values, so that picking the wrong pair or swapping the two would change the
    // result: scale is (2, 3) and offset (0.5, 0.75).
    g_MatApiScaleOffset[0] = 2.0f;
    g_MatApiScaleOffset[1] = 3.0f;
    g_MatApiScaleOffset[2] = 0.5f;
    g_MatApiScaleOffset[3] = 0.75f;
    Vector2 offset{};
    // The zeros are the buffer contents on entry, before the fake fills in the values set above.
    EXPECT_EQ(Calls([&] { offset = material->GetTextureOffset(srt::StringNew("_Detail")); }),
              std::vector<std::string>{"GetScaleOffset(_Detail,0.000000,0.000000,0.000000,0.000000)"});
    EXPECT_EQ(offset.x, 0.5f);
    EXPECT_EQ(offset.y, 0.75f);
    // The fake writes the same four values for any name, so the main-texture getter must give the
    // same offset.
    offset = material->get_mainTextureOffset();
    EXPECT_EQ(offset.x, 0.5f);
    EXPECT_EQ(offset.y, 0.75f);
}

// A material made from a null shader keeps no engine object: the raise
// passes through and the wrapper compares equal to null.
TEST_F(MaterialApiTest, MaterialFromANullShaderComparesEqualToNull)
{
    // NewObject is used apart from the constructor here, so the wrapper still exists for
    // inspection after its constructor raises.
    Material* made = kvapi::NewObject<Material>();
    // The cast gives the null a type, so the constructor taking a Shader is the one called. The
    // fake raises with an empty message, hence nothing after the colon and space.
    EXPECT_EQ(scriptapi_test::RaisedBy([&] { made->ctor(static_cast<Shader*>(nullptr)); }),
              "System.NullReferenceException: ");
    EXPECT_TRUE(Object::op_Equality(made, nullptr));

    Material* good = kvapi::NewObject<Material>();
    // The counterpart: with a shader the fake stores a nonzero pointer, and the same comparison
    // must give false.
    good->ctor(scriptapi_test::NewWrapper<Shader>());
    EXPECT_FALSE(Object::op_Equality(good, nullptr));
}
