/*
 * Calls the engine's script bindings for behaviours, coroutines, scriptable objects and logging by
 * name, and checks their results, raised exceptions and log output. A small script class, Invoked,
 * records the calls it receives; the tests start work through a binding, advance a hand-driven
 * clock with Frame and then count the records. Because the runtime starts once, the script image
 * is declared during static initialisation; SetUp switches to the assemblies that hold it and
 * TearDown switches back. The log tests add a provider that collects messages in a list guarded by
 * a mutex, since one of them logs from a second thread.
 */
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <csignal>
#include <mutex>
#include <thread>

namespace bbind_test
{
using namespace srt;
using objbind_test::Obj;
using Strings = std::vector<std::string>;

// ---- Scripts -------------------------------------------------------------------

struct Invoked : scripting_test::MonoBehaviourClass
{
    KV_CLASS(Invoked);
    void Ping() { behaviour_test::Record(this, "Ping"); }
    void Pong() { behaviour_test::Record(this, "Pong"); }
    // Can be found by name like the others, but a call by name brings no argument for it. The
    // tests expect that it never runs and that nothing is logged about it.
    void TakesArg(int32_t) { behaviour_test::Record(this, "TakesArg"); }
    void Fails()
    {
        // Recorded before the throw, so a failed call still counts.
        behaviour_test::Record(this, "Fails");
        RaiseInvalidOperation("invoked failure");
    }
    Enumerator Counter();
};
// Never returns, so a coroutine over it lasts until something stops it. Each step adds one record
// and then yields, which makes the number of records equal to the number of steps taken.
Enumerator Invoked::Counter()
{
    for (;;)
    {
        behaviour_test::Record(this, "Counter");
        co_yield nullptr;
    }
}
// These strings are the names by which Invoke, StartCoroutine and FindMethod look the methods up,
// so they must match what the tests pass.
void Invoked::RegisterClass(ClassBuilder<Invoked>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&Invoked::Ping>("Ping");
    c.method<&Invoked::Pong>("Pong");
    c.method<&Invoked::TakesArg>("TakesArg");
    c.method<&Invoked::Fails>("Fails");
    c.method<&Invoked::Counter>("Counter");
}

namespace
{
void RegisterBehaviourBindingImage(ImageBuilder& image)
{
    image.add<Invoked>("", "Invoked");
}
// The count given to DeclareImage below must equal the length of this array.
const ImageRegistration kBehaviourBindingImage[] = {&RegisterBehaviourBindingImage};
// Declared at program start so that the runtime, started once, has it.
const bool g_BehaviourBindingImageAtStart =
    (DeclareImage("BehaviourBindings.dll", kBehaviourBindingImage, 1), true);

// The coroutine bridge's engine classes come from the coroutine tests' image.
const std::vector<std::string> kBehaviourBindingAssemblies = {
    "KavelEngine.dll",         "KavelEngineCoroutines.dll",   "KavelEngineBehaviours.dll",
    "Behaviours.dll", "ObjectBindings.dll", "BehaviourBindings.dll"};
// The list TearDown goes back to. It leaves out BehaviourBindings.dll and
// KavelEngineCoroutines.dll, which the list above adds for the length of a test.
const std::vector<std::string> kBehaviourBindingBaseAssemblies = {
    "KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll", "ObjectBindings.dll"};

// What the log's stack-trace provider saw of each message.
struct BehaviourBindingLogged
{
    std::string message;
    std::string file;
    int32_t line;
    int32_t mode;
    // Zero when the message carries no context object.
    int32_t instanceID;
    bool operator==(const BehaviourBindingLogged&) const = default;
};
std::mutex g_BehaviourBindingLogMutex;
std::vector<BehaviourBindingLogged> g_BehaviourBindingLog;
// Only reads what it is given: file and line come in by reference and stay as they were. A message
// can arrive from a worker thread, so the list is changed under the lock.
void BehaviourBindingProvider(const std::string& message, std::string&, std::string&, int32_t, std::string& file,
                              int32_t& line, int32_t mode, int32_t instanceID)
{
    std::lock_guard<std::mutex> lock(g_BehaviourBindingLogMutex);
    g_BehaviourBindingLog.push_back({message, file, line, mode, instanceID});
}

// Frames of 0.25 s of a hand-driven clock, with the delayed-call passes of
// the player loop.
class BehaviourBindings : public objbind_test::ObjectBindingTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
        ObjectBindingTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before m_Time and m_Manager are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (ClassOf<Invoked>() == nullptr)
            GTEST_SKIP() << "the runtime started without the behaviour binding image";
        scripting_test::Behaviour_() = {};
        // The manual clock is set and installed before m_Time is reset and updated, so that the
        // first reading and all later frame steps come from the same clock.
        scripting_test::ManualClock() = 10.0;
        TimeManager::SetRealtimeFunction(&scripting_test::ManualClockNow);
        m_Time->ResetToDefaults();
        m_Time->ResetTime();
        m_Time->Update();
        scripting_test::SwitchAssemblies(*m_Manager, kBehaviourBindingAssemblies);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended early, with no manager or without the Invoked class.
        // In that case there is no switch to undo.
        if (m_Manager != nullptr && ClassOf<Invoked>() != nullptr)
            scripting_test::SwitchAssemblies(*m_Manager, kBehaviourBindingBaseAssemblies);
        // The debug-build test puts its own settings object in this slot and, before that, relies
        // on finding the slot empty.
        SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
        ObjectBindingTest::TearDown();
        TimeManager::SetRealtimeFunction(nullptr);
    }
    // The clock moves before m_Time reads it, and the delayed calls run after that. 0.25 is exact
    // in binary floating point, so four frames add up to exactly one second and the due times in
    // the tests do not drift.
    void Frame()
    {
        scripting_test::ManualClock() += 0.25;
        m_Time->Update();
        m_Calls->Update(4);
        // Runs once for each fixed step that falls into the frame, possibly not at all. The loop
        // ends only when StepFixedTime returns false.
        while (m_Time->StepFixedTime())
            m_Calls->Update(1);
        // This pass runs twice in a frame. The expected counts hold only if the second run repeats
        // nothing: a coroutine takes one step per frame, not two.
        m_Calls->Update(2);
        m_Calls->Update(2);
        m_Calls->Update(32);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Returns the script-side wrapper, which is what the bindings take as their receiver.
    Obj MakeInvoked(const char* name = "Player")
    {
        return WrapperOf(AddBehaviour(*MakeGameObject(name), ClassOf<Invoked>()));
    }
    // Calls the script method Counter to get an enumerator object. Nothing of its body has run at
    // that point: the start and stop test counts the same 3 records whether it starts from this
    // enumerator or by name.
    static Obj CounterOf(Obj behaviour)
    {
        auto* script = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(behaviour));
        ScriptingInvocation invocation(behaviour, script->FindMethod("Counter"));
        return invocation.Invoke();
    }
    // Walks from the back of the list towards newer entries, so it counts the coroutines that are
    // still linked in. The behaviour's engine object must be alive.
    static size_t CoroutineCount(Obj behaviour)
    {
        CoroutineList& list = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(behaviour))->GetCoroutines();
        size_t count = 0;
        for (Coroutine* c = list.Back(); c != nullptr; c = list.Newer(*c))
            ++count;
        return count;
    }
    // The handle object stores the pointer to its record directly behind the object header. The
    // result is null once ReleaseCoroutine has run; the handle itself must not be null.
    static Coroutine* RecordOf(Obj handle)
    {
        return *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize);
    }
    static size_t CountOf(const Strings& calls, const std::string& what)
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), what));
    }

    using InvokeFn = void(Obj, Obj, float);
    using InvokeRepeatingFn = void(Obj, Obj, float, float);
    using NameFn = void(Obj, Obj);
    using NameQueryFn = bool(Obj, Obj);
    using SelfFn = void(Obj);
    using SelfQueryFn = bool(Obj);
};

// Each entry pairs a name with a check for one function type, so a binding whose signature changes
// shows up here and not as a call through the wrong type.
TEST_F(BehaviourBindings, EveryNameResolvesWithItsFunctionType)
{
    const std::pair<const char*, std::function<bool(const char*)>> checks[] = {
        {"KavelEngine.MonoBehaviour::Internal_CancelInvokeAll", &scripting_test::ResolvesAs<void(Obj)>},
        {"KavelEngine.MonoBehaviour::Internal_IsInvokingAll", &scripting_test::ResolvesAs<bool(Obj)>},
        {"KavelEngine.MonoBehaviour::Invoke", &scripting_test::ResolvesAs<void(Obj, Obj, float)>},
        {"KavelEngine.MonoBehaviour::InvokeRepeating", &scripting_test::ResolvesAs<void(Obj, Obj, float, float)>},
        {"KavelEngine.MonoBehaviour::CancelInvoke", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::IsInvoking", &scripting_test::ResolvesAs<bool(Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::StartCoroutine_Auto", &scripting_test::ResolvesAs<Obj(Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::StartCoroutine", &scripting_test::ResolvesAs<Obj(Obj, Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::StopCoroutine", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::StopCoroutine_Auto", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.MonoBehaviour::StopAllCoroutines", &scripting_test::ResolvesAs<void(Obj)>},
        {"KavelEngine.MonoBehaviour::get_useGUILayout", &scripting_test::ResolvesAs<bool(Obj)>},
        {"KavelEngine.MonoBehaviour::set_useGUILayout", &scripting_test::ResolvesAs<void(Obj, bool)>},
        {"KavelEngine.Coroutine::ReleaseCoroutine", &scripting_test::ResolvesAs<void(Obj)>},
        {"KavelEngine.ScriptableObject::Internal_CreateScriptableObject", &scripting_test::ResolvesAs<void(Obj)>},
        {"KavelEngine.ScriptableObject::CreateInstance", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.ScriptableObject::CreateInstanceFromType", &scripting_test::ResolvesAs<Obj(Obj)>},
        {"KavelEngine.DebugLogHandler::Internal_Log", &scripting_test::ResolvesAs<void(int32_t, Obj, Obj)>},
        {"KavelEngine.DebugLogHandler::Internal_LogException", &scripting_test::ResolvesAs<void(Obj, Obj)>},
        {"KavelEngine.Debug::get_isDebugBuild", &scripting_test::ResolvesAs<bool()>},
        {"KavelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", &scripting_test::ResolvesAs<void()>},
    };
    for (const auto& [name, resolves] : checks)
        EXPECT_TRUE(resolves(name)) << name;
}

// ---- Invoke and InvokeRepeating ----------------------------------------------

TEST_F(BehaviourBindings, InvokedCallsRunAfterTheirDelayAndRepeatAtTheirRate)
{
    // Times count from the call, at 0.25 s a frame. With delay 0.1 and rate 0.35 the due times
    // 0.1, 0.45 and 0.8 are reached in frames 1, 2 and 4. The next one, 1.15, lies beyond the
    // fourth frame at 1.0, so three calls are counted and the name is still pending.
    const struct
    {
        const char* method;
        float delay, rate;
        int frames;
        size_t calls;
        // What IsInvoking answers after the frames: true while a call is waiting, which includes a
        // repetition whose method is missing or cannot be called.
        bool stillInvoking;
    } cases[] = {
        {"Ping", 0.4F, 0.0F, 1, 0, true},      // not due yet
        {"Ping", 0.4F, 0.0F, 4, 1, false},     // once, then gone
        {"Ping", 0.1F, 0.0F, 4, 1, false},     // a rate of 0 calls once
        {"Ping", 0.1F, 0.35F, 4, 3, true},     // 0.1, 0.45, 0.8
        {"Ping", -1.0F, 0.0F, 1, 1, false},    // a negative delay is due at once
        {"TakesArg", 0.1F, 0.35F, 4, 0, true}, // a method with parameters is never called
        {"Missing", 0.1F, 0.35F, 4, 0, true},
        {"Fails", 0.1F, 0.35F, 4, 3, true}, // a throw does not end the repetition
    };
    for (const auto& c : cases)
    {
        Obj self = MakeInvoked();
        const std::string recorded = std::string("Invoked.") + c.method;
        scripting_test::LogRecorder log;
        // A rate of 0 in the table selects Invoke, which has no rate parameter. InvokeRepeating
        // with a rate of 0 is tried in the next test.
        if (c.rate == 0.0F)
            Bind<InvokeFn>("KavelEngine.MonoBehaviour::Invoke")(self, Str(c.method), c.delay);
        else
            Bind<InvokeRepeatingFn>("KavelEngine.MonoBehaviour::InvokeRepeating")(self, Str(c.method), c.delay, c.rate);
        Frames(c.frames);
        // TakeCalls also empties the record, so each case counts only its own calls.
        const Strings calls = TakeCalls();
        EXPECT_EQ(CountOf(calls, recorded), c.calls) << c.method << " " << c.delay << " " << c.rate;
        EXPECT_EQ(Bind<NameQueryFn>("KavelEngine.MonoBehaviour::IsInvoking")(self, Str(c.method)), c.stillInvoking)
            << c.method;
        // Only the throwing script logs: each of its calls once.
        EXPECT_EQ(log.Entries().size(), std::string(c.method) == "Fails" ? c.calls : 0U) << c.method;
        // Ends the repetitions that are left, so that they add no records or log entries to the
        // frames of the next case.
        Bind<SelfFn>("KavelEngine.MonoBehaviour::Internal_CancelInvokeAll")(self);
    }
}

// The limit itself is refused: 0.00001 raises and 0.00002 passes. Zero lies below the limit and is
// accepted all the same, while a negative rate is refused, so a plain comparison with the limit
// would not be enough.
TEST_F(BehaviourBindings, RepeatRatesOfAtMostOneHundredThousandthAreRefused)
{
    const struct
    {
        float rate;
        objbind_test::Raised raised;
    } cases[] = {
        {0.00001F, {"KavelException", "Invoke repeat rate has to be larger than 0.00001F)"}},
        {0.000001F, {"KavelException", "Invoke repeat rate has to be larger than 0.00001F)"}},
        {-1.0F, {"KavelException", "Invoke repeat rate has to be larger than 0.00001F)"}},
        {0.00002F, {"none", ""}},
        {0.0F, {"none", ""}},
    };
    for (const auto& c : cases)
    {
        Obj self = MakeInvoked();
        EXPECT_EQ(Catch(
                      [&] {
                          Bind<InvokeRepeatingFn>("KavelEngine.MonoBehaviour::InvokeRepeating")(self, Str("Ping"), 1.0F,
                                                                                                c.rate);
                      }),
                  c.raised)
            << c.rate;
        // A refused call must leave nothing scheduled. An accepted one is still pending, since its
        // delay is 1 s and no frame runs. Asking only the new behaviour keeps the calls of earlier
        // cases, which are not cancelled, out of the answer.
        EXPECT_EQ(Bind<SelfQueryFn>("KavelEngine.MonoBehaviour::Internal_IsInvokingAll")(self), c.raised.name == "none")
            << c.rate;
    }
}

TEST_F(BehaviourBindings, CancelInvokeActsOnOneBehaviourAndOneName)
{
    struct Pending
    {
        // Shows what a cancel on behaviour a has spared; bPing catches a cancel that reaches past
        // its receiver.
        bool aPing, aPong, bPing;
        bool operator==(const Pending&) const = default;
    };
    // "Pin" is the beginning of "Ping", so the unknown-name case also shows that a name has to
    // match as a whole.
    const struct
    {
        const char* what;
        std::function<void(Obj)> cancel;
        Pending pending;
    } cases[] = {
        {"by name",
         [](Obj a) { Bind<NameFn>("KavelEngine.MonoBehaviour::CancelInvoke")(a, Str("Ping")); },
         {false, true, true}},
        {"unknown name",
         [](Obj a) { Bind<NameFn>("KavelEngine.MonoBehaviour::CancelInvoke")(a, Str("Pin")); },
         {true, true, true}},
        {"all",
         [](Obj a) { Bind<SelfFn>("KavelEngine.MonoBehaviour::Internal_CancelInvokeAll")(a); },
         {false, false, true}},
    };
    for (const auto& c : cases)
    {
        Obj a = MakeInvoked("A");
        Obj b = MakeInvoked("B");
        // No frame runs in this test and the delay is 5 s, so only a cancel can remove one of
        // these calls.
        for (Obj self : {a, b})
            for (const char* name : {"Ping", "Pong"})
                Bind<InvokeRepeatingFn>("KavelEngine.MonoBehaviour::InvokeRepeating")(self, Str(name), 5.0F, 1.0F);
        c.cancel(a);
        const auto isInvoking = Bind<NameQueryFn>("KavelEngine.MonoBehaviour::IsInvoking");
        const Pending pending{isInvoking(a, Str("Ping")), isInvoking(a, Str("Pong")), isInvoking(b, Str("Ping"))};
        EXPECT_EQ(pending, c.pending) << c.what;
        EXPECT_EQ(Bind<SelfQueryFn>("KavelEngine.MonoBehaviour::Internal_IsInvokingAll")(a),
                  c.pending.aPing || c.pending.aPong)
            << c.what;
        for (Obj self : {a, b})
            Bind<SelfFn>("KavelEngine.MonoBehaviour::Internal_CancelInvokeAll")(self);
    }
}

TEST_F(BehaviourBindings, InvokeOfADestroyedBehaviourCallsNothing)
{
    Obj self = MakeInvoked();
    Bind<InvokeFn>("KavelEngine.MonoBehaviour::Invoke")(self, Str("Ping"), 0.1F);
    DestroyObjectFromScriptingImmediate(ScriptingObjectGetCachedPtr(self));
    // Two frames reach 0.5 s, well past the delay of 0.1 s, so the call would have run by now.
    Frames(2);
    EXPECT_EQ(CountOf(TakeCalls(), "Invoked.Ping"), 0U);
    // Asks for more than silence: the entry itself must be gone from the queue.
    EXPECT_EQ(m_Calls->GetCallCount(), 0U);
}

// ---- Receivers and required arguments ------------------------------------------

TEST_F(BehaviourBindings, ReceiversAndRequiredArgumentsAreCheckedInOrder)
{
    Obj self = MakeInvoked();
    // A running coroutine supplies a real enumerator and handle, so in the cases below only the
    // argument or receiver being tried can cause the exception.
    Obj enumerator = CounterOf(self);
    Obj handle = Bind<Obj(Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine_Auto")(self, enumerator);
    ASSERT_NE(handle, nullptr);
    // Has the class of a coroutine handle but no record behind it. Stopping it raises the same
    // exception as a null handle.
    Obj emptyHandle = ScriptingObjectNew(ScriptingObjectGetClass(handle));
    // A live engine object that is not a MonoBehaviour, for the cases with a receiver of the wrong
    // type.
    Obj transform = WrapperOf(MakeGameObject("Other")->QueryTransform());
    // A missing argument and a missing receiver raise the same class and differ only in the
    // message. When both are null, as in the first two cases, the argument's message is expected,
    // which fixes the order of the checks.
    const objbind_test::Raised nullArgument{"NullReferenceException", "(null)"};
    const objbind_test::Raised nullReceiver{"NullReferenceException", ""};
    const objbind_test::Raised notStarted{"ArgumentException", "Coroutines can only be started from a MonoBehaviour"};
    const objbind_test::Raised notStopped{"ArgumentException", "Coroutines can only be stopped on a MonoBehaviour"};
    const auto startAuto = Bind<Obj(Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine_Auto");
    const auto start = Bind<Obj(Obj, Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine");
    const auto stopEnumerator = Bind<NameFn>("KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto");
    const auto stopHandle = Bind<NameFn>("KavelEngine.MonoBehaviour::StopCoroutine_Auto");
    const auto stopName = Bind<NameFn>("KavelEngine.MonoBehaviour::StopCoroutine");
    const auto stopAll = Bind<SelfFn>("KavelEngine.MonoBehaviour::StopAllCoroutines");
    const auto invoke = Bind<InvokeFn>("KavelEngine.MonoBehaviour::Invoke");
    const auto getLayout = Bind<SelfQueryFn>("KavelEngine.MonoBehaviour::get_useGUILayout");
    // A receiver of the wrong type is answered differently by the bindings: the coroutine calls
    // raise ArgumentException with their own text, while Invoke treats a transform like a null
    // receiver. Stopping by a null name raises nothing.
    const struct
    {
        const char* what;
        std::function<void()> call;
        objbind_test::Raised raised;
    } cases[] = {
        {"start by null name, no receiver", [&] { start(nullptr, nullptr, nullptr); }, nullArgument},
        {"start null enumerator, no receiver", [&] { startAuto(nullptr, nullptr); }, nullArgument},
        {"stop null enumerator", [&] { stopEnumerator(self, nullptr); }, nullArgument},
        {"stop null handle", [&] { stopHandle(self, nullptr); }, nullArgument},
        {"stop handle without record", [&] { stopHandle(self, emptyHandle); }, nullArgument},
        {"start, no receiver", [&] { startAuto(nullptr, enumerator); }, nullReceiver},
        {"start by name, no receiver", [&] { start(nullptr, Str("Counter"), nullptr); }, nullReceiver},
        {"start on a transform", [&] { startAuto(transform, enumerator); }, notStarted},
        {"start by name on a transform", [&] { start(transform, Str("Counter"), nullptr); }, notStarted},
        {"stop enumerator on a transform", [&] { stopEnumerator(transform, enumerator); }, notStopped},
        {"stop handle on a transform", [&] { stopHandle(transform, handle); }, notStopped},
        {"stop by name, no receiver", [&] { stopName(nullptr, Str("Counter")); }, nullReceiver},
        {"stop all, no receiver", [&] { stopAll(nullptr); }, nullReceiver},
        {"stop by null name", [&] { stopName(self, nullptr); }, {"none", ""}},
        {"invoke, no receiver", [&] { invoke(nullptr, Str("Ping"), 0.0F); }, nullReceiver},
        {"invoke on a transform", [&] { invoke(transform, Str("Ping"), 0.0F); }, nullReceiver},
        {"layout, no receiver", [&] { getLayout(nullptr); }, nullReceiver},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Catch(c.call), c.raised) << c.what;
    // None of the cases above ends the coroutine, so it is still running here and has to be
    // stopped before its handle is released.
    stopAll(self);
    // As the handle's finalizer would: the stopped record is kept for it.
    Bind<SelfFn>("KavelEngine.Coroutine::ReleaseCoroutine")(handle);
}

// ---- Coroutines ------------------------------------------------------------------

TEST_F(BehaviourBindings, CoroutinesStartAndStopByEnumeratorNameAndHandle)
{
    const auto startAuto = Bind<Obj(Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine_Auto");
    const auto start = Bind<Obj(Obj, Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine");
    const struct
    {
        const char* what;
        // Chooses the start: by method name, or from an enumerator that the test gets first. The
        // stop by enumerator is then given the same object that was started.
        bool byName;
        std::function<void(Obj self, Obj handle, Obj enumerator)> stop;
    } cases[] = {
        {"by name", true,
         [](Obj self, Obj, Obj) { Bind<NameFn>("KavelEngine.MonoBehaviour::StopCoroutine")(self, Str("Counter")); }},
        {"by enumerator", false,
         [](Obj self, Obj, Obj enumerator)
         { Bind<NameFn>("KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto")(self, enumerator); }},
        {"by handle", false,
         [](Obj self, Obj handle, Obj)
         { Bind<NameFn>("KavelEngine.MonoBehaviour::StopCoroutine_Auto")(self, handle); }},
        {"all", true, [](Obj self, Obj, Obj) { Bind<SelfFn>("KavelEngine.MonoBehaviour::StopAllCoroutines")(self); }},
    };
    for (const auto& c : cases)
    {
        Obj self = MakeInvoked();
        // Stays null for starts by name; the stop functions of those cases do not use it.
        Obj enumerator = c.byName ? nullptr : CounterOf(self);
        Obj handle = c.byName ? start(self, Str("Counter"), nullptr) : startAuto(self, enumerator);
        ASSERT_NE(handle, nullptr) << c.what;
        Frames(2);
        EXPECT_EQ(CountOf(TakeCalls(), "Invoked.Counter"), 3U) << c.what; // the first step runs at once
        c.stop(self, handle, enumerator);
        Frames(2);
        EXPECT_EQ(CountOf(TakeCalls(), "Invoked.Counter"), 0U) << c.what;
        // Together with the missing records this shows that the coroutine has left the list and is
        // not merely being passed over.
        EXPECT_EQ(CoroutineCount(self), 0U) << c.what;
        Bind<SelfFn>("KavelEngine.Coroutine::ReleaseCoroutine")(handle);
    }
}

TEST_F(BehaviourBindings, ReleasingTheHandleOfARunningCoroutineKeepsItRunning)
{
    Obj self = MakeInvoked();
    Obj handle = Bind<Obj(Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine_Auto")(self, CounterOf(self));
    // Kept aside because the release clears the pointer in the handle. It may be read after that
    // only while the coroutine is still running.
    Coroutine* record = RecordOf(handle);
    ASSERT_NE(record, nullptr);
    Bind<SelfFn>("KavelEngine.Coroutine::ReleaseCoroutine")(handle);
    EXPECT_EQ(RecordOf(handle), nullptr);
    EXPECT_FALSE(record->referencedByManaged);
    Frame();
    // One step at the start and one in the frame.
    EXPECT_EQ(CountOf(TakeCalls(), "Invoked.Counter"), 2U);
    EXPECT_EQ(CoroutineCount(self), 1U);
    // The coroutine frees its record when it ends; a second release is harmless.
    Bind<SelfFn>("KavelEngine.MonoBehaviour::StopAllCoroutines")(self);
    // The handle has held null since the first release, so this call has no way to reach the
    // record that the stop freed.
    Bind<SelfFn>("KavelEngine.Coroutine::ReleaseCoroutine")(handle);
    EXPECT_EQ(CoroutineCount(self), 0U);
}

TEST_F(BehaviourBindings, StartingOnAnInactiveGameObjectLogsAndReturnsNull)
{
    GameObject* gameObject = MakeGameObject("Sleeper", false);
    Obj self = WrapperOf(AddBehaviour(*gameObject, ClassOf<Invoked>()));
    scripting_test::LogRecorder log;
    EXPECT_EQ(Bind<Obj(Obj, Obj, Obj)>("KavelEngine.MonoBehaviour::StartCoroutine")(self, Str("Counter"), nullptr),
              nullptr);
    // A start that got through would run the first step at once, so even without a frame a record
    // would show it.
    EXPECT_EQ(CountOf(TakeCalls(), "Invoked.Counter"), 0U);
    ASSERT_EQ(log.Entries().size(), 1U);
    EXPECT_EQ(log.Entries()[0].message,
              "Coroutine 'Counter' couldn't be started because the the game object 'Sleeper' is inactive!");
}

// The value starts out true. b is read only after a was changed, so a value shared between
// behaviours would fail the test.
TEST_F(BehaviourBindings, UseGUILayoutIsKeptPerBehaviour)
{
    Obj a = MakeInvoked("A");
    Obj b = MakeInvoked("B");
    const auto get = Bind<SelfQueryFn>("KavelEngine.MonoBehaviour::get_useGUILayout");
    const auto set = Bind<void(Obj, bool)>("KavelEngine.MonoBehaviour::set_useGUILayout");
    EXPECT_TRUE(get(a));
    set(a, false);
    EXPECT_FALSE(get(a));
    EXPECT_TRUE(get(b));
    set(a, true);
    EXPECT_TRUE(get(a));
}

// ---- Scriptable objects ------------------------------------------------------------

TEST_F(BehaviourBindings, ScriptableObjectsAreCreatedByTypeNameAndConstructor)
{
    // Gives the by-name case a script called Settings to find; for "Nothing" there is none, which
    // leads to the logged message.
    MakeScript(ClassOf<behaviour_test::Settings>());
    const struct
    {
        const char* what;
        std::function<Obj()> create;
        bool created;
        Strings logged;
    } cases[] = {
        {"by type",
         [] {
             return Bind<Obj(Obj)>("KavelEngine.ScriptableObject::CreateInstanceFromType")(
                 TypeOf<behaviour_test::Settings>());
         },
         true,
         {}},
        {"by name",
         [] { return Bind<Obj(Obj)>("KavelEngine.ScriptableObject::CreateInstance")(Str("Settings")); },
         true,
         {}},
        {"by unknown name",
         [] { return Bind<Obj(Obj)>("KavelEngine.ScriptableObject::CreateInstance")(Str("Nothing")); },
         false,
         {"Instance of Nothing couldn't be created because there is no script with that name."}},
        {"by constructor",
         []
         {
             // A bare wrapper without an engine object. The binding called next creates the object
             // and ties it to this wrapper, so the checks below can reach it through the cached
             // pointer.
             Obj wrapper = ScriptingObjectNew(ClassOf<behaviour_test::Settings>());
             Bind<SelfFn>("KavelEngine.ScriptableObject::Internal_CreateScriptableObject")(wrapper);
             return wrapper;
         },
         true,
         {"Game.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new "
          "Settings."}},
    };
    for (const auto& c : cases)
    {
        scripting_test::LogRecorder log;
        Obj created = c.create();
        // Compares the whole list, so a case that expects no text fails on any message. The
        // constructor case both succeeds and logs.
        EXPECT_EQ(log.Messages(), c.logged) << c.what;
        ::Object* object = created != nullptr ? ScriptingObjectGetCachedPtr(created) : nullptr;
        // On the engine side a scriptable object is a MonoBehaviour too, so this class check fits
        // all the ways of creation.
        EXPECT_EQ(object != nullptr && object->IsDerivedFrom(MonoBehaviour::kClassID), c.created) << c.what;
        EXPECT_EQ(CountOf(TakeCalls(), "Settings.Awake"), c.created ? 1U : 0U) << c.what;
    }
}

// ---- Log bindings --------------------------------------------------------------------

class BehaviourBindingLog : public BehaviourBindings
{
protected:
    void SetUp() override
    {
        BehaviourBindings::SetUp();
        // The settings outlive the test, so they are saved before the call below overwrites them.
        // The array is indexed by log type, and its size must match this loop and the one in
        // TearDown.
        for (int i = 0; i < 6; ++i)
            m_SavedTraceTypes[i] = GetStackTraceLogType(i);
        SetAllStackTraceLogTypes(kStackTraceScriptOnly);
        // Needs no lock, because the provider is not installed until the next line.
        g_BehaviourBindingLog.clear();
        SetScriptStackTraceProvider(&BehaviourBindingProvider);
    }
    void TearDown() override
    {
        // Removed before anything else, so that no further message enters the list during the rest
        // of the teardown.
        SetScriptStackTraceProvider(nullptr);
        for (int i = 0; i < 6; ++i)
            SetStackTraceLogType(i, m_SavedTraceTypes[i]);
        BehaviourBindings::TearDown();
    }
    // Hands over the collected messages and leaves the list empty, so each call returns only what
    // was logged since the last one.
    static std::vector<BehaviourBindingLogged> Logged()
    {
        std::lock_guard<std::mutex> lock(g_BehaviourBindingLogMutex);
        return std::exchange(g_BehaviourBindingLog, {});
    }

    StackTraceLogType m_SavedTraceTypes[6] = {};
};

TEST_F(BehaviourBindingLog, ScriptLogEntriesTakeTheModeOfTheirType)
{
    const char* const file = "artifacts/generated/common/runtime/KavelEngineDebugBindings.gen";
    Obj context = MakeInvoked();
    const int32_t id = ScriptingObjectGetCachedPtr(context)->GetInstanceID();
    // The types 7 and -1 get the same mode as type 1, the assert. A null message is logged as an
    // empty one and keeps the mode of its type.
    const struct
    {
        int32_t type;
        const char* message;
        int32_t mode;
    } cases[] = {
        {0, "an error", 0x4100},      {1, "an assert", 0x204000}, {2, "a warning", 0x4200},   {3, "a log", 0x4400},
        {4, "an exception", 0x24000}, {7, "unknown", 0x204000},   {-1, "negative", 0x204000}, {3, nullptr, 0x4400},
    };
    scripting_test::LogRecorder quiet;
    for (const auto& c : cases)
    {
        Bind<void(int32_t, Obj, Obj)>("KavelEngine.DebugLogHandler::Internal_Log")(
            c.type, c.message != nullptr ? Str(c.message) : nullptr, context);
        // A list of one, so the comparison also fails if a call logs twice or not at all.
        const std::vector<BehaviourBindingLogged> expected = {
            {c.message != nullptr ? c.message : "", file, 42, c.mode, id}};
        EXPECT_EQ(Logged(), expected) << c.type;
    }
}

TEST_F(BehaviourBindingLog, TheContextIsAttachedOnlyWhenAliveOnTheMainThread)
{
    const auto log = Bind<void(int32_t, Obj, Obj)>("KavelEngine.DebugLogHandler::Internal_Log");
    Obj alive = MakeInvoked("Alive");
    Obj gone = MakeInvoked("Gone");
    // The wrapper outlives its engine object, so the second call below passes a context that is
    // not null but has nothing left to attach.
    DestroyObjectFromScriptingImmediate(ScriptingObjectGetCachedPtr(gone));
    Obj text = Str("text");
    scripting_test::LogRecorder quiet;
    log(3, text, alive);
    log(3, text, gone);
    log(3, text, nullptr);
    // Uses the same live context as the first call, so a different result can come only from the
    // thread. The join before Logged makes sure that the fourth entry is there and comes last.
    std::thread worker([&] { log(3, text, alive); });
    worker.join();
    Strings ids;
    // Reduced to "1" or "0", since only the presence of an ID matters and not its value.
    for (const auto& entry : Logged())
        ids.push_back(std::to_string(entry.instanceID != 0));
    EXPECT_EQ(ids, (Strings{"1", "0", "0", "0"}));
}

TEST_F(BehaviourBindings, ScriptExceptionsAreLoggedAsExceptions)
{
    Obj exception = reinterpret_cast<Obj>(
        ScriptingExceptionNew(ScriptingGetCorlib(), "System", "InvalidOperationException", "it broke"));
    scripting_test::LogRecorder log;
    // NameFn fits here only by its shape, two objects and no result: the exception goes first and
    // the context second.
    Bind<NameFn>("KavelEngine.DebugLogHandler::Internal_LogException")(exception, MakeInvoked());
    ASSERT_EQ(log.Entries().size(), 1U);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
    // Looks for the text anywhere in the message, which may hold more than the exception's own
    // words.
    EXPECT_NE(log.Entries()[0].message.find("it broke"), std::string::npos);
}

TEST_F(BehaviourBindings, IsDebugBuildFollowsTheBuildSettings)
{
    const auto isDebug = Bind<bool()>("KavelEngine.Debug::get_isDebugBuild");
    // With no build settings in the context the answer is false.
    EXPECT_FALSE(isDebug());
    auto* build = static_cast<BuildSettings*>(::Object::Produce(BuildSettings::kClassID));
    SetManagerInContext(ManagerContext::kBuildSettings, build);
    // Both values are set on the same object, so an answer remembered from the first call would be
    // noticed.
    for (bool debug : {true, false})
    {
        build->isDebugBuild = debug;
        EXPECT_EQ(isDebug(), debug);
    }
}

TEST_F(BehaviourBindings, UnhandledExceptionsEndTheProgramOnlyOnTheMainThread)
{
    const auto handler = Bind<void()>("KavelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler");
    // The handler has to return on this thread. An abort here would end the whole test program,
    // not just the worker.
    std::thread worker(handler);
    worker.join();
    // The runtime's threads make a plain fork unsafe.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child process starts the program anew and runs this test up to the death
    // statement, so the worker above runs there as well. The flag applies to the whole test
    // program, hence the restore afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(handler(), ::testing::KilledBySignal(SIGABRT), "");
    GTEST_FLAG_SET(death_test_style, style);
}
} // namespace
} // namespace bbind_test
