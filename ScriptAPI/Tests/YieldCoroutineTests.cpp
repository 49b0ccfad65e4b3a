#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/SetupCoroutine.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/FakeRealtimeClock.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using KavelEngine::Coroutine;
using KavelEngine::WaitForRealSeconds;
using KavelEngine::WaitForSeconds;
using kvapi::ToBinding;

namespace
{
// The fake engine clock and handle release.
float g_CoYieldNow = 0.0f;
float CoYieldRealtime()
{
    return g_CoYieldNow;
}
ScriptingObject* g_CoYieldReleased = nullptr;
void CoYieldRelease(ScriptingObject* handle)
{
    g_CoYieldReleased = handle;
}

// A script behaviour whose methods the engine calls by name.
struct CoYieldBehaviour : KavelEngine::MonoBehaviour
{
    KV_CLASS(CoYieldBehaviour);
    int32_t pings;
    int32_t steps;

    void Ping() { ++pings; }
    int32_t Twice(int32_t value) { return 2 * value; }
    void Hidden() { pings += 100; }
    void Fail() { srt::RaiseInvalidOperation("spawner jammed"); }
    srt::Enumerator TwoSteps();
};
srt::Enumerator CoYieldBehaviour::TwoSteps()
{
    ++steps;
    co_yield nullptr;
    ++steps;
}
void CoYieldBehaviour::RegisterClass(srt::ClassBuilder<CoYieldBehaviour>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&CoYieldBehaviour::Ping>("Ping");
    c.method<&CoYieldBehaviour::Twice>("Twice");
    c.method<&CoYieldBehaviour::Hidden>("Hidden", srt::Private);
    c.method<&CoYieldBehaviour::Fail>("Fail");
}

const srt::ImageRegistration kCoYieldTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<CoYieldBehaviour>("CoYieldTest", "Spawner"); },
};
const bool g_CoYieldImageAtStart = (srt::DeclareImage("ScriptAPICoYieldTests.dll", kCoYieldTestImage, 1), true);

// A member of the engine's scripting image, found by name as the engine finds it.
const srt::Method* CoYieldEngineMethod(const char* className, const char* methodName)
{
    const srt::Class* klass = srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine", className);
    return klass != nullptr ? srt::ClassGetMethodByName(klass, methodName, -1) : nullptr;
}

// "Namespace.Class: message" of an invocation's exception, or "" for none.
std::string CoYieldExceptionText(srt::Object* exception)
{
    if (exception == nullptr)
        return "";
    return srt::ClassGetFullName(exception->klass) + ": " + srt::ExceptionGetMessage(exception);
}

class CoroutineYieldTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.Coroutine::ReleaseCoroutine", &CoYieldRelease);
    }
    void SetUp() override
    {
        ASSERT_TRUE(g_CoYieldImageAtStart);
        scriptapi_test::UseFakeRealtime(&CoYieldRealtime);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
    }
};
} // namespace

// The engine finds the classes and members it steps coroutines with by name,
// and reads the records' first field right after the object header.
TEST_F(CoroutineYieldTest, EngineFindsTheCoroutineClassesAndFieldsByName)
{
    const srt::Image* image = srt::ImageOpen("KavelEngine.dll");
    for (const char* name : {"MonoBehaviour", "ScriptableObject", "Coroutine", "WaitForSeconds", "WaitForFixedUpdate",
                             "WaitForEndOfFrame", "SetupCoroutine"})
        EXPECT_NE(srt::ClassFromName(image, "KavelEngine", name), nullptr) << name;
    EXPECT_NE(CoYieldEngineMethod("SetupCoroutine", "InvokeMoveNext"), nullptr);
    EXPECT_NE(CoYieldEngineMethod("SetupCoroutine", "InvokeMember"), nullptr);
    EXPECT_EQ(srt::ClassGetFieldByName(srt::ClassOf<WaitForSeconds>(), "m_Duration")->offset, 16);
    EXPECT_EQ(srt::ClassGetFieldByName(srt::ClassOf<Coroutine>(), "m_NativeHandle")->offset, 16);

    auto* wait = static_cast<WaitForSeconds*>(srt::ObjectNew(srt::ClassOf<WaitForSeconds>()));
    wait->ctor(0.75f);
    float duration = 0.0f;
    std::memcpy(&duration, reinterpret_cast<const char*>(wait) + 16, sizeof(duration));
    EXPECT_EQ(duration, 0.75f);
}

// Stepping through InvokeMoveNext as the engine calls it: the MoveNext result
// lands as one byte at the address; a zero address is refused before any step.
TEST_F(CoroutineYieldTest, InvokeMoveNextStoresEachStepAndRefusesAZeroAddress)
{
    const srt::Method* moveNext = CoYieldEngineMethod("SetupCoroutine", "InvokeMoveNext");
    ASSERT_NE(moveNext, nullptr);
    auto* behaviour = static_cast<CoYieldBehaviour*>(srt::ObjectNew(srt::ClassOf<CoYieldBehaviour>()));
    srt::Object* routine = behaviour->TwoSteps();

    intptr_t zero = 0;
    void* zeroArgs[] = {routine, &zero};
    srt::Object* exception = nullptr;
    srt::MethodInvoke(moveNext, nullptr, zeroArgs, &exception, false);
    EXPECT_EQ(CoYieldExceptionText(exception).rfind("System.ArgumentException: ", 0), 0u);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(srt::StringToUTF8(static_cast<srt::ArgumentException*>(exception)->get_ParamName()),
              "returnValueAddress");
    EXPECT_EQ(behaviour->steps, 0);

    const struct
    {
        bool moved;
        int32_t steps;
    } expected[] = {{true, 1}, {false, 2}, {false, 2}};
    for (const auto& step : expected)
    {
        uint8_t result = 0xAA;
        intptr_t address = reinterpret_cast<intptr_t>(&result);
        void* args[] = {routine, &address};
        srt::MethodInvoke(moveNext, nullptr, args, &exception, false);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(result, step.moved ? 1 : 0);
        EXPECT_EQ(behaviour->steps, step.steps);
    }
}

// InvokeMember calls public and non-public instance methods by name, with the
// one argument when it is not null; what goes wrong reaches the engine as the
// invocation's exception.
TEST_F(CoroutineYieldTest, InvokeMemberCallsTheNamedMethodWithOrWithoutItsArgument)
{
    const srt::Method* invokeMember = CoYieldEngineMethod("SetupCoroutine", "InvokeMember");
    ASSERT_NE(invokeMember, nullptr);
    auto* behaviour = static_cast<CoYieldBehaviour*>(srt::ObjectNew(srt::ClassOf<CoYieldBehaviour>()));
    const int32_t twentyOne = 21;
    srt::Object* boxed = srt::Box(twentyOne);
    const struct
    {
        srt::Object* target;
        const char* name;
        srt::Object* variable;
        int32_t pings;
        int32_t result; // -1: a null result
        const char* error;
    } rows[] = {
        {behaviour, "Ping", nullptr, 1, -1, ""},
        {behaviour, "Hidden", nullptr, 101, -1, ""},
        {behaviour, "Twice", boxed, 101, 42, ""},
        {behaviour, "Ping", boxed, 101, -1, "System.MissingMethodException: "},
        {behaviour, "Vanish", nullptr, 101, -1, "System.MissingMethodException: "},
        {behaviour, "Fail", nullptr, 101, -1, "System.InvalidOperationException: spawner jammed"},
        {nullptr, "Ping", nullptr, 101, -1, "System.NullReferenceException: "},
    };
    for (const auto& row : rows)
    {
        void* args[] = {row.target, srt::StringNew(row.name), row.variable};
        srt::Object* exception = nullptr;
        srt::Object* result = srt::MethodInvoke(invokeMember, nullptr, args, &exception, false);
        EXPECT_EQ(CoYieldExceptionText(exception).rfind(row.error, 0), 0u)
            << row.name << ": " << CoYieldExceptionText(exception);
        EXPECT_EQ(behaviour->pings, row.pings) << row.name;
        if (row.result < 0)
            EXPECT_EQ(result, nullptr) << row.name;
        else
            EXPECT_EQ(srt::Unbox<int32_t>(result), row.result) << row.name;
    }
}

// The real-time wait holds its coroutine while the clock is below the wake
// time; with 0 seconds it releases at the first check. The engine steps it
// through the enumerator interface.
TEST_F(CoroutineYieldTest, WaitForRealSecondsHoldsUntilTheRealClockReachesTheWakeTime)
{
    const struct
    {
        float seconds;
        float later;
        bool stillWaiting;
    } rows[] = {
        {0.0f, 10.0f, false}, {2.0f, 10.0f, true}, {2.0f, 11.5f, true}, {2.0f, 12.0f, false}, {2.0f, 30.0f, false},
    };
    for (const auto& row : rows)
    {
        g_CoYieldNow = 10.0f;
        auto* wait = static_cast<WaitForRealSeconds*>(srt::ObjectNew(srt::ClassOf<WaitForRealSeconds>()));
        wait->ctor(row.seconds);
        g_CoYieldNow = row.later;
        EXPECT_EQ(srt::IEnumerator::MoveNext(wait), row.stillWaiting) << row.seconds << " at " << row.later;
        EXPECT_EQ(srt::IEnumerator::get_Current(wait), nullptr);
        srt::IEnumerator::Reset(wait);
        EXPECT_EQ(wait->m_WakeTime, 10.0f + row.seconds);
    }
}

// A collected handle hands its record back through its binding.
TEST_F(CoroutineYieldTest, CoroutineFinalizerReleasesItsRecord)
{
    auto* handle = static_cast<Coroutine*>(srt::ObjectNew(srt::ClassOf<Coroutine>()));
    int record = 0;
    handle->m_NativeHandle.value = reinterpret_cast<intptr_t>(&record);
    ASSERT_NE(srt::ClassOf<Coroutine>()->finalizer, nullptr);
    g_CoYieldReleased = nullptr;
    srt::ClassOf<Coroutine>()->finalizer(handle);
    EXPECT_EQ(g_CoYieldReleased, ToBinding(handle));
}
