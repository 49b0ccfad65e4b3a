/*
 * Checks that the members of Object are wired to the right engine functions. A fake is registered
 * for each name in the table; when reached, it writes its name, its first reference argument and
 * its scalar argument into one shared record. The test clears that record, calls one member and
 * compares the record with the expected row. What the engine functions would do is not modelled:
 * the fakes return fixed or passed-through values.
 */
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using KavelEngine::HideFlags;
using KavelEngine::Object;
using kvapi::FromBinding;
using kvapi::ToBinding;
using scriptapi_test::NewWrapper;

namespace
{
// The engine names of the bindings below, in the order of their fakes' indices.
const char* const kObjBindNames[] = {
    "KavelEngine.Object::Destroy",
    "KavelEngine.Object::DestroyObject",
    "KavelEngine.Object::DestroyImmediate",
    "KavelEngine.Object::EnsureRunningOnMainThread",
    "KavelEngine.Object::DontDestroyOnLoad",
    "KavelEngine.Object::FindSceneObjectsOfType",
    "KavelEngine.Object::FindObjectsOfTypeIncludingAssets",
    "KavelEngine.Object::get_name",
    "KavelEngine.Object::set_name",
    "KavelEngine.Object::get_hideFlags",
    "KavelEngine.Object::set_hideFlags",
    "KavelEngine.Object::ToString",
    "KavelEngine.Object::DoesObjectWithInstanceIDExist",
};

// What the engine function reached last saw: its name, first reference argument and scalar argument.
struct ObjBindSeen
{
    // Stays null when no fake was reached, which the test checks first.
    const char* name = nullptr;
    ScriptingObject* object = nullptr;
    // The -1 marks a function that has no scalar argument; no row passes -1 itself, so the two
    // cannot be confused.
    double value = -1.0;
};
// Holds a single call, so it must be cleared before each member is tried.
ObjBindSeen g_ObjBindSeen;

// The index makes a separate function for each engine name, although several names share one
// signature. Without it the record could not tell which binding was reached.
template <int I> void ObjBindFloat(ScriptingObject* o, float t)
{
    g_ObjBindSeen = {kObjBindNames[I], o, t};
}
template <int I> void ObjBindBool(ScriptingObject* o, bool b)
{
    // The flag is stored as 1 or 0 to share the numeric field with delays, flags and IDs.
    g_ObjBindSeen = {kObjBindNames[I], o, b ? 1.0 : 0.0};
}
template <int I> void ObjBindObject(ScriptingObject* o)
{
    // The value is left out and keeps its initial -1.
    g_ObjBindSeen = {kObjBindNames[I], o};
}
template <int I> ScriptingObject* ObjBindObjectToObject(ScriptingObject* o)
{
    g_ObjBindSeen = {kObjBindNames[I], o};
    // Passing the argument back merely supplies a result; no row checks it.
    return o;
}
template <int I> void ObjBindSetObject(ScriptingObject* o, ScriptingObject* value)
{
    // A string is recorded by its length in UTF-8 bytes, so "crate" appears as 5 in the table.
    g_ObjBindSeen = {kObjBindNames[I], o,
                     static_cast<double>(srt::StringToUTF8(FromBinding<srt::String>(value)).size())};
}
template <int I> int32_t ObjBindGetInt(ScriptingObject* o)
{
    g_ObjBindSeen = {kObjBindNames[I], o};
    // Must equal the numeric value of HideFlags::HideAndDontSave, which the get_hideFlags row
    // expects.
    return 61;
}
template <int I> void ObjBindSetInt(ScriptingObject* o, int32_t value)
{
    g_ObjBindSeen = {kObjBindNames[I], o, static_cast<double>(value)};
}
template <int I> bool ObjBindIntToBool(int32_t value)
{
    // This binding takes no object, so null is recorded and the ID goes into the value.
    g_ObjBindSeen = {kObjBindNames[I], nullptr, static_cast<double>(value)};
    return true;
}

class ObjectBindingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // On each line the index of the name and that of the fake must agree, or the fake would
        // record the name of another binding.
        srt::RegisterInternalCall(kObjBindNames[0], &ObjBindFloat<0>);
        srt::RegisterInternalCall(kObjBindNames[1], &ObjBindFloat<1>);
        srt::RegisterInternalCall(kObjBindNames[2], &ObjBindBool<2>);
        srt::RegisterInternalCall(kObjBindNames[3], &ObjBindObject<3>);
        srt::RegisterInternalCall(kObjBindNames[4], &ObjBindObject<4>);
        srt::RegisterInternalCall(kObjBindNames[5], &ObjBindObjectToObject<5>);
        srt::RegisterInternalCall(kObjBindNames[6], &ObjBindObjectToObject<6>);
        srt::RegisterInternalCall(kObjBindNames[7], &ObjBindObjectToObject<7>);
        srt::RegisterInternalCall(kObjBindNames[8], &ObjBindSetObject<8>);
        srt::RegisterInternalCall(kObjBindNames[9], &ObjBindGetInt<9>);
        srt::RegisterInternalCall(kObjBindNames[10], &ObjBindSetInt<10>);
        srt::RegisterInternalCall(kObjBindNames[11], &ObjBindObjectToObject<11>);
        srt::RegisterInternalCall(kObjBindNames[12], &ObjBindIntToBool<12>);
    }
    void SetUp() override { ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime()); }
};
} // namespace

// Each member reaches the engine function registered under its name, with its
// arguments or the fixed defaults of the shorter overloads.
TEST_F(ObjectBindingTest, MembersReachTheirBindingsWithTheirArgumentsAndDefaults)
{
    scriptapi_test::FakeNativeObject native{0, -30};
    Object* w = NewWrapper<Object>(&native);
    // The two find members take a type object, and it is this object that their rows expect as the
    // first argument.
    srt::SystemType* type = kvapi::TypeObjectOf(srt::ClassOf<Object>());
    struct Row
    {
        const char* name;
        std::function<void()> call;
        srt::Object* object;
        double value;
    };
    // The short overloads show their defaults: a delay of 0 for Destroy and DestroyObject, and
    // false, recorded as 0, for DestroyImmediate. A null object is passed on to the engine, not
    // stopped on the script side. ToString is called through the runtime's base class, so that row
    // also covers the override.
    const Row rows[] = {
        {kObjBindNames[0], [&] { Object::Destroy(w); }, w, 0.0},
        {kObjBindNames[0], [&] { Object::Destroy(w, 2.5f); }, w, 2.5},
        {kObjBindNames[1], [&] { Object::DestroyObject(w); }, w, 0.0},
        {kObjBindNames[1], [&] { Object::DestroyObject(nullptr, 1.0f); }, nullptr, 1.0},
        {kObjBindNames[2], [&] { Object::DestroyImmediate(w); }, w, 0.0},
        {kObjBindNames[2], [&] { Object::DestroyImmediate(w, true); }, w, 1.0},
        {kObjBindNames[3], [&] { w->EnsureRunningOnMainThread(); }, w, -1.0},
        {kObjBindNames[4], [&] { Object::DontDestroyOnLoad(w); }, w, -1.0},
        {kObjBindNames[5], [&] { Object::FindSceneObjectsOfType(type); }, type, -1.0},
        {kObjBindNames[6], [&] { Object::FindObjectsOfTypeIncludingAssets(type); }, type, -1.0},
        {kObjBindNames[7], [&] { w->get_name(); }, w, -1.0},
        {kObjBindNames[8], [&] { w->set_name(srt::StringNew("crate")); }, w, 5.0},
        {kObjBindNames[9], [&] { EXPECT_EQ(w->get_hideFlags(), HideFlags::HideAndDontSave); }, w, -1.0},
        {kObjBindNames[10], [&] { w->set_hideFlags(HideFlags::DontSave); }, w, 52.0},
        {kObjBindNames[11], [&] { static_cast<srt::Object*>(w)->ToString(); }, w, -1.0},
        {kObjBindNames[12], [&] { EXPECT_TRUE(Object::DoesObjectWithInstanceIDExist(7)); }, nullptr, 7.0},
    };
    for (const Row& row : rows)
    {
        // Without the reset, a member that reached nothing could pass on the record of the row
        // before it, as neighbouring rows often share a name.
        g_ObjBindSeen = {};
        row.call();
        // Stops the test here, since the comparisons below mean nothing when no binding was
        // reached.
        ASSERT_NE(g_ObjBindSeen.name, nullptr) << row.name;
        EXPECT_STREQ(g_ObjBindSeen.name, row.name);
        // The expected object is converted in the same way as the argument was, so this compares
        // identity and not content.
        EXPECT_EQ(g_ObjBindSeen.object, ToBinding(row.object)) << row.name;
        EXPECT_EQ(g_ObjBindSeen.value, row.value) << row.name;
    }
}
