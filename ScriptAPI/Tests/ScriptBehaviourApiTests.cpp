/*
 * Puts recording fakes in place of the engine functions behind MonoBehaviour and ScriptableObject,
 * and checks which one a script member reaches and with what arguments. The fixture registers the
 * fakes under the names in kMonoApiNames, and the index of a name ties it to its fake and to the
 * expected rows. A fake overwrites g_MonoApiSeen with what it received, and those that return an
 * object answer with g_MonoApiResult. A test therefore sets the result if it matters, calls the
 * member, and then compares the record. Both globals are cleared before each test.
 */
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using KavelEngine::Coroutine;
using KavelEngine::MonoBehaviour;
using KavelEngine::ScriptableObject;
using kvapi::ToBinding;
using scriptapi_test::NewWrapper;

namespace
{
// The engine names of the bindings below, in the order of their fakes' indices.
const char* const kMonoApiNames[] = {
    "KavelEngine.MonoBehaviour::Invoke",
    "KavelEngine.MonoBehaviour::InvokeRepeating",
    "KavelEngine.MonoBehaviour::CancelInvoke",
    "KavelEngine.MonoBehaviour::Internal_CancelInvokeAll",
    "KavelEngine.MonoBehaviour::IsInvoking",
    "KavelEngine.MonoBehaviour::Internal_IsInvokingAll",
    "KavelEngine.MonoBehaviour::StartCoroutine_Auto",
    "KavelEngine.MonoBehaviour::StartCoroutine",
    "KavelEngine.MonoBehaviour::StopCoroutine",
    "KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
    "KavelEngine.MonoBehaviour::StopCoroutine_Auto",
    "KavelEngine.MonoBehaviour::StopAllCoroutines",
    "KavelEngine.MonoBehaviour::get_useGUILayout",
    "KavelEngine.MonoBehaviour::set_useGUILayout",
    "KavelEngine.ScriptableObject::Internal_CreateScriptableObject",
    "KavelEngine.ScriptableObject::CreateInstance",
    "KavelEngine.ScriptableObject::CreateInstanceFromType",
};

// What the engine function reached last saw, and what the fakes return.
struct MonoApiSeen
{
    // Stays null until a fake runs, which is how a test notices a call that reached no fake.
    const char* name = nullptr;
    ScriptingObject* self = nullptr;
    ScriptingObject* argument = nullptr;
    ScriptingObject* value = nullptr;
    // -1 marks a number the fake did not receive. Zero could not serve, because it is a real
    // argument: InvokeRepeating is tested with a rate of 0.
    float first = -1.0f;
    float second = -1.0f;
};
// Holds the last call only, since each fake assigns the whole struct.
MonoApiSeen g_MonoApiSeen;
// Must be set before the member is called; null stands for an engine that has no object to give.
ScriptingObject* g_MonoApiResult = nullptr;

// The index makes a separate function for each binding, so two bindings with the same signature
// still leave different names in the record.
template <int I> void MonoApiSelf(ScriptingObject* self)
{
    // Members left out of the braces take their defaults, so nothing of an earlier call survives
    // in the record.
    g_MonoApiSeen = {kMonoApiNames[I], self};
}
template <int I> bool MonoApiSelfToBool(ScriptingObject* self)
{
    // The fixed true lets the caller see that the answer travelled back through the member.
    g_MonoApiSeen = {kMonoApiNames[I], self};
    return true;
}
template <int I> void MonoApiObject(ScriptingObject* self, ScriptingObject* argument)
{
    g_MonoApiSeen = {kMonoApiNames[I], self, argument};
}
template <int I> bool MonoApiObjectToBool(ScriptingObject* self, ScriptingObject* argument)
{
    g_MonoApiSeen = {kMonoApiNames[I], self, argument};
    return true;
}
template <int I> ScriptingObject* MonoApiObjectToObject(ScriptingObject* self, ScriptingObject* argument)
{
    g_MonoApiSeen = {kMonoApiNames[I], self, argument};
    return g_MonoApiResult;
}
// Both by-name forms of StartCoroutine end here; the one without a value arrives with null in that
// place.
ScriptingObject* MonoApiStartByName(ScriptingObject* self, ScriptingObject* name, ScriptingObject* value)
{
    g_MonoApiSeen = {kMonoApiNames[7], self, name, value};
    return g_MonoApiResult;
}
void MonoApiInvoke(ScriptingObject* self, ScriptingObject* name, float time)
{
    // The nullptr fills the value slot so that time lands in first.
    g_MonoApiSeen = {kMonoApiNames[0], self, name, nullptr, time};
}
void MonoApiInvokeRepeating(ScriptingObject* self, ScriptingObject* name, float time, float rate)
{
    g_MonoApiSeen = {kMonoApiNames[1], self, name, nullptr, time, rate};
}
// The flag is stored as a number in first: true gives 1 and false gives 0, both distinct from the
// untouched -1.
void MonoApiSetFlag(ScriptingObject* self, bool value)
{
    g_MonoApiSeen = {kMonoApiNames[13], self, nullptr, nullptr, value ? 1.0f : 0.0f};
}
// For static bindings, which have no behaviour to pass: self is recorded as null and the only
// parameter goes to argument.
template <int I> ScriptingObject* MonoApiStaticObject(ScriptingObject* argument)
{
    g_MonoApiSeen = {kMonoApiNames[I], nullptr, argument};
    return g_MonoApiResult;
}
// Returns nothing, because the wrapper already exists when the binding is called; it is recorded
// as the argument, not as self.
void MonoApiCreateForWrapper(ScriptingObject* wrapper)
{
    g_MonoApiSeen = {kMonoApiNames[14], nullptr, wrapper};
}

// A script data class and a script class of another kind.
struct MonoApiData : ScriptableObject
{
    KV_CLASS(MonoApiData);
    int32_t amount;
};
struct MonoApiOther : srt::Object
{
    KV_CLASS(MonoApiOther);
};
void MonoApiData::RegisterClass(srt::ClassBuilder<MonoApiData>& c)
{
    // The runtime learns of the base class here, in addition to the C++ inheritance; the cast in
    // the generic CreateInstance is checked against registered classes.
    c.extends<ScriptableObject>();
    c.field<&MonoApiData::amount>("amount");
}
// Has no script base and no fields, so its instances can serve as plain objects wherever a binding
// only hands a pointer on.
void MonoApiOther::RegisterClass(srt::ClassBuilder<MonoApiOther>&) {}

// A stand-in for a handle the engine made: bindings pass it on unchecked, and
// unlike a real handle it has no finalizer that would call the engine.
Coroutine* MonoApiStandInHandle()
{
    // The cast changes the pointer's type only and the object's class stays MonoApiOther, so tests
    // may pass and compare this handle but not use its Coroutine members.
    return static_cast<Coroutine*>(srt::ObjectNew(srt::ClassOf<MonoApiOther>()));
}

const srt::ImageRegistration kMonoApiTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        // Namespace and class name are given apart here; joined with a dot they form the
        // "MonoApiTest.Data" that the by-name CreateInstance test passes.
        image.add<MonoApiData>("MonoApiTest", "Data");
        image.add<MonoApiOther>("MonoApiTest", "Other");
    },
};
// The comma expression turns the declaring call into an initializer that runs before main. The 1
// is the number of entries in kMonoApiTestImage and has to grow with the array.
const bool g_MonoApiImageAtStart = (srt::DeclareImage("ScriptAPIMonoApiTests.dll", kMonoApiTestImage, 1), true);

class MonoBehaviourApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // In each line the index of the name and the template argument of the fake must agree, or
        // the fake would record the name of another binding. Fakes that are not templates carry
        // their index in their body: 0, 1, 7, 13 and 14.
        srt::RegisterInternalCall(kMonoApiNames[0], &MonoApiInvoke);
        srt::RegisterInternalCall(kMonoApiNames[1], &MonoApiInvokeRepeating);
        srt::RegisterInternalCall(kMonoApiNames[2], &MonoApiObject<2>);
        srt::RegisterInternalCall(kMonoApiNames[3], &MonoApiSelf<3>);
        srt::RegisterInternalCall(kMonoApiNames[4], &MonoApiObjectToBool<4>);
        srt::RegisterInternalCall(kMonoApiNames[5], &MonoApiSelfToBool<5>);
        srt::RegisterInternalCall(kMonoApiNames[6], &MonoApiObjectToObject<6>);
        srt::RegisterInternalCall(kMonoApiNames[7], &MonoApiStartByName);
        srt::RegisterInternalCall(kMonoApiNames[8], &MonoApiObject<8>);
        srt::RegisterInternalCall(kMonoApiNames[9], &MonoApiObject<9>);
        srt::RegisterInternalCall(kMonoApiNames[10], &MonoApiObject<10>);
        srt::RegisterInternalCall(kMonoApiNames[11], &MonoApiSelf<11>);
        srt::RegisterInternalCall(kMonoApiNames[12], &MonoApiSelfToBool<12>);
        srt::RegisterInternalCall(kMonoApiNames[13], &MonoApiSetFlag);
        srt::RegisterInternalCall(kMonoApiNames[14], &MonoApiCreateForWrapper);
        srt::RegisterInternalCall(kMonoApiNames[15], &MonoApiStaticObject<15>);
        srt::RegisterInternalCall(kMonoApiNames[16], &MonoApiStaticObject<16>);
    }
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a runtime
        // that did not start.
        ASSERT_TRUE(g_MonoApiImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_MonoApiSeen = {};
        g_MonoApiResult = nullptr;
    }
};
} // namespace

// Every member, the forwarding overloads included, reaches its binding with
// the behaviour first and its own arguments or fixed defaults after it.
TEST_F(MonoBehaviourApiTest, MembersReachTheirBindingsWithTheirArgumentsAndDefaults)
{
    scriptapi_test::FakeNativeObject native{0, -40};
    MonoBehaviour* mb = NewWrapper<MonoBehaviour>(&native);
    srt::String* name = srt::StringNew("Spawn");
    srt::Object* routine = srt::ObjectNew(srt::ClassOf<MonoApiOther>());
    srt::Object* value = srt::StringNew("wave 2");
    Coroutine* handle = MonoApiStandInHandle();
    // One call and the record it must leave. Arguments the binding does not take are expected at
    // the defaults of MonoApiSeen: null for objects and -1 for numbers.
    struct Row
    {
        const char* name;
        std::function<void()> call;
        srt::Object* argument;
        srt::Object* value;
        float first;
        float second;
    };
    // Overloads of one name part ways here: CancelInvoke(name) goes to index 2 and CancelInvoke()
    // to index 3, while StartCoroutine(routine) goes to 6 and StartCoroutine(name) to 7 with a
    // null value. Indices 14 to 16 belong to ScriptableObject and have tests of their own.
    const Row rows[] = {
        {kMonoApiNames[0], [&] { mb->Invoke(name, 1.5f); }, name, nullptr, 1.5f, -1.0f},
        {kMonoApiNames[1], [&] { mb->InvokeRepeating(name, 1.0f, 0.0f); }, name, nullptr, 1.0f, 0.0f},
        {kMonoApiNames[1], [&] { mb->InvokeRepeating(name, 2.0f, 0.5f); }, name, nullptr, 2.0f, 0.5f},
        {kMonoApiNames[2], [&] { mb->CancelInvoke(name); }, name, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[3], [&] { mb->CancelInvoke(); }, nullptr, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[4], [&] { EXPECT_TRUE(mb->IsInvoking(name)); }, name, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[5], [&] { EXPECT_TRUE(mb->IsInvoking()); }, nullptr, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[6], [&] { mb->StartCoroutine(routine); }, routine, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[6], [&] { mb->StartCoroutine_Auto(nullptr); }, nullptr, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[7], [&] { mb->StartCoroutine(name); }, name, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[7], [&] { mb->StartCoroutine(name, value); }, name, value, -1.0f, -1.0f},
        {kMonoApiNames[8], [&] { mb->StopCoroutine(name); }, name, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[9], [&] { mb->StopCoroutine(routine); }, routine, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[10], [&] { mb->StopCoroutine(handle); }, handle, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[11], [&] { mb->StopAllCoroutines(); }, nullptr, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[12], [&] { EXPECT_TRUE(mb->get_useGUILayout()); }, nullptr, nullptr, -1.0f, -1.0f},
        {kMonoApiNames[13], [&] { mb->set_useGUILayout(true); }, nullptr, nullptr, 1.0f, -1.0f},
    };
    for (const Row& row : rows)
    {
        // Without this reset, a member that reached no fake would be compared with the record of
        // the row before it.
        g_MonoApiSeen = {};
        row.call();
        // Stops at the first binding that was not reached, since the comparisons below would then
        // look at defaults.
        ASSERT_NE(g_MonoApiSeen.name, nullptr) << row.name;
        EXPECT_STREQ(g_MonoApiSeen.name, row.name);
        EXPECT_EQ(g_MonoApiSeen.self, ToBinding(mb)) << row.name;
        // The fakes receive ScriptingObject pointers while the row holds script objects, so the
        // expected side goes through the same conversion.
        EXPECT_EQ(g_MonoApiSeen.argument, ToBinding(row.argument)) << row.name;
        EXPECT_EQ(g_MonoApiSeen.value, ToBinding(row.value)) << row.name;
        // Exact comparison works because the numbers are passed on without arithmetic and are all
        // exactly representable, such as 1.5 and 0.5.
        EXPECT_EQ(g_MonoApiSeen.first, row.first) << row.name;
        EXPECT_EQ(g_MonoApiSeen.second, row.second) << row.name;
    }
}

// A coroutine that finished in its first step gives null; the wrapper passes
// the engine's answer on unchanged, whichever way it was started.
TEST_F(MonoBehaviourApiTest, StartCoroutineReturnsTheEngineHandleOrNull)
{
    MonoBehaviour* mb = NewWrapper<MonoBehaviour>();
    srt::Object* routine = srt::ObjectNew(srt::ClassOf<MonoApiOther>());
    srt::String* name = srt::StringNew("Fade");
    Coroutine* handle = MonoApiStandInHandle();
    // The cast gives both list elements the same type; a bare nullptr would keep the list's type
    // from being deduced.
    for (Coroutine* engineResult : {handle, static_cast<Coroutine*>(nullptr)})
    {
        g_MonoApiResult = ToBinding(engineResult);
        EXPECT_EQ(mb->StartCoroutine(routine), engineResult);
        EXPECT_EQ(mb->StartCoroutine(name), engineResult);
        EXPECT_EQ(mb->StartCoroutine(name, routine), engineResult);
    }
}

// Constructing a scriptable object asks the engine to create and bind its
// engine object, once, with the new wrapper.
TEST_F(MonoBehaviourApiTest, ConstructingAScriptableObjectCreatesItsEngineObject)
{
    // Allocation and construction are separate steps; the binding is expected to be called by the
    // second one.
    srt::Object* data = srt::ObjectNew(srt::ClassOf<MonoApiData>());
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(data, &exception);
    // Checked before the record, because a constructor that raised may have stopped short of the
    // binding.
    ASSERT_EQ(exception, nullptr);
    EXPECT_STREQ(g_MonoApiSeen.name, kMonoApiNames[14]);
    EXPECT_EQ(g_MonoApiSeen.argument, ToBinding(data));
}

// CreateInstance by name and by type reach their bindings; the generic form
// converts the result as every generic member does.
TEST_F(MonoBehaviourApiTest, CreateInstanceFormsReachTheirBindingsAndCastTheResult)
{
    srt::String* className = srt::StringNew("MonoApiTest.Data");
    srt::SystemType* type = kvapi::TypeObjectOf(srt::ClassOf<MonoApiData>());
    // The address of the record merely serves as the wrapper's native pointer.
    auto* made = NewWrapper<MonoApiData>(&g_MonoApiSeen);

    g_MonoApiResult = ToBinding(made);
    EXPECT_EQ(ScriptableObject::CreateInstance(className).object(), made);
    EXPECT_STREQ(g_MonoApiSeen.name, kMonoApiNames[15]);
    EXPECT_EQ(g_MonoApiSeen.argument, ToBinding(className));

    EXPECT_EQ(ScriptableObject::CreateInstance(type).object(), made);
    EXPECT_STREQ(g_MonoApiSeen.name, kMonoApiNames[16]);
    EXPECT_EQ(g_MonoApiSeen.argument, ToBinding(type));

    EXPECT_EQ(ScriptableObject::CreateInstance<MonoApiData>().object(), made);
    EXPECT_EQ(g_MonoApiSeen.argument, ToBinding(type));

    // Null goes through the generic form's cast as null and raises nothing.
    g_MonoApiResult = nullptr;
    EXPECT_EQ(ScriptableObject::CreateInstance<MonoApiData>().object(), nullptr);

    // The engine now answers with the base class, which is not a MonoApiData, so the downcast has
    // to raise.
    g_MonoApiResult = ToBinding(NewWrapper<ScriptableObject>(&g_MonoApiSeen));
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix; the message after it is left open.
    EXPECT_EQ(scriptapi_test::RaisedBy([] { ScriptableObject::CreateInstance<MonoApiData>(); })
                  .rfind("System.InvalidCastException: ", 0),
              0u);
}
