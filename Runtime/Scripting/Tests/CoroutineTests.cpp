/*
 * Runs the coroutine bridge on small scripts whose steps leave marks, and compares those marks
 * with the expected order. A mark carries the name of the pass it was made in, which Frame sets
 * while it advances a manual clock and runs the behaviour and delayed-call passes. The scripts are
 * C++ coroutines returning enumerators; tests start them by method name or from an enumerator, let
 * frames pass, then check marks, log entries and the records left on the behaviour. The engine
 * classes the bridge needs are declared as images at program start, and the fixture switches them
 * in before a test and out afterwards.
 */
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <functional>

namespace coroutine_test
{
using namespace srt;
using Strings = std::vector<std::string>;

// The pass of the frame that runs, added to every mark of a script.
const char*& CoroutineTestPass()
{
    // A function-local static shared by Mark and Frame; "out" stands for code that runs outside
    // Frame, such as a first step run directly by the start call.
    static const char* pass = "out";
    return pass;
}
// Mark(this, "Loop:1") during the update pass is seen by the tests as "Stepper.Loop:1@update"; the
// class name in front is added after this call.
void Mark(srt::Object* self, const std::string& what)
{
    behaviour_test::Record(self, what + "@" + CoroutineTestPass());
}

// ---- Engine classes the bridge looks up by name ----------------------------

struct CoroutineSetupClass : srt::Object
{
    KV_CLASS(CoroutineSetupClass);
    // The result parameter is the address of a bool passed as an integer. MoveNext runs one step
    // and its answer, false once the enumerator has ended, is written through that address.
    static void InvokeMoveNext(srt::Object* enumerator, intptr_t result)
    {
        *reinterpret_cast<bool*>(result) = IEnumerator::MoveNext(enumerator);
    }
};
struct WaitForSecondsClass : srt::Object
{
    KV_CLASS(WaitForSecondsClass);
    // How long to wait, in seconds of the time that Frame advances by 0.25 per call.
    float m_Seconds;
};
struct WaitForFixedUpdateClass : srt::Object
{
    // Has no data: yielding an instance of this class is the whole request.
    KV_CLASS(WaitForFixedUpdateClass);
};
struct WaitForEndOfFrameClass : srt::Object
{
    KV_CLASS(WaitForEndOfFrameClass);
};
struct CoroutineHandleClass : srt::Object
{
    KV_CLASS(CoroutineHandleClass);
    // Address of the Coroutine record, read back by RecordOf. It becomes zero when
    // FreeCoroutinesHeldByManaged frees the record.
    intptr_t m_Ptr;
};
struct AsyncOperationClass : srt::Object
{
    KV_CLASS(AsyncOperationClass);
    // Address of the native AsyncOperation. ManagedOperation stores it without taking a reference.
    intptr_t m_Ptr;
};

// ---- Scripts -----------------------------------------------------------------

struct Stepper;
// What Yielder yields once.
srt::Object* (*g_CoroutineTestYield)(Stepper* self) = nullptr;

// Each method shows one way a coroutine can run: yielding a chosen value, ending at once, looping
// without end or raising. They are registered by name below, so tests can start them from a
// string.
struct Stepper : scripting_test::MonoBehaviourClass
{
    KV_CLASS(Stepper);
    Enumerator Yielder();
    Enumerator Twice();
    Enumerator Immediate();
    Enumerator Loop(int32_t id);
    Enumerator Throws(int32_t step);
    Enumerator WaitFor(srt::Object* value);
};
Enumerator Stepper::Yielder()
{
    Mark(this, "before");
    // The function pointer is called inside the first step, so a test has to set it before
    // starting Yielder.
    co_yield g_CoroutineTestYield(this);
    Mark(this, "after");
}
Enumerator Stepper::Twice()
{
    Mark(this, "Twice:1");
    co_yield nullptr;
    Mark(this, "Twice:2");
}
Enumerator Stepper::Immediate()
{
    Mark(this, "Immediate");
    // Without co_return the body would hold no coroutine keyword and would not compile into an
    // enumerator; with it the first step is also the last.
    co_return;
}
Enumerator Stepper::Loop(int32_t id)
{
    // Never ends by itself, so its coroutine stays listed until it is stopped or its behaviour
    // goes away.
    for (;;)
    {
        Mark(this, "Loop:" + std::to_string(id));
        co_yield nullptr;
    }
}
Enumerator Stepper::Throws(int32_t step)
{
    Mark(this, "Throws:" + std::to_string(step));
    // Step 0 raises before anything is yielded, so the start call itself meets the exception.
    // Another value gets past one yield and raises in the second step, inside a frame.
    if (step == 0)
        RaiseInvalidOperation("coroutine failed");
    co_yield nullptr;
    Mark(this, "Throws:again");
    RaiseInvalidOperation("coroutine failed");
}
Enumerator Stepper::WaitFor(srt::Object* value)
{
    Mark(this, "WaitFor:1");
    // The caller picks the value, so the same method can wait for a coroutine handle, an
    // enumerator or an operation.
    co_yield value;
    Mark(this, "WaitFor:2");
}

struct StartingStepper : scripting_test::MonoBehaviourClass
{
    KV_CLASS(StartingStepper);
    // Returning an enumerator is what makes this Start a coroutine rather than a plain call.
    Enumerator Start();
};
Enumerator StartingStepper::Start()
{
    Mark(this, "Start:1");
    co_yield nullptr;
    Mark(this, "Start:2");
}

void CoroutineSetupClass::RegisterClass(ClassBuilder<CoroutineSetupClass>& c)
{
    c.method<&CoroutineSetupClass::InvokeMoveNext>("InvokeMoveNext", Public | MethodStatic);
}
void WaitForSecondsClass::RegisterClass(ClassBuilder<WaitForSecondsClass>& c)
{
    c.field<&WaitForSecondsClass::m_Seconds>("m_Seconds");
}
// The class and the next one have no members to register, but the functions must exist for the
// types to be added to an image.
void WaitForFixedUpdateClass::RegisterClass(ClassBuilder<WaitForFixedUpdateClass>&) {}
void WaitForEndOfFrameClass::RegisterClass(ClassBuilder<WaitForEndOfFrameClass>&) {}
void CoroutineHandleClass::RegisterClass(ClassBuilder<CoroutineHandleClass>& c)
{
    c.field<&CoroutineHandleClass::m_Ptr>("m_Ptr");
}
void AsyncOperationClass::RegisterClass(ClassBuilder<AsyncOperationClass>& c)
{
    c.field<&AsyncOperationClass::m_Ptr>("m_Ptr");
}
void Stepper::RegisterClass(ClassBuilder<Stepper>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&Stepper::Yielder>("Yielder");
    c.method<&Stepper::Twice>("Twice");
    c.method<&Stepper::Immediate>("Immediate");
    c.method<&Stepper::Loop>("Loop");
    c.method<&Stepper::Throws>("Throws");
    c.method<&Stepper::WaitFor>("WaitFor");
}
void StartingStepper::RegisterClass(ClassBuilder<StartingStepper>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&StartingStepper::Start>("Start");
}

namespace
{
void RegisterCoroutineEngineImage(ImageBuilder& image)
{
    // The names given here are what a lookup uses, and they differ from the C++ ones:
    // CoroutineSetupClass is found as KavelEngine.SetupCoroutine.
    image.add<CoroutineSetupClass>("KavelEngine", "SetupCoroutine");
    image.add<WaitForSecondsClass>("KavelEngine", "WaitForSeconds");
    image.add<WaitForFixedUpdateClass>("KavelEngine", "WaitForFixedUpdate");
    image.add<WaitForEndOfFrameClass>("KavelEngine", "WaitForEndOfFrame");
    image.add<CoroutineHandleClass>("KavelEngine", "Coroutine");
    image.add<AsyncOperationClass>("KavelEngine", "AsyncOperation");
}
void RegisterCoroutineGameImage(ImageBuilder& image)
{
    image.add<Stepper>("", "Stepper");
    image.add<StartingStepper>("", "StartingStepper");
}
const ImageRegistration kCoroutineEngineImage[] = {&RegisterCoroutineEngineImage};
const ImageRegistration kCoroutineGameImage[] = {&RegisterCoroutineGameImage};
// Declared at program start, before any test starts the runtime.
const bool g_CoroutineTestImagesAtStart = (DeclareImage("KavelEngineCoroutines.dll", kCoroutineEngineImage, 1),
                                           DeclareImage("Coroutines.dll", kCoroutineGameImage, 1), true);

// The order matters: KavelEngineCoroutines.dll stands before KavelEngineBehaviours.dll, so its
// SetupCoroutine is the one found first.
const std::vector<std::string> kCoroutineTestAssemblies = {"KavelEngine.dll", "KavelEngineCoroutines.dll",
                                                           "KavelEngineBehaviours.dll", "Behaviours.dll",
                                                           "Coroutines.dll"};
// The same list without the two coroutine images, which TearDown puts back for the other behaviour
// tests.
const std::vector<std::string> kCoroutineBaseAssemblies = {"KavelEngine.dll", "KavelEngineBehaviours.dll",
                                                           "Behaviours.dll"};

// An operation the test finishes by hand.
class CoroutineTestOperation : public AsyncOperation
{
public:
    // Setting done does not resume anybody by itself; a test also has to call InvokeCoroutine to
    // deliver the completion.
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

ScriptingObjectPtr AsScripting(srt::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}

// The engine classes of the coroutine bridge come from this file's image
// (found before the behaviour tests' own SetupCoroutine); the behaviour
// tests' table is back in place afterwards. Frames advance a hand-driven
// clock by 0.25 s and run the delayed-call passes as the player loop does.
class Coroutines : public behaviour_test::ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // The base SetUp can skip or fail and still return here, so its outcome is tested before
        // its members are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (ClassOf<Stepper>() == nullptr)
            GTEST_SKIP() << "the runtime started without the coroutine test images";
        // Exceptions are logged through the stack-trace utility other tests switch.
        scripting_test::Behaviour_() = {};
        CoroutineTestPass() = "out";
        // The clock gets its value before TimeManager is told to read it, and the resets and
        // Update come after that, so the test's first Frame starts from a known time of 10.0.
        scripting_test::ManualClock() = 10.0;
        TimeManager::SetRealtimeFunction(&scripting_test::ManualClockNow);
        m_Time->ResetToDefaults();
        m_Time->ResetTime();
        m_Time->Update();
        // Switched last, once the clock and the logging settings are in their known state.
        scripting_test::SwitchAssemblies(*m_Manager, kCoroutineTestAssemblies);
    }
    void TearDown() override
    {
        // SetUp may have stopped early, so the manager and the class are tested before the
        // assemblies are switched back.
        if (m_Manager != nullptr && ClassOf<Stepper>() != nullptr)
            scripting_test::SwitchAssemblies(*m_Manager, kCoroutineBaseAssemblies);
        ScriptBehaviourTest::TearDown();
        // The clock function and the yield pointer are process-wide and would outlive the fixture,
        // so both are cleared for the tests that follow.
        TimeManager::SetRealtimeFunction(nullptr);
        g_CoroutineTestYield = nullptr;
    }

    void Frame()
    {
        // The divider shows in the expected lists where each frame begins; marks in front of the
        // first one come from the start call.
        behaviour_test::Calls().push_back("--");
        // The clock moves before TimeManager reads it. 0.25 is exact in binary, so 10.0, 10.25 and
        // 10.5 carry no rounding and a 0.5 s wait is over in exactly the second frame.
        scripting_test::ManualClock() += 0.25;
        m_Time->Update();
        // The pass name is set ahead of the work it labels, because Mark reads it while the step
        // runs.
        CoroutineTestPass() = "input";
        // The argument selects which delayed calls run: 4 here, 1 in a fixed step, 2 after both
        // update and late update, 32 at the end of the frame.
        m_Calls->Update(4);
        CoroutineTestPass() = "fixed";
        // A frame may hold no fixed step or several. Each one updates the fixed behaviours first
        // and then the calls that wait for a fixed step.
        while (m_Time->StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            m_Calls->Update(1);
        }
        CoroutineTestPass() = "update";
        // Behaviours update before the delayed calls, which is why a coroutine that yielded null
        // resumes after Update.
        GetBehaviourManager().Update();
        m_Calls->Update(2);
        CoroutineTestPass() = "late";
        GetLateBehaviourManager().Update();
        m_Calls->Update(2);
        CoroutineTestPass() = "end";
        m_Calls->Update(32);
        // Reset so that steps run between frames, for example by InvokeCoroutine, are marked
        // "@out".
        CoroutineTestPass() = "out";
    }

    MonoBehaviour* MakeStepper(const char* name = "Player", bool active = true)
    {
        GameObject* gameObject = MakeGameObject(name, active);
        return AddBehaviour(*gameObject, ClassOf<Stepper>());
    }
    // The enumerator a script method returns for the argument.
    static ScriptingObjectPtr EnumeratorOf(MonoBehaviour& behaviour, const char* method,
                                           const std::function<void(ScriptingInvocation&)>& arguments = nullptr)
    {
        ScriptingInvocation invocation(behaviour.GetInstance(), behaviour.FindMethod(method));
        // An empty function means a method without parameters. Arguments have to be added before
        // Invoke, in the order of the method's parameters.
        if (arguments)
            arguments(invocation);
        return invocation.Invoke();
    }
    static ScriptingObjectPtr LoopOf(MonoBehaviour& behaviour, int32_t id)
    {
        return EnumeratorOf(behaviour, "Loop", [id](ScriptingInvocation& i) { i.AddInt(id); });
    }
    static Coroutine* StartWaitFor(MonoBehaviour& behaviour, ScriptingObjectPtr value)
    {
        // The null last argument means no method is given with the enumerator. Unlike the
        // handle-making start functions, this returns the record itself.
        return CreateCoroutine(
            behaviour, EnumeratorOf(behaviour, "WaitFor", [value](ScriptingInvocation& i) { i.AddObject(value); }),
            nullptr);
    }
    static Coroutine* RecordOf(ScriptingObjectPtr handle)
    {
        // Valid only while the record lives, so tests read the record before they release it for
        // the last time.
        return reinterpret_cast<Coroutine*>(reinterpret_cast<CoroutineHandleClass*>(handle)->m_Ptr);
    }
    static ScriptingObjectPtr ManagedOperation(AsyncOperation* operation)
    {
        auto* object = static_cast<AsyncOperationClass*>(ObjectNew(ClassOf<AsyncOperationClass>()));
        object->m_Ptr = reinterpret_cast<intptr_t>(operation);
        return AsScripting(object);
    }
    static size_t CoroutineCount(MonoBehaviour& behaviour)
    {
        size_t count = 0;
        CoroutineList& list = behaviour.GetCoroutines();
        // Walks from the back of the list towards newer records; ended and stopped coroutines are
        // expected to have left it.
        for (Coroutine* c = list.Back(); c != nullptr; c = list.Newer(*c))
            ++count;
        return count;
    }
    static Strings Take() { return TakeCalls(); }
};

TEST_F(Coroutines, TheFirstStepRunsAtOnceAndEachYieldedKindResumesInItsPass)
{
    struct Case
    {
        const char* name;
        srt::Object* (*yield)(Stepper* self);
        Strings expected;
    };
    // The lists trace two frames. Null gives "before@out" from the start call, then "after" in the
    // first frame's update and nothing in the second. A yielded enumerator runs its own first step
    // within the start call, and when its last step ends in the update pass the outer one goes on
    // in that same pass.
    const Case cases[] = {
        {"null: the next frame, after Update",
         [](Stepper*) -> srt::Object* { return nullptr; },
         {"Stepper.before@out", "--", "Stepper.after@update", "--"}},
        {"any other value: the next frame",
         [](Stepper* self) -> srt::Object* { return self; },
         {"Stepper.before@out", "--", "Stepper.after@update", "--"}},
        {"WaitForSeconds 0.5: after two frames of 0.25 s",
         [](Stepper*) -> srt::Object*
         {
             // Frame one brings the waited time to 0.25 s, too short for 0.5; frame two reaches
             // it, so "after" follows the second divider.
             auto* wait = static_cast<WaitForSecondsClass*>(ObjectNew(ClassOf<WaitForSecondsClass>()));
             wait->m_Seconds = 0.5f;
             return wait;
         },
         {"Stepper.before@out", "--", "--", "Stepper.after@update"}},
        {"WaitForFixedUpdate: the next fixed step",
         [](Stepper*) { return ObjectNew(ClassOf<WaitForFixedUpdateClass>()); },
         {"Stepper.before@out", "--", "Stepper.after@fixed", "--"}},
        {"WaitForEndOfFrame: the end of the frame",
         [](Stepper*) { return ObjectNew(ClassOf<WaitForEndOfFrameClass>()); },
         {"Stepper.before@out", "--", "Stepper.after@end", "--"}},
        {"an enumerator: runs at once, and its last step resumes the outer one",
         [](Stepper* self) -> srt::Object* { return self->Twice().object(); },
         {"Stepper.before@out", "Stepper.Twice:1@out", "--", "Stepper.Twice:2@update", "Stepper.after@update", "--"}},
        {"an enumerator that ends at once: the next frame",
         [](Stepper* self) -> srt::Object* { return self->Immediate().object(); },
         {"Stepper.before@out", "Stepper.Immediate@out", "--", "Stepper.after@update", "--"}},
    };
    for (const Case& c : cases)
    {
        // Has to precede the start, since Yielder calls the pointer in its first step.
        g_CoroutineTestYield = c.yield;
        MonoBehaviour* behaviour = MakeStepper(c.name);
        // Drops whatever creating the behaviour recorded, so the comparison begins at the start
        // call.
        Take();
        EXPECT_NE(StartCoroutineByName(*behaviour, "Yielder", nullptr), nullptr) << c.name;
        Frame();
        Frame();
        EXPECT_EQ(Take(), c.expected) << c.name;
        EXPECT_EQ(CoroutineCount(*behaviour), 0u) << c.name;
        // Removed so that this behaviour takes no part in the next case's frames.
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, ALoopYieldingNullStepsOncePerFrame)
{
    MonoBehaviour* behaviour = MakeStepper();
    Take();
    CreateCoroutine(*behaviour, LoopOf(*behaviour, 1), nullptr);
    Frame();
    Frame();
    // Three marks for two frames: one from the start call and one for each frame. The late pass
    // runs the same group of delayed calls as update, yet gives no second step.
    EXPECT_EQ(Take(), (Strings{"Stepper.Loop:1@out", "--", "Stepper.Loop:1@update", "--", "Stepper.Loop:1@update"}));
}

TEST_F(Coroutines, AStartThatIsACoroutineRunsFromTheDelayedStart)
{
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<StartingStepper>());
    Frame();
    Frame();
    Frame();
    // Nothing is marked when the component is added; Start first runs in the input pass of frame
    // one. Its yield is not resumed by the update pass of that same frame but by the one in frame
    // two.
    EXPECT_EQ(Take(), (Strings{"--", "StartingStepper.Start:1@input", "--", "StartingStepper.Start:2@update", "--"}));
}

TEST_F(Coroutines, YieldingACoroutineHandleWaitsForItsEnd)
{
    scripting_test::LogRecorder log;
    struct Case
    {
        const char* name;
        // Runs a frame before the waiter starts, so the handle it yields belongs to a coroutine
        // that has already ended.
        bool endFirst;
        int32_t waiters;
        Strings expected;
        size_t waitingMessages;
    };
    // While Twice runs, WaitFor resumes in the very pass that ends it. If Twice has ended, both
    // WaitFor steps run inside the start call, hence "@out" twice. With two waiters both make
    // their first mark, but only one reaches WaitFor:2, and the refusal is logged once.
    const Case cases[] = {
        {"running: resumes when it ends",
         false,
         1,
         {"Stepper.Twice:1@out", "Stepper.WaitFor:1@out", "--", "Stepper.Twice:2@update", "Stepper.WaitFor:2@update",
          "--"},
         0},
        {"ended: continues at once",
         true,
         1,
         {"Stepper.Twice:1@out", "--", "Stepper.Twice:2@update", "Stepper.WaitFor:1@out", "Stepper.WaitFor:2@out", "--",
          "--"},
         0},
        {"a second waiter is refused and ends",
         false,
         2,
         {"Stepper.Twice:1@out", "Stepper.WaitFor:1@out", "Stepper.WaitFor:1@out", "--", "Stepper.Twice:2@update",
          "Stepper.WaitFor:2@update", "--"},
         1},
    };
    const std::string waitingText =
        "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another "
        "coroutine!";
    for (const Case& c : cases)
    {
        // The recorder spans the whole test, so entries of the previous case must not be counted
        // again.
        log.entries.clear();
        MonoBehaviour* behaviour = MakeStepper(c.name);
        Take();
        // The handle is also what keeps the record readable after Twice ends; the check of done
        // further down relies on it.
        ScriptingObjectPtr handle = StartCoroutineFromEnumerator(*behaviour, EnumeratorOf(*behaviour, "Twice"));
        ASSERT_NE(handle, nullptr) << c.name;
        if (c.endFirst)
            Frame();
        for (int32_t i = 0; i < c.waiters; ++i)
            StartWaitFor(*behaviour, handle);
        Frame();
        Frame();
        EXPECT_EQ(Take(), c.expected) << c.name;
        const auto entries = log.Entries();
        // Counted by both text and type, so unrelated entries in the log do not disturb the
        // result.
        EXPECT_EQ(static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                    [&](const scripting_test::LogRecorder::Entry& e)
                                                    { return e.message == waitingText && e.type == kLogTypeLog; })),
                  c.waitingMessages)
            << c.name;
        EXPECT_TRUE(RecordOf(handle)->done) << c.name;
        EXPECT_EQ(CoroutineCount(*behaviour), 0u) << c.name;
        // Gives up the handle's hold on an ended record, which frees it; the address still in the
        // handle must not be used after this.
        ReleaseCoroutineFromManaged(RecordOf(handle));
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, AnExceptionEndsTheCoroutineAndIsLoggedOnce)
{
    struct Case
    {
        const char* name;
        int32_t step;
        Strings expected;
    };
    const Case cases[] = {
        {"in the first step", 0, {"Stepper.Throws:0@out", "--", "--"}},
        {"in a later step", 1, {"Stepper.Throws:1@out", "--", "Stepper.Throws:again@update", "--"}},
    };
    for (const Case& c : cases)
    {
        scripting_test::LogRecorder log;
        MonoBehaviour* behaviour = MakeStepper(c.name);
        Take();
        const int32_t step = c.step;
        Coroutine* coroutine = CreateCoroutine(
            *behaviour, EnumeratorOf(*behaviour, "Throws", [step](ScriptingInvocation& i) { i.AddInt(step); }),
            nullptr);
        // A coroutine that fails in its first step has no record to return. The pointer is
        // compared before the frames run and not used after them, as no handle keeps the record
        // alive.
        EXPECT_EQ(coroutine == nullptr, c.step == 0) << c.name;
        Frame();
        Frame();
        EXPECT_EQ(Take(), c.expected) << c.name;
        const auto entries = log.Entries();
        // Counted over the start call and two frames, so a failed coroutine that was resumed and
        // logged again would show up as a second entry.
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [](const scripting_test::LogRecorder::Entry& e)
                                { return e.type == kLogTypeException; }),
                  1)
            << c.name;
        EXPECT_EQ(CoroutineCount(*behaviour), 0u) << c.name;
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, StopsEndTheChosenCoroutines)
{
    // 1 and 3 start by name, 2 from an enumerator of the same method.
    struct Started
    {
        // The record of loop 1, for the stop that takes a record rather than a name or an
        // enumerator.
        Coroutine* byName1;
        ScriptingObjectPtr enumerator2;
    };
    struct Case
    {
        const char* name;
        void (*stop)(MonoBehaviour& behaviour, const Started& started);
        Strings survivors;
    };
    // The survivors are the loops that still step in the next frame. Stopping "Loop" by name ends
    // 1 and 3 and leaves 2, though it runs the same method. "Twice" is a real method but none of
    // its coroutines is running, so that stop changes nothing.
    const Case cases[] = {
        {"by name: not those started from an enumerator",
         [](MonoBehaviour& b, const Started&) { StopCoroutineByName(b, "Loop"); },
         {"Stepper.Loop:2@update"}},
        {"by enumerator",
         [](MonoBehaviour& b, const Started& s) { StopCoroutineByEnumerator(b, s.enumerator2); },
         {"Stepper.Loop:1@update", "Stepper.Loop:3@update"}},
        {"by record",
         [](MonoBehaviour& b, const Started& s) { StopCoroutineRecord(b, s.byName1); },
         {"Stepper.Loop:2@update", "Stepper.Loop:3@update"}},
        {"all", [](MonoBehaviour& b, const Started&) { StopAllCoroutines(b); }, {}},
        {"nothing for an unknown name",
         [](MonoBehaviour& b, const Started&) { StopCoroutineByName(b, "Twice"); },
         {"Stepper.Loop:1@update", "Stepper.Loop:2@update", "Stepper.Loop:3@update"}},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = MakeStepper(c.name);
        Started started{};
        int32_t one = 1;
        int32_t three = 3;
        // A start by name takes its argument as an object, so the integer is boxed; LoopOf adds it
        // to the invocation as a plain int instead.
        started.byName1 = StartCoroutineByName(*behaviour, "Loop", AsScripting(Box(one)));
        started.enumerator2 = LoopOf(*behaviour, 2);
        CreateCoroutine(*behaviour, started.enumerator2, nullptr);
        StartCoroutineByName(*behaviour, "Loop", AsScripting(Box(three)));
        ASSERT_NE(started.byName1, nullptr) << c.name;
        // Discards the first-step marks of the three loops, leaving only what happens from the
        // stop onwards.
        Take();
        c.stop(*behaviour, started);
        Frame();
        Strings expected{"--"};
        expected.insert(expected.end(), c.survivors.begin(), c.survivors.end());
        EXPECT_EQ(Take(), expected) << c.name;
        // A stopped loop must leave the list, not merely stay silent for one frame.
        EXPECT_EQ(CoroutineCount(*behaviour), c.survivors.size()) << c.name;
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, StoppingOneSideOfAWaitReleasesTheOther)
{
    struct Case
    {
        const char* name;
        bool stopWaitedFor;
        Strings expected;
    };
    // Each list begins after both first steps. Stopping Twice ends WaitFor too, so the frame is
    // empty; stopping WaitFor leaves Twice to make its second mark.
    const Case cases[] = {
        {"the waited-for one: the waiter ends without another step", true, {"--"}},
        {"the waiter: the other one runs on alone", false, {"--", "Stepper.Twice:2@update"}},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = MakeStepper(c.name);
        // Wraps the record in a handle explicitly; WaitFor needs the handle as the value it
        // yields.
        ScriptingObjectPtr handle =
            CreateManagedCoroutine(CreateCoroutine(*behaviour, EnumeratorOf(*behaviour, "Twice"), nullptr));
        Coroutine* waiter = StartWaitFor(*behaviour, handle);
        ASSERT_NE(waiter, nullptr) << c.name;
        // Copied while the waiter is certainly alive, because the second case stops it through its
        // enumerator.
        const ScriptingObjectPtr waiterEnumerator = waiter->enumerator;
        Take();
        if (c.stopWaitedFor)
            StopCoroutineRecord(*behaviour, RecordOf(handle));
        else
            StopCoroutineByEnumerator(*behaviour, waiterEnumerator);
        Frame();
        EXPECT_EQ(Take(), c.expected) << c.name;
        EXPECT_EQ(CoroutineCount(*behaviour), 0u) << c.name;
        // Even when the coroutine was stopped rather than finished, its handle still holds the
        // record, so the test releases it.
        ReleaseCoroutineFromManaged(RecordOf(handle));
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, DeactivatingTheGameObjectStopsThemForGood)
{
    MonoBehaviour* behaviour = MakeStepper();
    CreateCoroutine(*behaviour, LoopOf(*behaviour, 1), nullptr);
    // Adds a coroutine that waits for an inner one, so deactivation has to end a linked pair as
    // well as the plain loop.
    StartWaitFor(*behaviour, EnumeratorOf(*behaviour, "Twice"));
    Take();
    behaviour->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    // Checked before a frame runs: the list is emptied by Deactivate itself.
    EXPECT_EQ(CoroutineCount(*behaviour), 0u);
    Frame();
    behaviour->GetGameObjectPtr()->Activate();
    Frame();
    // Two frames without marks, the second after reactivation: being active again does not bring
    // the coroutines back.
    EXPECT_EQ(Take(), (Strings{"--", "--"}));
}

TEST_F(Coroutines, ADestroyedBehaviourLeavesNoCoroutinePointingAtIt)
{
    // Coroutines of an inactive game object are not stopped by deactivation
    // when it is destroyed; its waiter must not be resumed afterwards.
    MonoBehaviour* other = MakeStepper("Other");
    ScriptingObjectPtr handle = StartCoroutineFromEnumerator(*other, EnumeratorOf(*other, "Twice"));
    MonoBehaviour* sleeper = MakeStepper("Sleeper");
    // Deactivated before its coroutines are created, so deactivation has nothing to stop.
    // CreateCoroutine is used below because StartCoroutineFromEnumerator refuses an inactive game
    // object.
    sleeper->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    StartWaitFor(*sleeper, handle);
    CreateCoroutine(*sleeper, LoopOf(*sleeper, 1), nullptr);
    Take();
    // The waiter is still tied to the record of Twice on the other behaviour; this has to cut that
    // tie.
    DestroyObjectImmediate(sleeper->GetGameObjectPtr());
    Frame();
    Frame();
    // Twice finishes normally on its own behaviour, and neither WaitFor:2 nor another loop step
    // follows from the destroyed one.
    EXPECT_EQ(Take(), (Strings{"--", "Stepper.Twice:2@update", "--"}));
    ReleaseCoroutineFromManaged(RecordOf(handle));
}

TEST_F(Coroutines, TheManagedHandleKeepsTheRecordUntilBothAreDone)
{
    struct Case
    {
        const char* name;
        bool releaseFirst;
    };
    const Case cases[] = {{"released while it runs: it runs on and frees itself", true},
                          {"released after the end: the release frees it", false}};
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = MakeStepper(c.name);
        Take();
        ScriptingObjectPtr handle = StartCoroutineFromEnumerator(*behaviour, EnumeratorOf(*behaviour, "Twice"));
        Coroutine* record = RecordOf(handle);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_TRUE(record->referencedByManaged) << c.name;
        if (c.releaseFirst)
        {
            // From here the running coroutine alone holds the record and frees it at its end, so
            // this branch does not read the record after the frame.
            ReleaseCoroutineFromManaged(record);
            Frame();
        }
        else
        {
            Frame();
            EXPECT_TRUE(record->done) << c.name;
            // The coroutine's own hold is gone at its end; the record is still there to read
            // because referencedByManaged keeps it.
            EXPECT_EQ(record->refCount, 0) << c.name;
            ReleaseCoroutineFromManaged(record);
        }
        // The same marks in both cases: releasing the handle does not stop the coroutine.
        EXPECT_EQ(Take(), (Strings{"Stepper.Twice:1@out", "--", "Stepper.Twice:2@update"})) << c.name;
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

// At shutdown an ended record that only its handle holds is freed and the
// handle forgets it (its finalizer would never run before the exit); one
// still running is left to its behaviour until that stops it.
TEST_F(Coroutines, ShutdownFreesEndedRecordsThatOnlyHandlesHold)
{
    MonoBehaviour* behaviour = MakeStepper();
    Take();
    ScriptingObjectPtr ended = StartCoroutineFromEnumerator(*behaviour, EnumeratorOf(*behaviour, "Twice"));
    ScriptingObjectPtr second = StartCoroutineFromEnumerator(*behaviour, EnumeratorOf(*behaviour, "Twice"));
    Frame();
    ASSERT_NE(RecordOf(ended), nullptr);
    ASSERT_TRUE(RecordOf(ended)->done);
    // Started after the frame, so it is waiting at its yield while the first two have ended.
    ScriptingObjectPtr fresh = StartCoroutineFromEnumerator(*behaviour, EnumeratorOf(*behaviour, "Twice"));
    Coroutine* live = RecordOf(fresh);
    FreeCoroutinesHeldByManaged();
    EXPECT_EQ(RecordOf(ended), nullptr);
    EXPECT_EQ(RecordOf(second), nullptr);
    // The running record is kept and its handle still points at it, whereas both ended handles now
    // hold null.
    EXPECT_EQ(RecordOf(fresh), live);
    // Destroying the behaviour ends the last coroutine, so the next call finds its record held by
    // the handle alone and frees it too.
    DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    FreeCoroutinesHeldByManaged();
    EXPECT_EQ(RecordOf(fresh), nullptr);
}

TEST_F(Coroutines, ACoroutineThatEndsInItsFirstStepHasNoHandle)
{
    MonoBehaviour* behaviour = MakeStepper();
    // Immediate is over before the start call returns, so no record is left to wrap.
    // CreateManagedCoroutine passes such a null on as a null handle, as the next line checks.
    EXPECT_EQ(StartCoroutineFromEnumerator(*behaviour, EnumeratorOf(*behaviour, "Immediate")), nullptr);
    EXPECT_EQ(CreateManagedCoroutine(nullptr), nullptr);
    EXPECT_EQ(CoroutineCount(*behaviour), 0u);
}

TEST_F(Coroutines, FailuresAreReportedWithTheirTexts)
{
    struct Case
    {
        const char* name;
        bool active;
        void (*act)(MonoBehaviour& behaviour);
        std::string message;
        LogType type;
    };
    // An unknown method, an inactive game object and a resume for the wrong object are logged as
    // errors; a value that is no enumerator, or null, is logged as a plain message. The method
    // name appears only where one was given.
    const Case cases[] = {
        {"start by name: no such method", true, [](MonoBehaviour& b) { StartCoroutineByName(b, "Missing", nullptr); },
         "Coroutine 'Missing' couldn't be started!", kLogTypeError},
        {"start by name: inactive", false, [](MonoBehaviour& b) { StartCoroutineByName(b, "Twice", nullptr); },
         "Coroutine 'Twice' couldn't be started because the the game object 'Sleeper' is inactive!", kLogTypeError},
        {"start from an enumerator: inactive", false,
         [](MonoBehaviour& b) { StartCoroutineFromEnumerator(b, EnumeratorOf(b, "Twice")); },
         "Coroutine couldn't be started because the the game object 'Sleeper' is inactive!", kLogTypeError},
        {"not an enumerator, with its method", true,
         [](MonoBehaviour& b) { CreateCoroutine(b, b.GetInstance(), b.FindMethod("Twice")); },
         "Coroutine 'Twice' couldn't be started!", kLogTypeLog},
        {"not an enumerator", true, [](MonoBehaviour& b) { CreateCoroutine(b, b.GetInstance(), nullptr); },
         "Coroutine couldn't be started!", kLogTypeLog},
        {"no enumerator at all", true, [](MonoBehaviour& b) { StartCoroutineFromEnumerator(b, nullptr); },
         "Coroutine couldn't be started!", kLogTypeLog},
        {"resumed for another object", true,
         [](MonoBehaviour& b)
         {
             Coroutine* loop = CreateCoroutine(b, LoopOf(b, 1), nullptr);
             // The loop belongs to the behaviour, but the game object is passed as its owner. The
             // mismatch is refused with the result 1 instead of running a step.
             EXPECT_EQ(ContinueCoroutine(b.GetGameObjectPtr(), loop), 1);
         },
         "Coroutine continue failure", kLogTypeError},
    };
    for (const Case& c : cases)
    {
        // The object's name matters for the inactive cases, whose expected text contains
        // "Sleeper".
        MonoBehaviour* behaviour = MakeStepper(c.active ? "Player" : "Sleeper", c.active);
        Take();
        // Created after the behaviour, so only entries caused by the action are recorded.
        scripting_test::LogRecorder log;
        c.act(*behaviour);
        const auto entries = log.Entries();
        // Fatal, because the next lines read entries[0].
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].message, c.message) << c.name;
        EXPECT_EQ(entries[0].type, c.type) << c.name;
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, AnEndedRecordStillInAListIsReportedWhenItsHandleGoes)
{
    scripting_test::LogRecorder log;
    CoroutineList list;
    Coroutine* record = KavelNew<Coroutine>(kMemNewDelete);
    // Builds the state by hand: no holder but the handle, as after an end, while the record is
    // still linked into a list.
    record->refCount = 0;
    record->referencedByManaged = true;
    list.PushFront(*record);
    ReleaseCoroutineFromManaged(record);
    // The release has to unlink the record as well as report it, or the list would keep pointing
    // at freed memory.
    EXPECT_TRUE(list.IsEmpty());
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "coroutine->IsInList()");
    EXPECT_EQ(entries[0].type, kLogTypeError);
}

TEST_F(Coroutines, AYieldedOperationResumesItsCoroutineWhenDone)
{
    struct Case
    {
        const char* name;
        bool doneWhenYielded;
        Strings expected;
    };
    // A pending operation gets no step from the frame; InvokeCoroutine resumes WaitFor afterwards,
    // outside Frame, hence "@out". One that is already done is treated like an ordinary value and
    // resumes in the next update pass.
    const Case cases[] = {
        {"pending: resumed by its completion", false, {"Stepper.WaitFor:1@out", "--", "Stepper.WaitFor:2@out"}},
        {"already done: the next frame", true, {"Stepper.WaitFor:1@out", "--", "Stepper.WaitFor:2@update"}},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = MakeStepper(c.name);
        auto* operation = new CoroutineTestOperation();
        operation->done = c.doneWhenYielded;
        Take();
        StartWaitFor(*behaviour, ManagedOperation(operation));
        // The test's own reference counts as 1. A coroutine that waits for the operation adds a
        // second; for a finished operation it takes none.
        EXPECT_EQ(operation->GetRefCount(), c.doneWhenYielded ? 1 : 2) << c.name;
        Frame();
        operation->done = true;
        // In the case that was already done the coroutine has ended by now, so this call must add
        // no mark.
        operation->InvokeCoroutine();
        EXPECT_EQ(Take(), c.expected) << c.name;
        EXPECT_EQ(operation->GetRefCount(), 1) << c.name;
        EXPECT_EQ(CoroutineCount(*behaviour), 0u) << c.name;
        // Gives up the test's reference, the last one left.
        operation->Release();
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}

TEST_F(Coroutines, AnOperationIsYieldedByOneCoroutineOnly)
{
    scripting_test::LogRecorder log;
    MonoBehaviour* behaviour = MakeStepper();
    auto* operation = new CoroutineTestOperation();
    ScriptingObjectPtr managed = ManagedOperation(operation);
    Take();
    StartWaitFor(*behaviour, managed);
    // The second yield is refused with an error, but its coroutine does not end: it goes on in the
    // next frame as if it had yielded a plain value.
    StartWaitFor(*behaviour, managed);
    Frame();
    operation->done = true;
    operation->InvokeCoroutine();
    // The refused coroutine finishes first, in the update pass; the accepted one waits for
    // InvokeCoroutine, which runs outside the frame.
    EXPECT_EQ(Take(), (Strings{"Stepper.WaitFor:1@out", "Stepper.WaitFor:1@out", "--", "Stepper.WaitFor:2@update",
                               "Stepper.WaitFor:2@out"}));
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once.");
    EXPECT_EQ(entries[0].type, kLogTypeError);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(Coroutines, AStoppedCoroutineIsNotResumedByItsOperation)
{
    struct Case
    {
        const char* name;
        // Stops in the step the operation resumed rather than while waiting.
        bool stopInsideTheResumedStep;
        Strings expected;
    };
    const Case cases[] = {
        {"stopped while waiting", false, {"Stepper.WaitFor:1@out"}},
        {"stopped by itself in the resumed step", true, {"Stepper.WaitFor:1@out", "Stepper.WaitFor:2@out"}},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = MakeStepper(c.name);
        auto* operation = new CoroutineTestOperation();
        Take();
        StartWaitFor(*behaviour, ManagedOperation(operation));
        if (c.stopInsideTheResumedStep)
        {
            // Static so that the lambda can reach the behaviour without capturing anything.
            static MonoBehaviour* s_Stopping;
            s_Stopping = behaviour;
            behaviour_test::Hook() = [](srt::Object*, const std::string& what)
            {
                // A prefix test, because Mark appends the pass name to the text.
                if (what.rfind("WaitFor:2", 0) == 0)
                    StopAllCoroutines(*s_Stopping);
            };
        }
        else
        {
            StopAllCoroutines(*behaviour);
            // Stopping must withdraw the callback from the operation at once, not merely make it
            // harmless later.
            EXPECT_FALSE(operation->HasCoroutineCallback()) << c.name;
        }
        operation->done = true;
        // In the first case this resumes nobody. In the second it runs WaitFor:2, and the hook
        // stops that coroutine while its step is still running.
        operation->InvokeCoroutine();
        // Cleared before the objects go, since the hook would otherwise act on a behaviour from a
        // finished case.
        behaviour_test::Hook() = nullptr;
        EXPECT_EQ(Take(), c.expected) << c.name;
        // The waiting coroutine's reference must be given back exactly once, whether it was
        // stopped while waiting or inside the resumed step.
        EXPECT_EQ(operation->GetRefCount(), 1) << c.name;
        EXPECT_EQ(CoroutineCount(*behaviour), 0u) << c.name;
        operation->Release();
        DestroyObjectImmediate(behaviour->GetGameObjectPtr());
    }
}
} // namespace
} // namespace coroutine_test
